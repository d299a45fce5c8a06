/*
 * Checks what the bought items add to a hit: a frost field, chain lightning and a splash ring, and
 * also the spin of the angel. Most tests switch an item on through its flag in the skill manager,
 * call its Make method with the struck enemy, and let frames pass. The outcome is read from the
 * slot arrays, the enemies' hp and the recorded sounds. A copy holds its slot until its effect is
 * over, so an emptied slot means that it was given back. One test reaches the effects through a
 * real Q cast instead.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "game/StageFixture.h"
#include "game/skills/ItemEffects.h"

using namespace eng;
using skilltest::SkillWorld;

namespace {
// Counts the copies in use; a null slot is a free one.
int taken(const talvo::SlotArray& a) {
    int n = 0;
    for (auto& s : a) n += s.get() != nullptr;
    return n;
}
}  // namespace

TEST(ItemEffect, FrostFieldAtMostOneEveryTwoSeconds) {
    SkillWorld f;
    f.h.step();
    f.sm->FrozenBool = true;
    auto& e = f.enemy({2, 1});
    f.sm->FrozenMake(e.object());
    ASSERT_EQ(taken(f.sm->FrozenArray), 1);
    Object* field = f.sm->FrozenArray[0].get();
    EXPECT_EQ(field->transform.position(), (Vec2{2, 1}));
    EXPECT_EQ(field->tag, "FROZEN");
    auto& play = f.h.audio().calls.back();
    EXPECT_EQ(play.name, "sounds/Frozen1.mp3");
    EXPECT_FLOAT_EQ(play.a, 0.5f);

    // At 1.0 s the second request is refused; at 2.05 s it is granted. The first field is still
    // out by then, so two slots are taken.
    f.h.stepSeconds(1.0);
    f.sm->FrozenMake(e.object());
    EXPECT_EQ(taken(f.sm->FrozenArray), 1);
    f.h.stepSeconds(1.05);
    f.sm->FrozenMake(e.object());
    EXPECT_EQ(taken(f.sm->FrozenArray), 2);
    EXPECT_EQ(f.plays("Frozen1.mp3"), 2);
}

TEST(ItemEffect, FrostFieldFadesInHoldsAndGoesBackAfterAboutThreeAndAHalfSeconds) {
    SkillWorld f;
    f.h.step();
    f.sm->FrozenBool = true;
    auto& e = f.enemy({0, 0});
    f.sm->FrozenMake(e.object());
    // The slot is cleared when the field goes back, so the test keeps its own reference to look at
    // the object afterwards.
    Ref<Object> field = f.sm->FrozenArray[0];
    auto* area = field->get<SpriteRenderer>();
    auto* fc = field->get<talvo::FrozenCtrl>();
    // Partway through the fade-in: more than a quarter of the full alpha, but not yet all of it.
    f.h.stepSeconds(0.5);
    EXPECT_GT(area->color.a, 0.25f * fc->FrozenfadeValue);
    EXPECT_LT(area->color.a, fc->FrozenfadeValue);
    f.h.stepSeconds(1.5);
    EXPECT_FLOAT_EQ(area->color.a, fc->FrozenfadeValue);
    EXPECT_TRUE(field->get<Collider>()->enabled());
    f.h.stepSeconds(1.3);  // 3.3 s: fading out, still slowing
    EXPECT_TRUE(field->get<Collider>()->enabled());
    f.h.stepSeconds(0.4);  // 3.7 s
    EXPECT_FALSE(f.sm->FrozenArray[0].get());
    EXPECT_FALSE(field->activeSelf());
    EXPECT_TRUE(field->get<Collider>()->enabled());  // on again for its next use
    EXPECT_EQ(area->color.a, 0);
    EXPECT_FLOAT_EQ(field->child("Circle")->get<SpriteRenderer>()->color.a, 0.4f);
}

TEST(ItemEffect, LightningLinksTheFiveNearestAndHurtsTheFourNearest) {
    SkillWorld f;
    f.h.step();
    f.sm->StaticBool = true;
    f.db->StaticStack = 100;
    std::vector<talvo::EnemyCtrl*> foes;
    // Listed out of distance order on purpose.
    for (float d : {2.5f, 0.f, 3.5f, 1.f, 3.f, 2.f}) foes.push_back(&f.enemy({d, 0}, 1000, 0.2f));
    // The struck enemy is the one at x = 0, second in the list. With 1000 hp each, nobody dies
    // from the 100 and drops out of the check.
    f.sm->ElecMake(foes[1]->object());
    EXPECT_EQ(f.db->StaticStack, 0);
    ASSERT_EQ(taken(f.sm->ElectricArray), 1);
    Object* strike = f.sm->ElectricArray[0].get();
    f.h.step(2);
    std::vector<int> dealt;
    // Collected in the order of the list, not by distance: x = 2.5, 0, 3.5, 1, 3, 2.
    for (auto* e : foes) dealt.push_back(e->orHp - e->hp);
    // Nearest first: 0, 1, 2, 2.5 take 100; 3 is linked but unhurt; 3.5 is out.
    EXPECT_EQ(dealt, (std::vector<int>{100, 100, 0, 100, 0, 100}));
    EXPECT_EQ(f.plays("Static1.mp3"), 1);
    // Five linked enemies need four bolts, one between each pair of neighbours: 0 to 1, 1 to 2, 2
    // to 2.5 and 2.5 to 3.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(strike->child("Elec" + std::to_string(k))->activeSelf()) << k;
    // The third bolt spans 2 -> 2.5: centred at 2.25, scaled to half its length.
    Object* bolt = strike->child("Elec2");
    EXPECT_NEAR(bolt->transform.position().x, 2.25f, 1e-4);
    EXPECT_NEAR(bolt->transform.localScale.x, 0.25f, 1e-4);
    f.h.stepSeconds(0.4);
    EXPECT_FALSE(f.sm->ElectricArray[0].get());
}

// A full charge is spent even when there is no second enemy to link, but nobody is hurt and no
// sound plays. At 99 the call must leave the charge as it is.
TEST(ItemEffect, LightningWithOneEnemyOnlySpendsTheCharge) {
    SkillWorld f;
    f.h.step();
    f.sm->StaticBool = true;
    f.db->StaticStack = 100;
    auto& only = f.enemy({0, 0});
    f.sm->ElecMake(only.object());
    f.h.step(2);
    EXPECT_EQ(f.db->StaticStack, 0);
    EXPECT_EQ(only.orHp - only.hp, 0);
    EXPECT_EQ(f.plays("Static1.mp3"), 0);
    // Not full: nothing at all.
    f.db->StaticStack = 99;
    f.sm->ElecMake(only.object());
    EXPECT_EQ(f.db->StaticStack, 99);
}

TEST(ItemEffect, SplashKillsAWeakEnemyAndHidesItsMark) {
    SkillWorld f;
    f.h.step();
    f.sm->HydraBool = true;
    auto& weak = f.enemy({1, 1}, 40);
    weak.HitW->setActive(true);
    f.sm->HydraMake(weak.object());
    f.h.step(2);
    // 40 - 50: hp is not held at zero.
    EXPECT_EQ(weak.hp, -10);
    EXPECT_FALSE(weak.HitW->activeSelf());
    EXPECT_TRUE(f.h.log.contains("d"));
    // Every hit makes a ring while copies are free.
    for (int i = 0; i < 6; ++i) f.sm->HydraMake(weak.object());
    // Seven rings were asked for, the first hit included, and five is the most that can be out at
    // once.
    EXPECT_EQ(taken(f.sm->HydraArray), 5);
}

// A neighbour just outside the ring's start size but inside a full-size
// ring: if a copy were tested once at a larger size before it starts small,
// the neighbour would leave and enter again and take 100.
TEST(ItemEffect, EveryUseOfASplashCopyHitsANeighbourOnce) {
    talvo::testing::StageFixture f;
    f.h.step(2);
    auto* skills = f.h.world.find<talvo::SkillManager>();
    skills->HydraBool = true;
    auto still = [&](const char* name, Vec2 at) {
        Object* o = f.h.world.instantiate(name, nullptr);
        o->transform.setPosition(at);
        auto* ec = o->get<talvo::EnemyCtrl>();
        ec->setEnabled(false);  // stands where it is put
        return ec;
    };
    talvo::EnemyCtrl* struck = still("Minion", {5, 2});
    Ref<Object> copy;
    // The second turn is the one that matters, as it gets the copy already used in the first.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        // A new neighbour each turn, destroyed at the end, so no contact or damage carries over.
        // It gets a frame before its hp is read.
        talvo::EnemyCtrl* neighbour = still("Minion", {5.7f, 2});
        f.h.step();
        const int before = neighbour->hp;
        struck->hp = 1000;
        skills->HydraMake(struck->object());
        ASSERT_TRUE(skills->HydraArray[0].get());
        if (use == 0) copy = skills->HydraArray[0];
        EXPECT_EQ(skills->HydraArray[0].get(), copy.get());  // the same copy again
        f.h.stepSeconds(0.7);
        EXPECT_FALSE(skills->HydraArray[0].get());  // given back
        EXPECT_EQ(neighbour->hp, before - 50);
        EXPECT_EQ(struck->hp, 1000 - 50);
        f.h.world.destroy(&neighbour->object());
    }
}

TEST(ItemEffect, QHitAsksForTheEffectsOfTheBoughtItems) {
    SkillWorld f;
    // Close in front of the hero, so the arrow hits within the single frame stepped after the
    // cast.
    auto& e = f.enemy({0, 0.8f});
    f.h.step();
    f.sm->FrozenBool = true;
    f.sm->HydraBool = true;
    f.sm->Qbutton();
    f.h.step();
    EXPECT_EQ(taken(f.sm->FrozenArray), 1);
    EXPECT_EQ(taken(f.sm->HydraArray), 1);
    EXPECT_EQ(taken(f.sm->ElectricArray), 0);  // static item not bought
    EXPECT_EQ(f.sm->HydraArray[0]->transform.position(), e.object().transform.position());
}

TEST(ItemEffect, AngelSpinsWhileEnabled) {
    Harness h;
    auto& o = h.world.create("Angel");
    auto& spin = o.add<talvo::AngelRotation>();
    spin.zRotation = 2;
    // The angle is compared with the one after these frames, not with zero, so the start-up does
    // not count.
    h.step(2);
    float from = o.transform.localRotation;
    h.step(10);
    float turned = o.transform.localRotation;
    // A step every 0.0167 s: one a frame at 1/60 s.
    EXPECT_FLOAT_EQ(turned - from, 2 * 10);
    spin.setEnabled(false);
    h.step(10);
    EXPECT_EQ(o.transform.localRotation, turned);
}
