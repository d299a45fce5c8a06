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
        eng::Object* hero = s.h.world.objectWithTag("PLAYER");
        // Only watching: the hero takes no hits here.
        if (auto* c = hero->get<eng::CircleCollider>()) c->setEnabled(false);
        hero->transform.setPosition({0, 0});
        s.h.step();
        eng::Object* enemy = s.h.world.instantiate(f.enemy);
        ASSERT_NE(enemy, nullptr);
        enemy->transform.setPosition({2.5f, 1});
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
