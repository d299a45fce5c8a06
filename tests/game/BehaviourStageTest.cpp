// The real enemy templates in the real "Stage" scene: each attacking kind,
// left to its own controller, fires its own attack from its own points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/skills/SkillManager.h"
#include "game/stage/EnemyAttacks.h"
#include "tests/game/StageFixture.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

struct Fighter {
    const char* enemy;
    SlotArray SkillManager::*attacks;
    double within;  // seconds by which its first attack must be out
};

// Counts copies placed since the last poll (a copy's take re-enables it).
struct Taken {
    std::vector<eng::Object*> before;
    int poll(const SlotArray& a) {
        int n = 0;
        std::vector<eng::Object*> now;
        for (auto& r : a)
            if (auto* o = r.get()) {
                now.push_back(o);
                if (std::find(before.begin(), before.end(), o) == before.end()) ++n;
            }
        before = now;
        return n;
    }
};

// The enemy placed near the hero at the arena's middle. Only watching: the
// hero takes no hits.
eng::Object* watched(StageFixture& s, const char* enemy) {
    eng::Object* hero = s.h.world.objectWithTag("PLAYER");
    if (auto* c = hero->get<eng::CircleCollider>()) c->setEnabled(false);
    hero->transform.setPosition({0, 0});
    s.h.step();
    eng::Object* e = s.h.world.instantiate(enemy);
    if (e) e->transform.setPosition({2.5f, 1});
    return e;
}

}  // namespace

TEST(BehaviourStage, EachKindFiresItsOwnAttack) {
    for (Fighter f : {Fighter{"Branok", &SkillManager::BrannokShadowArray, 1},
                      Fighter{"Quorin", &SkillManager::QuorinAttackArray, 4},
                      Fighter{"BossBranok", &SkillManager::BossBrannokBallArray, 5},
                      Fighter{"BossBranok", &SkillManager::BossBrannokShadowArray, 5},
                      Fighter{"BossVespar", &SkillManager::BossVesparAttackArray, 1},
                      Fighter{"BossQuorin", &SkillManager::BossQuorinAttackArray, 4},
                      Fighter{"BossTalvo", &SkillManager::BossTalvoQArray, 12}}) {
        SCOPED_TRACE(f.enemy);
        StageFixture s;
        auto* sk = s.h.world.find<SkillManager>();
        ASSERT_NE(watched(s, f.enemy), nullptr);
        Taken taken;
        taken.poll(sk->*f.attacks);
        double start = s.now();
        int count = 0;
        while (s.now() - start < f.within && count == 0) {
            s.h.step();
            count = taken.poll(sk->*f.attacks);
        }
        EXPECT_GT(count, 0) << "no attack within " << f.within << " s";
    }
}

// The last boss's Q shot is fired from outside its own body, so it does not
// burst on the boss that fires it.
TEST(BehaviourStage, BossTalvoQShotLeavesItsOwnBody) {
    StageFixture s;
    auto* sk = s.h.world.find<SkillManager>();
    eng::Object* hero = s.h.world.objectWithTag("PLAYER");
    if (auto* c = hero->get<eng::CircleCollider>()) c->setEnabled(false);
    hero->transform.setPosition({0, -3});
    s.h.step();
    eng::Object* boss = s.h.world.instantiate("BossTalvo");
    ASSERT_NE(boss, nullptr);
    Taken taken;
    eng::Object* shot = nullptr;
    while (s.now() < 30 && !shot) {
        s.h.step();
        if (taken.poll(sk->BossTalvoQArray) > 0)
            for (auto& r : sk->BossTalvoQArray)
                if (r.get() && r->get<BossTalvoAttack>()->Live == 0 && r->get<BossTalvoAttack>()->co->enabled())
                    shot = r.get();
    }
    ASSERT_NE(shot, nullptr);
    eng::Vec2 from = shot->transform.position();
    s.h.step(6);
    auto& a = *shot->get<BossTalvoAttack>();
    EXPECT_FALSE(a.Explosion->activeSelf());
    EXPECT_NEAR(eng::distance(shot->transform.position(), from), 15 * 6 / 60.0, 0.05);
}

