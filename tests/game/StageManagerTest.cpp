#include <algorithm>
#include <cmath>
#include <set>

#include "game/skills/SkillManager.h"
#include "game/StageFixture.h"

using talvo::testing::StageFixture;

namespace {

// Stage `stage` straight away, with its quota and wave pause replaced.
auto editStage(int stage, int quota, float pause) {
    return [=](talvo::PlayerDatabase& db) {
        db.EditMode = true;
        db.NowStage = stage;
        db.WantEnemyCount[stage] = quota;
        db.ReaspawnDelay[stage] = pause;
    };
}

int inPlay(StageFixture& f) {
    int n = 0;
    for (auto* ec : f.ordinary())
        if (!ec->DieBool) ++n;
    return n;
}

}  // namespace

TEST(StageManagerStart, PoolsMarkersAndFirstStage) {
    StageFixture f([](talvo::PlayerDatabase& db) {
        db.NowStage = 5;  // edit mode off: a run always begins at stage 0
        db.StageClear = 7;
        db.EnemyDeathCount = 3;
    });
    f.h.step();
    EXPECT_EQ(f.db->NowStage, 0);
    EXPECT_EQ(f.db->StageClear, 0);
    EXPECT_EQ(f.db->EnemyDeathCount, 0);
    EXPECT_EQ(f.sm->WantEnemyCount, 100);

    // Seven kinds, ten inactive copies each, under the enemy pack.
    auto* pack = f.h.world.findObject("Pack/EnemyPack");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->transform.childCount(), 70);
    for (int i = 0; i < pack->transform.childCount(); ++i) EXPECT_FALSE(pack->childAt(i)->activeSelf());
    EXPECT_EQ(f.sm->MinionArray.size(), 10u);

    // The first two kinds stay in place; the other five are shuffled.
    ASSERT_EQ(f.sm->EnemyRandomInt.size(), 7u);
    EXPECT_EQ(f.sm->EnemyRandomInt[0], 0);
    EXPECT_EQ(f.sm->EnemyRandomInt[1], 1);
    std::multiset<int> rest(f.sm->EnemyRandomInt.begin() + 2, f.sm->EnemyRandomInt.end());
    EXPECT_EQ(rest, (std::multiset<int>{2, 3, 4, 5, 6}));

    ASSERT_EQ(f.sm->Emblem.size(), 9u);
    for (auto& e : f.sm->Emblem) EXPECT_FALSE(e->activeSelf());

    // Stage 0 is prepared 1 s in.
    f.stepUntil(0.98);
    EXPECT_EQ(f.db->StageClear, 0);
    f.stepUntil(1.05);
    EXPECT_EQ(f.db->StageClear, 1);
    EXPECT_EQ(f.sm->WantEnemyCount, f.db->WantEnemyCount[0]);
}

TEST(StageManagerStart, ShuffleCoversEveryOrder) {
    // Uniform over the 120 orders of the five shuffled kinds: 2000 draws see
    // every order.
    talvo::StageManager sm;
    sm.EnemyRandomInt = {0, 1, 2, 3, 4, 5, 6};
    eng::Random::seed(7);
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 2000; ++i) {
        sm.IndexRandom();
        seen.insert(sm.EnemyRandomInt);
        ASSERT_EQ(sm.EnemyRandomInt[0], 0);
        ASSERT_EQ(sm.EnemyRandomInt[1], 1);
    }
    EXPECT_EQ(seen.size(), 120u);
}

TEST(StageManagerWaves, FirstWaveAfterFiveSecondsThenTenInLaterStages) {
    struct Case {
        int stage;
        double firstWave;  // 1 s start delay plus the stage's wait
    };
    for (Case c : {Case{0, 6.0}, Case{1, 11.0}, Case{6, 11.0}}) {
        StageFixture f(editStage(c.stage, 50, 3));
        f.stepUntil(c.firstWave - 0.05);
        EXPECT_EQ(inPlay(f), 0) << "stage " << c.stage;
        f.stepUntil(c.firstWave + 0.1);
        EXPECT_EQ(inPlay(f), 1) << "stage " << c.stage;
        EXPECT_EQ(f.db->StageClear, c.stage + 1);
    }
}

