/*
 * Drives the lobby's game-services manager against a scripted client that records what it is asked
 * to do. Set-up installs the client, then loads a small scene holding just the player record and
 * the manager, so the manager finds this client when it is created. The tests call the manager's
 * button handlers directly and read the client's counters and lists. A sign-in is answered on a
 * later frame, so its effects are checked after a step, while posts and screens asked for when
 * signed in are checked at once.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/services/GooglePlayManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"
#include "scenes/Parts.h"
#include "scenes/ServicesParts.h"

using namespace talvo;

namespace {

class LeaderboardTest : public ::testing::Test {
protected:
    eng::ScriptedGameServices* gs = nullptr;
    eng::Harness h;

    void SetUp() override {
        auto client = std::make_unique<eng::ScriptedGameServices>();
        // The raw pointer is taken before ownership moves into GameServices. It stays usable until
        // TearDown installs another client.
        gs = client.get();
        // This has to come before the scene loads, because the manager sets up whichever client is
        // installed when it is created.
        eng::GameServices::set(std::move(client));
        talvo::registerGame();
        eng::World::registerScene("BoardLobby", [](eng::World& w) {
            scenes::addPlayerDatabase(w);
            scenes::addGooglePlayManager(w);
        });
        h.load("BoardLobby");
        h.step();
    }
    // A fresh client replaces the one this test changed, so its sign-in state and records do not
    // reach the next test.
    void TearDown() override { eng::GameServices::set(std::make_unique<eng::ScriptedGameServices>()); }

    GooglePlayManager& play() { return *h.world.find<GooglePlayManager>(); }
    PlayerDatabase& db() { return *h.world.find<PlayerDatabase>(); }
    const std::string& board() { return play().leaderboardId; }
};

TEST_F(LeaderboardTest, CreationSetsUpTheClientWithoutSigningIn) {
    EXPECT_TRUE(gs->initialized);
    EXPECT_TRUE(gs->debugLog);
    EXPECT_TRUE(gs->active);
    EXPECT_EQ(gs->signIns, 0);
    EXPECT_FALSE(board().empty());
}

TEST_F(LeaderboardTest, LoginPostsTheBestScoreAndShowsTheBoard) {
    db().BestScore = 12345;
    play().OnLogin();
    EXPECT_EQ(gs->leaderboardShows, 0);  // the answer comes next frame
    h.step();
    ASSERT_EQ(gs->posted.size(), 1u);
    EXPECT_EQ(gs->posted[0], (std::pair<std::string, int64_t>{board(), 12345}));
    EXPECT_EQ(gs->leaderboardShows, 1);

    // Signed in already: nothing at all.
    play().OnLogin();
    h.step();
    EXPECT_EQ(gs->signIns, 1);
    EXPECT_EQ(gs->posted.size(), 1u);
    EXPECT_EQ(gs->leaderboardShows, 1);
}

TEST_F(LeaderboardTest, FailedLoginDoesNothingMore) {
    gs->allowSignIn = false;
    play().OnLogin();
    h.step();
    EXPECT_EQ(gs->signIns, 1);
    EXPECT_TRUE(gs->posted.empty());
    EXPECT_EQ(gs->leaderboardShows, 0);
}

TEST_F(LeaderboardTest, ABoardAnswerAfterTheLobbyIsGoneIsDropped) {
    play().OnLogin();
    // Reloading replaces the manager that asked. The client still completes the sign-in, but the
    // follow-up post and screen belonged to the old manager and must not run.
    h.world.loadSceneNow("BoardLobby");  // a new lobby before the answer
    h.step();
    EXPECT_TRUE(gs->signedIn());
    EXPECT_TRUE(gs->posted.empty());
    EXPECT_EQ(gs->leaderboardShows, 0);
}

TEST_F(LeaderboardTest, ShowPostsTheBestScoreAsItIsAndOpensTheBoardAtOnce) {
    gs->signedInNow = true;
    // Zero and INT_MAX pin down that the score is posted without a filter or a clamp, just widened
    // to 64 bits.
    for (int best : {0, 7, INT_MAX}) {
        db().BestScore = best;
        play().OnShowLeaderBoard();
        EXPECT_EQ(gs->posted.back(), (std::pair<std::string, int64_t>{board(), best}));
    }
    EXPECT_EQ(gs->leaderboardShows, 3);

    // Signed out: the post fails quietly; the screen is still asked for.
    play().OnLogOut();
    EXPECT_FALSE(gs->signedIn());
    play().OnShowLeaderBoard();
    h.step();
    // The three posts from the loop remain the only ones, while the count of shows rises from 3 to
    // 4.
    EXPECT_EQ(gs->posted.size(), 3u);
    EXPECT_EQ(gs->leaderboardShows, 4);
}

TEST_F(LeaderboardTest, AchievementIsReportedCompleteForTheBoardsIdentifier) {
    gs->signedInNow = true;
    play().OnAddAchievement();
    play().OnShowAchievement();
    ASSERT_EQ(gs->progress.size(), 1u);
    // The achievement goes out under the leaderboard's identifier, with 100.0 meaning complete.
    EXPECT_EQ(gs->progress[0], (std::pair<std::string, double>{board(), 100.0}));
    EXPECT_TRUE(gs->posted.empty());
    EXPECT_EQ(gs->leaderboardShows, 0);
}

}  // namespace
