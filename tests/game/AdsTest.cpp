/*
 * Drives the ad manager in a lobby scene against a scripted client that counts loads and shows and
 * ends ads on command. A test sets the network and the fill, calls the manager or the buttons that
 * relay to it, and then steps the world, because ad events and scene changes arrive with a frame
 * and not inside the call. Outcomes are read from the client's counters, the log, the player's
 * data, the save file and the scene name. Fill must be chosen before the lobby loads, since the
 * manager requests its first ads on its own.
 */
#include <climits>
#include <nlohmann/json.hpp>

#include "AdsFixture.h"

using namespace talvo;
using talvo::adstest::AdsTest;
using talvo::adstest::seedForRoll;

namespace {
// The gold member of the save file, or -1 when there is no file.
long long savedGold() {
    auto text = eng::Storage::readText(eng::Storage::dataDir() + "/JsonFolder/JsonSaveFile.txt");
    if (!text) return -1;
    // A file without the gold member throws here, so it cannot be mistaken for a missing file.
    return nlohmann::json::parse(*text).at("gold").get<long long>();
}
}  // namespace

// ------------------------------------------------------------ set-up

TEST_F(AdsTest, SetUpLoadsBothAdsAndSurvivesSceneLoads) {
    startLobby();
    EXPECT_EQ(ads->appId, admob().appId);
    EXPECT_FALSE(ads->appId.empty());
    EXPECT_EQ(ads->videoLoads, 1);
    EXPECT_EQ(ads->interstitialLoads, 1);
    EXPECT_TRUE(h.log.contains("OnAdLoaded"));
    EXPECT_EQ(admob().ad->subscribed(), 7u);
    EXPECT_EQ(admob().screenAd->subscribed(), 5u);

    // The lobby again brings a second copy: it removes its own object, and
    // the first one keeps its state and is not subscribed twice.
    GoogleAdmobManager* first = &admob();
    // A value the second copy would not have, so finding it later proves that the first manager
    // survived.
    first->adInt = 1;
    h.load("AdsLobby");
    h.step();
    EXPECT_EQ(h.world.findAll<GoogleAdmobManager>().size(), 1u);
    EXPECT_EQ(&admob(), first);
    EXPECT_EQ(first->adInt, 1);
    // The second copy went away without requesting a video of its own.
    EXPECT_EQ(ads->videoLoads, 1);
    EXPECT_EQ(first->ad->subscribed(), 7u);

    // Destroyed, it leaves no handler behind.
    auto* video = first->ad;
    // Copies the handle so the interstitial can still be queried after the manager that held it is
    // gone.
    auto screen = first->screenAd;
    eng::destroy(first->object());
    h.step();
    EXPECT_EQ(video->subscribed(), 0u);
    EXPECT_EQ(screen->subscribed(), 0u);
}

TEST_F(AdsTest, InternetCheckFollowsReachabilityEveryFrame) {
    eng::Network::reachability = eng::Reachability::NotReachable;
    h.load("AdsLobby");
    // Read before any frame has run: the check is off when the manager comes up offline.
    EXPECT_FALSE(admob().InternetCheck);
    for (auto [r, online] : {std::pair{eng::Reachability::ViaCarrier, true},
                             {eng::Reachability::NotReachable, false},
                             {eng::Reachability::ViaLocalNetwork, true}}) {
        eng::Network::reachability = r;
        h.step();
        EXPECT_EQ(admob().InternetCheck, online);
    }
}

// ------------------------------------------------------------ into a run