TEST(StageManagerWaves, StageZeroScheduleAndEdgePoints) {
    // One minion per wave for two waves, two from wave 3 on.
    StageFixture f(editStage(0, 50, 2));
    std::vector<int> perWave;
    for (int wave = 0; wave < 4; ++wave) {
        f.stepUntil(6.0 + 2.0 * wave + 0.5);
        perWave.push_back(inPlay(f));
    }
    EXPECT_EQ(perWave, (std::vector<int>{1, 2, 4, 6}));
    for (auto* ec : f.ordinary()) EXPECT_EQ(ec->object().name, "Minion(Clone)");
}

TEST(StageManagerWaves, EdgePointsOutsideEachMarker) {
    StageFixture f;
    f.h.step();
    talvo::EdgeMarkers m = talvo::EdgeMarkers::find();
    for (auto* marker : m.side) ASSERT_NE(marker, nullptr);
    // Enemies enter half a unit outside the marker; lasers start on its line.
    // Offsets along the edge are whole numbers, -8..8 on top and bottom and
    // -5..4 on the sides, every value reachable.
    for (bool onLine : {false, true}) {
        for (int side = 0; side < 4; ++side) {
            eng::Vec2 at = m.side[side]->transform.position();
            std::set<int> offsets;
            for (int i = 0; i < 400; ++i) {
                eng::Vec2 p = talvo::edgePoint(m, side, onLine);
                float out = onLine ? 0 : 0.5f;
                eng::Vec2 d = p - at;
                float along = side < 2 ? d.x : d.y;
                float across = side < 2 ? d.y : d.x;
                float expectAcross = (side == 0 || side == 2) ? out : -out;
                ASSERT_FLOAT_EQ(across, expectAcross) << side;
                ASSERT_FLOAT_EQ(along, std::round(along));
                offsets.insert(int(std::round(along)));
            }
            EXPECT_EQ(*offsets.begin(), side < 2 ? -8 : -5);
            EXPECT_EQ(*offsets.rbegin(), side < 2 ? 8 : 4);
            EXPECT_EQ(offsets.size(), side < 2 ? 17u : 10u);
        }
    }
}

TEST(StageManagerWaves, QuotaIsExactEvenInTheMiddleOfAWave) {
    // Stage 7 waves grow to five enemies; a quota of 7 ends inside wave 5
    // (1 + 1 + 2 + 2 + 1 of 3).
    StageFixture f(editStage(7, 7, 0.5f));
    f.stepUntil(11.0 + 0.5 * 12);
    EXPECT_EQ(inPlay(f), 7);
    f.stepUntil(40);
    EXPECT_EQ(inPlay(f), 7);
    EXPECT_EQ(f.sm->EnemyCount, 0);  // reset when the quota was reached
}

TEST(StageManagerWaves, FullKindSpawnsNothingAndDoesNotCount) {
    // Stage 0 only spawns minions: ten are the most that can be out.
    StageFixture f(editStage(0, 14, 0.2f));
    f.stepUntil(12);
    EXPECT_EQ(inPlay(f), 10);
    EXPECT_EQ(f.sm->EnemyCount, 10);
    f.stepUntil(16);
    EXPECT_EQ(f.sm->EnemyCount, 10);

    // Dead but not yet recycled still blocks the slot...
    f.killAll();
    f.stepUntil(16.9);
    EXPECT_EQ(inPlay(f), 0);
    EXPECT_EQ(f.sm->EnemyCount, 10);
    // ...and once recycled the quota fills up: exactly four more.
    f.stepUntil(20);
    EXPECT_EQ(inPlay(f), 4);
    f.stepUntil(25);
    EXPECT_EQ(inPlay(f), 4);
}

