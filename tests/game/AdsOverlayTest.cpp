// The desktop ad client: the countdown panel and its events, alone and under
// the ad manager.
#include "AdsFixture.h"
#include "engine/platform/OverlayAds.h"

using namespace talvo;

namespace {

// Records the kinds of event one ad raises, in order of arrival. The handlers hold a pointer to
// this object, so it must neither move nor go away while events can still be delivered.
struct EventLog {
    std::vector<eng::AdEvent> seen;
    std::vector<int> ids;
    eng::AdEvents* on = nullptr;
    void listen(eng::AdEvents& e) {
        on = &e;
        for (auto kind : {eng::AdEvent::Loaded, eng::AdEvent::FailedToLoad, eng::AdEvent::Opening,
                          eng::AdEvent::Started, eng::AdEvent::Rewarded, eng::AdEvent::Closed})
            ids.push_back(e.subscribe(kind, [this, kind](const eng::AdEventArgs&) { seen.push_back(kind); }));
    }
    int count(eng::AdEvent e) const { return int(std::count(seen.begin(), seen.end(), e)); }
};

class AdsOverlayTest : public ::testing::Test {
protected:
    // Declared before the harness because members are destroyed in reverse order: the world goes
    // first, and then the client is replaced.
    adstest::FreshAdClientAfter restore;
    // Not owned; the client belongs to AdClient once SetUp has handed it over.
    eng::OverlayAds* ads = nullptr;
    eng::Harness h;

    void SetUp() override {
        auto client = std::make_unique<eng::OverlayAds>();
        // Taken before the move, which leaves the unique_ptr empty.
        ads = client.get();
        eng::AdClient::set(std::move(client));
        eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
    }
    // Reachability is global, so it is put back for the tests that follow.
    void TearDown() override { eng::Network::reachability = eng::Reachability::NotReachable; }

    // Without an argument finds the overlay itself; "Close" looks up "AdOverlay/Panel/Close". The
    // result is null while that part is not on screen, which the tests use to check for absence.
    eng::Object* panel(const std::string& part = "") {
        return h.world.findObject(part.empty() ? "AdOverlay" : "AdOverlay/Panel/" + part);
    }
    // Dereferences without a check, so call it only while the panel is up.
    std::string body() { return panel("Body")->get<eng::Text>()->text; }
};

using E = eng::AdEvent;

TEST_F(AdsOverlayTest, AWatchedVideoRewardsWhenTheCountdownEnds) {
    auto& video = ads->rewardedVideo();
    EventLog log;
    log.listen(video);
    video.load("unit");
    h.step();
    ASSERT_TRUE(video.isLoaded());
    video.show();
    h.step();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel("Title")->get<eng::Text>()->text, "광고");
    EXPECT_EQ(body(), "보상까지 5초");
    EXPECT_EQ(panel("Close"), nullptr);  // not before the end
    // Showing uses up the loaded ad.
    EXPECT_FALSE(video.isLoaded());

    h.stepSeconds(2.5);
    // The text rounds up: about 2.5 of the 5 seconds are left, shown as 3.
    EXPECT_EQ(body(), "보상까지 3초");
    // A tap on the shade does not get through and does not close it.
    h.tap({100, 540});
    EXPECT_NE(panel(), nullptr);

    // Brings the time since the show past 5 seconds, counting the single step made earlier.
    h.stepSeconds(2.5);
    EXPECT_EQ(log.count(E::Rewarded), 1);
    EXPECT_EQ(body(), "보상 지급 완료");
    ASSERT_NE(panel("Close"), nullptr);
    EXPECT_EQ(panel("Skip"), nullptr);
    h.tap(h.centerOf(panel("Close")));
    h.step();
    EXPECT_EQ(panel(), nullptr);
    // The reward comes from the countdown's end and not from the tap on Close, so it precedes
    // Closed.
    EXPECT_EQ(log.seen, (std::vector<E>{E::Loaded, E::Opening, E::Started, E::Rewarded, E::Closed}));
}

TEST_F(AdsOverlayTest, SkippingAVideoEarlyGivesNoReward) {
    auto& video = ads->rewardedVideo();
    EventLog log;
    log.listen(video);
    video.load("unit");
    h.step();
    video.show();
    h.stepSeconds(4.5);
    h.tap(h.centerOf(panel("Skip")));
    // Goes well past the original 5 seconds, so a countdown still running after the skip would
    // give itself away with a reward.
    h.stepSeconds(3);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(log.count(E::Rewarded), 0);
    EXPECT_EQ(log.count(E::Closed), 1);
}

TEST_F(AdsOverlayTest, TheCountdownRunsOverAPausedGame) {
    auto& video = ads->rewardedVideo();
    EventLog log;
    log.listen(video);
    video.load("unit");
    h.step();
    video.show();
    // Stops game time, so the countdown can reach its end only if it runs on unscaled time.
    eng::Time::setScale(0);
    h.stepSeconds(5.1);
    EXPECT_EQ(log.count(E::Rewarded), 1);
}

