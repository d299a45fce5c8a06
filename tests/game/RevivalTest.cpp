// The angel's one revival: its steps in time, the stick back before the hero
// can be hit again, and the second death of the run.
#include "game/DeathFixture.h"
#include "game/skills/ItemEffects.h"

using deathtest::DeathRun;

namespace {
// Passed to DeathRun as its setup, so the item is owned before the run starts.
void angel(talvo::PlayerDatabase& db) { db.ItemBuy[7] = true; }
}  // namespace

TEST(Revival, FirstDeathRevivesInItsStepsOverSevenPointSixSeconds) {
    DeathRun r(angel);
    r.h().step(5);
    ASSERT_FALSE(r.ctrl().AngerGrey->activeSelf());
    // The run gold is set to a non-zero amount next, so that banking it by mistake would change
    // this total.
    int gold = r.db().Gold;
    r.db().InGameGold = 250;
    auto* ani = r.run.animator();
    auto* figure = r.run.player()->child("PlayerObject")->get<eng::SpriteRenderer>();
    // The touch gives the time of the hit, and all the later checkpoints are measured from it.
    const double hit = r.touch("ENEMY");
    r.h().step();

    EXPECT_TRUE(r.db().PlayerDeath);
    EXPECT_TRUE(r.ctrl().AngerGrey->activeSelf()) << "the angel button greys out";
    EXPECT_TRUE(ani->getBool("death"));
    EXPECT_FALSE(r.heroShown("Arrow"));
    EXPECT_FALSE(r.stickLive());

    // Step by step: (time after the hit, what holds just after it).
    r.stepTo(hit + 0.98);
    EXPECT_TRUE(ani->getBool("death"));
    r.stepTo(hit + 1.02);
    // The pairs of checks bracket each change: still set at 0.98 s and cleared at 1.02 s puts this
    // one at about 1 s.
    EXPECT_FALSE(ani->getBool("death"));
    EXPECT_FALSE(r.heroShown("Angel"));
    r.stepTo(hit + 1.52);
    EXPECT_TRUE(r.heroShown("Angel"));
    EXPECT_FALSE(ani->getBool("rebirth"));
    r.stepTo(hit + 2.32);
    EXPECT_TRUE(ani->getBool("rebirth"));
    r.stepTo(hit + 3.82);
    EXPECT_FALSE(ani->getBool("rebirth"));
    EXPECT_TRUE(ani->getBool("default"));
    EXPECT_FALSE(r.heroShown("Angel"));
    EXPECT_FALSE(r.stickLive());
    r.stepTo(hit + 4.32);
    // Control comes back about 3.3 s before the hero can be hit again, so he can move away first.
    EXPECT_TRUE(r.stickLive());
    EXPECT_TRUE(r.buttonsShown());
    EXPECT_TRUE(r.heroShown("Arrow"));
    EXPECT_FALSE(r.hittable());

    // The blink: 0.3 and 0.7 in turn, colour kept.
    eng::Color before = figure->color;
    r.stepTo(hit + 4.38);
    EXPECT_FLOAT_EQ(figure->color.a, 0.3f);
    EXPECT_EQ(figure->color.r, before.r);
    r.stepTo(hit + 4.53);
    EXPECT_FLOAT_EQ(figure->color.a, 0.7f);
    // Still out of reach: a body touching him now changes nothing.
    r.touch("ENEMY");
    // The revival is already spent, so a touch that counted here would end the run.
    EXPECT_FALSE(r.ctrl().GameOverBool);
    r.stepTo(hit + 7.32);
    // The blink ends before the protection does: the figure is opaque again while PlayerDeath
    // still holds until about 7.6 s.
    EXPECT_FLOAT_EQ(figure->color.a, 1.f);
    EXPECT_TRUE(r.db().PlayerDeath);
    r.stepTo(hit + 7.58);
    EXPECT_FALSE(r.hittable());
    r.stepTo(hit + 7.62);
    EXPECT_TRUE(r.hittable());
    EXPECT_FALSE(r.db().PlayerDeath);
    EXPECT_FALSE(ani->getBool("default"));

    EXPECT_EQ(r.db().Gold, gold) << "a revival banks nothing";
    EXPECT_FALSE(r.shown("GameOverPanel"));
    EXPECT_EQ(r.deathCries(), 0);
}

// Uses the time between the stick's return at about 4.3 s and the end of protection to show that
// moving does not make the hero hittable early.
TEST(Revival, StickMovesTheHeroFromTheSixthStepOn) {
    DeathRun r(angel);
    r.h().step(5);
    const double hit = r.touch("BLADE");
    r.stepTo(hit + 4.4);
    ASSERT_TRUE(r.stickLive());
    ASSERT_FALSE(r.hittable());
    eng::Vec2 from = r.run.heroPos();
    eng::Vec2 c = r.run.stick()->StickFirstPos;
    r.h().down(c);
    // The press gets a step of its own at the stick's resting point, so the move that follows is a
    // drag of 60 to the right.
    r.h().step();
    r.h().move(c + eng::Vec2{60, 0});
    r.h().step(30);
    EXPECT_GT(r.run.heroPos().x - from.x, 0.5f);
    EXPECT_FALSE(r.hittable());
}

// Waits until 7.7 s, just past the end of protection, since an earlier touch would be ignored. The
// second hit then goes to game over at once and banks the run's gold: the total grows by exactly
// 90.
TEST(Revival, SecondDeathOfTheRunGoesToGameOver) {
    DeathRun r(angel);
    r.h().step(5);
    double first = r.touch("ENEMY");
    r.stepTo(first + 7.7);
    ASSERT_TRUE(r.hittable());
    int gold = r.db().Gold;
    r.db().InGameGold = 90;
    double second = r.touch("PIMLASER");
    EXPECT_TRUE(r.db().PlayerDeath);
    EXPECT_TRUE(r.ctrl().GameOverBool);
    EXPECT_EQ(r.db().Gold, gold + 90);
    EXPECT_EQ(r.deathCries(), 1);
    // Well past the 1.5 s at which the angel appeared the first time, so a second revival would be
    // visible by now.
    r.stepTo(second + 3);
    EXPECT_FALSE(r.heroShown("Angel")) << "no second revival";
    EXPECT_TRUE(r.run.animator()->getBool("death"));
    EXPECT_TRUE(r.shown("GameOverPanel"));
    EXPECT_FALSE(r.stickLive());
}

TEST(Revival, TheAngelFigureTurnsOnceAFrameWhileShown) {
    DeathRun r(angel);
    r.h().step(5);
    eng::Object* figure = r.run.player()->child("Angel");
    auto* spin = figure->get<talvo::AngelRotation>();
    ASSERT_NE(spin, nullptr) << "the hero's angel carries the spinner";
    const double hit = r.touch("ENEMY");
    r.stepTo(hit + 1.52);
    ASSERT_TRUE(r.heroShown("Angel"));
    float from = figure->transform.localRotation;
    r.h().step(60);
    EXPECT_NEAR(figure->transform.localRotation - from, 60 * spin->zRotation, 1e-3);
    r.stepTo(hit + 3.82);
    ASSERT_FALSE(r.heroShown("Angel"));
    float still = figure->transform.localRotation;
    r.h().step(30);
    // Exact equality is meant: a hidden figure must not turn at all.
    EXPECT_EQ(figure->transform.localRotation, still);
}
