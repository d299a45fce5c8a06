// Long frames in the real "Stage" scene: at 1/60, 1/20 and 0.25 s a frame
// (the last one counted as the engine's longest step, 0.1 s), the charging
// bosses keep bouncing between the walls and every shot ends on a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "game/HeroFixture.h"
#include "game/skills/SkillCtrl.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"

using namespace eng;

namespace {

const double kFrames[] = {1.0 / 60, 1.0 / 20, 0.25};

// The real scene stepped at `frame` seconds a frame.
struct LongFrameRun {
    Harness h;
    talvo::PlayerDatabase* db = nullptr;
    talvo::StageManager* stage = nullptr;

    LongFrameRun(double frame, uint64_t seed, int nowStage) : h(frame, seed) {
        talvo::registerGame();
        h.load("Stage");
        db = h.world.find<talvo::PlayerDatabase>();
        db->EditMode = true;  // the run stays at the stage set here
        db->NowStage = nowStage;
        db->ItemBuy.assign(8, false);
        db->SkillLv.assign(4, 0);
        db->Symmetry = true;
        h.load("Stage");
        db = h.world.find<talvo::PlayerDatabase>();
        stage = h.world.find<talvo::StageManager>();
        h.step();
        // No waves: straight to the stage's boss.
        stage->stopAllRoutines();
    }
    Object* hero() { return h.world.findObject("Player"); }
};

}  // namespace

TEST(LongFrames, TheChargingBossesKeepBouncingBetweenTheWalls) {
    for (int nowStage : {5, 7}) {
        for (double frame : kFrames) {
            for (uint64_t seed : {1u, 2u, 3u, 4u}) {
                SCOPED_TRACE(testing::Message() << "stage " << nowStage << ", " << frame << " s frames, seed " << seed);
                LongFrameRun run(frame, seed, nowStage);
                run.stage->BossStage = true;
                // He stands in the middle out of reach: watching only.
                run.hero()->transform.setPosition({0, 0});
                run.hero()->get<CircleCollider>()->setEnabled(false);
                run.h.stepSeconds(3.5);
                auto* boss = run.h.world.find<talvo::BossDaltorCtrl>();
                ASSERT_NE(boss, nullptr) << "the charger came";
                Object& body = *boss->object().parent();
                auto* ec = body.get<talvo::EnemyCtrl>();
                // Start it near its top speed whatever the balance values say:
                // the fast charges are the ones that could pass a wall.
                ec->orSpeed = std::max(ec->orSpeed, 14.8f);
                ec->MovingSpeed = ec->orSpeed;
                int bounces = 0;
                bool wasHit = false;
                float farthest = 0;
                for (int i = 0; run.h.world.realNow() < 3.5 + 25; ++i) {
                    run.h.step();
                    Vec2 p = body.transform.position();
                    // Never further out than the edge points it comes back at.
                    farthest = std::max({farthest, std::fabs(p.x) - 9.4f, std::fabs(p.y) - 5.5f});
                    if (boss->Live == 1 && !wasHit) ++bounces;
                    wasHit = boss->Live == 1;
                }
                // Beyond a wall by at most the step that reached it.
                float step = 16.6f * float(std::min(frame, run.h.world.maxDelta));
                EXPECT_LE(farthest, step) << "it passed a wall";
                // 25 s of charges across an arena 10 to 18 units wide at 15 to
                // 16.6 units a second, half a second's hold after each wall.
                EXPECT_GE(bounces, 10);
                EXPECT_GE(ec->orSpeed, 16) << "faster after each wall, up to the top speed";
            }
        }
    }
}

TEST(LongFrames, EveryShotEndsOnAWall) {
    struct Attack {
        const char* name;
        Key key;
        talvo::SlotArray talvo::SkillManager::*slots;
    };
    const Attack attacks[] = {{"A", Key::A, &talvo::SkillManager::AskillArray},
                              {"Q", Key::Q, &talvo::SkillManager::QskillArray},
                              {"W", Key::W, &talvo::SkillManager::WskillArray},
                              {"R", Key::R, &talvo::SkillManager::RskillArray}};
    for (double frame : kFrames) {
        SCOPED_TRACE(testing::Message() << frame << " s frames");
        LongFrameRun run(frame, 1, 0);
        auto* sm = run.h.world.find<talvo::SkillManager>();
        sm->coolTime.assign(5, 0.05f);
        for (float facing : {0.f, -90.f, 180.f, 90.f, -30.f}) {
            run.hero()->transform.setRotation(facing);
            for (const Attack& a : attacks) {
                SCOPED_TRACE(testing::Message() << a.name << " facing " << facing);
                run.h.key(a.key);
                // Every copy in flight is watched until it is given back.
                bool burst = false, back = false;
                Object* shot = nullptr;
                const double end = run.h.world.realNow() + 3;
                while (run.h.world.realNow() < end && !back) {
                    run.h.step();
                    for (auto& slot : sm->*a.slots)
                        if (slot.get()) shot = slot.get();
                    if (!shot) continue;
                    if (Object* e = shot->child("Explosion"); e && e->activeSelf()) burst = true;
                    auto& slots = sm->*a.slots;
                    back = std::none_of(slots.begin(), slots.end(), [](auto& s) { return s.get() != nullptr; });
                }
                ASSERT_NE(shot, nullptr) << "it was cast";
                EXPECT_TRUE(burst) << "it burst on the wall";
                EXPECT_TRUE(back) << "and went back to its pool";
            }
        }
    }
}