TEST_F(AdsOverlayTest, TheCountdownHoldsWhileTheAppIsAway) {
    auto& video = ads->rewardedVideo();
    EventLog log;
    log.listen(video);
    video.load("unit");
    h.step();
    video.show();
    h.stepSeconds(2);
    h.world.queuePause(true);
    h.stepSeconds(10);
    EXPECT_EQ(log.count(E::Rewarded), 0) << "nobody watched";
    // Two seconds were watched; the ten spent away do not count, so 3 remain and the 3.1 seconds
    // below finish them.
    EXPECT_EQ(body(), "보상까지 3초");
    h.world.queuePause(false);
    h.stepSeconds(3.1);
    EXPECT_EQ(log.count(E::Rewarded), 1);
}

TEST_F(AdsOverlayTest, LoadsFailOfflineOrWithoutFill) {
    auto& video = ads->rewardedVideo();
    EventLog log;
    log.listen(video);
    // Two separate causes, one failure event each: no network for the first request, no ad to fill
    // the second.
    eng::Network::reachability = eng::Reachability::NotReachable;
    video.load("unit");
    eng::Network::reachability = eng::Reachability::ViaCarrier;
    ads->fill = false;
    video.load("unit");
    h.step();
    EXPECT_FALSE(video.isLoaded());
    EXPECT_EQ(log.seen, (std::vector<E>{E::FailedToLoad, E::FailedToLoad}));
    // Showing an ad that never loaded must put no panel up.
    video.show();
    h.step();
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(AdsOverlayTest, AnInterstitialClosesAfterItsCountdownAndIsNotReloadedOnceDestroyed) {
    auto screen = ads->createInterstitial("unit");
    EventLog log;
    log.listen(*screen);
    screen->load();
    h.step();
    screen->show();
    h.step();
    EXPECT_EQ(body(), "3초 후 닫을 수 있습니다");
    EXPECT_EQ(panel("Skip"), nullptr);
    // 2.9 seconds stay just under the 3 second countdown, and the next 0.2 go just over it.
    h.stepSeconds(2.9);
    EXPECT_EQ(panel("Close"), nullptr);
    h.stepSeconds(0.2);
    h.tap(h.centerOf(panel("Close")));
    h.step();
    EXPECT_EQ(panel(), nullptr);
    // An interstitial raises neither Started nor Rewarded.
    EXPECT_EQ(log.seen, (std::vector<E>{E::Loaded, E::Opening, E::Closed}));

    screen->destroy();
    // After destroy a request is answered with a failure, even though the network and the fill
    // would allow it.
    screen->load();
    h.step();
    EXPECT_FALSE(screen->isLoaded());
    EXPECT_EQ(log.seen.back(), E::FailedToLoad);
}

TEST_F(AdsOverlayTest, AHandleGoneWhileItsPanelShowsLeavesAClosablePanel) {
    auto screen = ads->createInterstitial("unit");
    screen->load();
    h.step();
    screen->show();
    // Drops the handle in mid-show. The panel must count down and close without reaching back to
    // it.
    screen.reset();
    h.stepSeconds(3.1);
    h.tap(h.centerOf(panel("Close")));
    h.step();
    EXPECT_EQ(panel(), nullptr);
}

// ------------------------------------------------------------ under the ad manager

class AdsOverlayManagerTest : public AdsOverlayTest {
protected:
    adstest::TempDataDir data{"adsoverlay"};
    void SetUp() override {
        // Has to come first: the lobby's ad manager makes its requests through whichever client is
        // set.
        AdsOverlayTest::SetUp();
        adstest::registerAdsLobby();
        h.load("AdsLobby");
        h.step();
    }
    GoogleAdmobManager& admob() { return *h.world.find<GoogleAdmobManager>(); }
    PlayerDatabase& db() { return *h.world.find<PlayerDatabase>(); }
};

TEST_F(AdsOverlayManagerTest, WatchingTheGoldVideoToTheEndPaysOnceEachTime) {
    for (int i = 1; i <= 2; ++i) {
        admob().VideoShow1();
        h.stepSeconds(5.1);
        h.tap(h.centerOf(panel("Close")));
        h.step();
        EXPECT_EQ(db().Gold, 3000 * i);
        EXPECT_TRUE(admob().ad->isLoaded());  // reloaded at close
    }
    admob().VideoShow1();
    h.stepSeconds(1);
    // Skipped after one second, so the gold stays at the 2 x 3000 earned above.
    h.tap(h.centerOf(panel("Skip")));
    h.step();
    EXPECT_EQ(db().Gold, 6000);
}

TEST_F(AdsOverlayManagerTest, TheInterstitialPathMakesAFreshAdAfterClosing) {
    ASSERT_TRUE(admob().screenAd->isLoaded());
    auto* first = admob().screenAd.get();
    // The interstitial is shown on a roll of 0. Seeding right before the call leaves no other draw
    // in between.
    adstest::seedForRoll(0);
    admob().ScreenCtrl();
    h.stepSeconds(3.1);
    // The run is not entered while the ad is still open.
    EXPECT_EQ(h.world.sceneName(), "AdsLobby");
    h.tap(h.centerOf(panel("Close")));
    h.step(2);
    EXPECT_EQ(h.world.sceneName(), "Stage");
    EXPECT_NE(admob().screenAd.get(), first);
    EXPECT_TRUE(admob().screenAd->isLoaded());
    // Still 7 for the video and 5 for the interstitial: the replacement's handlers do not pile up
    // on those of the closed ad.
    EXPECT_EQ(admob().subscribedHandlers(), 12);
}

}  // namespace
