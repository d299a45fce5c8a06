// The run's feedback costs no memory during play: posing every figure, the
// hit flashes, the pooled death bursts, the HUD's counters and boss bar,
// and the shake all work in what was set up when the copies were first used.
#include <gtest/gtest.h>

#include "AllocCount.h"
#include "StageFixture.h"
#include "game/hud/RunHud.h"
#include "game/stage/HitFeedback.h"

using testing_alloc::allocations;
using testing_alloc::counting;
using talvo::EnemyCtrl;
using talvo::testing::StageFixture;

TEST(RunFeedbackAlloc, PosesFlashesBurstsHudAndShakeAllocateNothingInPlay) {
    StageFixture f([](talvo::PlayerDatabase& db) { db.EditMode = true; });
    f.h.step();
    auto* bursts = f.h.world.find<talvo::BurstManager>();
    auto* cam = eng::Camera::main();
    ASSERT_TRUE(f.stepWhile([&] { return f.ordinary().size() >= 2; }, 12));
    f.h.step(60);
    // The boss comes; the ordinary enemies stay out (no more waves).
    f.db->EnemyDeathCount = f.db->WantEnemyCount[0];
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
    EnemyCtrl* boss = f.bosses()[0];
    // Warm-up: every burst copy used once, every figure posed.
    for (int i = 0; i < bursts->burstMaxPool; ++i) bursts->BurstMake({0, 0}, eng::Color(1, 0, 0), 1);
    f.h.step(60);
    cam->shake(0.3f, 0.1f);
    f.h.step(30);

    // Everyone holds still, so the contacts stay as they are: the trigger
    // step's buffers grow only with a new high of contacts, which is not
    // what is measured here.
    std::vector<EnemyCtrl*> targets = f.ordinary();
    targets.push_back(boss);
    for (EnemyCtrl* e : targets) e->MovingBool = true;
    f.h.step(30);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 240; ++i) {
        for (EnemyCtrl* e : targets)
            if (i % 20 == 0) e->Ahit(false, 1);  // flashes, the boss's bar moves
        f.db->InGameScore += 7;                   // the counters count
        f.db->InGameGold += 3;
        if (i % 15 == 0) bursts->BurstMake({float(i % 7), 0}, eng::Color(0, 1, 0), 2);
        if (i == 100) cam->shake(0.3f, 0.1f);
        f.h.step();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_FALSE(boss->DieBool);
}
