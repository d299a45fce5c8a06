// The shared record: one instance across scene loads, the screen-sleep
// setting, the balance tables every reader indexes, and saturating sums.
#include <climits>

#include "game/StateFixture.h"
#include "game/hud/UIManager.h"
#include "game/lobby/ShopManager.h"

using namespace talvo;
using namespace talvo::testing;

class StateRecord : public StateTest {};

TEST_F(StateRecord, OneRecordAndOneSaveManagerAcrossShopStageShop) {
    eng::Harness h;
    h.load("Shop");
    h.step();
    auto* db = h.world.find<PlayerDatabase>();
    auto* sm = h.world.find<SaveManager>();
    ASSERT_TRUE(db && sm);
    // These values differ from a fresh record's, so a scene load that replaced or reset the record
    // would show.
    db->Gold = 777;
    db->SkillLv[2] = 3;
    db->EmblemLv = 4;

    // Comparing the whole findAll list with the one original pointer catches both a leftover
    // duplicate and a new object that took the old one's place.
    auto expectSurvivors = [&](const char* scene, int gold) {
        SCOPED_TRACE(scene);
        ASSERT_EQ(h.world.sceneName(), scene);
        EXPECT_EQ(h.world.findAll<PlayerDatabase>(), (std::vector<PlayerDatabase*>{db}));
        EXPECT_EQ(h.world.findAll<SaveManager>(), (std::vector<SaveManager*>{sm}));
        EXPECT_EQ(PlayerDatabase::instance.get(), db);
        EXPECT_EQ(SaveManager::instance.get(), sm);
        EXPECT_EQ(db->Gold, gold);
        EXPECT_EQ(db->SkillLv, (std::vector<int>{0, 0, 3, 0}));
        EXPECT_EQ(db->EmblemLv, 4);
        // Even the copy that destroyed itself kept the screen lit.
        EXPECT_EQ(eng::Screen::sleepTimeout, eng::Screen::kNeverSleep);
    };

    // Clears what the previous load left, so the check in expectSurvivors passes only if the
    // coming scene change sets the timeout again. The same is done before the way back.
    eng::Screen::sleepTimeout = 0;
    h.world.find<ShopManager>()->HelpClose();  // the first visit opens the help over the lobby
    h.tap(h.centerOf("Canvas/StartButton"));
    h.step();
    expectSurvivors("Stage", 777);
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 777) << "the start button saves";

    eng::Screen::sleepTimeout = 0;
    // One more than the amount already saved, so finding 778 on disk proves a second save and not
    // the start button's.
    db->Gold = 778;
    h.world.find<UIManager>()->GoMenu();
    h.step(2);
    expectSurvivors("Shop", 778);
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 778) << "the way back saves";
    EXPECT_NE(h.world.findObject("Canvas/StartButton"), nullptr);
}

TEST_F(StateRecord, TablesHoldWhatEveryReaderIndexes) {
    eng::Harness h;
    h.load("Shop");
    // No frame is stepped first: the tables must be filled as soon as the load returns.
    auto& db = *h.world.find<PlayerDatabase>();
    EXPECT_EQ(db.CoolTime, std::vector<float>(5, 0));
    EXPECT_EQ(db.SkillFiring, std::vector<bool>(5, false));
    EXPECT_EQ(db.QskillAbility, (std::vector<float>{1, 1.2f, 1.6f, 1.8f, 2}));
    EXPECT_EQ(db.WskillCoolTime, (std::vector<float>{0, 1, 1.5f, 2, 2.5f}));
    EXPECT_EQ(db.RskillDamage, (std::vector<int>{500, 600, 700, 800, 900}));
    EXPECT_EQ(db.GoldValue, (std::vector<int>{25, 27, 29, 32, 35, 40, 45, 50, 55}));
    EXPECT_EQ(db.ScoreValue, (std::vector<int>{10, 50, 100, 150, 250, 300, 450, 500, 550}));
    // Stages are numbered 0 to 8 and index these tables directly, so each needs nine entries.
    for (auto* t : {&db.BossGoldValue, &db.BossScoreValue, &db.WantEnemyCount}) EXPECT_EQ(t->size(), 9u);
    EXPECT_EQ(db.ReaspawnDelay.size(), 9u);
    EXPECT_EQ(db.ItemPrice.size(), 8u);
    EXPECT_EQ(db.SkillPrice.size(), 5u);
    EXPECT_EQ(db.SkillLv.size(), 4u);
    EXPECT_EQ(db.ItemBuy.size(), 8u);
    // The run-time blink distances replace the display figures: five of
    // them, growing with the level and well inside the 10-unit-high arena.
    ASSERT_EQ(db.EskillDistance.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_GT(db.EskillDistance[i], 0.5f);
        EXPECT_LT(db.EskillDistance[i], 5.0f);
        if (i > 0) {
            EXPECT_GT(db.EskillDistance[i], db.EskillDistance[i - 1]);
        }
    }
    EXPECT_TRUE(db.FirstPlayer);
    EXPECT_FALSE(db.EditMode);
}

// A plain TEST, since the sums need neither a data folder nor a scene.
TEST(StateSaturatingAdd, ClampsAtTheInt32Ends) {
    // The true sum is 90 above INT_MAX; adding plain ints here would be undefined behaviour, not a
    // large number.
    EXPECT_EQ(saturatingAdd(INT_MAX - 10, 100), INT_MAX);
    EXPECT_EQ(saturatingAdd(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(saturatingAdd(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(saturatingAdd(1200, 34), 1234);
    // The upper end is not sticky: a total that has reached it can still go down.
    EXPECT_EQ(saturatingAdd(INT_MAX, -1), INT_MAX - 1);
}
