#include "engine/Engine.h"
#include "scenes/Artwork.h"
#include "game/skills/EskillCtrl.h"
#include "game/skills/ItemEffects.h"
#include "game/skills/Moving.h"
#include "game/skills/SkillCtrl.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

using eng::Color;
using eng::Shape;

constexpr int kProjectileOrder = 20;
constexpr int kEffectOrder = 5;  // under the enemies, over the floor

eng::SpriteRenderer& look(eng::Object& o, Shape shape, eng::Vec2 size, Color color, int order, bool glow = true) {
    return art::sprite(o, shape, size, color, order, glow);
}

eng::Object& child(eng::World& w, eng::Object& parent, const char* name, bool active = true) {
    auto& c = w.create(name, &parent);
    c.setActive(active);
    return c;
}

// The burst shown for 0.3 s where a projectile ends.
void explosion(eng::World& w, eng::Object& root, Shape shape, float size, Color color) {
    auto& e = child(w, root, "Explosion", false);
    look(e, shape, {size, size}, color, kProjectileOrder + 1);
    auto& core = child(w, e, "Core");
    look(core, Shape::Circle, {size * 0.45f, size * 0.45f}, Color(1, 1, 1, 0.9f), kProjectileOrder + 2);
}

// A straight projectile: SkillCtrl + Moving + its trigger. Its flight look is
// the one renderer of "Sprite", which the projectile hides when it explodes.
// Every flying trigger is swept: at a long frame a shot steps further than a
// wall is thick.
eng::Object& projectile(eng::World& w, const char* name, const char* kind) {
    auto& o = w.create(name);
    o.add<SkillCtrl>().SkillKind = kind;
    o.add<Moving>().MovingSpeed = 15;
    return o;
}

eng::Object& buildQ(eng::World& w) {
    auto& o = projectile(w, "Qskill", "Q");
    auto& c = o.add<eng::BoxCollider>();
    c.size = {0.35f, 0.8f};
    c.swept = true;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Arrow, {0.6f, 1.0f}, Color::hex(0x5CE1FF), kProjectileOrder);
    explosion(w, o, Shape::Star, 1.0f, Color::hex(0x7DF0FF));
    // The Q-damage item's extra burst.
    auto& sel = child(w, o, "Selvane", false);
    look(sel, Shape::Ring, {1.6f, 1.6f}, Color::hex(0xB46CFF), kProjectileOrder + 1).sprite.thickness = 0.25f;
    return o;
}

eng::Object& buildW(eng::World& w) {
    auto& o = projectile(w, "Wskill", "W");
    auto& c = o.add<eng::CircleCollider>();
    c.radius = 0.35f;
    c.swept = true;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Circle, {0.75f, 0.75f}, Color::hex(0xC070FF), kProjectileOrder);
    explosion(w, o, Shape::Ring, 1.2f, Color::hex(0xD890FF));
    return o;
}

eng::Object& buildE(eng::World& w) {
    auto& o = w.create("Eskill");
    auto& e = o.add<EskillCtrl>();
    e.TargetRange = 7;
    auto& c = o.add<eng::CircleCollider>();
    c.radius = 0.3f;
    c.swept = true;
    // It flies along its x axis, so the arrow art is turned to point at +x.
    // The art is opaque: the arrow's own alpha switch (off until it has a
    // target) is the renderer's, and it starts off as its reset leaves it.
    auto& s = child(w, o, "Sprite");
    s.transform.localRotation = -90;
    look(s, Shape::Arrow, {0.5f, 0.8f}, Color::hex(0x7CFF9A), kProjectileOrder).setAlpha(0);
    explosion(w, o, Shape::Star, 0.9f, Color::hex(0xA8FFB8));
    return o;
}

eng::Object& buildR(eng::World& w) {
    auto& o = projectile(w, "Rskill", "R");
    auto& c = o.add<eng::BoxCollider>();
    c.size = {3.2f, 0.7f};
    c.swept = true;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Arrow, {3.4f, 1.1f}, Color::hex(0xFFB23C), kProjectileOrder);
    explosion(w, o, Shape::Star, 2.2f, Color::hex(0xFFC860));
    return o;
}

eng::Object& buildA(eng::World& w) {
    auto& o = projectile(w, "Askill", "A");
    auto& c = o.add<eng::CircleCollider>();
    c.radius = 0.16f;
    c.swept = true;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Diamond, {0.22f, 0.42f}, Color::hex(0xFFF6A0), kProjectileOrder);
    explosion(w, o, Shape::Circle, 0.45f, Color::hex(0xFFE27A, 0.8f));
    return o;
}

eng::Object& buildFrozen(eng::World& w) {
    auto& o = w.create("Frozen");
    o.tag = "FROZEN";
    // Opaque art: the field fades its renderers' alphas, so what it sets is
    // what shows. They start as its reset leaves them (area 0, rim 0.4), so
    // the frame a copy is taken, before its start step, shows nothing more.
    look(o, Shape::Circle, {3.2f, 3.2f}, Color::hex(0x8FD8FF), kEffectOrder, false).setAlpha(0);
    o.add<eng::CircleCollider>().radius = 1.6f;
    // A faint fill, so the slowed enemies in it stand out as on the floor;
    // the rim marks the field.
    o.add<FrozenCtrl>().FrozenfadeValue = 0.1f;
    auto& rim = child(w, o, "Circle");
    auto& rimLook = look(rim, Shape::Ring, {3.3f, 3.3f}, Color::hex(0xD8F4FF), kEffectOrder + 1);
    rimLook.sprite.thickness = 0.06f;
    rimLook.setAlpha(0.4f);
    return o;
}

eng::Object& buildHydra(eng::World& w) {
    auto& o = w.create("Hydra");
    o.transform.localScale = {HydraCtrl::StartScale, HydraCtrl::StartScale};
    o.add<eng::CircleCollider>().radius = 0.5f;
    o.add<HydraCtrl>().DelatTime = 0.5f;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Ring, {1.0f, 1.0f}, Color::hex(0x4CFFB0, 0.8f), kEffectOrder + 2).sprite.thickness = 0.12f;
    return o;
}

eng::Object& buildElectric(eng::World& w) {
    auto& o = w.create("Electric");
    o.add<eng::CircleCollider>().radius = 0.3f;
    o.add<ElectricCtrl>().TargetRange = 4;
    auto& s = child(w, o, "Sprite");
    look(s, Shape::Star, {0.8f, 0.8f}, Color::hex(0xFFF27A, 0), kProjectileOrder);
    // Four bolts, two units long at scale 1: the strike scales each to the
    // gap it spans.
    for (int k = 0; k < 4; ++k) {
        auto& bolt = child(w, o, ("Elec" + std::to_string(k)).c_str(), false);
        look(bolt, Shape::Rect, {2.0f, 0.22f}, Color::hex(0xFFF48A), kProjectileOrder + 1);
    }
    return o;
}

}  // namespace

void registerSkillTemplates() {
    eng::World::registerTemplate("Qskill", buildQ);
    eng::World::registerTemplate("Wskill", buildW);
    eng::World::registerTemplate("Eskill", buildE);
    eng::World::registerTemplate("Rskill", buildR);
    eng::World::registerTemplate("Askill", buildA);
    eng::World::registerTemplate("Frozen", buildFrozen);
    eng::World::registerTemplate("Hydra", buildHydra);
    eng::World::registerTemplate("Electric", buildElectric);
}

}  // namespace talvo::scenes
