// The emblem screen, the tier page's score ranges and its scrolling.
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

// The mouse wheel over the list brings the last tiers into view and stops at
// the list's ends; over the tabs it moves nothing, and rows scrolled out of
// the list do not cover the tabs.
TEST_F(Emblem, TheWheelScrollsTheTierListBetweenItsEnds) {
    enter();
    tap("UpPanel/HelpButton");
    ASSERT_TRUE(shown("HelpPanel/Help/TierPanel"));
    auto rect = [&](const std::string& path) { return obj(path)->get<eng::RectTransform>()->screenRect(); };
    const eng::Rect view = rect("HelpPanel/Help/TierPanel");
    auto inView = [&](int row) {
        eng::Rect r = rect("HelpPanel/Help/TierPanel/ScrollContent/" + std::to_string(row));
        return r.y >= view.y - 0.5f && r.y + r.h <= view.y + view.h + 0.5f;
    };
    auto firstRowY = [&] { return rect("HelpPanel/Help/TierPanel/ScrollContent/0").y; };
    const float start = firstRowY();
    ASSERT_TRUE(inView(0));
    ASSERT_FALSE(inView(7)) << "Grandmaster starts out of sight";
    ASSERT_FALSE(inView(8)) << "Challenger starts out of sight";

    const eng::Vec2 overList = eng::Harness::centerOf(obj("HelpPanel/Help/TierPanel/ScrollContent/3"));
    h->wheel(overList, {0, -1});
    h->step();
    EXPECT_GT(firstRowY(), start + 50) << "one notch towards the user moves the list up";

    h->wheel(overList, {0, -30});
    h->step();
    EXPECT_TRUE(inView(7));
    EXPECT_TRUE(inView(8));
    const float bottomEnd = firstRowY();
    h->wheel(overList, {0, -5});
    h->step();
    EXPECT_FLOAT_EQ(firstRowY(), bottomEnd) << "no further than the last row";
    EXPECT_NEAR(rect("HelpPanel/Help/TierPanel/ScrollContent/8").y, view.y, 30) << "the last row ends at the bottom";

    h->wheel(eng::Harness::centerOf(obj("HelpPanel/Help/ButtonCom/1")), {0, 30});
    h->step();
    EXPECT_FLOAT_EQ(firstRowY(), bottomEnd) << "a turn over the tabs is not the list's";

    h->wheel(overList, {0, 30});
    h->step();
    EXPECT_FLOAT_EQ(firstRowY(), start) << "and back no further than the first row";
    EXPECT_TRUE(shown("HelpPanel/Help/TierPanel")) << "the tabs did not switch";

    // Scrolled down, the first rows lie (clipped) over the tabs: the tabs
    // still take the tap.
    h->wheel(overList, {0, -30});
    h->step();
    tap("HelpPanel/Help/ButtonCom/1");
    EXPECT_TRUE(shown("HelpPanel/Help/ChampionPanel"));
}
