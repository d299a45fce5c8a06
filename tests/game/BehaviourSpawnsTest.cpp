// What the routines ask the skill manager for, where and when: the fixture
// enemy fights next to a skill manager holding the real attack pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/stage/EnemyAttacks.h"
#include "tests/game/BehaviourFixtures.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct SpawnTest : ::testing::Test {
    eng::Harness h;
    SkillManager* sm = nullptr;
    FixtureEnemy e;
    double t0 = 0;
    void SetUp() override {
        makeEdgeMarkers(h.world);
        sm = &makeSkillManager(h.world);
        h.step();
    }
    void start(const std::string& kind, eng::Routine (EnemyCtrl::*routine)(), eng::Vec2 at = {0, 0},
               const std::function<void(FixtureEnemy&)>& extra = {}) {
        e = makeEnemy(h.world, kind, at);
        e.ec->sm = sm;
        if (extra) extra(e);
        h.step();
        t0 = h.world.now();
        e.ec->EnemyRoutine = e.ec->startRoutine((e.ec->*routine)());
    }
    double now() const { return h.world.now() - t0; }
};

eng::Object& point(eng::World& w, eng::Object& root, const std::string& name, eng::Vec2 at, float rot) {
    auto& p = w.create(name, &root);
    p.transform.localPosition = at;
    p.transform.localRotation = rot;
    return p;
}

}  // namespace

// The blinker leaves its shadow where it stands, 0.1 s before it jumps.
TEST_F(SpawnTest, BrannokShadowComesBeforeTheJump) {
    start("Brannok", &EnemyCtrl::BranokC, {1, 1});
    e.root->transform.setRotation(30);
    TakeWatch shadows;
    double shadowAt = -1, jumpAt = -1;
    eng::Vec2 shadowPos;
    while (now() < 1 && jumpAt < 0) {
        h.step();
        for (auto* s : shadows.poll(sm->BrannokShadowArray)) {
            shadowAt = now();
            shadowPos = s->transform.position();
            EXPECT_FLOAT_EQ(s->transform.rotation(), 30.f);
        }
        if (eng::distance(e.root->transform.position(), {1, 1}) > 1) jumpAt = now();
    }
    EXPECT_NEAR(shadowAt, 0.3, 1.5 * kFrame);
    EXPECT_NEAR(jumpAt - shadowAt, 0.1, 1.5 * kFrame);
    EXPECT_NEAR(shadowPos.x, 1, 1e-4);
    EXPECT_NEAR(shadowPos.y, 1, 1e-4);
    eng::Vec2 jumped = e.root->transform.position() - eng::Vec2{1, 1};
    EXPECT_NEAR(jumped.length(), 2.8f, 1e-3);
    EXPECT_NEAR(std::atan2(jumped.y, jumped.x) * eng::kRadToDeg, 30, 1e-2);
}

// A cast fires one caster laser from the tip, turned as the tip is.
TEST_F(SpawnTest, QuorinFiresFromItsTip) {
    start("Quorin", &EnemyCtrl::QuorinC, {0, 0}, [&](FixtureEnemy& f) {
        point(h.world, *f.root, "firePos", {0.45f, 0}, 0);
        f.root->transform.setRotation(90);
    });
    e.hero->transform.setPosition({0, 4.5f});
    TakeWatch lasers;
    std::vector<eng::Object*> shots;
    while (now() < 4) {
        h.step();
        for (auto* l : lasers.poll(sm->QuorinAttackArray)) shots.push_back(l);
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0]->transform.position().y, 0.45f, 1e-4);
    EXPECT_NEAR(shots[0]->transform.rotation(), 90, 1e-3);
}

