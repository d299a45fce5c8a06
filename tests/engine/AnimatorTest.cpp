// Animator parameters and their reset.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

using namespace eng;

TEST(AnimatorParams, ResetRestoresTheDeclaredDefaultsAndTheClock) {
    Harness h;
    auto& anim = h.world.create("Hero").add<Animator>();
    anim.declare("Run", false);
    anim.declare("Combo", 0);
    anim.declare("Blend", 0.5f);
    anim.setBool("Run", true);
    anim.setInt("Combo", 3);
    anim.setFloat("Blend", 0.9f);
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
