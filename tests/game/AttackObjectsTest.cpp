// The enemies' attack objects, built from their real templates and driven
// frame by frame against a hero that only records its contacts.
#include <gtest/gtest.h>

#include "game/skills/Moving.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "scenes/Parts.h"
#include "tests/game/AttackFixtures.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct AttackTest : ::testing::Test {
    eng::Harness h;
    void SetUp() override { scenes::registerEnemyAttackTemplates(); }
    eng::Object& spawn(const char* name, eng::Vec2 at, float rotation = 0) {
        eng::Object* o = h.world.instantiate(name);
        EXPECT_NE(o, nullptr) << name;
        o->transform.setPosition(at);
        o->transform.setRotation(rotation);
        return *o;
    }
};

// Time of the first contact the hero sees from a tag, -1 if none.
double firstEnter(const HeroProbe& p, const std::string& tag) {
    for (auto& c : p.enters)
        if (c.tag == tag) return c.at;
    return -1;
}
double firstExit(const HeroProbe& p, const std::string& tag) {
    for (auto& c : p.exits)
        if (c.tag == tag) return c.at;
    return -1;
}

}  // namespace

// The caster's and the boss's beams warn first, then hurt, and go harmless
// 0.05 s before the copy asks to be given back; a reused copy hurts again.
TEST_F(AttackTest, CasterAndBossBeamsStopHurtingJustBeforeTheyFinish) {
    for (const char* name : {"QuorinAttack", "BossQuorinAttack"}) {
        SCOPED_TRACE(name);
        auto& hero = makeHero(h.world, {3, 0});
        auto& probe = *hero.get<HeroProbe>();
        auto& laser = spawn(name, {0, 0});
        auto& ctrl = *laser.get<QuorinAttackCtrl>();
        EXPECT_NE(laser.get<QuorinAttackCtrl>(), nullptr);
        h.step();
        double t0 = h.world.now();
        ASSERT_NE(ctrl.Parentsp.get(), nullptr);
        EXPECT_FLOAT_EQ(ctrl.Parentsp->color.a, 0.3f);
        EXPECT_FALSE(ctrl.HitLaser->activeSelf());

        double live = stepUntil(h, [&] { return ctrl.Live == 1; });
        ASSERT_GT(live, 0);
        double enter = firstEnter(probe, "PIMLASER") - t0, exit = firstExit(probe, "PIMLASER") - t0;
        EXPECT_NEAR(enter, ctrl.FireDelay, 2 * kFrame);
        EXPECT_NEAR(exit, ctrl.FireDelay + ctrl.DisapearHitLaser - 0.05, 2 * kFrame);
        EXPECT_NEAR(live + kFrame, ctrl.FireDelay + ctrl.DisapearHitLaser, 2 * kFrame);
        EXPECT_EQ(probe.touching, 0);
        // Still showing while harmless; the warning line is gone.
        EXPECT_TRUE(ctrl.HitLaser->activeSelf());
        EXPECT_FLOAT_EQ(ctrl.Parentsp->color.a, 0.f);

        giveBackAndTake<QuorinAttackCtrl>(laser, {0, 0}, 0);
        EXPECT_EQ(ctrl.Live, 0);
        EXPECT_FALSE(ctrl.ShotBool);
        EXPECT_FALSE(ctrl.HitLaser->activeSelf());
        EXPECT_TRUE(ctrl.hitLaserCo->enabled());
        probe.enters.clear();
        ASSERT_GT(stepUntil(h, [&] { return ctrl.Live == 1; }), 0);
        EXPECT_GT(firstEnter(probe, "PIMLASER"), 0) << "a reused beam must hurt again";
        h.world.destroy(hero);
        h.world.destroy(laser);
        h.step();
    }
}

