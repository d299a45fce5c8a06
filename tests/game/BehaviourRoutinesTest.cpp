// The kinds' routines, each started directly on a fixture enemy and followed
// through its timeline.
#include <gtest/gtest.h>

#include <functional>

#include "game/stage/EnemyAttacks.h"
#include "tests/game/AttackFixtures.h"
#include "tests/game/BehaviourFixtures.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

struct BehaviourTest : ::testing::Test {
    eng::Harness h;
    double t0 = 0;
    FixtureEnemy e;
    // Builds the enemy, lets `extra` add the children its routine looks for,
    // and starts the routine.
    void start(const std::string& kind, eng::Routine (EnemyCtrl::*routine)(), eng::Vec2 at = {0, 0},
               const std::function<void(FixtureEnemy&)>& extra = {}) {
        e = makeEnemy(h.world, kind, at);
        if (extra) extra(e);
        h.step();
        t0 = h.world.now();
        e.ec->EnemyRoutine = e.ec->startRoutine((e.ec->*routine)());
    }
    void at(double s) { stepTo(h, t0, s); }
    bool param(const char* n) const { return e.anim->getBool(n); }
    float alpha() const { return e.ec->sp->color.a; }
};

}  // namespace

// The caster casts when the hero is within 5 units, the distance rounded to
// whole units with halves going to the even number.
TEST_F(BehaviourTest, QuorinCastsByTheRoundedDistance) {
    struct Case {
        float distance;
        bool casts;
    };
    for (Case c : {Case{5.0f, true}, Case{5.5f, false}, Case{4.5f, true}, Case{5.49f, true}, Case{6.5f, false}}) {
        SCOPED_TRACE(c.distance);
        start("Quorin", &EnemyCtrl::QuorinC);
        e.hero->transform.setPosition({c.distance, 0});
        at(3.05);
        EXPECT_FALSE(param("attack"));
        at(3.15);
        EXPECT_EQ(param("attack"), c.casts);
        EXPECT_EQ(e.ec->MovingBool, c.casts);
        EXPECT_EQ(e.ec->rotationBool, c.casts);
        h.world.destroy(e.root);
        h.world.destroy(e.hero);
        h.step();
    }
}

// A cast stops the caster for 1.5 s (turning and moving), then it turns
// again, walks again 0.3 s later, and checks again after its 3 s pause.
TEST_F(BehaviourTest, QuorinCastTimeline) {
    start("Quorin", &EnemyCtrl::QuorinC);
    e.hero->transform.setPosition({3, 0});
    at(3.15);
    EXPECT_TRUE(param("attack"));
    at(4.55);
    EXPECT_TRUE(e.ec->rotationBool);
    at(4.65);
    EXPECT_FALSE(param("attack"));
    EXPECT_FALSE(e.ec->rotationBool);
    EXPECT_TRUE(e.ec->MovingBool);
    at(4.95);
    EXPECT_FALSE(e.ec->MovingBool);
    // Hero walks away: the next check (after 0.1 s + 3 s) finds him out of
    // range, and no cast comes.
    e.hero->transform.setPosition({9, 0});
    at(8.3);
    EXPECT_FALSE(param("attack"));
    EXPECT_FALSE(e.ec->MovingBool);
    // Back in range: the check after the next 3 s pause casts again.
    e.hero->transform.setPosition({2, 0});
    at(11.6);
    EXPECT_TRUE(param("attack"));
}

// The blinker jumps 2.8 units along its facing 0.4 s after it appears, then
// every 3.1 s, and keeps its facing.
TEST_F(BehaviourTest, BrannokJumpsAlongItsFacing) {
    start("Brannok", &EnemyCtrl::BranokC);
    e.root->transform.setRotation(90);
    at(0.35);
    EXPECT_NEAR(e.root->transform.position().y, 0, 1e-4);
    at(0.45);
    EXPECT_NEAR(e.root->transform.position().y, 2.8f, 1e-4);
    EXPECT_NEAR(e.root->transform.position().x, 0, 1e-4);
    at(3.45);
    EXPECT_NEAR(e.root->transform.position().y, 2.8f, 1e-4);
    at(3.55);
    EXPECT_NEAR(e.root->transform.position().y, 5.6f, 1e-4);
}