TEST(StageManagerBoss, ComesThreeSecondsAfterTheLastDeathOnce) {
    StageFixture f(editStage(0, 3, 0.5f));
    ASSERT_TRUE(f.stepWhile([&] { return inPlay(f) == 3; }, 12));
    f.h.step(5);
    // Two of three dead: no boss, however long.
    for (int i = 0; i < 2; ++i) f.ordinary()[i]->Ahit(false, 100000);
    f.stepUntil(f.now() + 6);
    EXPECT_TRUE(f.bosses().empty());
    EXPECT_FALSE(f.sm->BossStage);

    f.killAll();
    double death = f.now();
    f.h.step(2);
    EXPECT_TRUE(f.sm->BossStage);
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 4));
    EXPECT_NEAR(f.now() - death, 3, 0.05);  // counted and seen a frame or two after the hit
    auto bosses = f.bosses();
    ASSERT_EQ(bosses.size(), 1u);
    EXPECT_EQ(bosses[0]->object().name, "BossMinion(Clone)");
    // A child of the stage manager, at its origin: the manager itself moved
    // to the edge point.
    EXPECT_EQ(bosses[0]->object().parent(), &f.sm->object());
    EXPECT_EQ(bosses[0]->object().transform.localPosition, eng::Vec2());
    EXPECT_TRUE(talvo::testing::onEnemyEdge(f.sm->transform().position()));
    f.stepUntil(death + 12);
    EXPECT_EQ(f.bosses().size(), 1u);
}

TEST(StageManagerBoss, BossDeathStartsNextStageWithItsEmblem) {
    StageFixture f(editStage(0, 1, 0.5f));
    ASSERT_TRUE(f.stepWhile([&] { return inPlay(f) == 1; }, 12));
    f.h.step();
    f.killAll();
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
    f.h.step(2);
    f.bosses()[0]->Rhit(false, 1000000);
    f.h.step();
    double start = f.now();
    f.h.step();
    EXPECT_EQ(f.db->NowStage, 1);
    EXPECT_EQ(f.db->StageClear, 2);
    EXPECT_FALSE(f.db->BossClear);
    EXPECT_FALSE(f.sm->BossStage);
    EXPECT_TRUE(f.bosses().empty());

    auto* e1 = f.sm->Emblem[1].get();
    auto* img = e1->get<eng::Image>();
    f.stepUntil(start + 0.95);
    EXPECT_FALSE(e1->activeSelf());
    f.stepUntil(start + 1.5);
    EXPECT_TRUE(e1->activeSelf());
    EXPECT_GT(img->color.a, 0.3f);
    EXPECT_LT(img->color.a, 0.7f);
    // The picture and the tier's name fade with it.
    EXPECT_NEAR(e1->child("Name")->get<eng::Text>()->color.a, img->color.a, 0.05f);
    f.stepUntil(start + 2.5);
    EXPECT_FLOAT_EQ(img->color.a, 1.f);
    f.stepUntil(start + 3.6);
    EXPECT_LT(img->color.a, 0.7f);
    f.stepUntil(start + 4.6);
    EXPECT_TRUE(e1->activeSelf());
    f.stepUntil(start + 5.2);
    EXPECT_FALSE(e1->activeSelf());
    EXPECT_FALSE(f.sm->Emblem[0]->activeSelf());
    // Stage 1's first wave comes 10 s after its start.
    EXPECT_EQ(inPlay(f), 0);
    f.stepUntil(start + 10.2);
    EXPECT_EQ(inPlay(f), 1);
}

TEST(StageManagerBoss, LastBossWinsTheRun) {
    StageFixture f(editStage(8, 1, 0.5f));
    ASSERT_TRUE(f.stepWhile([&] { return inPlay(f) == 1; }, 15));
    f.h.step();
    f.killAll();
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
    EXPECT_EQ(f.bosses()[0]->object().name, "BossTalvo(Clone)");
    f.h.step(2);
    f.bosses()[0]->Rhit(false, 1000000);
    f.h.step(2);
    EXPECT_TRUE(f.sm->RunWon);
    EXPECT_EQ(f.db->StageClear, 9);
    EXPECT_EQ(f.db->NowStage, 8);
    EXPECT_TRUE(f.h.log.contains("모든 스테이지 클리어"));
    f.stepUntil(f.now() + 30);
    EXPECT_EQ(inPlay(f), 0);
    EXPECT_TRUE(f.bosses().empty());
}