// The stage laser's beam hurts from the end of the warning until the copy is
// given back, fading all the while.
TEST_F(AttackTest, StageLaserHurtsWhileItFades) {
    auto& hero = makeHero(h.world, {10, 0});
    auto& probe = *hero.get<HeroProbe>();
    auto& laser = spawn("PimLaser", {0, 0});
    auto& ctrl = *laser.get<PimLaserCtrl>();
    h.step();
    double t0 = h.world.now();
    EXPECT_FLOAT_EQ(ctrl.Parentsp->color.a, 1.f);
    EXPECT_FALSE(ctrl.HitLaser->activeSelf());

    std::vector<float> fade;
    double live = stepUntil(h, [&] {
        if (ctrl.HitLaser->activeSelf()) fade.push_back(ctrl.Childsp->color.a);
        return ctrl.Live == 1;
    });
    ASSERT_GT(live, 0);
    EXPECT_NEAR(firstEnter(probe, "PIMLASER") - t0, ctrl.FireDelay, 2 * kFrame);
    EXPECT_EQ(firstExit(probe, "PIMLASER"), -1) << "the fading beam must keep hurting";
    EXPECT_EQ(probe.touching, 1);
    // Warning, 0.5 s full beam, about 1 s of fade, 0.1 s.
    EXPECT_NEAR(live, ctrl.FireDelay + 0.5 + 1.0 + 0.1, 3 * kFrame);
    ASSERT_FALSE(fade.empty());
    EXPECT_FLOAT_EQ(fade.front(), 1.f);
    EXPECT_FLOAT_EQ(ctrl.Childsp->color.a, 0.f);
    EXPECT_TRUE(std::is_sorted(fade.rbegin(), fade.rend()));

    laser.transform.setRotation(37);
    laser.setActive(false);
    ctrl.Default();
    h.step();
    EXPECT_EQ(probe.touching, 0);
    EXPECT_FLOAT_EQ(laser.transform.rotation(), 0.f);
    EXPECT_FALSE(ctrl.ShotBool);
    EXPECT_FALSE(ctrl.HitLaser->activeSelf());
    EXPECT_FLOAT_EQ(ctrl.Parentsp->color.a, 1.f);
    EXPECT_EQ(ctrl.Live, 0);
}

// The laser's x axis is its direction: turned 90 degrees, it hits above,
// not to the side.
TEST_F(AttackTest, LaserBeamRunsAlongItsXAxis) {
    auto& above = makeHero(h.world, {0, 6});
    auto& side = makeHero(h.world, {6, 0});
    auto& laser = spawn("PimLaser", {0, 0}, 90);
    auto& ctrl = *laser.get<PimLaserCtrl>();
    ASSERT_GT(stepUntil(h, [&] { return ctrl.Live == 1; }), 0);
    EXPECT_EQ(above.get<HeroProbe>()->touching, 1);
    EXPECT_EQ(side.get<HeroProbe>()->touching, 0);
    EXPECT_TRUE(side.get<HeroProbe>()->enters.empty());
}

// The ring goes through walls at 5 u/s and ends after 5 s, 25 units on.
TEST_F(AttackTest, RingPassesThroughWallsFor25Units) {
    makeBox(h.world, "WALL", {4, 0}, {1, 20});
    auto& ring = spawn("BossVesparAttack", {1, 2}, 0);
    auto& ctrl = *ring.get<BossVespraAttackCtrl>();
    double live = stepUntil(h, [&] { return ctrl.Live == 1; });
    EXPECT_NEAR(live, 5.0, 2 * kFrame);
    EXPECT_NEAR(ring.transform.position().x, 1 + 25, 0.2);
    EXPECT_NEAR(ring.transform.position().y, 2, 1e-3);
    giveBackAndTake<BossVespraAttackCtrl>(ring, {0, 0}, 90);
    EXPECT_FALSE(ctrl.FirstBool);
    EXPECT_NEAR(stepUntil(h, [&] { return ctrl.Live == 1; }), 5.0, 2 * kFrame) << "a reused ring lives 5 s again";
    EXPECT_NEAR(ring.transform.position().y, 25, 0.2);
}

// A ball flies along its own x axis until a wall.
TEST_F(AttackTest, BallFliesAlongItsXAxisUntilAWall) {
    makeBox(h.world, "WALL", {0, 5}, {20, 1});
    makeBox(h.world, "ENEMY", {0, 2}, {1, 1});
    auto& ball = spawn("BossBrannokBall", {0, 0}, 90);
    auto& ctrl = *ball.get<BossBranokBallCtrl>();
    double live = stepUntil(h, [&] { return ctrl.Live == 1; });
    ASSERT_GT(live, 0);
    // Its edge reaches the wall's face at y = 4.5.
    EXPECT_NEAR(live, (4.5 - 0.22) / ctrl.MovingSpeed, 2 * kFrame);
    EXPECT_NEAR(ball.transform.position().x, 0, 1e-3);
    ctrl.Default();
    EXPECT_EQ(ctrl.Live, 0);
}