// The blink boss: shadow, jump, and 0.5 s after the jump five balls, one at
// each of its points with that point's rotation.
TEST_F(SpawnTest, BossBranokBallsAtItsFivePoints) {
    std::vector<eng::Object*> points;
    start("BossBranok", &EnemyCtrl::BossBranokC, {0, 0}, [&](FixtureEnemy& f) {
        for (int i = 0; i < 5; ++i) {
            float a = -40.f + 20.f * i;
            points.push_back(&point(h.world, *f.root, "pos" + std::to_string(i), eng::rotate({0.5f, 0}, a), a));
        }
    });
    TakeWatch shadows, balls;
    double shadowAt = -1, ballsAt = -1;
    std::vector<eng::Object*> got;
    while (now() < 5 && got.empty()) {
        h.step();
        if (!shadows.poll(sm->BossBrannokShadowArray).empty()) shadowAt = now();
        got = balls.poll(sm->BossBrannokBallArray);
        if (!got.empty()) ballsAt = now();
    }
    EXPECT_NEAR(shadowAt, 4.0, 1.5 * kFrame);
    EXPECT_NEAR(ballsAt, 4.6, 1.5 * kFrame);
    ASSERT_EQ(got.size(), 5u);
    for (auto* p : points) {
        int matches = 0;
        for (auto* b : got)
            if (eng::distance(b->transform.position(), p->transform.position()) < 1e-3 &&
                std::abs(b->transform.rotation() - p->transform.rotation()) < 1e-3)
                ++matches;
        EXPECT_EQ(matches, 1) << p->name;
    }
}

// The fire-point boss plays only its six patterns, each with its own
// timing, and rests 2.5 s between them (2.65 s after a sweep).
TEST_F(SpawnTest, BossQuorinPlaysItsPatterns) {
    std::vector<eng::Object*> fire;
    start("BossQuorin", &EnemyCtrl::BossQuorinC, {0, 0}, [&](FixtureEnemy& f) {
        f.root->transform.setRotation(-90);
        for (int i = 0; i <= 16; ++i) {
            float a = -80.f + 10.f * i;
            fire.push_back(&point(h.world, *f.root, std::to_string(i), eng::rotate({0.45f, 0}, a), a));
        }
    });
    struct Moment {
        double at;
        std::set<int> points;
    };
    std::vector<Moment> moments;
    TakeWatch lasers;
    while (now() < 80) {
        h.step();
        auto fresh = lasers.poll(sm->BossQuorinAttackArray);
        if (fresh.empty()) continue;
        Moment m{now(), {}};
        for (auto* l : fresh)
            for (int i = 0; i <= 16; ++i)
                if (eng::distance(l->transform.position(), fire[size_t(i)]->transform.position()) < 1e-3 &&
                    std::abs(l->transform.rotation() - fire[size_t(i)]->transform.rotation()) < 1e-3)
                    m.points.insert(i);
        EXPECT_EQ(m.points.size(), fresh.size()) << "every laser at a fire point, one per point";
        moments.push_back(m);
    }

    auto range = [](int a, int b) {
        std::set<int> s;
        for (int i = a; i <= b; ++i) s.insert(i);
        return s;
    };
    struct Pattern {
        std::vector<std::set<int>> moments;
        double gap;   // between moments
        double rest;  // from the last moment to the next pattern
    };
    std::vector<Pattern> table(6);
    for (int i = 0; i <= 16; ++i) {
        table[0].moments.push_back({i});
        table[1].moments.push_back({16 - i});
    }
    table[0].gap = table[1].gap = 0.15;
    table[0].rest = table[1].rest = 0.15 + 2 + 0.5;
    table[2] = {{range(0, 7), range(8, 16)}, 3, 2.5};
    table[3] = {{range(8, 16), range(0, 7)}, 3, 2.5};
    table[4] = {{{8, 16}, {0, 7}, {9, 15}, {1, 6}, {10, 14}, {2, 5}, {11, 13}}, 0.2, 2.5};
    table[5] = {{{12}, {3, 4}, {11, 13}, {2, 5}, {10, 14}, {1, 6}}, 0.2, 2.5};

    // The entrance: walk 1.5 s, stand 1.5 s, then the first pattern.
    ASSERT_FALSE(moments.empty());
    EXPECT_NEAR(moments[0].at, 3.0, 1.5 * kFrame);
    std::set<int> played;
    size_t i = 0;
    while (i < moments.size()) {
        int found = -1;
        for (int p = 0; p < 6 && found < 0; ++p) {
            auto& pat = table[size_t(p)];
            // The run may end inside the last pattern.
            size_t n = std::min(pat.moments.size(), moments.size() - i);
            bool ok = true;
            for (size_t k = 0; ok && k < n; ++k) {
                ok = moments[i + k].points == pat.moments[k];
                if (ok && k > 0) ok = std::abs(moments[i + k].at - moments[i + k - 1].at - pat.gap) < 1.5 * kFrame;
            }
            if (ok) found = p;
        }
        ASSERT_GE(found, 0) << "no pattern starts at moment " << i << " (" << moments[i].at << " s)";
        played.insert(found);
        auto& pat = table[size_t(found)];
        size_t next = i + pat.moments.size();
        if (next < moments.size()) {
            EXPECT_NEAR(moments[next].at - moments[next - 1].at, pat.rest, 1.5 * kFrame) << "after pattern " << found;
        }
        i = next;
    }
    EXPECT_GE(played.size(), 3u) << "the pattern is drawn at random";
}

