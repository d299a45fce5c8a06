/*
 * Casts skills through the skill manager's request methods, or through keys, in a fresh SkillWorld
 * and checks sound, pose, cooldown, button display, spawned copies and the hero's lock. The first
 * step matters to the cast tests, since it binds the buttons and fills the pools. A request takes
 * effect at once, while countdowns, delayed shots and the release of locks and poses follow as the
 * test steps time. Most timings are pinned by one check shortly before the expected moment and one
 * shortly after it.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"

using namespace eng;
using skilltest::SkillWorld;

namespace {
Animator& ani(SkillWorld& f) { return *f.player->child("PlayerObject")->get<Animator>(); }
// Counts the slots that hold an object; null slots are skipped, so the result is the number of
// shots the manager has out in that array.
int activeCount(const talvo::SlotArray& a) {
    int n = 0;
    for (auto& s : a) n += s.get() != nullptr;
    return n;
}
}  // namespace

TEST(SkillCast, StartBindsTheButtonSetAndCopiesTheCooldowns) {
    SkillWorld f;
    f.h.step();
    auto* sm = f.sm;
    ASSERT_EQ(sm->Buttons.size(), 5u);
    Object* b2 = f.h.world.findObject("Canvas/SkillButtonComL(Clone)/Button2");
    EXPECT_EQ(sm->Buttons[2].get(), b2);
    EXPECT_EQ(sm->Blue[2].get(), b2->child("Blue")->get<Image>());
    EXPECT_EQ(sm->Blue[2]->fillAmount, 0.f);
    EXPECT_FALSE(b2->child("Grey")->activeSelf());
    EXPECT_FALSE(b2->child("HitQ")->activeSelf());
    EXPECT_FALSE(b2->child("Text")->activeSelf());
    EXPECT_EQ(sm->coolTime, (std::vector<float>{5, 7, 6, 18, 0.7f}));
    EXPECT_EQ(sm->FirePos.get(), f.player->child("FirePos"));
}

TEST(SkillCast, RightHandSetIsUsedWhenSymmetryIsOn) {
    SkillWorld f;
    f.db->Symmetry = true;
    Object* left = f.h.world.findObject("Canvas/SkillButtonComL(Clone)");
    // The rename has to come before the first step, because the set is looked up by name when the
    // manager starts. The same object then passes for the right-hand set, so no second set is
    // built.
    left->name = "SkillButtonComR(Clone)";
    f.h.step();
    EXPECT_EQ(f.sm->Buttons[0].get(), left->child("Button0"));
}

// What each cast request plays, which pose it sets and what it spawns.
TEST(SkillCast, EachRequestSoundsChargesPosesAndCools) {
    // One row per skill: the request method, its index in the manager's per-skill arrays, and the
    // sound and Animator flag it must set. W and the normal attack share the "q" pose with Q.
    struct Case {
        void (talvo::SkillManager::*op)();
        int index;
        const char* sound;
        const char* pose;
    };
    for (Case c : {Case{&talvo::SkillManager::Qbutton, 0, "newQ.mp3", "q"},
                   {&talvo::SkillManager::Wbutton, 1, "newW.mp3", "q"},
                   {&talvo::SkillManager::Ebutton, 2, "newE.mp3", "e"},
                   {&talvo::SkillManager::Rbutton, 3, "newRsound.mp3", "r"},
                   {&talvo::SkillManager::NormalAttack, 4, "normalFire0.mp3", "q"}}) {
        SCOPED_TRACE(c.sound);
        SkillWorld f;
        f.h.step();
        (f.sm->*c.op)();
        EXPECT_EQ(f.plays(c.sound), 1);
        // The fixture starts the charge at 0, so 10 is what a single cast adds.
        EXPECT_EQ(f.db->StaticStack, 10);
        EXPECT_TRUE(ani(f).getBool(c.pose));
        // No step has run since the request, so the countdown still holds the full cooldown.
        EXPECT_FLOAT_EQ(f.sm->ViewTime[size_t(c.index)], f.sm->coolTime[size_t(c.index)]);
        EXPECT_TRUE(f.sm->skillIsPlaying[size_t(c.index)]);
        // The button display shows the cooldown for Q, W, E and R only.
        bool shown = c.index < 4;
        Object* button = f.sm->Buttons[size_t(c.index)].get();
        EXPECT_EQ(button->child("Grey")->activeSelf(), shown);
        EXPECT_EQ(button->child("Text")->activeSelf(), shown);
        EXPECT_EQ(f.sm->Blue[size_t(c.index)]->fillAmount, shown ? 1.f : 0.f);
        // A second request while cooling is ignored without a sound.
        (f.sm->*c.op)();
        EXPECT_EQ(f.plays(c.sound), 1);
        // A charge of 20 here would mean that the refused request still counted as a cast.
        EXPECT_EQ(f.db->StaticStack, 10);
    }
}

TEST(SkillCast, KeyboardKeysCast) {
    struct Case {
        Key key;
        const char* sound;
    };
    for (Case c : {Case{Key::Q, "newQ.mp3"}, {Key::W, "newW.mp3"}, {Key::E, "newE.mp3"}, {Key::R, "newRsound.mp3"},
                   {Key::A, "normalFire0.mp3"}}) {
        SCOPED_TRACE(c.sound);
        SkillWorld f;
        f.h.step();
        f.h.key(c.key);
        f.h.step();
        EXPECT_EQ(f.plays(c.sound), 1);
        // Counts plays of any effect, so a key that also set off a second skill would fail here.
        EXPECT_EQ(f.h.audio().count("poolPlay"), 1);
    }
}

TEST(SkillCast, QSpawnsAtTheFirePointFacingItsWay) {
    SkillWorld f;
    f.h.step();
    f.player->transform.localRotation = 90;  // facing -x
    f.sm->Qbutton();
    Object* q = f.sm->QskillArray[0].get();
    ASSERT_TRUE(q);
    Vec2 p = q->transform.position();
    // The fire point lies at (0, 0.5) in the hero's own space. Turned by 90 degrees with the hero
    // at the origin, it comes to (-0.5, 0).
    EXPECT_NEAR(p.x, -0.5f, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_FLOAT_EQ(q->transform.rotation(), 90);
    f.h.step(3);
    EXPECT_LT(q->transform.position().x, -0.5f);  // flies along its up axis
}

TEST(SkillCast, WCooldownLastsExactlyItsLength) {
    // The player controller writes 6 - 2.5 with the cooldown item and the top
    // W level, 7 - 2.5 without.
    for (float cool : {3.5f, 4.5f}) {
        SCOPED_TRACE(cool);
        SkillWorld f;
        f.db->CoolTime[1] = cool;
        f.h.step();
        f.sm->Wbutton();
        // Brackets the end of the cooldown: for 3.5 s the second request comes at about 3.45 s and
        // is refused, the third at about 3.55 s and is accepted.
        f.h.stepSeconds(cool - 0.05);
        f.sm->Wbutton();
        EXPECT_EQ(f.plays("newW.mp3"), 1);
        f.h.stepSeconds(0.1);
        f.sm->Wbutton();
        EXPECT_EQ(f.plays("newW.mp3"), 2);
    }
}

TEST(SkillCast, CountdownShowsWholeSecondsThenTenths) {
    struct Case {
        float left;  // after this frame's tick
        const char* shown;
    };
    // Above one second the text is a rounded whole number, so 1.4 gives 1, 1.6 gives 2 and 2.5
    // goes up to 3. From exactly 1.0 downwards it has one decimal, and 0.05 still reads 0.1 rather
    // than 0.0.
    for (Case c : {Case{1.4f, "1"}, {1.6f, "2"}, {2.5f, "3"}, {1.0f, "1.0"}, {0.9f, "0.9"}, {0.05f, "0.1"}}) {
        SCOPED_TRACE(c.shown);
        SkillWorld f;
        f.h.step();
        f.sm->Qbutton();
        // The coming step takes one frame off before the text is written, so that frame is added
        // here to land on the wanted value.
        f.sm->ViewTime[0] = c.left + float(f.h.stepLength());
        f.h.step();
        EXPECT_EQ(f.sm->CoolTimeText[0]->text, c.shown);
        EXPECT_TRUE(f.sm->CoolTimeText[0]->object().activeSelf());
    }
}

TEST(SkillCast, CooldownEndHidesCoverAndText) {
    SkillWorld f;
    f.h.step();
    f.sm->Qbutton();
    Object* button = f.sm->Buttons[0].get();
    f.h.stepSeconds(4.9);
    EXPECT_TRUE(button->child("Grey")->activeSelf());
    // After 4.9 s of Q's 5 s, 0.1 s is left, a fill of 0.02. The tolerance allows for the time
    // being stepped in whole frames.
    EXPECT_NEAR(f.sm->Blue[0]->fillAmount, 0.1f / 5, 0.01f);
    f.h.stepSeconds(0.2);
    EXPECT_FALSE(button->child("Grey")->activeSelf());
    EXPECT_FALSE(button->child("Text")->activeSelf());
    EXPECT_FALSE(f.sm->skillBool[0]);
    EXPECT_LE(f.sm->ViewTime[0], 0);
    // The readout stays at the cooldown's last value once it stops ticking.
    float frozen = f.sm->ViewTime[0];
    f.h.step(5);
    EXPECT_EQ(f.sm->ViewTime[0], frozen);
}

TEST(SkillCast, QHitRefund) {
    // Q, W cooling; E, R ready.
    SkillWorld f;
    f.h.step();
    f.sm->Qbutton();
    f.sm->Wbutton();
    f.h.step();
    // Both values are read before the hit, so the differences below contain just the refund and
    // one frame.
    float q = f.sm->ViewTime[0], w = f.sm->ViewTime[1];
    float dt = float(f.h.stepLength());
    // Two hits in one frame still raise one flag: one refund.
    f.db->QHit = true;
    f.db->QHit = true;
    f.h.step();
    EXPECT_FALSE(f.db->QHit);
    // One second of refund plus the ordinary tick of the same frame. A second refund would leave
    // the value a whole second lower.
    EXPECT_NEAR(f.sm->ViewTime[0], q - 1 - dt, 1e-4);
    EXPECT_NEAR(f.sm->ViewTime[1], w - 1 - dt, 1e-4);
    // The fill has to follow the refund in the same frame; 7 is W's full cooldown in the fixture.
    EXPECT_NEAR(f.sm->Blue[1]->fillAmount, (w - 1 - dt) / 7, 1e-4);
    EXPECT_LE(f.sm->ViewTime[2], 0);
    EXPECT_LE(f.sm->ViewTime[3], 0);
    // Only the cooling buttons flash.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.sm->HitQ[size_t(i)]->activeSelf(), i < 2) << i;
    Image* flash = f.sm->HitQ[0]->get<Image>();
    EXPECT_GT(flash->color.a, 0.4f);
    f.h.stepSeconds(0.55);
    // The flash ends by fading its alpha to 0, not by switching the object off, so activeSelf
    // cannot tell whether a flash is still visible.
    EXPECT_EQ(flash->color.a, 0);
    EXPECT_TRUE(f.sm->HitQ[0]->activeSelf());

    // A refund larger than what is left ends the cooldown in the same frame.
    f.sm->ViewTime[1] = 0.5f;
    f.db->QHit = true;
    f.h.step();
    EXPECT_FALSE(f.sm->skillBool[1]);
    EXPECT_FALSE(f.sm->Grey[1]->activeSelf());
    f.sm->Wbutton();
    EXPECT_EQ(f.plays("newW.mp3"), 2);
}

TEST(SkillCast, EBlinksAtOnceAndLoosesItsArrowLater) {
    SkillWorld f;
    f.h.step();
    f.sm->EskillDistance = 1.4f;
    f.player->transform.localRotation = -90;  // facing +x
    f.sm->Ebutton();
    // Checked before any step: the blink happens inside the request itself. From the origin,
    // facing +x, a distance of 1.4 ends at x = 1.4.
    EXPECT_NEAR(f.player->transform.position().x, 1.4f, 1e-5);
    f.h.step(2);  // 0.033 s
    EXPECT_EQ(activeCount(f.sm->EskillArray), 0);
    f.h.step(2);  // 0.067 s
    ASSERT_EQ(activeCount(f.sm->EskillArray), 1);
    Object* arrow = f.sm->EskillArray[0].get();
    // The arrow starts from the hero's position after the blink. The fire point, half a unit
    // ahead, would give 1.9.
    EXPECT_NEAR(arrow->transform.position().x, 1.4f, 1e-5);
    EXPECT_FLOAT_EQ(arrow->transform.rotation(), -90);
    // E's own lock is a frame; the pose ends 0.65 s after the press.
    EXPECT_FALSE(f.db->SkillFiring[2]);
    EXPECT_TRUE(ani(f).getBool("e"));
    // Brings the time since the press to about 0.62 s, and the next wait to about 0.67 s, on
    // either side of the pose's end.
    f.h.stepSeconds(0.55);
    EXPECT_TRUE(ani(f).getBool("e"));
    f.h.stepSeconds(0.05);
    EXPECT_FALSE(ani(f).getBool("e"));
}

TEST(SkillCast, RLeavesLateAndHoldsTheHero) {
    SkillWorld f;
    f.h.step();
    f.sm->Rbutton();
    // The shot is still held back at 0.75 s and must be out at 0.85 s, while the hero's lock
    // starts with the request and outlasts the shot.
    f.h.stepSeconds(0.75);
    EXPECT_EQ(activeCount(f.sm->RskillArray), 0);
    EXPECT_TRUE(f.db->SkillFiring[3]);
    f.h.stepSeconds(0.1);
    EXPECT_EQ(activeCount(f.sm->RskillArray), 1);
    f.h.stepSeconds(0.3);  // 1.15 s
    EXPECT_TRUE(f.db->SkillFiring[3]);
    EXPECT_TRUE(ani(f).getBool("r"));
    f.h.stepSeconds(0.1);  // 1.25 s
    EXPECT_FALSE(f.db->SkillFiring[3]);
    EXPECT_FALSE(ani(f).getBool("r"));
}

TEST(SkillCast, QHoldsTheHeroForAFifthOfASecond) {
    SkillWorld f;
    f.h.step();
    f.sm->Qbutton();
    f.h.step();
    EXPECT_TRUE(f.db->SkillFiring[0]);
    // With the frame above this is about 0.17 s after the press, still locked; the next wait
    // reaches about 0.24 s, past the 0.2 s hold.
    f.h.stepSeconds(0.15);
    EXPECT_TRUE(f.db->SkillFiring[0]);
    f.h.stepSeconds(0.07);
    EXPECT_FALSE(f.db->SkillFiring[0]);
    EXPECT_FALSE(ani(f).getBool("q"));
}

TEST(SkillCast, NormalAttackRepeatsEvery0_7sWithoutADisplay) {
    SkillWorld f;
    f.h.step();
    f.sm->NormalAttack();
    // The second attack comes at about 0.65 s, inside the 0.7 s cooldown, and is refused. The
    // third, at about 0.72 s, goes through.
    f.h.stepSeconds(0.65);
    f.sm->NormalAttack();
    EXPECT_EQ(f.plays("normalFire0.mp3"), 1);
    f.h.stepSeconds(0.07);
    f.sm->NormalAttack();
    EXPECT_EQ(f.plays("normalFire0.mp3"), 2);
    EXPECT_EQ(activeCount(f.sm->AskillArray), 2);
    EXPECT_FALSE(f.sm->Grey[4]->activeSelf());
    EXPECT_FALSE(f.sm->CoolTimeText[4]->object().activeSelf());
}

TEST(SkillCast, StaticChargeIsCappedAt100) {
    SkillWorld f;
    f.h.step();
    f.db->StaticStack = 95;
    f.sm->Qbutton();
    // 95 and 10 would make 105, so this cast has to be cut off at the limit instead of adding its
    // full charge.
    EXPECT_EQ(f.db->StaticStack, 100);
    for (int i = 0; i < 8; ++i) {
        // Slightly longer than the 0.7 s cooldown, so each of the eight attacks is really cast;
        // the sound count below proves it.
        f.h.stepSeconds(0.75);
        f.sm->NormalAttack();
    }
    EXPECT_EQ(f.plays("normalFire0.mp3"), 8);
    EXPECT_EQ(f.db->StaticStack, 100);
}

TEST(SkillCast, TargetFindPointsTheXAxisAtTheTarget) {
    SkillWorld f;
    auto& look = f.h.world.create("Look");
    auto& target = f.h.world.create("Target");
    look.transform.localPosition = {1, 1};
    target.transform.localPosition = {1, 4};
    talvo::SkillManager::TargetFind(look, target);
    // From (1, 1) to (1, 4) the direction is (0, 3), an angle of 90 degrees from the x axis. The
    // second target gives (-3, -3), which is -135, so both signs must be taken into account.
    EXPECT_NEAR(look.transform.rotation(), 90, 1e-4);
    target.transform.localPosition = {-2, -2};
    talvo::SkillManager::TargetFind(look, target);
    EXPECT_NEAR(look.transform.rotation(), -135, 1e-4);
}
