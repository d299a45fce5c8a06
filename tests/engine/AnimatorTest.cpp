// Animator parameters and their reset.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

using namespace eng;

// Builds small object trees in a headless Harness, sets Animator parameters, steps the world and
// reads the results back from transforms and sprite colours. Parameters choose a clip, and the
// clip's pose is then carried to named child parts over the following steps, so a check on a pose
// needs steps after the parameter change. The clip tests cover choice by order, blending back to
// rest, root motion, copies, alpha that follows the figure, and layers. Figure is the shared
// fixture for the first four of them; the last two build their own trees because they need other
// parts and clips.
TEST(AnimatorParams, ResetRestoresTheDeclaredDefaultsAndTheClock) {
    Harness h;
    auto& anim = h.world.create("Hero").add<Animator>();
    anim.declare("Run", false);
    anim.declare("Combo", 0);
    anim.declare("Blend", 0.5f);
    anim.setBool("Run", true);
    anim.setInt("Combo", 3);
    anim.setFloat("Blend", 0.9f);
    // Setting a name that was not declared still creates it. It has no default to go back to, so
    // reset() drops it, which has() shows below.
    anim.setBool("Undeclared", true);
    anim.speed = 2;
    h.step(30);  // 30 updates at speed 2: one second of animation
    EXPECT_NEAR(anim.stateTime, 1.0f, 1e-4);
    EXPECT_TRUE(anim.getBool("Run"));
    EXPECT_EQ(anim.getInt("Combo"), 3);
    anim.reset();
    EXPECT_FALSE(anim.getBool("Run"));
    EXPECT_EQ(anim.getInt("Combo"), 0);
    EXPECT_FLOAT_EQ(anim.getFloat("Blend"), 0.5f);
    EXPECT_FALSE(anim.has("Undeclared"));
    EXPECT_EQ(anim.stateTime, 0);
    // A read of the wrong type or a missing name gives the type's zero.
    EXPECT_EQ(anim.getInt("Run"), 0);
    EXPECT_FALSE(anim.getBool("Nothing"));
}

namespace {
// A figure: root "Walker" > "Sprite" (the animator) > "Arm".
struct Figure {
    // Members are initialised in this order, and each reference below is made from the ones above
    // it, so the harness has to come first and a parent before its child.
    Harness h;
    Object& root = h.world.create("Walker");
    Object& sprite = h.world.create("Sprite", &root);
    Object& arm = h.world.create("Arm", &sprite);
    Animator& anim = sprite.add<Animator>();
    SpriteRenderer& body = sprite.add<SpriteRenderer>();
    SpriteRenderer& armSr = arm.add<SpriteRenderer>();
    // The order of the addClip calls is the priority: the first clip whose conditions hold wins.
    // "walk" has no condition and must stay last, or it would hide the clips after it.
    Figure() {
        anim.declare("attack", false);
        anim.declare("kind", 0);
        // The arm's rest position. A pose offset is added to it, so "shoot" takes the arm to 0.5 +
        // 0.5 = 1.
        arm.transform.localPosition = {0.5f, 0};
        body.color = Color(0.2f, 0.4f, 0.6f, 1);
        anim.addClip("shoot").onInt("kind", 2).pose({.part = "Arm", .offset = {0.5f, 0}});
        anim.addClip("swing").onBool("attack").onInt("kind", 1).pose({.part = "Arm", .turn = 90});
        // An empty part name poses the animator's own object, here "Sprite". A tintAmount of 1
        // replaces the body's red, green and blue completely.
        anim.addClip("cast").onBool("attack").pose({.part = "", .scale = {2, 2}, .tint = Color(1, 0, 0), .tintAmount = 1});
        // Root velocity in units per second: 60 steps move the root by 3.
        anim.addClip("walk").root({3, 0});
    }
};
}  // namespace

