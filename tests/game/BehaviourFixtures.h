#pragma once
// A fixture enemy built the way the enemy templates build one (body, a
// "Sprite" child with the animator), with its own per-frame work switched
// off: the routine under test is started directly and is the only thing that
// steers it, and the test reads the fields it steers.
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "scenes/Parts.h"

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

// Counts the activations of a pool copy: one per take.
struct TakeCounter : eng::Behaviour<TakeCounter> {
    int takes = 0;
    void onEnable() override { ++takes; }
};

// A skill manager holding only the enemies' attack pools, from the real
// attack templates (each marked with a TakeCounter); its pools fill on its
// first frame.
inline SkillManager& makeSkillManager(eng::World& w) {
    scenes::registerEnemyAttackTemplates();
    auto& pack = w.create("Pack");
    w.create("SkillPack", &pack);
    auto& sm = w.create("SkillManager").add<SkillManager>();
    auto proto = [&](const char* name) {
        eng::Object* o = w.templateObject(name);
        o->add<TakeCounter>();
        return o;
    };
    sm.PimLaser = proto("PimLaser");
    sm.BrannokShadow = proto("BrannokShadow");
    sm.QuorinAttack = proto("QuorinAttack");
    sm.BossQuorinAttack = proto("BossQuorinAttack");
    sm.BossBrannokShadow = proto("BossBrannokShadow");
    sm.BossBrannokBall = proto("BossBrannokBall");
    sm.BossVesparAttack = proto("BossVesparAttack");
    sm.BossTalvoQ = proto("BossTalvoQ");
    sm.BossTalvoR = proto("BossTalvoR");
    return sm;
}

// The copies of a slot array taken since the last poll, in slot order.
struct TakeWatch {
    std::map<eng::Object*, int> last;
    std::vector<eng::Object*> poll(const SlotArray& array) {
        std::vector<eng::Object*> fresh;
        for (auto& r : array)
            if (auto* o = r.get()) {
                int takes = o->get<TakeCounter>()->takes;
                if (last[o] != takes) fresh.push_back(o);
                last[o] = takes;
            }
        return fresh;
    }
};

// Steps until `seconds` of game time have passed since `t0`.
inline void stepTo(eng::Harness& h, double t0, double seconds) {
    while (h.world.now() < t0 + seconds - 1e-9) h.step();
}

}  // namespace talvo::testing