// The stalker: visible 1 s, fades out over 1 s, invisible 1 s, fades in
// over 1 s, and again.
TEST_F(BehaviourTest, SkarnFadesOutAndIn) {
    start("Skarn", &EnemyCtrl::SkarnC);
    struct Sample {
        double at;
        float alpha;
    };
    for (Sample s : {Sample{0.5, 1}, Sample{1.5, 0.5f}, Sample{2.5, 0}, Sample{3.5, 0.5f}, Sample{4.5, 1},
                     Sample{5.5, 0.5f}, Sample{6.5, 0}}) {
        at(s.at);
        EXPECT_NEAR(alpha(), s.alpha, 0.04) << "at " << s.at;
    }
}

// The hero walking into the invisible stalker shows it at once; it stays
// shown until the routine's next fade step.
TEST_F(BehaviourTest, StalkerRevealedWhenTheHeroEnters) {
    start("Skarn", &EnemyCtrl::SkarnC, {0, 0}, [&](FixtureEnemy& f) {
        auto& reveal = h.world.create("Reveal", f.root);
        reveal.add<eng::CircleCollider>().radius = 1.6f;
        reveal.add<skarnColor>();
    });
    e.hero->add<eng::CircleCollider>().radius = 0.3f;
    at(2.3);
    EXPECT_FLOAT_EQ(alpha(), 0.f);
    e.hero->transform.setPosition({1.5f, 0});
    h.step();
    EXPECT_FLOAT_EQ(alpha(), 1.f);
    at(2.95);
    EXPECT_FLOAT_EQ(alpha(), 1.f);
    at(3.1);
    EXPECT_LT(alpha(), 0.2f);
}

// The pouncing boss: after its fade it is fully visible again and dashes
// 0.3 s straight on at its speed + 11.5, which frost cannot slow; then it
// chases 2 s at its own speed and fades again.
TEST_F(BehaviourTest, BossSkarnFadesThenPouncesUnslowed) {
    EnemyFrozen* frozen = nullptr;
    start("BossSkarn", &EnemyCtrl::BossSkarnC, {0, 0}, [&](FixtureEnemy& f) {
        auto& frost = h.world.create("Frozen", f.root);
        frost.add<eng::CircleCollider>().radius = 0.2f;
        frozen = &frost.add<EnemyFrozen>();
        frozen->FrozenStop = true;  // left over from an interrupted pounce
    });
    auto& ef = *frozen;
    EXPECT_FALSE(ef.FrozenStop) << "the set-up clears it";
    at(1.5);
    EXPECT_NEAR(alpha(), 0.5f, 0.04);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 2.f);
    at(2.1);
    EXPECT_FLOAT_EQ(alpha(), 1.f);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 13.5f);
    EXPECT_TRUE(e.ec->rotationBool);
    EXPECT_TRUE(param("Specific"));
    EXPECT_TRUE(ef.FrozenStop);
    makeBox(h.world, "FROZEN", {0, 0}, {3, 3});
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 13.5f) << "frost must not slow the pounce";
    at(2.35);
    EXPECT_FALSE(ef.FrozenStop);
    EXPECT_FALSE(e.ec->rotationBool);
    EXPECT_FALSE(param("Specific"));
    // Back in the frost field, normal rules: 30 % of base.
    h.step(2);
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 0.6f);
    at(4.2);
    EXPECT_FLOAT_EQ(alpha(), 1.f);
    at(4.85);
    EXPECT_NEAR(alpha(), 0.5f, 0.06);
}

