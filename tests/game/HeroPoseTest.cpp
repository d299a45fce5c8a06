/*
 * Checks that the hero's drawn parts follow the alpha of his figure and the flags of its Animator.
 * Each test changes one of these, runs frames so that the pose is applied, then reads the parts.
 */
#include <gtest/gtest.h>

#include "HeroFixture.h"

using namespace eng;
using herotest::StageRun;

namespace {
// The lookup is not checked, so the name must be a child that has a SpriteRenderer.
SpriteRenderer* part(StageRun& run, const char* name) {
    return run.h.world.findObject(std::string("Player/PlayerObject/") + name)->get<SpriteRenderer>();
}
}  // namespace

TEST(HeroPose, FadingTheFigureFadesEveryPart) {
    StageRun run;
    run.h.step();
    auto* figure = run.h.world.findObject("Player/PlayerObject")->get<SpriteRenderer>();
    figure->setAlpha(0.3f);  // as the revival blink does
    run.h.step();
    for (const char* p : {"Body", "Cape", "Visor", "HandL", "HandR"}) EXPECT_NEAR(part(run, p)->color.a, 0.3f, 1e-4) << p;
    figure->setAlpha(1);
    run.h.step();
    EXPECT_NEAR(part(run, "Body")->color.a, 1, 1e-4);
}

TEST(HeroPose, CastsFlashAndDeathLaysHimDown) {
    StageRun run;
    run.h.step();
    auto* ani = run.animator();
    EXPECT_EQ(part(run, "Flash")->color.a, 0);
    ani->setBool("q", true);
    run.h.step();
    EXPECT_GT(part(run, "Flash")->color.a, 0.3f);
    ani->setBool("q", false);
    run.h.step();
    EXPECT_EQ(part(run, "Flash")->color.a, 0);

    Object* figure = run.h.world.findObject("Player/PlayerObject");
    // A copy, because death darkens the part's own colour.
    Color bright = part(run, "Body")->color;
    ani->setBool("death", true);
    run.h.stepSeconds(1);
    EXPECT_GT(figure->transform.localRotation, 45);
    EXPECT_LT(part(run, "Body")->color.b, bright.b);
    // Revived: standing and bright again.
    ani->setBool("death", false);
    run.h.stepSeconds(1);
    // Exact, not near: revival must leave no remainder of the fall in the rotation or the colour.
    EXPECT_EQ(figure->transform.localRotation, 0);
    EXPECT_EQ(part(run, "Body")->color, bright);
}