// The charger: each wall sends it to an edge point facing the hero, 0.6
// faster while its speed is at most 16, so 15.9 becomes 16.5 and stays.
TEST_F(SpawnTest, BossDaltorSpeedsUpAtWallsUpToTheFirstValueAbove16) {
    struct Case {
        float from;
        int walls;
    };
    for (Case c : {Case{15.9f, 3}, Case{10.f, 14}}) {
        SCOPED_TRACE(c.from);
        BossDaltorCtrl* bc = nullptr;
        start("BossDaltor", &EnemyCtrl::BossDaltorC, {0, 0}, [&](FixtureEnemy& f) {
            bc = &point(h.world, *f.root, "Front", {0.4f, 0}, 0).add<BossDaltorCtrl>();
            bc->Live = 1;  // left over from before a restart
            f.ec->orSpeed = c.from;
        });
        EXPECT_EQ(bc->Live, 0) << "the set-up clears the sensor";
        EXPECT_TRUE(e.ec->rotationBool);
        EXPECT_FLOAT_EQ(e.ec->MovingSpeed, c.from);
        e.hero->transform.setPosition({1, 1});

        std::vector<float> speeds{e.ec->orSpeed};
        for (int wall = 0; wall < c.walls; ++wall) {
            bc->Live = 1;
            h.step(2);
            speeds.push_back(e.ec->orSpeed);
            EXPECT_FLOAT_EQ(e.ec->MovingSpeed, e.ec->orSpeed);
            // At an edge point, facing the hero.
            eng::Vec2 p = e.root->transform.position();
            EXPECT_TRUE(std::abs(std::abs(p.y) - 5.5f) < 0.51f || std::abs(std::abs(p.x) - 9.5f) < 0.51f)
                << p.x << "," << p.y;
            eng::Vec2 to = eng::Vec2{1, 1} - p;
            EXPECT_NEAR(eng::wrapDegrees(e.root->transform.rotation() - std::atan2(to.y, to.x) * eng::kRadToDeg), 0,
                        1e-2);
            EXPECT_EQ(bc->Live, 1) << "held for 0.5 s";
            e.root->transform.setPosition({0, 0});  // its charge takes it in
            h.stepSeconds(0.5);
            EXPECT_EQ(bc->Live, 0);
        }
        for (size_t k = 1; k < speeds.size(); ++k) {
            if (speeds[k - 1] <= 16) {
                EXPECT_NEAR(speeds[k] - speeds[k - 1], 0.6f, 1e-4) << k;
            } else {
                EXPECT_EQ(speeds[k], speeds[k - 1]) << k;
            }
        }
        EXPECT_GT(speeds.back(), 16.f);
        EXPECT_LE(speeds.back() - 0.6f, 16.f + 1e-4f);
        if (c.from == 15.9f) {
            EXPECT_NEAR(speeds.back(), 16.5f, 1e-4);
        }

        // The gain survives a restart.
        e.ec->stopAllRoutines();
        e.ec->MovingSpeed = 3;
        e.ec->startRoutine(e.ec->BossDaltorC());
        EXPECT_FLOAT_EQ(e.ec->MovingSpeed, speeds.back());
        h.world.destroy(e.root);
        h.world.destroy(e.hero);
        h.step();
    }
}