// The Q shot bursts on a body, the R shot goes through it; both burst at
// walls, are finished 0.3 s later, and fly again at 15 after the reset.
TEST_F(AttackTest, BossShotsBurstAtWallsAndOnlyQOnBodies) {
    struct Case {
        const char* name;
        float stopsAt;  // y where it bursts
    };
    for (Case c : {Case{"BossTalvoQ", 3}, Case{"BossTalvoR", 8}}) {
        SCOPED_TRACE(c.name);
        auto& body = makeBox(h.world, "ENEMY", {0, 3.5f}, {1, 1});
        auto& wall = makeBox(h.world, "WALL", {0, 8.5f}, {20, 1});
        auto& shot = spawn(c.name, {0, 0}, 0);
        auto& a = *shot.get<BossTalvoAttack>();
        EXPECT_EQ(a.mv->MovingSpeed, 15);
        EXPECT_FALSE(a.Explosion->activeSelf());
        ASSERT_GT(stepUntil(h, [&] { return a.Explosion->activeSelf(); }), 0);
        EXPECT_NEAR(shot.transform.position().y, c.stopsAt - 0.5f, 0.5f);
        EXPECT_FALSE(a.co->enabled());
        EXPECT_FLOAT_EQ(a.sp->color.a, 0.f);
        EXPECT_EQ(a.mv->MovingSpeed, 0);
        EXPECT_NEAR(stepUntil(h, [&] { return a.Live == 1; }), 0.3, 2 * kFrame);
        EXPECT_FALSE(a.Explosion->activeSelf());

        giveBackAndTake<BossTalvoAttack>(shot, {0, 0}, -90);
        EXPECT_TRUE(a.co->enabled());
        EXPECT_FLOAT_EQ(a.sp->color.a, 1.f);
        EXPECT_EQ(a.Live, 0);
        h.world.destroy(body);
        h.world.destroy(wall);
        h.step(30);
        // Up axis turned -90 degrees points along +x.
        EXPECT_NEAR(shot.transform.position().x, 15 * 30 * kFrame, 0.3);
        EXPECT_NEAR(shot.transform.position().y, 0, 1e-3);
        h.world.destroy(shot);
        h.step();
    }
}

// A shadow cuts ("BLADE") for half a second.
TEST_F(AttackTest, ShadowLivesHalfASecondAndCuts) {
    for (const char* name : {"BrannokShadow", "BossBrannokShadow"}) {
        SCOPED_TRACE(name);
        auto& hero = makeHero(h.world, {0.2f, 0});
        auto& s = spawn(name, {0, 0});
        auto& ctrl = *s.get<BrannokShadowCtrl>();
        EXPECT_NEAR(stepUntil(h, [&] { return ctrl.Live == 1; }), 0.5, 2 * kFrame);
        EXPECT_GE(firstEnter(*hero.get<HeroProbe>(), "BLADE"), 0);
        ctrl.Default();
        EXPECT_EQ(ctrl.Live, 0);
        EXPECT_EQ(ctrl.time, 0);
        h.world.destroy(hero);
        h.world.destroy(s);
        h.step();
    }
}

// Every ranged attack hurts as "PIMLASER" (the shield item's kind of hit).
TEST_F(AttackTest, RangedAttacksCarryTheAbsorbableTag) {
    for (const char* name : {"BossBrannokBall", "BossVesparAttack", "BossTalvoQ", "BossTalvoR"}) {
        SCOPED_TRACE(name);
        auto& hero = makeHero(h.world, {0, 0});
        auto& a = spawn(name, {0, 0});
        h.step(2);
        EXPECT_GE(firstEnter(*hero.get<HeroProbe>(), "PIMLASER"), 0);
        h.world.destroy(hero);
        h.world.destroy(a);
        h.step();
    }
}

namespace {

// An enemy as its templates build it: body, "Sprite", and a sensor child.
// Its own per-frame work is switched off so only the component under test
// touches its fields.
struct SensorEnemy {
    eng::Object* root;
    EnemyCtrl* ec;
    eng::Object* sensor;
};

template <class Sensor>
SensorEnemy makeSensorEnemy(eng::World& w, eng::Vec2 at) {
    auto& o = w.create("Enemy");
    o.tag = "ENEMY";
    o.transform.localPosition = at;
    o.add<eng::CircleCollider>().radius = 0.4f;
    auto& ec = o.add<EnemyCtrl>();
    ec.setEnabled(false);
    auto& sprite = w.create("Sprite", &o);
    ec.sp = &sprite.add<eng::SpriteRenderer>();
    auto& sensor = w.create("Sensor", &o);
    sensor.add<eng::CircleCollider>().radius = 1.0f;
    sensor.add<Sensor>();
    return {&o, &ec, &sensor};
}

}  // namespace

