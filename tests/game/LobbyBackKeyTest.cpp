// The back key over the desktop's ad and leaderboard screens in the lobby:
// the screen on top takes it, and the quit prompt underneath stays hidden.
#include "engine/platform/LocalGameServices.h"
#include "engine/platform/OverlayAds.h"
#include "game/AdsFixture.h"
#include "game/LobbyFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

// Puts the overlay ad client and the local game services under the real lobby, so ads and the
// board open as objects in the same world as the quit prompt. The helpers feed back-key input in
// the pattern of a physical key.
class LobbyBackKey : public LobbyTest {
protected:
    adstest::FreshAdClientAfter restoreAds;
    eng::OverlayAds* ads = nullptr;

    void SetUp() override {
        LobbyTest::SetUp();
        auto client = std::make_unique<eng::OverlayAds>();
        ads = client.get();
        eng::AdClient::set(std::move(client));
        eng::GameServices::set(std::make_unique<eng::LocalGameServices>());
        // The network state is global, so it is set before the lobby is entered and put back in
        // TearDown.
        eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
        enter();
    }
    void TearDown() override {
        eng::Network::reachability = eng::Reachability::NotReachable;
        eng::GameServices::set(std::make_unique<eng::ScriptedGameServices>());
        LobbyTest::TearDown();
    }

    // As the window backend sends it: a press, repeats while held, release.
    void pressBack() {
        h->input().keyDown(eng::Key::Escape);
        h->input().backPressed();
        h->step();
    }
    // Sends a back press on each frame with no key-up between them, which is how a held key looks
    // to the game.
    void holdBack(int frames) {
        for (int i = 0; i < frames; ++i) {
            h->input().backPressed();
            h->step();
        }
    }
    void releaseBack() {
        h->input().keyUp(eng::Key::Escape);
        h->step();
    }
    eng::Object* overlay(const char* name) { return h->world.findObject(name); }
};

}  // namespace

TEST_F(LobbyBackKey, BackClosesTheLeaderboardAndNeverReachesTheQuitPrompt) {
    tap("UpPanel/RankButton");
    h->step(3);
    ASSERT_NE(overlay("LeaderboardOverlay"), nullptr);

    pressBack();
    h->step();
    EXPECT_EQ(overlay("LeaderboardOverlay"), nullptr);
    EXPECT_FALSE(shown("ExitPanel"));
    // Thirty frames of repeats arrive after the board has gone. If a repeat counted as a new
    // press, the prompt would open here.
    holdBack(30);
    EXPECT_FALSE(shown("ExitPanel")) << "the press that closed the board is spent until released";
    releaseBack();

    // With the board gone the lobby has the back key again.
    pressBack();
    EXPECT_TRUE(shown("ExitPanel"));
}

TEST_F(LobbyBackKey, DuringAnAdBackDoesNothingUntilItMayBeClosedThenCloses) {
    tap("UpPanel/ADButton");
    tap("ADpanel/adPanel/adButton1");
    h->step();
    ASSERT_NE(overlay("AdOverlay"), nullptr);

    // Three separate presses, each held and then released, so a fresh press is tried each time and
    // not just a repeat of a spent one.
    for (int i = 0; i < 3; ++i) {
        pressBack();
        holdBack(10);
        releaseBack();
    }
    EXPECT_NE(overlay("AdOverlay"), nullptr) << "no way out before the countdown ends";
    EXPECT_FALSE(shown("ExitPanel"));
    EXPECT_EQ(db->Gold, 0);

    // The loop above already used some frames of the ad, so stepping its full length from here is
    // sure to pass the end of the countdown.
    h->stepSeconds(ads->videoSeconds);
    pressBack();
    h->step();
    EXPECT_EQ(overlay("AdOverlay"), nullptr);
    EXPECT_FALSE(shown("ExitPanel"));
    // Gold was still 0 during the countdown, so the whole 3000 comes from the finished ad.
    EXPECT_EQ(db->Gold, 3000) << "closed after the reward, as the close button does";
    releaseBack();
    pressBack();
    EXPECT_TRUE(shown("ExitPanel"));
}
