#pragma once
// A fixture enemy built the way the enemy templates build one (body, a
// "Sprite" child with the animator), with its own per-frame work switched
// off: the routine under test is started directly and is the only thing that
// steers it, and the test reads the fields it steers.
#include <string>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/stage/EnemyCtrl.h"

namespace talvo::testing {

struct FixtureEnemy {
    eng::Object* root = nullptr;
    EnemyCtrl* ec = nullptr;
    eng::Animator* anim = nullptr;
    eng::Object* hero = nullptr;
};

inline FixtureEnemy makeEnemy(eng::World& w, const std::string& kind, eng::Vec2 at, float speed = 2) {
    FixtureEnemy f;
    auto& hero = w.create("Player");
    hero.tag = "PLAYER";
    hero.transform.localPosition = {at.x + 20, at.y};
    f.hero = &hero;

    auto& o = w.create(kind);
    o.tag = "ENEMY";
    o.transform.localPosition = at;
    o.add<eng::Body>();
    o.add<eng::CircleCollider>().radius = 0.4f;
    auto& ec = o.add<EnemyCtrl>();
    ec.setEnabled(false);
    ec.Kind = kind;
    ec.MovingSpeed = ec.orSpeed = speed;
    ec.hp = ec.orHp = 1000;
    auto& sprite = w.create("Sprite", &o);
    ec.sp = &sprite.add<eng::SpriteRenderer>();
    auto& anim = sprite.add<eng::Animator>();
    for (const char* b : {"attack", "Specific", "exit", "run", "idle", "vision"}) anim.declare(b, false);
    anim.declare("attackKind", 0);
    ec.animator = &anim;
    ec.Target = &hero;
    ec.co = o.get<eng::CircleCollider>();
    f.root = &o;
    f.ec = &ec;
    f.anim = &anim;
    return f;
}

// The four edge markers and the laser point of the arena.
inline void makeEdgeMarkers(eng::World& w) {
    auto& pos = w.create("EnemyPos");
    struct M {
        const char* name;
        eng::Vec2 at;
    };
    for (M m : {M{"TopPos", {0, 5.5f}}, M{"DownPos", {0, -5.5f}}, M{"RightPos", {9.5f, 0}},
                M{"LeftPos", {-9.5f, 0}}, M{"PimLaserPos", {0, 6}}})
        w.create(m.name, &pos).transform.localPosition = m.at;
}

// Steps until `seconds` of game time have passed since `t0`.
inline void stepTo(eng::Harness& h, double t0, double seconds) {
    while (h.world.now() < t0 + seconds - 1e-9) h.step();
}

}  // namespace talvo::testing
