// The seven ordinary enemies and the nine stage bosses.
//
// Scale of the arena: the camera shows 10 units of height (about 17.8 of
// width), the hero walks at 2 units/s, the normal attack deals 50, Q and E
// 100, R 500 and more, and a marked enemy takes several times that. Every
// kind must read at a glance by its shape and colour alone, and every body
// stands out from the floor (at least 3 : 1). Bosses are their kind's
// silhouette at twice the size, ringed and crowned in a colour of their
// own, so the player knows what a boss will do from the kind it resembles
// and which boss it is from its crown.
//
// Each figure is posed by its animator: a walk that every kind plays, and a
// pose for every parameter its routine sets. The warnings that come before
// an attack (a landing mark, an aim line, a charge at the fire point) are
// parts hidden at rest that those poses show.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/stage/EnemyAttacks.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/HitFeedback.h"
#include "scenes/Artwork.h"
#include "scenes/Parts.h"

// Poses name only the fields they change; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace talvo::scenes {

namespace {

using eng::Animator;
using eng::Color;
using eng::Shape;
using eng::Vec2;
using Pose = Animator::PartPose;

struct Look {
    eng::Shape shape;
    eng::Vec2 size;       // sprite size in the enemy's local units
    uint32_t colour;      // 0xRRGGBB
    float radius;         // body collider, local units
    float scale = 1;      // the whole enemy (bosses are larger)
    uint32_t accent = 0;  // a boss's ring and crown
    eng::Shape crown = eng::Shape::None;
};

struct EnemyDef {
    const char* name;
    const char* kind;
    int hp;
    float speed;
    bool boss;
    Look look;
};

constexpr int kWarnOrder = 9;  // warnings under the bodies

Color lighter(Color c, float t) { return eng::lerp(c, Color(1, 1, 1, 1), t).withAlpha(c.a); }

void declareEnemyParameters(eng::Animator& a) {
    for (const char* b : {"attack", "Specific", "exit", "run", "idle", "vision"}) a.declare(b, false);
    a.declare("attackKind", 0);
}

// A part under the sprite. Sprite space: +y is the enemy's facing.
eng::Object& part(eng::World& w, eng::Object& sprite, const char* name, Vec2 at, Shape shape, Vec2 size, Color c,
                  int order, bool glow = false) {
    return art::spriteObject(w, name, &sprite, at, shape, size, c, order, glow);
}

// A warning hidden at rest: a pose shows it (as the part "../name"). It
// hangs on the enemy's root, in the root's space (+x the facing), so the
// figure's own squash and stretch never moves it off the spot it marks,
// and it shows even while the figure is faded out.
eng::Object& warning(eng::World& w, eng::Object& root, const char* name, Vec2 at, Shape shape, Vec2 size, Color c,
                     float rotation = 0) {
    auto& o = art::spriteObject(w, name, &root, at, shape, size, c, kWarnOrder, true);
    o.get<eng::SpriteRenderer>()->setAlpha(0);
    o.transform.localRotation = rotation;
    return o;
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
    root.add<HitFlash>();

    // Shapes are drawn pointing along +y; the enemy faces along +x.
    auto& sprite = w.create("Sprite", &root);
    sprite.transform.localRotation = -90;
    const Color colour = Color::hex(d.look.colour);
    const int order = d.boss ? 12 : 10;
    auto& sr = sprite.add<eng::SpriteRenderer>();
    sr.sprite = {d.look.shape, d.look.size, colour};
    sr.sortingOrder = order;
    declareEnemyParameters(sprite.add<eng::Animator>());

    // A boss's ring and crown in its own colour, under and behind its body.
    if (d.boss) {
        Color accent = Color::hex(d.look.accent);
        auto& rim = w.create("Rim", &sprite);
        auto& rr = rim.add<eng::SpriteRenderer>();
        rr.sprite = {Shape::Ring, {d.look.radius * 2.5f, d.look.radius * 2.5f}, accent.withAlpha(0.8f)};
        rr.sprite.thickness = 0.14f;
        rr.sortingOrder = order - 1;
        part(w, sprite, "Crown", {0, -d.look.size.y * 0.42f}, d.look.crown, {0.32f, 0.32f}, accent, order);
    }
    // A lighter core (it glows in the poses) and an eye toward the front.
    part(w, sprite, "Core", {0, -d.look.size.y * 0.05f}, Shape::Circle, d.look.size * 0.38f, lighter(colour, 0.45f),
         order);
    part(w, sprite, "Eye", {0, d.look.size.y * 0.2f}, Shape::Circle, {0.14f, 0.14f}, Color::hex(0xFFFBE6), order);

    // The W mark: a violet ring that bursts while "idle" is on.
    auto& mark = w.create("hitW", &root);
    auto& mr = mark.add<eng::SpriteRenderer>();
    mr.sprite = {Shape::Ring, {d.look.radius * 2.6f, d.look.radius * 2.6f}, Color::hex(0xB040FF)};
    mr.sprite.thickness = 0.25f;
    mr.sortingOrder = 14;
    auto& wa = mark.add<eng::Animator>();
    wa.declare("idle", false);
    wa.addClip("burst").onBool("idle").pose({.scale = {1.5f, 1.5f}, .hz = 3.3f});
    wa.addClip("rest");
    mark.setActive(false);

    // Frost receiver: a small sensor at the centre.
    auto& frost = w.create("Frozen", &root);
    frost.add<eng::CircleCollider>().radius = d.look.radius * 0.5f;
    frost.add<EnemyFrozen>();
    return root;
}

Animator& animatorOf(eng::Object& root) { return *root.child("Sprite")->get<Animator>(); }

// The walk every figure plays when nothing else is on: a squash and
// stretch along its facing and a breathing core.
void walk(Animator& a, float hz) {
    a.addClip("walk")
        .pose({.scale = {1.08f, 0.93f}, .hz = hz})
        .pose({.part = "Core", .scale = {1.15f, 1.15f}, .hz = hz * 0.5f});
}

void addShield(eng::World& w, eng::Object& root, float radius) {
    auto& shield = w.create("Shield", root.child("Sprite"));
    auto& r = shield.add<eng::SpriteRenderer>();
    r.sprite = {Shape::Ring, {radius * 2, radius * 2}, Color::hex(0xB8A8FF, 0.85f)};
    r.sprite.thickness = 0.2f;
    r.sprite.glow = true;
    r.sortingOrder = 13;
}

eng::Object& addPoint(eng::World& w, eng::Object& root, const std::string& name, Vec2 at, float rotation) {
    auto& p = w.create(name, &root);
    p.transform.localPosition = at;
    p.transform.localRotation = rotation;
    return p;
}

void reg(const EnemyDef& d, void (*extra)(eng::World&, eng::Object&) = nullptr) {
    EnemyDef copy = d;
    eng::World::registerTemplate(d.name, [copy, extra](eng::World& w) -> eng::Object& {
        auto& root = buildEnemy(w, copy);
        extra(w, root);
        return root;
    });
}

// ------------------------------------------------------------ the looks

// A landing mark `reach` world units ahead, shown by the "attack" pose
// (set for the last 0.6 s before a blink).
void blinkWarning(eng::World& w, eng::Object& root, float reach, Color c) {
    float local = reach / root.transform.localScale.x;
    auto& mark = warning(w, root, "Landing", {local, 0}, Shape::Ring, {0.9f, 0.9f}, c);
    mark.get<eng::SpriteRenderer>()->sprite.thickness = 0.2f;
    warning(w, root, "Path", {0, 0}, Shape::Beam, {local, 0.05f}, c);
}

// An aim line along the facing, `length` world units.
void aimLine(eng::World& w, eng::Object& root, float length, Color c, float width = 0.06f) {
    warning(w, root, "Aim", {0, 0}, Shape::Beam, {length / root.transform.localScale.x, width}, c);
}

// Shows the warning `name` on the root.
Pose show(const char* name, float alpha, float ramp = 0, float hz = 0) {
    return {.part = std::string("../") + name, .alpha = alpha, .hz = hz, .ramp = ramp};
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
    reg({"Minion", "Minion", 100, 1.2f, false, {Shape::Circle, {0.7f, 0.7f}, 0x8FBF6F, 0.35f}},
        [](eng::World&, eng::Object& root) { walk(animatorOf(root), 2.4f); });
    // Orange block: slow and heavy, soaks a few hits.
    reg({"Morvik", "Morvik", 250, 0.9f, false, {Shape::RoundRect, {0.85f, 0.85f}, 0xF08A24, 0.42f}},
        [](eng::World&, eng::Object& root) { walk(animatorOf(root), 1.4f); });
    // Violet diamond that fades in and out; a short proximity sensor
    // reveals it when the hero is close.
    reg({"Skarn", "Skarn", 120, 1.4f, false, {Shape::Diamond, {0.7f, 0.8f}, 0x9468D8, 0.35f}},
        [](eng::World& w, eng::Object& root) {
            auto& reveal = w.create("Reveal", &root);
            reveal.add<eng::CircleCollider>().radius = 1.6f;
            reveal.add<skarnColor>();
            walk(animatorOf(root), 2.8f);
        });
    // Red dart: faster than the hero, little health.
    reg({"Daltor", "Daltor", 100, 2.0f, false, {Shape::Triangle, {0.6f, 0.8f}, 0xE03030, 0.32f}},
        [](eng::World&, eng::Object& root) { walk(animatorOf(root), 3.5f); });
    // Blue disc in a cyan ring: the ring takes the first hit.
    reg({"Vespar", "Vespar", 160, 1.0f, false, {Shape::Circle, {0.8f, 0.8f}, 0x5470F0, 0.6f}},
        [](eng::World& w, eng::Object& root) {
            addShield(w, root, 0.6f);
            walk(animatorOf(root), 1.8f);
        });
    // Yellow chevron that blinks forward 2.8 units, leaving a shadow: the
    // landing mark shows 0.6 s before.
    reg({"Branok", "Brannok", 100, 1.0f, false, {Shape::Arrow, {0.75f, 0.8f}, 0xF2D03B, 0.36f}},
        [](eng::World& w, eng::Object& root) {
            blinkWarning(w, root, 2.8f, Color::hex(0xFFE680));
            auto& a = animatorOf(root);
            a.addClip("blink")
                .onBool("attack")
                .pose({.scale = {1.2f, 0.75f}, .tint = Color(1, 1, 1), .tintAmount = 0.35f, .ramp = 0.6f})
                .pose(show("Landing", 0.8f, 0.25f))
                .pose(show("Path", 0.35f, 0.25f));
            walk(a, 2.2f);
        });
    // Teal star that stops to cast a laser from its tip; it swells and
    // glows while casting, over its laser's own warning line.
    reg({"Quorin", "Quorin", 140, 0.9f, false, {Shape::Star, {0.85f, 0.85f}, 0xE04FB8, 0.4f}},
        [](eng::World& w, eng::Object& root) {
            addPoint(w, root, "firePos", {0.45f, 0}, 0);
            auto& a = animatorOf(root);
            a.addClip("cast")
                .onBool("attack")
                .pose({.turn = 36, .scale = {1.25f, 1.25f}, .tint = Color(1, 1, 1), .tintAmount = 0.4f, .ramp = 0.5f})
                .pose({.part = "Core", .scale = {1.6f, 1.6f}, .hz = 4});
            walk(a, 1.6f);
        });

    // ------------------------------------------------------------- bosses
    // One per stage, from the plain chaser to the hero's own double. A boss's
    // danger is its pattern, so hit points follow how long the pattern can
    // be survived rather than the stage number: the fights that kill (the
    // pouncing stalker, the blinker's ball fans, the chargers, the double's
    // jumps and shots) are kept short, the ones that can be walked around
    // (the block, the ring-shooter) are long. Each boss is twice its kind's
    // size.

    // Stage 0: a big minion that only chases.
    reg({"BossMinion", "BossMinion", 1500, 1.0f, true,
         {Shape::Circle, {0.7f, 0.7f}, 0x6FAF4F, 0.35f, 2, 0xE8F070, Shape::Circle}},
        [](eng::World&, eng::Object& root) { walk(animatorOf(root), 1.6f); });
    // Stage 1: the heavy block, lunging with its special move. The first
    // boss that asks for upgrades: a plain chaser is easy to walk away from,
    // so it is the longer fight that wears a new player down.
    // The lunge is root motion on top of its 1.25 u/s walk: 2 u/s at the
    // peak of each one-second lunge (3.25 u/s in all, faster than the hero's
    // 2), 1 u/s on average, so the 3 s special move averages 2.25 u/s. The
    // hero loses about 0.75 units to it and wins back 2.25 in the next 3 s
    // of walking: it presses him without cornering him for good. The fight
    // is kept short: at 4,000 hit points it ended two bot runs in five with
    // nothing bought (100 seeds), at 2,500 a few in a hundred.
    reg({"BossMorvik", "BossMorvik", 2500, 1.25f, true,
         {Shape::RoundRect, {0.85f, 0.85f}, 0xE07A20, 0.42f, 2, 0xFF4D4D, Shape::Triangle}},
        [](eng::World&, eng::Object& root) {
            auto& a = animatorOf(root);
            a.addClip("lunge")
                .onBool("Specific")
                .root({2, 0}, 1)
                .pose({.scale = {0.85f, 1.25f}, .tint = Color::hex(0xFFE0C0), .tintAmount = 0.3f, .hz = 1})
                .pose({.part = "Crown", .offset = {0, -0.08f}, .hz = 1})
                .pose({.part = "Core", .scale = {1.5f, 1.5f}, .hz = 1});
            walk(a, 1.2f);
        });
    // Stage 2: the stalker that fades and pounces. Its pounce reaches about
    // four units every three seconds, so between pounces the hero must walk
    // back out of reach: it chases slower than the others and falls sooner,
    // or the fight is a matter of luck rather than of play. At 2,000 hit
    // points it ended two runs in three of a hero with nothing bought; at
    // 800 about a third. The pounce's path shows as it fades ("attack", the
    // last half of the fade).
    reg({"BossSkarn", "BossSkarn", 800, 0.8f, true,
         {Shape::Diamond, {0.7f, 0.8f}, 0xA070F0, 0.35f, 2, 0xFF9EE0, Shape::Diamond}},
        [](eng::World& w, eng::Object& root) {
            // 0.3 s at 1 + 11.5 u/s.
            aimLine(w, root, 3.75f, Color::hex(0xD0A0FF), 0.1f);
            auto& a = animatorOf(root);
            a.addClip("pounce")
                .onBool("Specific")
                .pose({.scale = {0.75f, 1.4f}, .tint = Color(1, 1, 1), .tintAmount = 0.3f})
                .pose(show("Aim", 0.3f));
            a.addClip("crouch")
                .onBool("attack")
                .pose({.scale = {1.15f, 0.85f}, .ramp = 0.5f})
                .pose(show("Aim", 0.7f, 0.5f));
            walk(a, 1.8f);
        });
    // Stage 3: the blinker, with five balls fanned ahead of it. Its 4-unit
    // jump is marked like the small one's; the fan's five points light up
    // in the 0.3 s before the balls leave them.
    reg({"BossBranok", "BossBranok", 1800, 1.2f, true,
         {Shape::Arrow, {0.75f, 0.8f}, 0xE8C030, 0.36f, 2, 0xFF8A3D, Shape::Star}},
        [](eng::World& w, eng::Object& root) {
            for (int i = 0; i < 5; ++i) {
                float a = -40.f + 20.f * i;
                addPoint(w, root, "pos" + std::to_string(i), eng::rotate({0.5f, 0}, a), a);
                // A little further out along the same line, pointing out.
                std::string tick = "Tick" + std::to_string(i);
                warning(w, root, tick.c_str(), eng::rotate({0.62f, 0}, a), Shape::Triangle, {0.14f, 0.2f},
                        Color::hex(0xFFB060), a - 90);
            }
            blinkWarning(w, root, 4, Color::hex(0xFFD070));
            auto& a = animatorOf(root);
            auto& fan = a.addClip("fan").onBool("Specific").pose({.scale = {1.2f, 1.2f}, .ramp = 0.3f});
            for (int i = 0; i < 5; ++i) {
                std::string tick = "Tick" + std::to_string(i);
                fan.pose(show(tick.c_str(), 1, 0.3f));
            }
            a.addClip("blink")
                .onBool("attack")
                .pose({.scale = {1.2f, 0.75f}, .tint = Color(1, 1, 1), .tintAmount = 0.35f, .ramp = 0.6f})
                .pose(show("Landing", 0.8f, 0.25f))
                .pose(show("Path", 0.35f, 0.25f));
            walk(a, 1.6f);
        });
    // Stage 4: the shielded one, shooting rings; the shield comes back. It
    // swells for half a second before each ring ("attack") and pulses as
    // the ring leaves ("Specific").
    reg({"BossVespar", "BossVespar", 5000, 1.0f, true,
         {Shape::Circle, {0.8f, 0.8f}, 0x5A78F8, 0.45f, 2, 0xA0F050, Shape::Ring}},
        [](eng::World& w, eng::Object& root) {
            addShield(w, root, 0.45f);
            auto& a = animatorOf(root);
            a.addClip("ring").onBool("Specific").pose({.scale = {1.2f, 1.2f}, .hz = 2}).pose(
                {.part = "Core", .scale = {1.8f, 1.8f}, .tint = Color::hex(0xA0F050), .tintAmount = 0.8f, .hz = 2});
            a.addClip("swell").onBool("attack").pose(
                {.part = "Core", .scale = {1.7f, 1.7f}, .tint = Color::hex(0xA0F050), .tintAmount = 0.9f, .ramp = 0.5f});
            walk(a, 1.4f);
        });
    // Stage 5: the charger, wall to wall, faster after every wall (up to
    // 16.5). At the top speed a charge from the near edge cannot be dodged,
    // so it starts slow and falls before it gets there. In the half second
    // after it reappears at an edge it crouches and its aim line shows where
    // it will charge ("attack").
    auto charger = [](eng::World& w, eng::Object& root) {
        // The front sensor: touches a wall before the body does. It is
        // swept, since a charge covers more than a wall's thickness in a
        // long frame.
        auto& front = addPoint(w, root, "Front", {0.38f, 0}, 0);
        auto& box = front.add<eng::BoxCollider>();
        box.size = {0.12f, 0.4f};
        box.swept = true;
        front.add<BossDaltorCtrl>();
        aimLine(w, root, 20, Color::hex(0xFF5050), 0.08f);
        auto& a = animatorOf(root);
        a.addClip("aim")
            .onBool("attack")
            .pose({.scale = {1.25f, 0.7f}, .tint = Color(1, 1, 1), .tintAmount = 0.3f, .ramp = 0.4f})
            .pose(show("Aim", 0.6f, 0.15f));
        walk(a, 4);
    };
    reg({"BossDaltor", "BossDaltor", 1600, 5.0f, true,
         {Shape::Triangle, {0.6f, 0.8f}, 0xE84848, 0.32f, 2, 0xFFD23F, Shape::Triangle}},
        charger);
    // Stage 6: the caster, standing at the top and raking the arena with a
    // fan of seventeen lasers. It never turns: the template faces down.
    // Once in place ("Specific") it channels: its core pulses.
    reg({"BossQuorin", "BossQuorin", 4500, 1.5f, true,
         {Shape::Star, {0.85f, 0.85f}, 0xCC44AA, 0.4f, 2, 0xD890FF, Shape::Star}},
        [](eng::World& w, eng::Object& root) {
            root.transform.localRotation = -90;
            for (int i = 0; i <= 16; ++i) {
                float a = -80.f + 10.f * i;
                addPoint(w, root, std::to_string(i), eng::rotate({0.45f, 0}, a), a);
            }
            auto& a = animatorOf(root);
            a.addClip("channel").onBool("Specific").pose({.turn = 36, .hz = 0.5f}).pose(
                {.part = "Core", .scale = {1.7f, 1.7f}, .tint = Color::hex(0xE0B0FF), .tintAmount = 0.8f, .hz = 1.5f});
            walk(a, 1.2f);
        });
    // Stage 7: a second charger, tougher and faster from the start (at
    // 10,000 hit points from a speed of 10 it was never beaten).
    reg({"BossDaltorElite", "BossDaltor", 3000, 6.0f, true,
         {Shape::Triangle, {0.6f, 0.8f}, 0xD8445F, 0.32f, 2.3f, 0xFFFFFF, Shape::Diamond}},
        charger);
    // Stage 8: the hero's dark double: runs, jumps and casts his Q and R,
    // whose shots cross the arena in a blink. A short fight, and slower than
    // the hero with the boots, so a fully upgraded run can win it (at 14,000
    // hit points no bot run did). A charge grows at its fire point while it
    // winds up a shot (0.39 s for the Q, 1.3 s for the R) and its aim line
    // shows the shot's path.
    reg({"BossTalvo", "BossTalvo", 1500, 1.4f, true,
         {Shape::Arrow, {0.8f, 0.9f}, 0x7A7AA8, 0.4f, 1.8f, 0xFF4060, Shape::Arrow}},
        [](eng::World& w, eng::Object& root) {
            // Shots fly along their up axis: turn it to the boss's facing.
            addPoint(w, root, "firePos", {0.5f, 0}, -90);
            auto& sprite = *root.child("Sprite");
            auto& aura = w.create("Aura", &sprite);
            auto& r = aura.add<eng::SpriteRenderer>();
            r.sprite = {Shape::Ring, {1.1f, 1.1f}, Color::hex(0xE0E0FF, 0.7f)};
            r.sortingOrder = 11;
            warning(w, root, "Charge", {0.5f, 0}, Shape::Circle, {0.45f, 0.45f}, Color::hex(0xFFD030));
            aimLine(w, root, 18, Color::hex(0xFF4060), 0.06f);
            auto& a = animatorOf(root);
            a.addClip("blink")
                .onBool("vision")
                .pose({.scale = {0.6f, 1.3f}, .tint = Color(1, 1, 1), .tintAmount = 0.8f})
                .pose({.part = "Aura", .scale = {1.6f, 1.6f}});
            a.addClip("castR")
                .onInt("attackKind", 2)
                .pose({.scale = {1.15f, 1.15f}, .ramp = 1.3f})
                .pose({.part = "../Charge", .scale = {2.2f, 2.2f}, .alpha = 0.95f, .ramp = 1.3f})
                .pose(show("Aim", 0.55f, 0.4f));
            a.addClip("castQ")
                .onInt("attackKind", 1)
                .pose({.part = "../Charge", .scale = {0.7f, 0.7f}, .tint = Color::hex(0xFF4060), .tintAmount = 1,
                       .alpha = 0.95f, .ramp = 0.3f})
                .pose(show("Aim", 0.55f, 0.2f));
            a.addClip("run").onBool("run").pose({.scale = {0.9f, 1.12f}, .hz = 4}).pose(
                {.part = "Aura", .scale = {1.15f, 1.15f}, .hz = 2});
            a.addClip("stand").pose({.part = "Aura", .scale = {1.08f, 1.08f}, .hz = 0.8f});
        });
}

}  // namespace talvo::scenes
