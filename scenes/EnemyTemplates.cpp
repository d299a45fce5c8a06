// The seven ordinary enemies and the nine stage bosses.
//
// Scale of the arena: the camera shows 10 units of height (about 17.8 of
// width), the hero walks at 2 units/s, the normal attack deals 50, Q and E
// 100, R 500 and more, and a marked enemy takes several times that. Every
// kind must read at a glance by its shape and colour alone; bosses are the
// same silhouettes at twice the size with a darker rim, so the player knows
// what a boss will do from the kind it resembles.
#include <string>

#include "engine/Engine.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

struct Look {
    eng::Shape shape;
    eng::Vec2 size;       // sprite size in the enemy's local units
    uint32_t colour;      // 0xRRGGBB
    float radius;         // body collider, local units
    float scale = 1;      // the whole enemy (bosses are larger)
};

struct EnemyDef {
    const char* name;
    const char* kind;
    int hp;
    float speed;
    bool boss;
    Look look;
};

void declareEnemyParameters(eng::Animator& a) {
    for (const char* b : {"attack", "Specific", "exit", "run", "idle", "vision"}) a.declare(b, false);
    a.declare("attackKind", 0);
}

// Body on the root (tag "ENEMY", the only hurting collider), the sprite with
// the animator, the W mark, and the frost receiver every enemy carries.
eng::Object& buildEnemy(eng::World& w, const EnemyDef& d) {
    auto& root = w.create(d.name);
    root.tag = "ENEMY";
    root.transform.localScale = {d.look.scale, d.look.scale};
    // Its own sensors never meet its own body.
    root.add<eng::Body>();
    auto& body = root.add<eng::CircleCollider>();
    body.radius = d.look.radius;
    auto& ec = root.add<EnemyCtrl>();
    ec.Kind = d.kind;
    ec.hp = d.hp;
    ec.MovingSpeed = d.speed;
    ec.IamBoss = d.boss;

    // Shapes are drawn pointing along +y; the enemy faces along +x.
    auto& sprite = w.create("Sprite", &root);
    sprite.transform.localRotation = -90;
    auto& sr = sprite.add<eng::SpriteRenderer>();
    sr.sprite = {d.look.shape, d.look.size, eng::Color::hex(d.look.colour)};
    sr.sortingOrder = d.boss ? 12 : 10;
    declareEnemyParameters(sprite.add<eng::Animator>());

    // A boss's darker rim, under its body.
    if (d.boss) {
        auto& rim = w.create("Rim", &sprite);
        auto& rr = rim.add<eng::SpriteRenderer>();
        rr.sprite = {eng::Shape::CircleOutline, {d.look.radius * 2.3f, d.look.radius * 2.3f},
                     eng::Color::hex(0x301010)};
        rr.sortingOrder = 11;
    }

    // The W mark: a violet ring that bursts while "idle" is on.
    auto& mark = w.create("hitW", &root);
    auto& mr = mark.add<eng::SpriteRenderer>();
    mr.sprite = {eng::Shape::Ring, {d.look.radius * 2.6f, d.look.radius * 2.6f}, eng::Color::hex(0xB040FF)};
    mr.sprite.thickness = 0.25f;
    mr.sortingOrder = 14;
    mark.add<eng::Animator>().declare("idle", false);
    mark.setActive(false);

    // Frost receiver: a small sensor at the centre.
    auto& frost = w.create("Frozen", &root);
    frost.add<eng::CircleCollider>().radius = d.look.radius * 0.5f;
    frost.add<EnemyFrozen>();
    return root;
}

void addShield(eng::World& w, eng::Object& root, float radius) {
    auto& shield = w.create("Shield", root.child("Sprite"));
    auto& r = shield.add<eng::SpriteRenderer>();
    r.sprite = {eng::Shape::Ring, {radius * 2, radius * 2}, eng::Color::hex(0x60E0FF, 0.85f)};
    r.sprite.thickness = 0.2f;
    r.sprite.glow = true;
    r.sortingOrder = 13;
}

eng::Object& addPoint(eng::World& w, eng::Object& root, const std::string& name, eng::Vec2 at, float rotation) {
    auto& p = w.create(name, &root);
    p.transform.localPosition = at;
    p.transform.localRotation = rotation;
    return p;
}