// A boss's attacks end with it: the fan of lasers the stage-7 boss had
// announced when it fell stops hurting at once, its warnings fade out, and
// the next stage opens without a beam from the empty place, while the hero
// stands where one of them pointed. The copies come back whole.
TEST(BehaviourStage, ADeadBossTakesItsAnnouncedLasersWithIt) {
    struct FirstStageReset {
        ~FirstStageReset() { StageManager::FirstStage = 0; }
    } reset;
    StageManager::FirstStage = 6;
    StageFixture s([](PlayerDatabase& db) { db.WantEnemyCount[6] = 1; });
    auto* sk = s.h.world.find<SkillManager>();
    eng::Object* hero = s.h.world.objectWithTag("PLAYER");
    ASSERT_TRUE(s.stepWhile([&] { return !s.ordinary().empty() && s.ordinary()[0]->started(); }, 15));
    s.killAll();
    ASSERT_TRUE(s.stepWhile([&] { return !s.bosses().empty(); }, 5));
    EnemyCtrl* boss = s.bosses()[0];

    // Wait for a warning with most of its second still to run.
    auto warned = [&] {
        std::vector<eng::Object*> out;
        for (auto& r : sk->BossQuorinAttackArray)
            if (auto* o = r.get(); o && o->activeSelf() && !o->get<QuorinAttackCtrl>()->HitLaser->activeSelf())
                out.push_back(o);
        return out;
    };
    eng::Object* aimed = nullptr;
    Taken taken;
    taken.poll(sk->BossQuorinAttackArray);
    ASSERT_TRUE(s.stepWhile(
        [&] {
            if (taken.poll(sk->BossQuorinAttackArray) == 0) return false;
            aimed = warned().back();
            return true;
        },
        10));
    s.h.step(12);  // 0.2 s into its warning
    ASSERT_TRUE(aimed->activeSelf());
    auto* warn = aimed->get<eng::SpriteRenderer>();
    const float shown = warn->drawnColor().a;
    ASSERT_GT(shown, 0);
    // The hero steps onto its line, four units out, and the boss falls.
    hero->transform.setPosition(aimed->transform.position() + aimed->transform.right() * 4);
    boss->Ahit(false, 1000000);
    const double death = s.now();
    ASSERT_FALSE(warned().empty());

    bool fired = false, halfway = false;
    while (s.now() < death + 1.5) {
        s.h.step();
        for (auto& r : sk->BossQuorinAttackArray)
            if (auto* o = r.get(); o && o->activeSelf() && o->get<QuorinAttackCtrl>()->HitLaser->activeSelf())
                fired = true;
        if (!halfway && s.now() >= death + 0.15) {
            halfway = true;
            if (aimed->activeSelf()) EXPECT_LT(warn->drawnColor().a, shown * 0.75f) << "the warning fades";
        }
    }
    EXPECT_FALSE(fired) << "a dead boss's laser fired";
    EXPECT_EQ(s.db->NowStage, 7);
    EXPECT_FALSE(s.db->PlayerDeath) << "the hero on the warned line lives";
    for (auto& r : sk->BossQuorinAttackArray) EXPECT_EQ(r.get(), nullptr) << "every copy given back";
    // Whole for the next use: enabled, collidable, its warning at rest.
    auto* c = aimed->get<QuorinAttackCtrl>();
    EXPECT_TRUE(c->enabled());
    EXPECT_TRUE(c->hitLaserCo->enabled());
    EXPECT_FLOAT_EQ(warn->color.a, 0.3f);
    EXPECT_EQ(c->Live, 0);
}

// The same for the attacks that are already on their way: the boss balls
// and rings stop hurting with their boss, are gone within the fade, and
// come back whole (their own reset leaves colliders as it finds them).
TEST(BehaviourStage, ADeadBossTakesItsBallsAndRingsWithIt) {
    for (Fighter f : {Fighter{"BossBranok", &SkillManager::BossBrannokBallArray, 5},
                      Fighter{"BossVespar", &SkillManager::BossVesparAttackArray, 1}}) {
        SCOPED_TRACE(f.enemy);
        StageFixture s;
        auto* sk = s.h.world.find<SkillManager>();
        eng::Object* enemy = watched(s, f.enemy);
        ASSERT_NE(enemy, nullptr);
        auto inPlay = [&] {
            std::vector<eng::Object*> out;
            for (auto& r : sk->*f.attacks)
                if (auto* o = r.get()) out.push_back(o);
            return out;
        };
        ASSERT_TRUE(s.stepWhile([&] { return !inPlay().empty(); }, f.within));
        s.h.step(6);
        std::vector<eng::Object*> out = inPlay();
        ASSERT_FALSE(out.empty());
        auto* boss = enemy->get<EnemyCtrl>();
        boss->ShieldBool = false;  // the ring boss's shield would take the blow
        boss->Ahit(false, 10000000);
        s.h.step();
        ASSERT_TRUE(s.bosses().empty());
        for (auto* o : out) EXPECT_FALSE(o->get<eng::Collider>()->enabled()) << "harmless at once";
        s.h.step(int(sk->BossAttackFade * 60) + 2);
        EXPECT_TRUE(inPlay().empty()) << "gone within the fade";
        for (auto* o : out) {
            EXPECT_TRUE(o->get<eng::Collider>()->enabled());
            EXPECT_FLOAT_EQ(o->get<eng::SpriteRenderer>()->color.a, 1.f);
        }
    }
}