// The heavy boss alternates every 3 s: root motion on, then its special
// move with root motion off.
TEST_F(BehaviourTest, BossMorvikAlternatesItsMove) {
    start("BossMorvik", &EnemyCtrl::BossMorvikC);
    e.ec->MovingSpeed = 0;
    h.step();
    EXPECT_FLOAT_EQ(e.ec->MovingSpeed, 0.f);
    struct Sample {
        double at;
        bool specific;
    };
    for (Sample s : {Sample{1, false}, Sample{4, true}, Sample{7, false}, Sample{10, true}}) {
        at(s.at);
        EXPECT_EQ(param("Specific"), s.specific) << s.at;
        EXPECT_EQ(e.anim->applyRootMotion, !s.specific) << s.at;
    }
}

// The blink boss: 4 s in, a jump of 4 units and a stop; it stops turning
// 0.2 s later and walks and turns again 1.2 s after that.
TEST_F(BehaviourTest, BossBranokBlinkStopAndResume) {
    start("BossBranok", &EnemyCtrl::BossBranokC);
    at(3.95);
    EXPECT_NEAR(e.root->transform.position().x, 0, 1e-4);
    EXPECT_FALSE(e.ec->MovingBool);
    at(4.15);
    EXPECT_NEAR(e.root->transform.position().x, 4, 1e-4);
    EXPECT_TRUE(e.ec->MovingBool);
    EXPECT_FALSE(e.ec->rotationBool);
    at(4.35);
    EXPECT_TRUE(e.ec->rotationBool);
    EXPECT_TRUE(param("Specific"));
    at(5.45);
    EXPECT_TRUE(e.ec->MovingBool);
    at(5.55);
    EXPECT_FALSE(e.ec->MovingBool);
    EXPECT_FALSE(e.ec->rotationBool);
    EXPECT_FALSE(param("Specific"));
}

// The shield boss's shield comes back 2 s after it is found broken at the
// start of a cycle, delaying that cycle's ring; an intact shield delays
// nothing.
TEST_F(BehaviourTest, BossVesparRestoresItsShield) {
    start("BossVespar", &EnemyCtrl::BossVesparC);
    e.ec->ShieldBool = true;
    e.ec->stopAllRoutines();
    e.ec->startRoutine(e.ec->BossVesparC());
    EXPECT_TRUE(param("Specific")) << "shield up: the ring comes at once";
    at(0.55);
    EXPECT_FALSE(param("Specific"));
    at(1.0);
    e.ec->ShieldBool = false;  // broken during the rest
    at(2.55);
    EXPECT_FALSE(param("Specific")) << "the ring waits for the shield";
    EXPECT_FALSE(e.ec->ShieldBool);
    at(4.45);
    EXPECT_FALSE(e.ec->ShieldBool);
    at(4.55);
    EXPECT_TRUE(e.ec->ShieldBool);
    EXPECT_TRUE(param("Specific"));
    // Next cycle, shield intact: on time, 2.5 s later.
    at(7.05);
    EXPECT_TRUE(param("Specific"));
    EXPECT_TRUE(e.ec->ShieldBool);
}

// The last boss runs 1 s and stands 0.5 s before every shot, and makes its
// entrance at the top marker only once.
TEST_F(BehaviourTest, BossTalvoRunsStandsThenShoots) {
    makeEdgeMarkers(h.world);
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        eng::Random::seed(seed);
        start("BossTalvo", &EnemyCtrl::BossTalvoC, {3, -2});
        EXPECT_TRUE(e.ec->SpecaiBool);
        EXPECT_NEAR(e.root->transform.position().x, 0, 1e-4);
        EXPECT_NEAR(e.root->transform.position().y, 5.5f, 1e-4);
        EXPECT_TRUE(param("run"));
        EXPECT_FALSE(e.ec->MovingBool);
        at(0.35);
        EXPECT_TRUE(param("run"));
        EXPECT_FALSE(e.ec->MovingBool);
        at(1.25);
        EXPECT_FALSE(e.ec->MovingBool) << "still running";
        at(1.35);
        EXPECT_TRUE(e.ec->MovingBool);
        EXPECT_TRUE(param("idle"));
        EXPECT_FALSE(param("run"));
        // Nothing but running and standing before 1.8 s: no blink, no shot.
        ASSERT_GT(stepUntil(h, [&] { return param("vision") || e.anim->getInt("attackKind") != 0; }), 0);
        EXPECT_NEAR(h.world.now() - t0, 1.8, 1.5 / 60);
        at(2.4);
        EXPECT_NE(e.anim->getInt("attackKind"), 0) << "a shot is under way after a blink or straight away";

        // The hero dies and comes back: the routine starts over, without a
        // second entrance.
        e.root->transform.setPosition({-4, 1});
        e.ec->stopAllRoutines();
        e.ec->startRoutine(e.ec->BossTalvoC());
        EXPECT_NEAR(e.root->transform.position().x, -4, 1e-4);
        EXPECT_NEAR(e.root->transform.position().y, 1, 1e-4);
        EXPECT_EQ(e.anim->getInt("attackKind"), 0);
        EXPECT_GE(e.anim->resets, 2);
        h.world.destroy(e.root);
        h.world.destroy(e.hero);
        h.step();
    }
}