void reg(const EnemyDef& d, void (*extra)(eng::World&, eng::Object&) = nullptr) {
    EnemyDef copy = d;
    eng::World::registerTemplate(d.name, [copy, extra](eng::World& w) -> eng::Object& {
        auto& root = buildEnemy(w, copy);
        if (extra) extra(w, root);
        return root;
    });
}

}  // namespace

void registerEnemyTemplates() {
    // ------------------------------------------------------ ordinary kinds
    // Hit points are counted in normal attacks (50) and Q/E hits (100): the
    // plain chasers fall to one or two hits, the specialists to two or three,
    // so a wave of five (stage 7 on) keeps the hero busy without burying him
    // (at three to five hits each, fully upgraded bot runs died in stages 5
    // to 8 to the blinker, the dart and the stalker). Speeds stay under the
    // hero's 2 units/s so he can always walk away, the charger's included
    // (at 2.3 it caught a hero with the boots as often as not).

    // Grey-green dot: the fodder of the first stages.
    reg({"Minion", "Minion", 100, 1.2f, false, {eng::Shape::Circle, {0.7f, 0.7f}, 0x8FBF6F, 0.35f}});
    // Orange block: slow and heavy, soaks a few hits.
    reg({"Morvik", "Morvik", 250, 0.9f, false, {eng::Shape::RoundRect, {0.85f, 0.85f}, 0xF08A24, 0.42f}});
    // Dark violet diamond that fades in and out; a short proximity sensor
    // reveals it when the hero is close.
    reg({"Skarn", "Skarn", 120, 1.4f, false, {eng::Shape::Diamond, {0.7f, 0.8f}, 0x6A3FA0, 0.35f}},
        [](eng::World& w, eng::Object& root) {
            auto& reveal = w.create("Reveal", &root);
            reveal.add<eng::CircleCollider>().radius = 1.6f;
            reveal.add<skarnColor>();
        });
    // Red dart: faster than the hero, little health.
    reg({"Daltor", "Daltor", 100, 2.0f, false, {eng::Shape::Triangle, {0.6f, 0.8f}, 0xE03030, 0.32f}});
    // Blue disc in a cyan ring: the ring takes the first hit.
    reg({"Vespar", "Vespar", 160, 1.0f, false, {eng::Shape::Circle, {0.8f, 0.8f}, 0x2F6FE0, 0.6f}},
        [](eng::World& w, eng::Object& root) { addShield(w, root, 0.6f); });
    // Yellow chevron that blinks forward, leaving a shadow.
    reg({"Branok", "Brannok", 100, 1.0f, false, {eng::Shape::Arrow, {0.75f, 0.8f}, 0xF2D03B, 0.36f}});
    // Teal star that stops to cast a laser from its tip.
    reg({"Quorin", "Quorin", 140, 0.9f, false, {eng::Shape::Star, {0.85f, 0.85f}, 0x2EC4B6, 0.4f}},
        [](eng::World& w, eng::Object& root) { addPoint(w, root, "firePos", {0.45f, 0}, 0); });

    // ------------------------------------------------------------- bosses
    // One per stage, from the plain chaser to the hero's own double. A boss's
    // danger is its pattern, so hit points follow how long the pattern can
    // be survived rather than the stage number: the fights that kill (the
    // pouncing stalker, the blinker's ball fans, the chargers, the double's
    // jumps and shots) are kept short, the ones that can be walked around
    // (the block, the ring-shooter) are long. Each boss is twice its kind's
    // size.

    // Stage 0: a big minion that only chases.
    reg({"BossMinion", "BossMinion", 1500, 1.0f, true, {eng::Shape::Circle, {0.7f, 0.7f}, 0x6F9F4F, 0.35f, 2}});
    // Stage 1: the heavy block, lunging with its special move. The first
    // boss that asks for upgrades: a plain chaser is easy to walk away from,
    // so it is the long fight (about 40 s with the starting skills, under
    // half that with the Q and R levels) that wears a new player down.
    reg({"BossMorvik", "BossMorvik", 4000, 1.25f, true,
         {eng::Shape::RoundRect, {0.85f, 0.85f}, 0xD06A10, 0.42f, 2}});
    // Stage 2: the stalker that fades and pounces. Its pounce reaches about
    // four units every three seconds, so between pounces the hero must walk
    // back out of reach: it chases slower than the others and falls sooner,
    // or the fight is a matter of luck rather than of play. At 2,000 hit
    // points it ended two runs in three of a hero with nothing bought; at
    // 800 about a third.
    reg({"BossSkarn", "BossSkarn", 800, 0.8f, true, {eng::Shape::Diamond, {0.7f, 0.8f}, 0x4E2A80, 0.35f, 2}});
    // Stage 3: the blinker, with five balls fanned ahead of it.
    reg({"BossBranok", "BossBranok", 1800, 1.2f, true, {eng::Shape::Arrow, {0.75f, 0.8f}, 0xD8B020, 0.36f, 2}},
        [](eng::World& w, eng::Object& root) {
            for (int i = 0; i < 5; ++i) {
                float a = -40.f + 20.f * i;
                addPoint(w, root, "pos" + std::to_string(i), eng::rotate({0.5f, 0}, a), a);
            }
        });
    // Stage 4: the shielded one, shooting rings; the shield comes back.
    reg({"BossVespar", "BossVespar", 5000, 1.0f, true, {eng::Shape::Circle, {0.8f, 0.8f}, 0x1F4FB0, 0.45f, 2}},
        [](eng::World& w, eng::Object& root) { addShield(w, root, 0.45f); });
    // Stage 5: the charger, wall to wall, faster after every wall (up to
    // 16.5). At the top speed a charge from the near edge cannot be dodged,
    // so it starts slow and falls before it gets there.
    reg({"BossDaltor", "BossDaltor", 1600, 5.0f, true, {eng::Shape::Triangle, {0.6f, 0.8f}, 0xB01818, 0.32f, 2}},
        [](eng::World& w, eng::Object& root) {
            // The front sensor: touches a wall before the body does.
            auto& front = addPoint(w, root, "Front", {0.38f, 0}, 0);
            front.add<eng::BoxCollider>().size = {0.12f, 0.4f};
            front.add<BossDaltorCtrl>();
        });
    // Stage 6: the caster, standing at the top and raking the arena with a
    // fan of seventeen lasers. It never turns: the template faces down.
    reg({"BossQuorin", "BossQuorin", 4500, 1.5f, true, {eng::Shape::Star, {0.85f, 0.85f}, 0x1A9488, 0.4f, 2}},
        [](eng::World& w, eng::Object& root) {
            root.transform.localRotation = -90;
            for (int i = 0; i <= 16; ++i) {
                float a = -80.f + 10.f * i;
                addPoint(w, root, std::to_string(i), eng::rotate({0.45f, 0}, a), a);
            }
        });
    // Stage 7: a second charger, tougher and faster from the start (at
    // 10,000 hit points from a speed of 10 it was never beaten).
    reg({"BossDaltorElite", "BossDaltor", 3000, 6.0f, true,
         {eng::Shape::Triangle, {0.6f, 0.8f}, 0x701010, 0.32f, 2.3f}},
        [](eng::World& w, eng::Object& root) {
            auto& front = addPoint(w, root, "Front", {0.38f, 0}, 0);
            front.add<eng::BoxCollider>().size = {0.12f, 0.4f};
            front.add<BossDaltorCtrl>();
        });
    // Stage 8: the hero's dark double: runs, jumps and casts his Q and R,
    // whose shots cross the arena in a blink. A short fight, and slower than
    // the hero with the boots, so a fully upgraded run can win it (at 14,000
    // hit points no bot run did).
    reg({"BossTalvo", "BossTalvo", 1500, 1.4f, true, {eng::Shape::Arrow, {0.8f, 0.9f}, 0x202030, 0.4f, 1.8f}},
        [](eng::World& w, eng::Object& root) {
            // Shots fly along their up axis: turn it to the boss's facing.
            addPoint(w, root, "firePos", {0.5f, 0}, -90);
            auto& aura = w.create("Aura", root.child("Sprite"));
            auto& r = aura.add<eng::SpriteRenderer>();
            r.sprite = {eng::Shape::Ring, {1.1f, 1.1f}, eng::Color::hex(0xE0E0FF, 0.7f)};
            r.sortingOrder = 11;
        });
}

}  // namespace talvo::scenes
