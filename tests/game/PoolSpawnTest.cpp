/*
 * Checks how the skill manager hands out pooled attack objects. An attack call takes a free copy,
 * places it at a given point and records it in the first empty slot of that attack's array. The
 * tests read those slots to see where a copy went, what happens when none are left, and how a
 * finished copy returns. The manager has to be stepped once before the first attack.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"

using namespace eng;
using skilltest::SkillWorld;
using talvo::SkillManager;

namespace {
// Counts the slots that hold a live object. Each comparison adds 0 or 1.
int taken(const talvo::SlotArray& a) {
    int n = 0;
    for (auto& s : a) n += s.get() != nullptr;
    return n;
}
// Makes a bare marker object to spawn from. The world owns it, so the reference is good for as
// long as the world keeps the object.
Object& point(World& w, Vec2 at, float rot) {
    auto& p = w.create("Point");
    p.transform.localPosition = at;
    p.transform.localRotation = rot;
    return p;
}
}  // namespace

TEST(PoolSpawn, EachAttackStartsAtItsPointWithThePointsRotation) {
    struct Case {
        const char* name;
        void (SkillManager::*op)(Object&);
        talvo::SlotArray SkillManager::*array;
    };
    // Each row pairs a spawn method with the array it must fill, so a method writing to another
    // attack's array fails its count.
    const Case cases[] = {
        {"QuorinFire", &SkillManager::QuorinFire, &SkillManager::QuorinAttackArray},
        {"BrannokShadowMake", &SkillManager::BrannokShadowMake, &SkillManager::BrannokShadowArray},
        {"BossBrannokShadowMake", &SkillManager::BossBrannokShadowMake, &SkillManager::BossBrannokShadowArray},
        {"BossVesparAttackMake", &SkillManager::BossVesparAttackMake, &SkillManager::BossVesparAttackArray},
        {"BossQuorinFire", &SkillManager::BossQuorinFire, &SkillManager::BossQuorinAttackArray},
        {"BossTalvoQMake", &SkillManager::BossTalvoQMake, &SkillManager::BossTalvoQArray},
        {"BossTalvoRMake", &SkillManager::BossTalvoRMake, &SkillManager::BossTalvoRArray},
    };
    SkillWorld f;
    f.h.step();
    auto& p = point(f.h.world, {3, -2}, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (f.sm->*c.op)(p);
        talvo::SlotArray& slots = f.sm->*c.array;
        ASSERT_EQ(taken(slots), 1);
        Object* copy = slots[0].get();
        EXPECT_TRUE(copy->activeInScene());
        EXPECT_EQ(copy->transform.position(), (Vec2{3, -2}));
        EXPECT_FLOAT_EQ(copy->transform.rotation(), 40);
        (f.sm->*c.op)(p);
        EXPECT_EQ(taken(slots), 2);
        // The second call must bring out a different copy in the next slot, not move the first
        // one.
        EXPECT_NE(slots[1].get(), copy);
    }
}

TEST(PoolSpawn, LaserIsAimedWhereTheHeroIsWhenItFires) {
    SkillWorld f;
    f.h.step();
    auto& edge = point(f.h.world, {0, 0}, 0);
    f.player->transform.localPosition = {3, 4};
    f.sm->PimLaserFire(edge);
    Object* first = f.sm->PimLaserArray[0].get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->transform.position(), (Vec2{0, 0}));
    // From (0, 0) to (3, 4) the angle is atan2(4, 3), about 53.13 degrees, whatever the rotation
    // of the edge point.
    EXPECT_NEAR(first->transform.rotation(), std::atan2(4.f, 3.f) * kRadToDeg, 1e-3);

    f.player->transform.localPosition = {-2, 0};
    f.sm->PimLaserFire(edge);
    Object* second = f.sm->PimLaserArray[1].get();
    ASSERT_TRUE(second);
    // Straight left is both 180 and -180 degrees, so the sign is dropped before comparing.
    EXPECT_NEAR(std::abs(second->transform.rotation()), 180, 1e-3);
    // The first laser keeps its old angle after the hero has moved, so aiming happens once, at the
    // moment of firing.
    EXPECT_NEAR(first->transform.rotation(), std::atan2(4.f, 3.f) * kRadToDeg, 1e-3);
}

TEST(PoolSpawn, BallsTakeFreeSlotsPositionByPosition) {
    SkillWorld f;
    f.h.step();
    auto& filler = point(f.h.world, {9, 9}, 0);
    // Eighteen of the twenty copies are used up first, which leaves just slots 18 and 19 for the
    // five balls asked for below.
    for (int i = 0; i < 18; ++i)
        f.sm->MakePool(f.sm->BossSkillMaxPool, f.sm->BossBrannokBallPool, f.sm->BossBrannokBallArray, filler);
    Object* pos[5];
    for (int i = 0; i < 5; ++i) pos[i] = &point(f.h.world, {float(i), 1}, float(10 * i));
    // The first two positions get the last two copies, at (0, 1) and (1, 1), and the other three
    // requests are dropped.
    f.sm->BossBrannokBallMake(*pos[0], *pos[1], *pos[2], *pos[3], *pos[4]);
    EXPECT_EQ(taken(f.sm->BossBrannokBallArray), 20);
    Object* a = f.sm->BossBrannokBallArray[18].get();
    Object* b = f.sm->BossBrannokBallArray[19].get();
    EXPECT_EQ(a->transform.position(), (Vec2{0, 1}));
    EXPECT_EQ(b->transform.position(), (Vec2{1, 1}));
    EXPECT_FLOAT_EQ(b->transform.rotation(), 10);

    // With every copy out, a further request is dropped and nothing moves.
    f.sm->BossBrannokBallMake(*pos[4], *pos[4], *pos[4], *pos[4], *pos[4]);
    EXPECT_EQ(a->transform.position(), (Vec2{0, 1}));
    EXPECT_EQ(f.sm->BossBrannokBallPool.activeItems().size(), 20u);
}

TEST(PoolSpawn, FinishedAttackGoesBackByTheNextStep) {
    SkillWorld f;
    f.h.step();
    auto& p = point(f.h.world, {1, 1}, 0);
    f.sm->BrannokShadowMake(p);
    // Kept as a separate reference, because the slot is emptied when the copy goes back and the
    // object must still be inspected afterwards.
    Ref<Object> shadow = f.sm->BrannokShadowArray[0];
    ASSERT_TRUE(shadow.get());
    // Setting Live to 1 marks the attack as finished. The next step empties its slot, hides the
    // copy and resets Live to 0, so a reused copy does not start out finished.
    shadow->get<talvo::BrannokShadowCtrl>()->Live = 1;
    f.h.step();
    EXPECT_FALSE(f.sm->BrannokShadowArray[0].get());
    EXPECT_FALSE(shadow->activeSelf());
    EXPECT_EQ(shadow->get<talvo::BrannokShadowCtrl>()->Live, 0);
}
