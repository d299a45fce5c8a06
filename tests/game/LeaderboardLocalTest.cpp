// The desktop game-services client: the leaderboard file and its screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AdsFixture.h"
#include "engine/platform/LocalGameServices.h"

namespace {

// Runs the desktop client against real files and a headless world. Members are built top to bottom
// and destroyed in reverse, so the data folder exists before the harness and the client do, and
// outlives both.
class LeaderboardLocalTest : public ::testing::Test {
protected:
    talvo::adstest::TempDataDir data{"board"};
    eng::Harness h;
    eng::LocalGameServices gs;
    std::vector<bool> answers;

    // The callback captures the fixture and appends to answers in order of arrival, so one vector
    // comparison checks both how many answers came and what they were.
    eng::GameServices::Done note() {
        return [this](bool ok) { answers.push_back(ok); };
    }
    void write(const std::string& text) { eng::Storage::writeText(eng::LocalGameServices::filePath(), text); }
    // A missing screen yields a marker string instead of a null access, so a failed comparison
    // says what was wrong.
    std::string bodyText() {
        auto* body = h.world.findObject("LeaderboardOverlay/Panel/Body");
        return body ? body->get<eng::Text>()->text : "<no screen>";
    }
};

TEST_F(LeaderboardLocalTest, PostsNeedASignInAndKeepThePlayersBest) {
    gs.initialize();
    gs.postScore(500, "board", note());
    h.step();
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_FALSE(eng::Storage::exists(eng::LocalGameServices::filePath()));

    gs.signIn(note());
    // All four posts answer true, even 300 and 0, which do not beat the 500 before them. The board
    // still ends with one row for the player, holding the highest value, 800.
    for (int64_t s : {500, 300, 800, 0}) gs.postScore(s, "board", note());
    h.step();
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, true, true, true}));
    ASSERT_EQ(gs.board("board").size(), 1u);
    EXPECT_EQ(gs.board("board")[0].score, 800);

    // Another run of the app reads the same board back.
    eng::LocalGameServices again;
    again.initialize();
    ASSERT_EQ(again.board("board").size(), 1u);
    EXPECT_EQ(again.board("board")[0].name, gs.player);
    EXPECT_EQ(again.board("board")[0].score, 800);
}

TEST_F(LeaderboardLocalTest, TheScreenListsTheTopScoresBestFirstAndCloses) {
    // The rows are stored out of order on purpose, so the listing passes only if it is sorted when
    // shown.
    write(R"({"boards": {"board": [{"name": "A", "score": 900}, {"name": "B", "score": 12345},
                                   {"name": "C", "score": 50}]}})");
    gs.initialize();
    gs.showLeaderboard();
    EXPECT_EQ(bodyText(), "로그인이 필요합니다");
    h.tap(h.centerOf("LeaderboardOverlay/Panel/Close"));
    h.step();
    EXPECT_EQ(h.world.findObject("LeaderboardOverlay"), nullptr);

    // With the player's 1000 there are four scores: 12345, 1000, 900 and 50. Three rows leave C's
    // 50 off the screen.
    gs.shownRows = 3;
    gs.signIn(nullptr);
    gs.postScore(1000, "board", nullptr);
    gs.showLeaderboard();
    EXPECT_EQ(bodyText(), "1.  B   12,345\n2.  " + gs.player + "   1,000\n3.  A   900");
    // Asking again while it is open refreshes the one screen.
    gs.postScore(20000, "board", nullptr);
    gs.showLeaderboard();
    int screens = 0;
    // Destroyed objects can still be in the world's list, so they are skipped and just the live
    // screens are counted.
    for (auto& o : h.world.objects())
        if (o->name == "LeaderboardOverlay" && !o->destroyed()) ++screens;
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(bodyText().substr(0, 4), "1.  ");
    EXPECT_NE(bodyText().find(gs.player + "   20,000"), std::string::npos);
}

TEST_F(LeaderboardLocalTest, AnUnreadableFileCountsAsEmptyAndIsReplaced) {
    // Three ways to be unreadable: text that is not JSON, valid JSON with an array at the root,
    // and the right layout with wrongly typed fields.
    for (const char* bad : {"not json", "[1, 2]", R"({"boards": {"board": [{"name": 5, "score": "x"}]}})"}) {
        SCOPED_TRACE(bad);
        write(bad);
        eng::LocalGameServices fresh;
        fresh.initialize();
        EXPECT_TRUE(fresh.board("board").empty());
        fresh.signIn(nullptr);
        fresh.postScore(42, "board", nullptr);
        // Parsing the file directly shows that the post wrote valid JSON over the bad content, not
        // just that the client holds 42 in memory.
        auto j = nlohmann::json::parse(*eng::Storage::readText(eng::LocalGameServices::filePath()));
        EXPECT_EQ(j["boards"]["board"][0]["score"], 42);
    }
}

TEST_F(LeaderboardLocalTest, AchievementProgressIsKeptAndNeverGoesBack) {
    gs.initialize();
    gs.reportProgress("ach", 100, note());
    gs.signIn(nullptr);
    gs.reportProgress("ach", 100, note());
    // A lower value is still answered with true, but the stored progress stays at 100, as the
    // second client below reads it.
    gs.reportProgress("ach", 30, note());
    h.step();
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
    eng::LocalGameServices again;
    again.initialize();
    EXPECT_EQ(again.achievement("ach"), 100);
    gs.signOut();
    EXPECT_FALSE(gs.signedIn());
}

}  // namespace
