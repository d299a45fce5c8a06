// What the player sees of every object that a component shows by its alpha:
// the drawn alpha (the art's own alpha times the renderer's) in the real
// "Stage", at the moment the object is meant to be seen.
#include <functional>

#include "game/DeathFixture.h"
#include "game/skills/EskillCtrl.h"
#include "game/skills/SkillManager.h"

using deathtest::DeathRun;
using eng::Key;
using eng::Object;
using eng::SpriteRenderer;

namespace {

// The drawn alpha of an object's sprite renderer or image; -1: none there.
float seen(Object* o, const char* child = nullptr) {
    // The child lookup runs only when both the object and a name are given. A null object falls
    // through to the -1 below, which lies outside the 0 to 1 that the rows expect, so something
    // missing fails the comparison instead of crashing.
    if (o && child) o = o->child(child);
    if (!o) return -1;
    // Only this object's own two factors are multiplied: art at 0.5 under a renderer at 0.6 reads
    // 0.3. A parent's alpha is not included, so a faded root does not lower what is read for its
    // child.
    if (auto* r = o->get<SpriteRenderer>()) return r->sprite.color.a * r->color.a;
    if (auto* i = o->get<eng::Image>()) return i->sprite.color.a * i->color.a;
    return -1;
}
// Gives null when nothing is out of the pool. seen() accepts that, so a shot that was never fired
// shows up as -1 in the failing row.
Object* first(const talvo::MemoryPool& pool) {
    auto out = pool.activeItems();
    return out.empty() ? nullptr : out[0];
}
// A bare point to fire from (a shot fired from an enemy bursts on it).
Object& spot(DeathRun& r, eng::Vec2 at) {
    Object& o = r.h().world.create("Spot");
    o.transform.setPosition(at);
    return o;
}
// An enemy of a template standing at a point of the arena.
Object& foe(DeathRun& r, const char* name, eng::Vec2 at) {
    Object* o = r.h().world.instantiate(name, nullptr);
    o->transform.setPosition(at);
    return *o;
}

// One case of the table: show() sets up its scene in a fresh run, steps to the moment of interest
// and returns the drawn alpha there. The item flags come last with defaults, so rows that need no
// item leave them out.
struct Row {
    const char* what;
    std::function<float(DeathRun&, talvo::SkillManager&)> show;
    float alpha;
    bool shield = false;  // a run with the shield item
    bool angel = false;   // a run with the angel item
};

// The wait has to be long enough for the shot to leave its pool and short enough that it is still
// out when read. The pool is passed by reference, so it is looked at after the steps, not before
// the key press.
float cast(DeathRun& r, Key key, const talvo::MemoryPool& pool, double after) {
    r.h().key(key);
    r.h().stepSeconds(after);
    return seen(first(pool), "Sprite");
}

}  // namespace

