#include "engine/Engine.h"
#include "scenes/Artwork.h"
#include "game/skills/Moving.h"
#include "game/stage/EnemyAttacks.h"
#include "scenes/Parts.h"

// The enemies' attack objects. The arena is about 18 x 10 units, the hero
// about 0.8 across. Everything that hurts from afar is tagged "PIMLASER" (the
// shield item absorbs one such hit); the blink shadows cut, so "BLADE".
//
// Sorting: warning lines under the beams, beams and shots over the enemies.
namespace talvo::scenes {

namespace {

using eng::Color;
using eng::Object;
using eng::Shape;
using eng::World;

constexpr int kWarnOrder = 40;
constexpr int kHitOrder = 45;

eng::SpriteRenderer& paint(Object& o, Shape shape, eng::Vec2 size, Color color, int order, bool glow = false) {
    return art::sprite(o, shape, size, color, order, glow);
}

// A laser: the object itself is the warning line, its first child the beam.
// Both run along +x from the origin, the direction the laser is turned to.
// The art is opaque: the alpha the laser's routine sets is the alpha seen.
Object& laser(World& w, const std::string& name, float length, float beamWidth, Color warn, Color beam) {
    auto& o = w.create(name);
    paint(o, Shape::Beam, {length, 0.06f}, warn, kWarnOrder);
    auto& hit = w.create("HitLaser", &o);
    hit.tag = "PIMLASER";
    paint(hit, Shape::Beam, {length, beamWidth}, beam, kHitOrder, true);
    auto& box = hit.add<eng::BoxCollider>();
    // A little narrower than it looks, so a graze at the glowing edge is fair.
    box.size = {length, beamWidth * 0.7f};
    box.offset = {length / 2, 0};
    hit.setActive(false);
    return o;
}

// A shadow left where a blinking enemy stood; it cuts for its half second.
Object& shadow(World& w, const std::string& name, float size, Color color) {
    auto& o = w.create(name);
    o.tag = "BLADE";
    paint(o, Shape::Diamond, {size, size}, color, kHitOrder);
    o.add<eng::CircleCollider>().radius = size * 0.4f;
    o.add<BrannokShadowCtrl>();
    return o;
}

// A boss shot flying along its up axis, bursting at walls (the Q shot also
// on bodies).
Object& shot(World& w, const std::string& name, const char* kind, Shape shape, eng::Vec2 size, float radius,
             Color color, float burst) {
    auto& o = w.create(name);
    o.tag = "PIMLASER";
    auto& c = o.add<eng::CircleCollider>();
    c.radius = radius;
    c.swept = true;  // it must burst on the wall even at a long frame
    // The speed the shot's reset restores, so first and later uses match.
    o.add<Moving>().MovingSpeed = 15;
    auto& a = o.add<BossTalvoAttack>();
    a.SkillKind = kind;
    auto& sprite = w.create("Sprite", &o);
    paint(sprite, shape, size, color, kHitOrder, true);
    auto& ex = w.create("Explosion", &o);
    paint(ex, Shape::Circle, {burst, burst}, color.withAlpha(0.7f), kHitOrder + 1, true);
    ex.setActive(false);
    return o;
}

}  // namespace

void registerEnemyAttackTemplates() {
    // Stage hazard: fired from an arena edge at the hero, so it must cross
    // the whole arena. A 1 s warning is enough to step aside even in the
    // later stages where it comes in waves; the beam then lingers and fades.
    // The warning's dark red is the old translucent red over the floor.
    World::registerTemplate("PimLaser", [](World& w) -> Object& {
        auto& o = laser(w, "PimLaser", 26, 0.45f, Color::hex(0x7D222B), Color::hex(0xFF5040));
        o.add<PimLaserCtrl>().FireDelay = 1.0f;
        return o;
    });

    // The caster's laser: it casts from 5 units or closer, so 8 units
    // reach past the hero; the warning is shorter than the stage laser's
    // (0.8 s) because the caster also stops and glows while casting.
    World::registerTemplate("QuorinAttack", [](World& w) -> Object& {
        auto& o = laser(w, "QuorinAttack", 8, 0.3f, Color::hex(0xC060FF), Color::hex(0xD890FF));
        auto& c = o.add<QuorinAttackCtrl>();
        c.FireDelay = 0.8f;
        c.DisapearHitLaser = 0.4f;
        return o;
    });

    // The fire-point boss sweeps the arena from its top edge: full length.
    // 1 s warning + 0.5 s beam keeps a sweep (0.15 s per point) readable and
    // leaves the 3 s gap of the split patterns clear.
    World::registerTemplate("BossQuorinAttack", [](World& w) -> Object& {
        auto& o = laser(w, "BossQuorinAttack", 22, 0.4f, Color::hex(0xA040FF), Color::hex(0xE0B0FF));
        auto& c = o.add<BossQuorinAttackCtrl>();
        c.FireDelay = 1.0f;
        c.DisapearHitLaser = 0.5f;
        return o;
    });

    World::registerTemplate("BrannokShadow",
                            [](World& w) -> Object& { return shadow(w, "BrannokShadow", 0.8f, Color::hex(0x5A2A90, 0.55f)); });
    World::registerTemplate("BossBrannokShadow", [](World& w) -> Object& {
        return shadow(w, "BossBrannokShadow", 1.5f, Color::hex(0x7A30C0, 0.55f));
    });

    // Five balls fanned from the boss; 6 u/s is slower than the hero's walk,
    // so the fan can be threaded.
    World::registerTemplate("BossBrannokBall", [](World& w) -> Object& {
        auto& o = w.create("BossBrannokBall");
        o.tag = "PIMLASER";
        paint(o, Shape::Circle, {0.5f, 0.5f}, Color::hex(0xFF9A2A), kHitOrder, true);
        auto& c = o.add<eng::CircleCollider>();
        c.radius = 0.22f;
        c.swept = true;
        o.add<BossBranokBallCtrl>().MovingSpeed = 6;
        return o;
    });

    // The shield boss's ring: slow (5 u/s, in its component) and through
    // walls, so it is dodged by walking, not by hiding.
    World::registerTemplate("BossVesparAttack", [](World& w) -> Object& {
        auto& o = w.create("BossVesparAttack");
        o.tag = "PIMLASER";
        auto& r = paint(o, Shape::Ring, {1.2f, 1.2f}, Color::hex(0xA0F050), kHitOrder, true);
        r.sprite.thickness = 0.3f;
        o.add<eng::CircleCollider>().radius = 0.5f;
        o.add<BossVespraAttackCtrl>();
        return o;
    });

    // The last boss's shots mirror the hero's own Q and R: a quick narrow
    // arrow and a heavy round burst. The Q shot bursts on any body, so it is
    // kept small enough to leave its own boss's body from the fire point.
    World::registerTemplate("BossTalvoQ", [](World& w) -> Object& {
        return shot(w, "BossTalvoQ", "Q", Shape::Arrow, {0.35f, 0.55f}, 0.15f, Color::hex(0xFF4060), 0.8f);
    });
    World::registerTemplate("BossTalvoR", [](World& w) -> Object& {
        return shot(w, "BossTalvoR", "R", Shape::Star, {0.8f, 0.8f}, 0.4f, Color::hex(0xFFD030), 1.6f);
    });
}

}  // namespace talvo::scenes