// The last boss's first shot leaves its fire point no sooner than 1 s of
// running, 0.5 s of standing and the shot's own wind-up.
TEST_F(SpawnTest, BossTalvoShootsOnlyAfterRunningAndStanding) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        eng::Random::seed(seed);
        eng::Object* fp = nullptr;
        start("BossTalvo", &EnemyCtrl::BossTalvoC, {0, 0},
              [&](FixtureEnemy& f) { fp = &point(h.world, *f.root, "firePos", {0.5f, 0}, -90); });
        TakeWatch q, r;
        q.poll(sm->BossTalvoQArray);  // what earlier cases left out
        r.poll(sm->BossTalvoRArray);
        double shotAt = -1;
        eng::Object* shot = nullptr;
        while (now() < 4 && !shot) {
            h.step();
            for (auto* s : q.poll(sm->BossTalvoQArray)) shot = s;
            for (auto* s : r.poll(sm->BossTalvoRArray)) shot = s;
            if (shot) shotAt = now();
        }
        ASSERT_NE(shot, nullptr);
        // Q straight away, Q after a blink, R straight away, R after a blink.
        bool isQ = shot->get<BossTalvoAttack>()->SkillKind == "Q";
        double wind = isQ ? 0.39 : 1.3;
        bool straight = std::abs(shotAt - (1.8 + wind)) < 1.5 * kFrame;
        bool blinked = std::abs(shotAt - (2.3 + wind)) < 1.5 * kFrame;
        EXPECT_TRUE(straight || blinked) << shotAt;
        EXPECT_NEAR(eng::distance(shot->transform.position(), fp->transform.position()), 0, 1e-3);
        EXPECT_NEAR(eng::distance(e.root->transform.position(), {0, 5.5f}), blinked ? 2.5f : 0.f, 1e-3);
        h.world.destroy(e.root);
        h.world.destroy(e.hero);
        h.step();
    }
}

// A wall met while the charger still holds its last one (a hero in a
// corner) is not lost: past the walls after the hold, it comes back in at
// an edge point instead of charging away for good.
TEST_F(SpawnTest, BossDaltorNeverLeavesTheArena) {
    BossDaltorCtrl* bc = nullptr;
    start("BossDaltor", &EnemyCtrl::BossDaltorC, {0, 0},
          [&](FixtureEnemy& f) { bc = &point(h.world, *f.root, "Front", {0.4f, 0}, 0).add<BossDaltorCtrl>(); });
    e.hero->transform.setPosition({9, 5});
    bc->Live = 1;
    h.step(2);
    float speed = e.ec->orSpeed;
    // Out through the top wall during the hold.
    e.root->transform.setPosition({9.2f, 5.8f});
    h.stepSeconds(0.5);
    h.step();
    eng::Vec2 p = e.root->transform.position();
    EXPECT_FALSE(std::abs(p.x - 9.2f) < 1e-3f && std::abs(p.y - 5.8f) < 1e-3f) << "brought back to an edge point";
    EXPECT_TRUE(std::abs(std::abs(p.y) - 5.5f) < 0.51f || std::abs(std::abs(p.x) - 9.5f) < 0.51f);
    EXPECT_NEAR(e.ec->orSpeed, speed + 0.6f, 1e-4) << "it was a wall like any other";
}
