// The emblem screen and the tier page's score ranges.
#include "game/LobbyFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {
class Emblem : public LobbyTest {};
}  // namespace

TEST_F(Emblem, EmblemScreenShowsTheTierAndTheBestScore) {
    const char* const names[10] = {"Unranked", "Iron",    "Bronze", "Silver",      "Gold",
                                   "Platinum", "Diamond", "Master", "Grandmaster", "Challenger"};
    enter({{"bestScore", 8350}});
    EXPECT_EQ(text("EmblemPanel/Score"), "8,350");
    for (int tier : {0, 1, 5, 9}) {
        SCOPED_TRACE(tier);
        db->EmblemLv = tier;
        reenter();
        EXPECT_EQ(text("EmblemPanel/EmblemTitle"), names[tier]);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(shown("EmblemPanel/EmblemCom/" + std::to_string(i)), i == tier) << i;
    }
}

TEST_F(Emblem, TierPageListsTheScoreRangeOfEachStage) {
    enter();
    // Every stage: 30 kills of 10 points, then a boss of 100: 400 a stage.
    db->ScoreValue.assign(9, 10);
    db->WantEnemyCount.assign(9, 30);
    db->BossScoreValue.assign(9, 100);
    reenter();
    const std::string sep = "   ~   ";
    auto row = [&](int j) { return text("HelpPanel/Help/TierPanel/ScrollContent/" + std::to_string(j) + "/NeedScore"); };
    EXPECT_EQ(row(0), "0" + sep + "300");
    EXPECT_EQ(row(1), "400" + sep + "700");
    EXPECT_EQ(row(3), "1,200" + sep + "1,500");
    EXPECT_EQ(row(7), "2,800" + sep + "3,100");
    EXPECT_EQ(row(8), "3,200" + sep) << "the last stage is open-ended";

    // A stage's own boss value is what it stops short of.
    db->BossScoreValue[2] = 1000;
    reenter();
    EXPECT_EQ(row(2), "800" + sep + "1,100");
    EXPECT_EQ(row(3), "2,100" + sep + "2,400");
}
