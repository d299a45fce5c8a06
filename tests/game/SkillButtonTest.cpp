/*
 * Touches the skill buttons through the headless harness and judges casts by the sounds played and
 * the cooldown left in ViewTime. The first three tests use the small SkillWorld, where a step must
 * come before any touch because the first frame runs the start steps and fills the pools. The last
 * uses the real Stage scene to follow the attack button's cover and sweep through a whole
 * cooldown.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "StageFixture.h"

using namespace eng;
using skilltest::SkillWorld;

namespace {
Vec2 buttonCenter(SkillWorld& f, int i) {
    return f.h.centerOf("Canvas/SkillButtonComL(Clone)/Button" + std::to_string(i));
}
}  // namespace

TEST(SkillButton, EachButtonCastsItsAttackOnTouch) {
    const char* sounds[5] = {"newQ.mp3", "newW.mp3", "newE.mp3", "newRsound.mp3", "normalFire0.mp3"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        SkillWorld f;
        f.h.step();
        auto* ctrl = f.h.world.find<talvo::SkillButtonCtrl>();
        ASSERT_EQ(ctrl->trigger.size(), 5u);
        EXPECT_EQ(ctrl->SM.get(), f.sm);
        // The cast happens on the touch itself, before any release.
        f.h.down(buttonCenter(f, i));
        f.h.step();
        EXPECT_EQ(f.plays(sounds[i]), 1);
        // Counting plays of every sound shows that no neighbouring button cast as well.
        EXPECT_EQ(f.h.audio().count("poolPlay"), 1);
        f.h.up(buttonCenter(f, i));
        f.h.step();
    }
}

TEST(SkillButton, HoldingTheBlinkButtonCastsOnce) {
    SkillWorld f;
    f.h.step();
    f.sm->coolTime.assign(5, 0.1f);  // short, so that a repeat would be allowed
    f.h.down(buttonCenter(f, 2));
    // At 0.1 seconds of cooldown, a button that repeated while held could cast about ten times in
    // this second.
    f.h.stepSeconds(1.0);
    EXPECT_EQ(f.plays("newE.mp3"), 1);
    f.h.up(buttonCenter(f, 2));
    f.h.step();
    f.h.tap(buttonCenter(f, 2));
    EXPECT_EQ(f.plays("newE.mp3"), 2);
}

TEST(SkillButton, TouchSlidingOntoAButtonCallsNothing) {
    SkillWorld f;
    f.h.step();
    Vec2 target = buttonCenter(f, 0);
    f.h.down({200, 700});
    f.h.step();
    for (int k = 1; k <= 10; ++k) {
        // The finger moves a tenth of the way each frame, so it enters the button while already
        // down, with no new press there.
        f.h.move(Vec2{200, 700} + (target - Vec2{200, 700}) * (float(k) / 10));
        f.h.step();
    }
    f.h.up(target);
    f.h.step();
    EXPECT_EQ(f.h.audio().count("poolPlay"), 0);
    EXPECT_LE(f.sm->ViewTime[0], 0);
}

// In a run the attack button shows its short cooldown as Q, W, E and R show
// theirs: covered and swept at the tap, uncovered the moment it can fire.
TEST(SkillButton, TheAttackButtonShowsWhenItIsReadyAgain) {
    talvo::testing::StageFixture f;
    f.h.step(2);
    auto* sm = f.h.world.find<talvo::SkillManager>();
    // The stage has a left-hand or right-hand button set depending on Symmetry, so the path is
    // chosen from the loaded value.
    Object* button = f.h.world.findObject("Canvas")->child(
        std::string(f.db->Symmetry ? "SkillButtonComR(Clone)" : "SkillButtonComL(Clone)") + "/Button4");
    ASSERT_TRUE(button && sm);
    Object* grey = button->child("Grey");
    Image* sweep = button->child("Blue")->get<Image>();
    EXPECT_FALSE(grey->activeSelf());
    f.h.tap(Harness::centerOf(button));
    EXPECT_GT(sm->ViewTime[4], 0);
    EXPECT_TRUE(grey->activeSelf());
    EXPECT_GT(sweep->fillAmount, 0.8f);
    float early = sweep->fillAmount;
    f.h.stepSeconds(0.35);
    EXPECT_TRUE(grey->activeSelf());
    EXPECT_LT(sweep->fillAmount, early * 0.7f) << "the sweep shrinks with the time left";
    while (sm->ViewTime[4] > 0) f.h.step();
    // One more frame lets the button's display catch up with a ViewTime that has just run out.
    f.h.step();
    EXPECT_FALSE(grey->activeSelf()) << "uncovered once ready";
    EXPECT_EQ(sweep->fillAmount, 0);
}