TEST(DrawnAlpha, EveryShownObjectDrawsAtTheAlphaItIsShownAt) {
    const Row rows[] = {
        {"Q in flight", [](DeathRun& r, auto& sm) { return cast(r, Key::Q, sm.QskillPool, 0.05); }, 1},
        {"W in flight", [](DeathRun& r, auto& sm) { return cast(r, Key::W, sm.WskillPool, 0.05); }, 1},
        {"R in flight", [](DeathRun& r, auto& sm) { return cast(r, Key::R, sm.RskillPool, 0.85); }, 1},
        {"normal attack in flight", [](DeathRun& r, auto& sm) { return cast(r, Key::A, sm.AskillPool, 0.05); }, 1},
        {"E arrow homing",
         [](DeathRun& r, auto& sm) {
             // The enemy is placed before the cast, so the arrow has something to find when it
             // comes out.
             foe(r, "Minion", r.run.heroPos() + eng::Vec2{5, 0});
             float s = cast(r, Key::E, sm.EskillPool, 0.1);
             Object* arrow = first(sm.EskillPool);
             // Proves that the alpha just read belongs to an arrow with a target. No frame passes
             // between the two reads, so both describe the same moment.
             EXPECT_TRUE(arrow && arrow->get<talvo::EskillCtrl>()->FirstTarget);
             return s;
         },
         1},
        {"E arrow without a target",
         [](DeathRun& r, auto& sm) {
             // Taken as the blink takes it, before its first frame.
             sm.MakePool(sm.SkillMaxPool, sm.EskillPool, sm.EskillArray, *r.run.player());
             // Read with no step after the take, so no later frame has had a chance to change the
             // alpha.
             return seen(first(sm.EskillPool), "Sprite");
         },
         0},
        {"frost area when taken",
         [](DeathRun& r, auto& sm) {
             sm.FrozenBool = true;
             sm.FrozenMake(foe(r, "Minion", {4, 2}));
             return seen(first(sm.FrozenPool));
         },
         0},
        {"frost area faded in",
         [](DeathRun& r, auto& sm) {
             sm.FrozenBool = true;
             sm.FrozenMake(foe(r, "Minion", {4, 2}));
             r.h().stepSeconds(1.3);
             return seen(first(sm.FrozenPool));
         },
         0.1f},  // the template's full alpha, a faint fill
        {"frost rim",
         [](DeathRun& r, auto& sm) {
             sm.FrozenBool = true;
             sm.FrozenMake(foe(r, "Minion", {4, 2}));
             r.h().stepSeconds(0.5);
             // The rim is read from its own child renderer, so its 0.4 is independent of how far
             // the area on the root has faded in.
             return seen(first(sm.FrozenPool), "Circle");
         },
         0.4f},
        {"lightning bolt",
         [](DeathRun& r, auto& sm) {
             sm.StaticBool = true;
             r.db().StaticStack = 100;
             Object& struck = foe(r, "Minion", {4, 2});
             foe(r, "Minion", {5, 2});
             // Gives both enemies a frame in the world before the strike.
             r.h().step();
             sm.ElecMake(struck);
             r.h().step(2);
             return seen(first(sm.ElectricPool), "Elec0");
         },
         1},
        {"stage laser warning",
         [](DeathRun& r, auto& sm) {
             sm.PimLaserFire(spot(r, {6, 3}));
             r.h().step(2);
             return seen(first(sm.PimLaserPool));
         },
         1},
        {"stage laser beam",
         [](DeathRun& r, auto& sm) {
             sm.PimLaserFire(spot(r, {6, 3}));
             // The same shot as in the warning row, read later and on another object: the warning
             // is on the root after two frames, the beam on a child after 1.1 s.
             r.h().stepSeconds(1.1);
             return seen(first(sm.PimLaserPool), "HitLaser");
         },
         1},
        {"caster laser warning",
         [](DeathRun& r, auto& sm) {
             sm.QuorinFire(spot(r, {6, 3}));
             r.h().step(2);
             return seen(first(sm.QuorinAttackPool));
         },
         0.3f},
        {"boss laser warning",
         [](DeathRun& r, auto& sm) {
             sm.BossQuorinFire(spot(r, {6, 3}));
             r.h().step(2);
             return seen(first(sm.BossQuorinAttackPool));
         },
         0.3f},
        {"last boss's Q shot",
         [](DeathRun& r, auto& sm) {
             sm.BossTalvoQMake(spot(r, {6, 3}));
             r.h().step(2);
             return seen(first(sm.BossTalvoQPool), "Sprite");
         },
         1},
        {"last boss's R shot",
         [](DeathRun& r, auto& sm) {
             sm.BossTalvoRMake(spot(r, {6, 3}));
             r.h().step(2);
             return seen(first(sm.BossTalvoRPool), "Sprite");
         },
         1},
        {"Q-hit flash on a cooling button",
         [](DeathRun& r, auto& sm) {
             // The button is used first so that it is already cooling when the hit is raised. The
             // expected value is 0.5 * 58/60, about 0.4833, so the single step after raising QHit
             // matters: the tolerance is far smaller than one frame's fade.
             sm.Wbutton();
             r.h().step(2);
             r.db().QHit = true;
             r.h().step();
             return seen(sm.HitQ[1].get());
         },
         0.5f * (1 - 2.f / 60)},  // one frame into its fade
        {"shield flash at the absorbed hit",
         [](DeathRun& r, auto&) {
             r.touch("PIMLASER");
             return seen(r.run.player(), "GrimSus");
         },
         0.5f * (1 - 1.f / 60), true},  // one frame into its fade
        {"revived hero blinking low",
         [](DeathRun& r, auto&) {
             double hit = r.touch("ENEMY");
             // The time is counted from the touch, not from the start of the run. This row and the
             // next read the same blink 0.15 s apart, at 0.3 and at 0.7.
             r.stepTo(hit + 4.4);
             return seen(r.run.player(), "PlayerObject");
         },
         0.3f, false, true},
        {"revived hero blinking high",
         [](DeathRun& r, auto&) {
             double hit = r.touch("ENEMY");
             r.stepTo(hit + 4.55);
             return seen(r.run.player(), "PlayerObject");
         },
         0.7f, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new run for each row keeps pools, cooldowns and enemies of one case out of the next.
        // The items are set in the callback that receives the database, before the row's scene
        // begins.
        DeathRun r([&](talvo::PlayerDatabase& db) {
            db.ItemBuy[6] = row.shield;
            db.ItemBuy[7] = row.angel;
        });
        r.h().step(2);
        auto* sm = r.run.skills();
        // A missing manager ends the whole test, since the rows need it, while a wrong alpha below
        // is only recorded and the remaining rows still run.
        ASSERT_TRUE(sm);
        EXPECT_NEAR(row.show(r, *sm), row.alpha, 1e-4);
    }
}

TEST(DrawnAlpha, EveryEnemyIsDrawnWhole) {
    const char* all[] = {"Minion", "Morvik", "Skarn", "Daltor", "Vespar", "Branok", "Quorin",
                         "BossMinion", "BossMorvik", "BossSkarn", "BossBranok", "BossVespar", "BossDaltor",
                         "BossQuorin", "BossDaltorElite", "BossTalvo"};
    DeathRun r;
    r.h().step();
    for (const char* name : all) {
        SCOPED_TRACE(name);
        Object& o = foe(r, name, {6, 3});
        r.h().step();
        EXPECT_NEAR(seen(&o, "Sprite"), 1, 1e-4);
        // All the enemies share one run, so each is removed and a frame stepped before the next is
        // placed at the same point. The reference is not used after this.
        r.h().world.destroy(&o);
        r.h().step();
    }
}