// The fire-point boss walks in from the top marker for 1.5 s, then stands
// for good; a restart does not bring it back to the marker.
TEST_F(BehaviourTest, BossQuorinEntranceOnce) {
    makeEdgeMarkers(h.world);
    start("BossQuorin", &EnemyCtrl::BossQuorinC, {4, 0});
    EXPECT_NEAR(e.root->transform.position().y, 5.5f, 1e-4);
    EXPECT_TRUE(e.ec->rotationBool);
    EXPECT_FALSE(e.ec->MovingBool);
    at(1.45);
    EXPECT_FALSE(e.ec->MovingBool);
    at(1.55);
    EXPECT_TRUE(e.ec->MovingBool);
    EXPECT_TRUE(param("Specific"));
    e.root->transform.setPosition({1, 1});
    e.ec->stopAllRoutines();
    e.ec->startRoutine(e.ec->BossQuorinC());
    EXPECT_NEAR(e.root->transform.position().y, 1, 1e-4);
}

// The warnings a routine raises come inside its own timings: the blinkers'
// "attack" covers the 0.6 s before each jump and ends with it, the stalker
// boss's the second half of its fade, the shield boss's the half second
// before each ring.
TEST_F(BehaviourTest, WarningsComeInTheLastMomentsBeforeEachAttack) {
    struct Window {
        double at;
        bool on;
    };
    struct Case {
        const char* kind;
        eng::Routine (EnemyCtrl::*routine)();
        std::vector<Window> samples;
    };
    const Case cases[] = {
        // Jumps at 0.4 s, 3.5 s, 6.6 s.
        {"Brannok", &EnemyCtrl::BranokC, {{0.2, true}, {0.45, false}, {2.75, false}, {2.85, true}, {3.45, true}, {3.55, false}}},
        // Jumps at 4.1 s; the next at 4.1 + 0.2 + 0.3 + 0.9 + 3 + 0.1 = 8.6 s.
        {"BossBranok", &EnemyCtrl::BossBranokC, {{3.35, false}, {3.45, true}, {4.05, true}, {4.15, false}, {7.85, false}, {7.95, true}, {8.55, true}, {8.65, false}}},
        // Fades from 1 s for a second, pounces at its end.
        {"BossSkarn", &EnemyCtrl::BossSkarnC, {{1.4, false}, {1.6, true}, {1.95, true}, {2.1, false}}},
        // Rings at 0, 2.5, 5 s.
        {"BossVespar", &EnemyCtrl::BossVesparC, {{0.1, false}, {1.95, false}, {2.05, true}, {2.45, true}, {2.55, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start(c.kind, c.routine, {0, 0}, [](FixtureEnemy& f) {
            for (int i = 0; i < 5; ++i) eng::World::current().create("pos" + std::to_string(i), f.root);
            f.ec->ShieldBool = true;
        });
        for (const Window& w : c.samples) {
            at(w.at);
            EXPECT_EQ(param("attack"), w.on) << w.at;
        }
        h.world.destroy(e.root);
        h.world.destroy(e.hero);
        h.step();
    }
}