TEST(StageManagerWaves, IdleWhileTheHeroIsDead) {
    StageFixture f(editStage(0, 50, 1));
    f.stepUntil(6.1);
    ASSERT_EQ(inPlay(f), 1);
    f.db->PlayerDeath = true;
    f.stepUntil(20);
    EXPECT_EQ(inPlay(f), 1);
    f.db->PlayerDeath = false;
    // The wave counter did not advance: wave 2 still brings a single minion.
    f.h.step(3);
    EXPECT_EQ(inPlay(f), 2);
    f.stepUntil(f.now() + 1.1);
    EXPECT_EQ(inPlay(f), 4);
}

namespace {
// Counts lasers taken from the skill manager's laser pool (a slot going from
// empty to filled).
struct LaserWatch {
    talvo::SkillManager* sk;
    std::vector<bool> was;
    std::vector<double> fired;
    // Called every frame; also clears the field now and then, so the test
    // does not pile up a crowd on the hero.
    void poll(StageFixture& f, bool clear = true) {
        double now = f.now();
        if (clear && f.h.world.frameCount() % 120 == 0) f.killAll();
        auto& a = sk->PimLaserArray;
        was.resize(a.size(), false);
        for (size_t i = 0; i < a.size(); ++i) {
            bool filled = a[i].get() != nullptr;
            if (filled && !was[i]) fired.push_back(now);
            was[i] = filled;
        }
    }
};
}  // namespace

TEST(StageManagerLaser, StageFourFromWaveFiveEveryThirteenSeconds) {
    StageFixture f(editStage(4, 200, 2));
    LaserWatch lw{f.h.world.find<talvo::SkillManager>(), {}, {}};
    // Wave 1 at 11 s, wave 5 at 19 s; its three spawns take 0.03 s.
    while (f.now() < 50) {
        f.h.step();
        lw.poll(f);
    }
    ASSERT_GE(lw.fired.size(), 3u);
    // Waves start every 2 s plus one frame per spawn.
    EXPECT_NEAR(lw.fired[0], 19.15, 0.1);
    EXPECT_NEAR(lw.fired[1] - lw.fired[0], 13, 0.03);
    EXPECT_NEAR(lw.fired[2] - lw.fired[1], 13, 0.03);

    // No laser while the hero is dead.
    f.db->PlayerDeath = true;
    size_t before = lw.fired.size();
    while (f.now() < 80) {
        f.h.step();
        lw.poll(f);
    }
    EXPECT_EQ(lw.fired.size(), before);
}

TEST(StageManagerLaser, LaterStagesEveryTenSecondsUntilTheQuotaIsOut) {
    struct Case {
        int stage;
        double firstLaser;
    };
    // Stage 5: wave 5 at 11 + 4 * 1 s; stage 6: wave 7 at 11 + 6 * 1 s, after
    // its four spawns.
    for (Case c : {Case{5, 15.15}, Case{6, 17.27}}) {
        StageFixture f(editStage(c.stage, 200, 1));
        LaserWatch lw{f.h.world.find<talvo::SkillManager>(), {}, {}};
        while (f.now() < c.firstLaser + 21) {
            f.h.step();
            lw.poll(f);
        }
        ASSERT_EQ(lw.fired.size(), 3u) << "stage " << c.stage;
        EXPECT_NEAR(lw.fired[0], c.firstLaser, 0.1) << "stage " << c.stage;
        EXPECT_NEAR(lw.fired[1] - lw.fired[0], 10, 0.03);
    }
    // Once the quota is out the lasers stop.
    StageFixture f(editStage(5, 12, 1));
    LaserWatch lw{f.h.world.find<talvo::SkillManager>(), {}, {}};
    while (f.now() < 60) {
        f.h.step();
        lw.poll(f, false);
    }
    EXPECT_EQ(inPlay(f), 12);
    EXPECT_EQ(lw.fired.size(), 1u);
}