TEST_F(AdsTest, ScreenCtrlShowsTheInterstitialOnlyOnARollOfZeroOnline) {
    struct Case {
        int roll;
        bool online, ready;
        bool shown;  // otherwise "Stage" at once
        int newLoads;
    };
    // Just the first row shows the ad. The fourth has the right roll and a network but no ad, so
    // it enters the run at once and requests another. The fifth has an ad ready but no network, so
    // it neither shows nor loads.
    const Case cases[] = {
        {0, true, true, true, 0},  {1, true, true, false, 0},  {2, true, true, false, 0},
        {0, true, false, false, 1}, {0, false, true, false, 0}, {1, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("roll " + std::to_string(c.roll) + (c.online ? " online" : " offline") +
                     (c.ready ? " ready" : " not ready"));
        // A fresh manager each time, whose first request fills or not.
        if (auto* old = h.world.find<GoogleAdmobManager>()) eng::destroy(old->object());
        // Decides how the new manager's first request is answered, so it has to be set before the
        // lobby loads.
        ads->fill = c.ready;
        eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
        h.load("AdsLobby");
        h.step();
        ASSERT_EQ(admob().screenAd->isLoaded(), c.ready);
        ads->fill = true;
        // The network is cut only after the first request was answered; this is how a case can be
        // offline and still have an ad ready.
        if (!c.online) eng::Network::reachability = eng::Reachability::NotReachable;
        h.step();

        // The counters run on through all cases, so each case compares differences.
        int shows = ads->interstitialShows, loads = ads->interstitialLoads;
        seedForRoll(c.roll);
        admob().ScreenCtrl();
        h.step();
        EXPECT_EQ(ads->interstitialShows - shows, c.shown ? 1 : 0);
        EXPECT_EQ(ads->interstitialLoads - loads, c.newLoads);
        EXPECT_EQ(h.world.sceneName(), c.shown ? "AdsLobby" : "Stage");
        if (c.shown) {
            // Closing it reloads it and only then enters the run.
            ads->closeInterstitial();
            h.step();
            EXPECT_TRUE(h.log.contains("전면광고 로드"));
            EXPECT_EQ(ads->interstitialLoads - loads, 1);
            EXPECT_EQ(h.world.sceneName(), "Stage");
            // The reload was requested in the frame before; its answer needs one more.
            h.step();
            EXPECT_TRUE(admob().screenAd->isLoaded());
        }
    }
}

TEST_F(AdsTest, ButtonsRelayToTheAdManagerAndWantSceneLoadsByName) {
    // Offline, the video buttons leave only their choice in adInt, and the run is entered without
    // an ad.
    eng::Network::reachability = eng::Reachability::NotReachable;
    startLobby();
    buttons().Video1Show();
    EXPECT_EQ(admob().adInt, 1);
    buttons().Video0Show();
    EXPECT_EQ(admob().adInt, 0);
    buttons().ScreenShow();
    h.step();
    EXPECT_EQ(h.world.sceneName(), "Stage");
    admob().WantScene("AdsLobby");
    h.step();
    EXPECT_EQ(h.world.sceneName(), "AdsLobby");
}

// ------------------------------------------------------------ rewarded videos

TEST_F(AdsTest, OfflineVideosDoNothing) {
    startLobby();
    // The ad itself is ready, so it is the missing network that holds the videos back.
    ASSERT_TRUE(admob().ad->isLoaded());
    eng::Network::reachability = eng::Reachability::NotReachable;
    h.step();
    admob().VideoShow0();
    admob().VideoShow1();
    h.step();
    EXPECT_EQ(ads->videoShows, 0);
    EXPECT_EQ(ads->videoLoads, 1);
}

TEST_F(AdsTest, AVideoThatIsNotLoadedIsRequestedAndNotShown) {
    ads->fill = false;
    startLobby();
    EXPECT_EQ(h.log.count("광고 소진"), 1);
    ASSERT_FALSE(admob().ad->isLoaded());
    admob().VideoShow1();
    h.step();
    EXPECT_EQ(ads->videoShows, 0);
    // One request from start-up and one from the press.
    EXPECT_EQ(ads->videoLoads, 2);
    EXPECT_EQ(h.log.count("광고 소진"), 2);
    // The next press finds the ad that has come in meanwhile.
    ads->fill = true;
    // This press still finds no ad and requests one, the step delivers it, and the following press
    // shows it.
    admob().VideoShow1();
    h.step();
    admob().VideoShow1();
    EXPECT_EQ(ads->videoShows, 1);
}

TEST_F(AdsTest, DoubleGoldRewardWaitsForTheNextRunsEnd) {
    startLobby();
    admob().VideoShow0();
    EXPECT_EQ(ads->videoShows, 1);
    h.step();
    EXPECT_TRUE(h.log.contains("OnAdOpening"));
    EXPECT_TRUE(h.log.contains("OnAdStarted"));
    ads->finishVideo(true);
    h.step();
    EXPECT_TRUE(db().GoldPlusAd);
    // The reward only sets the flag; no gold is paid at this point.
    EXPECT_EQ(db().Gold, 0);
    EXPECT_EQ(h.log.count("adInt 는 0"), 1);
    EXPECT_EQ(h.log.count("저장 완료"), 1);
    EXPECT_TRUE(admob().ad->isLoaded());  // the next one was requested at close

    // Pending: the button does nothing.
    admob().VideoShow0();
    h.step();
    EXPECT_EQ(ads->videoShows, 1);
    // A run's end used the doubling: available again.
    db().GoldPlusAd = false;
    // With the flag cleared the button works again. The count is checked without a step because
    // the show happens inside the call.
    admob().VideoShow0();
    EXPECT_EQ(ads->videoShows, 2);
}

TEST_F(AdsTest, GoldRewardRepeatsAndSavesEachTime) {
    startLobby();
    for (int i = 1; i <= 3; ++i) {
        admob().VideoShow1();
        h.step();
        ads->finishVideo(true);
        h.step();
        EXPECT_EQ(db().Gold, 3000 * i);
        // Reads the file back, so the reward is known to have been saved and not just held in
        // memory.
        EXPECT_EQ(savedGold(), 3000 * i);
        EXPECT_EQ(h.log.count("adInt 는 1"), i);
        EXPECT_EQ(h.log.count("저장 완료"), i);
    }
    EXPECT_EQ(ads->videoShows, 3);
    EXPECT_FALSE(db().GoldPlusAd);

    // Near the top the gold stops at the largest value.
    db().Gold = INT_MAX - 1000;
    admob().VideoShow1();
    ads->finishVideo(true);
    h.step();
    EXPECT_EQ(db().Gold, INT_MAX);
}

TEST_F(AdsTest, ARewardIsSavedEvenWhenTheSceneBuiltTheManagerFirst) {
    // Puts the manager ahead of the database and the save manager, so a reward works only if the
    // manager does not depend on them existing when it is built.
    eng::World::registerScene("AdsFirst", [](eng::World& w) {
        scenes::addGoogleAdmobManager(w);
        scenes::addPlayerDatabase(w);
        scenes::addSaveManager(w);
        scenes::addSoundManager(w);
    });
    h.load("AdsFirst");
    h.step();
    admob().VideoShow1();
    ads->finishVideo(true);
    h.step();
    EXPECT_EQ(db().Gold, 3000);
    EXPECT_EQ(savedGold(), 3000);
}

TEST_F(AdsTest, ClosingEarlyGivesNothing) {
    startLobby();
    // A starting value other than 0 would reveal a reset as well as an unwanted payment.
    db().Gold = 50;
    admob().VideoShow1();
    h.step();
    ads->finishVideo(false);
    h.step();
    EXPECT_EQ(db().Gold, 50);
    EXPECT_FALSE(db().GoldPlusAd);
    EXPECT_FALSE(h.log.contains("저장 완료"));
    // No save file was written at all.
    EXPECT_EQ(savedGold(), -1);
    EXPECT_TRUE(admob().ad->isLoaded());
}

TEST_F(AdsTest, MusicIsMutedForAVideoAndComesBackOnlyWithTheMusicOption) {
    startLobby();
    auto& bgm = *h.world.find<SoundManager>()->BGM;
    for (bool option : {true, false})
        for (bool rewarded : {true, false}) {
            SCOPED_TRACE(std::string(option ? "music on" : "music off") + (rewarded ? ", watched" : ", closed early"));
            db().BGMvalue = option;
            // Sets the volume by hand to match the option, since changing the database field alone
            // is not relied on to do it.
            bgm.setVolume(option ? 0.8f : 0);
            admob().VideoShow1();
            // The mute happens inside the call, before any frame.
            EXPECT_EQ(bgm.volume, 0);
            h.step();
            ads->finishVideo(rewarded);
            h.step();
            EXPECT_FLOAT_EQ(bgm.volume, option ? 0.8f : 0);
        }
}

TEST_F(AdsTest, AFailedVideoLoadRestoresTheMusicOnlyWithTheMusicOption) {
    ads->fill = false;
    startLobby();
    auto& bgm = *h.world.find<SoundManager>()->BGM;
    for (bool option : {true, false}) {
        db().BGMvalue = option;
        // Starts from silence, so a volume of 0.8 afterwards can only come from the failure
        // handler.
        bgm.setVolume(0);
        admob().VideoShow0();
        h.step();
        EXPECT_FLOAT_EQ(bgm.volume, option ? 0.8f : 0) << option;
    }
}

TEST_F(AdsTest, EnteringARunFromTheLobbyStopsTheMusic) {
    // Without a network no interstitial comes in between, so the button leads straight into the
    // run.
    eng::Network::reachability = eng::Reachability::NotReachable;
    startLobby();
    auto& bgm = *h.world.find<SoundManager>()->BGM;
    bgm.play();
    buttons().ScreenShow();
    // Checked without a step: the music stops inside the call and does not wait for the scene
    // change.
    EXPECT_FALSE(bgm.playing());
}

TEST_F(AdsTest, LeavingTheAppIsOnlyLogged) {
    startLobby();
    int gold = db().Gold;
    admob().ad->raise(eng::AdEvent::LeavingApplication);
    admob().screenAd->raise(eng::AdEvent::LeavingApplication);
    h.step();
    // The event is raised on both ads, yet one such entry is expected in the log.
    EXPECT_EQ(h.log.count("OnAdLeavingApplication"), 1);
    EXPECT_EQ(db().Gold, gold);
    EXPECT_EQ(h.world.sceneName(), "AdsLobby");
}