TEST(AnimatorClips, TheFirstClipWhoseParametersAllHoldPlays) {
    struct Case {
        bool attack;
        int kind;
        const char* clip;
    };
    // With attack on and kind 1 both "swing" and "cast" hold, and "swing" wins as the earlier one.
    // With attack off and kind 1 "swing" fails on its bool, which leaves "walk". Kind 2 gives
    // "shoot" whatever attack says, since that clip does not ask about it.
    const Case cases[] = {{false, 0, "walk"}, {true, 0, "cast"}, {true, 1, "swing"}, {false, 1, "walk"},
                          {false, 2, "shoot"}, {true, 2, "shoot"}};
    for (const Case& c : cases) {
        // A new figure for each case, so no parameter or half-finished blend carries over.
        Figure f;
        f.anim.setBool("attack", c.attack);
        f.anim.setInt("kind", c.kind);
        f.h.step(30);
        EXPECT_EQ(f.anim.clipName(), c.clip) << c.attack << " " << c.kind;
    }
}

TEST(AnimatorClips, PosesBlendInAndBackToRestAndLeaveTheGamesAlphaAlone) {
    Figure f;
    // Two steps of "walk", which poses no part, must leave the arm at its rest position.
    f.h.step(2);
    EXPECT_NEAR(f.arm.transform.localPosition.x, 0.5f, 1e-4);
    f.anim.setBool("attack", true);
    f.body.color.a = 0.3f;  // the game fades the figure meanwhile
    f.h.step(30);
    EXPECT_EQ(f.anim.clipName(), "cast");
    EXPECT_NEAR(f.sprite.transform.localScale.x, 2, 0.01);
    EXPECT_NEAR(f.body.color.r, 1, 0.01);
    EXPECT_NEAR(f.body.color.g, 0, 0.01);
    EXPECT_FLOAT_EQ(f.body.color.a, 0.3f);
    // Attack is still on, so kind 1 moves the choice from "cast" to the earlier "swing". That clip
    // poses only the arm, so the scale and tint left by "cast" have to blend back to 1 and to the
    // body's own colour.
    f.anim.setInt("kind", 1);
    f.h.step(30);
    EXPECT_NEAR(f.arm.transform.localRotation, 90, 0.5);
    EXPECT_NEAR(f.sprite.transform.localScale.x, 1, 0.01);  // back to rest
    EXPECT_NEAR(f.body.color.b, 0.6f, 0.01);
    // Clears attack and kind together. The clip does not change until the next step, and the arm
    // then needs time to turn back from 90 to 0.
    f.anim.reset();  // defaults again: the fallback clip
    f.h.step(30);
    EXPECT_EQ(f.anim.clipName(), "walk");
    EXPECT_NEAR(f.arm.transform.localRotation, 0, 0.5);
}

TEST(AnimatorClips, RootMotionMovesTheRootByTheClipsSpeedOnlyWhileOn) {
    Figure f;
    f.root.transform.localRotation = 90;  // along the root's own axes: up
    // "walk" plays for a second here, so the root staying put is due to the switch and not to the
    // clip.
    f.h.step(60);
    EXPECT_NEAR(f.root.transform.localPosition.y, 0, 1e-5);  // off: no motion
    f.anim.applyRootMotion = true;
    // One second at 3 units along the root's x axis, which the 90 degree turn points at world y: y
    // gains 3 and x stays 0.
    f.h.step(60);
    EXPECT_NEAR(f.root.transform.localPosition.y, 3, 1e-3);
    EXPECT_NEAR(f.root.transform.localPosition.x, 0, 1e-3);
    EXPECT_NEAR(f.sprite.transform.localPosition.y, 0, 1e-6);  // the animator's own object stays put
    f.anim.speed = 0;  // a stopped animator moves nothing
    f.h.step(30);
    EXPECT_NEAR(f.root.transform.localPosition.y, 3, 1e-3);
    f.anim.speed = 1;
    f.anim.setBool("attack", true);  // a clip without root velocity
    f.h.step(30);
    EXPECT_NEAR(f.root.transform.localPosition.y, 3, 1e-3);
    // Back to "walk", which has a root velocity, but with the switch off: y must still be 3.
    f.anim.setBool("attack", false);
    f.anim.applyRootMotion = false;
    f.h.step(30);
    EXPECT_NEAR(f.root.transform.localPosition.y, 3, 1e-3);
}