// Frost: 30 % of the base speed inside the field, whatever the current speed;
// the base speed again on leaving; nothing while the pounce ignores frost.
TEST_F(AttackTest, FrostSlowsToThirtyPercentOfBaseAndRestores) {
    auto e = makeSensorEnemy<EnemyFrozen>(h.world, {0, 0});
    e.ec->orSpeed = 4;
    e.ec->MovingSpeed = 9;  // a routine's dash
    h.step();
    auto& field = makeBox(h.world, "FROZEN", {0, 0}, {3, 3});
    h.step();
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 1.2f);
    e.ec->MovingSpeed = 9;
    h.step();
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 1.2f) << "slowed again in every step inside";
    e.ec->MovingSpeed = 7;
    field.setActive(false);
    h.step();
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 4.f);

    auto& ef = *e.sensor->get<EnemyFrozen>();
    ef.FrozenStop = true;
    e.ec->MovingSpeed = 15.5f;
    field.setActive(true);
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 15.5f);
    field.setActive(false);
    h.step();
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 15.5f);

    // Other tags do nothing.
    ef.FrozenStop = false;
    makeBox(h.world, "PIMLASER", {0, 0}, {3, 3});
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 15.5f);
}

// The stalker becomes fully visible the moment the hero walks into it.
TEST_F(AttackTest, StalkerRevealedWhenTheHeroEnters) {
    auto e = makeSensorEnemy<skarnColor>(h.world, {0, 0});
    e.ec->sp->color.a = 0;
    auto& other = makeBox(h.world, "ENEMY", {0.5f, 0}, {0.5f, 0.5f});
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->sp->color.a, 0.f);
    h.world.destroy(other);
    auto& hero = makeHero(h.world, {5, 0});
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->sp->color.a, 0.f);
    hero.transform.setPosition({1.1f, 0});
    h.step();
    EXPECT_FLOAT_EQ(e.ec->sp->color.a, 1.f);
}

// The charging boss's front sensor reports walls only.
TEST_F(AttackTest, WallSensorReportsWallsOnly) {
    auto e = makeSensorEnemy<BossDaltorCtrl>(h.world, {0, 0});
    auto& bc = *e.sensor->get<BossDaltorCtrl>();
    makeHero(h.world, {0.5f, 0});
    h.step(2);
    EXPECT_EQ(bc.Live, 0);
    makeBox(h.world, "WALL", {1.2f, 0}, {0.5f, 5});
    h.step();
    EXPECT_EQ(bc.Live, 1);
}

// Each laser's warning line rises toward its beam while it waits, loudest
// just before the beam, and a reused copy starts thin again.
TEST_F(AttackTest, LaserWarningsRiseTowardTheBeamWithinTheirDelay) {
    for (const char* name : {"PimLaser", "QuorinAttack", "BossQuorinAttack"}) {
        SCOPED_TRACE(name);
        auto& laser = spawn(name, {0, 0});
        auto* warn = laser.get<eng::SpriteRenderer>();
        auto* beam = laser.childAt(0)->get<eng::SpriteRenderer>();
        float delay = laser.get<PimLaserCtrl>() ? laser.get<PimLaserCtrl>()->FireDelay : laser.get<QuorinAttackCtrl>()->FireDelay;
        const float rest = warn->sprite.size.y;
        auto stepTo = [&](double t0, double s) {
            while (h.world.now() < t0 + s - 1e-9) h.step();
        };
        h.step();
        double t0 = h.world.now();
        stepTo(t0, delay * 0.3);
        float early = warn->sprite.size.y;
        stepTo(t0, delay * 0.95);
        float late = warn->sprite.size.y;
        EXPECT_LT(early, rest + (beam->sprite.size.y - rest) * 0.2f);
        EXPECT_GT(late, rest + (beam->sprite.size.y - rest) * 0.5f);
        EXPECT_FALSE(laser.childAt(0)->activeSelf()) << "still the warning";
        stepTo(t0, delay + 0.05);
        EXPECT_TRUE(laser.childAt(0)->activeSelf()) << "the beam on time";
        if (laser.get<PimLaserCtrl>())
            giveBackAndTake<PimLaserCtrl>(laser, {0, 0}, 0);
        else
            giveBackAndTake<QuorinAttackCtrl>(laser, {0, 0}, 0);
        EXPECT_FLOAT_EQ(warn->sprite.size.y, rest);
        h.world.destroy(laser);
        h.step();
    }
}