TEST(AnimatorClips, EachCopyPosesItsOwnParts) {
    Figure f;
    // The copy is made from the root, so its animator has to find the "Arm" below its own "Sprite"
    // and not the one it was copied from.
    Object* copy = &f.h.world.instantiate(f.root, nullptr);
    auto* ca = copy->child("Sprite")->get<Animator>();
    ca->setInt("kind", 2);
    f.h.step(30);
    // Rest 0.5 plus the "shoot" offset 0.5. The original's kind is still 0, so it goes on with
    // "walk" and its arm stays at 0.5.
    EXPECT_NEAR(copy->child("Sprite/Arm")->transform.localPosition.x, 1, 0.01);
    EXPECT_NEAR(f.arm.transform.localPosition.x, 0.5f, 1e-4);  // the original's arm stays
}

TEST(AnimatorClips, FadingTheFigureFadesEverySpriteBelowButTheOwnAlphaParts) {
    Harness h;
    auto& figure = h.world.create("Figure");
    auto& body = figure.add<SpriteRenderer>();
    auto& anim = figure.add<Animator>();
    auto& arm = h.world.create("Arm", &figure);
    auto& armSr = arm.add<SpriteRenderer>();
    auto& hand = h.world.create("Hand", &arm);
    auto& handSr = hand.add<SpriteRenderer>();
    auto& warn = h.world.create("Warn", &figure);
    auto& warnSr = warn.add<SpriteRenderer>();
    warnSr.color.a = 0;
    // Takes "Warn" out of the fade. Otherwise the figure's alpha of 0.25 would reach it, and the
    // 0.8 of its pose could not be met.
    anim.ownAlphaParts = {"Warn"};
    anim.declare("Specific", false);
    anim.addClip("warn").onBool("Specific").pose({.part = "Warn", .alpha = 0.8f});
    anim.addClip("stand").pose({.part = "Arm", .turn = 10});
    body.color.a = 0.25f;  // the game fades the figure
    anim.setBool("Specific", true);
    h.step(40);
    EXPECT_NEAR(armSr.color.a, 0.25f, 1e-4);
    EXPECT_NEAR(handSr.color.a, 0.25f, 1e-4);  // in no clip, still follows
    EXPECT_NEAR(warnSr.color.a, 0.8f, 0.01);   // its own alpha, pose and all
    body.color.a = 1;
    // One step is enough: the children take over the figure's alpha directly, without the easing
    // that a pose goes through.
    h.step();
    EXPECT_NEAR(handSr.color.a, 1, 1e-4);
}

TEST(AnimatorClips, LayersPlayTogetherAndASnappingClipArrivesAtOnceBothWays) {
    Harness h;
    auto& figure = h.world.create("Figure");
    figure.add<SpriteRenderer>();
    auto& anim = figure.add<Animator>();
    auto& glow = h.world.create("Glow", &figure);
    auto& glowSr = glow.add<SpriteRenderer>();
    glowSr.color.a = 0;
    anim.declare("run", false);
    anim.declare("cast", false);
    // No part is named, so the turn goes to the figure itself.
    anim.addClip("run").onBool("run").pose({.turn = 30});
    anim.addClip("stand");
    // Layer 1 picks its clip apart from layer 0, so "cast" can play beside "run" although "run"
    // was added first and also holds. The snap skips the easing.
    anim.addClip("cast").onLayer(1).onBool("cast").snap().pose({.part = "Glow", .alpha = 0.6f});
    anim.addClip("still").onLayer(1);
    anim.setBool("run", true);
    anim.setBool("cast", true);
    h.step();
    EXPECT_EQ(anim.clipName(0), "run");
    EXPECT_EQ(anim.clipName(1), "cast");
    EXPECT_FLOAT_EQ(glowSr.color.a, 0.6f);  // snapped in one frame
    EXPECT_LT(figure.transform.localRotation, 30);  // the default rate eases in
    h.step(60);
    EXPECT_FLOAT_EQ(figure.transform.localRotation, 30);  // arrived, exactly
    // Layer 1 falls back to "still", which has no snap of its own. The glow must nevertheless be
    // back at its rest alpha after one step, as the clip being left was a snapping one. Layer 0
    // keeps "run", so the turn stays at 30.
    anim.setBool("cast", false);
    h.step();
    EXPECT_EQ(glowSr.color.a, 0);  // and out in one frame
    EXPECT_FLOAT_EQ(figure.transform.localRotation, 30);
}
