// The on-screen controls, loaded by name when a run starts: the stick
// ("joyStickL" on the lower left, "joyStickR" on the lower right) and the
// five skill buttons fanned around the attack button in the opposite lower
// corner ("SkillButtonComL" on the left, "SkillButtonComR" on the right).
// The L and R versions are mirror images of each other.
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "game/player/AttackButtonLook.h"
#include "game/player/JoyStick.h"
#include "game/player/SkillButtonCtrl.h"
#include "scenes/Artwork.h"
#include "scenes/LobbyArt.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

namespace art = ::talvo::art;  // the run's widgets
// The lobby's pictures: a skill looks the same in the shop and on its button.
namespace lobby = ::talvo::scenes::art;

using eng::Color;
using eng::Shape;
using eng::Vec2;

// Stick: the ring's height is the knob's travel (radius = half of it).
constexpr float kStickSize = 320;
constexpr float kKnobSize = 136;
constexpr float kStickInset = 290;  // ring centre from the screen corner

eng::Object& buildStick(eng::World& w, const char* name, bool right) {
    float side = right ? -1.f : 1.f;
    auto& root = w.create(name);
    art::rect(root, {right ? 1.f : 0.f, 0}, {side * kStickInset, kStickInset}, {kStickSize, kStickSize});
    art::image(root, Shape::Circle, Color::hex(0x0A1224, 0.34f), true);
    // Every move of the finger that went down on the stick is a Drag,
    // lifting it ends the drag; each copy's events reach its own stick.
    auto& events = root.add<eng::PointerEvents>();
    events.add(eng::PointerKind::Drag, [](const eng::PointerData& d) {
        if (auto* s = d.target ? d.target->get<JoyStick>() : nullptr) s->Drag(d);
    });
    events.add(eng::PointerKind::EndDrag, [](const eng::PointerData& d) {
        if (auto* s = d.target ? d.target->get<JoyStick>() : nullptr) s->DragEnd();
    });
    root.add<JoyStick>();
    root.add<JoyStickKeys>();

    // The knob comes first: the stick finds it as its first child.
    auto& knob = art::imageObject(w, "Stick", root, {0.5f, 0.5f}, {}, {kKnobSize, kKnobSize}, Shape::Circle,
                                  Color::hex(0xE6F8FF, 0.88f));
    art::imageObject(w, "Core", knob, {0.5f, 0.5f}, {}, {kKnobSize * 0.55f, kKnobSize * 0.55f}, Shape::Circle,
                     Color::hex(0x7FD8FF, 0.9f));
    // The rim and four direction dots.
    auto& rim = art::imageObject(w, "Rim", root, {0.5f, 0.5f}, {}, {kStickSize, kStickSize}, Shape::Ring,
                                 Color::hex(0xBFE9FF, 0.4f));
    rim.get<eng::Image>()->sprite.thickness = 0.04f;
    for (int i = 0; i < 4; ++i) {
        float a = float(i) * 90.f;
        Vec2 at = eng::rotate({0, kStickSize * 0.5f - 26}, a);
        art::imageObject(w, "Tick", root, {0.5f, 0.5f}, at, {16, 16}, Shape::Circle, Color::hex(0xBFE9FF, 0.35f));
    }
    return root;
}

const char* const kKeys[5] = {"Q", "W", "E", "R", "A"};
constexpr Color kButtonBase = Color::hex(0x10182C, 0.86f);
constexpr Color kAttackBase = Color::hex(0x3A4660, 0.86f);

constexpr float kAttackSize = 236;
constexpr float kSkillSize = 150;
constexpr float kFanRadius = 292;
constexpr Vec2 kAttackCentre{196, 196};  // from the screen corner
// Q nearest the bottom edge, R at the top of the fan (degrees from the
// horizontal, turning away from the screen's side edge).
constexpr float kFanAngles[4] = {-10, 24, 58, 92};

eng::Object& buildSkillButtons(eng::World& w, const char* name, bool right) {
    float side = right ? -1.f : 1.f;
    Vec2 corner{right ? 1.f : 0.f, 0};
    auto& root = w.create(name);
    auto& rt = art::rect(root, corner, {side * 24, 24}, {600, 600});
    rt.pivot = corner;
    root.add<SkillButtonCtrl>();
    root.add<AttackButtonLook>();

    for (int i = 0; i < 5; ++i) {
        float size = i == 4 ? kAttackSize : kSkillSize;
        Vec2 at{side * kAttackCentre.x, kAttackCentre.y};
        if (i < 4) {
            float a = kFanAngles[i] * eng::kDegToRad;
            at = {side * (kAttackCentre.x + eng::cos(a) * kFanRadius), kAttackCentre.y + eng::sin(a) * kFanRadius};
        }
        auto& b = art::imageObject(w, "Button" + std::to_string(i), root, corner, at, {size, size}, Shape::Circle,
                                   i == 4 ? kAttackBase : kButtonBase, true);
        b.add<eng::PointerEvents>();
        Vec2 full{size, size};
        if (i < 4) {
            auto& icon = art::uiObject(w, "Icon", b, {0.5f, 0.5f}, {}, full * 0.94f);
            lobby::skillPicture(w, icon, i, size * 0.94f);
        } else {
            art::imageObject(w, "Icon", b, {0.5f, 0.5f}, {0, 4}, full * 0.46f, Shape::Triangle,
                             Color::hex(0xF4FAFF, 0.95f));
        }
        auto& blue = art::imageObject(w, "Blue", b, {0.5f, 0.5f}, {}, full, Shape::Circle,
                                      Color::hex(0x0A1A40, 0.62f));
        auto& sweep = *blue.get<eng::Image>();
        sweep.radialFill = true;
        sweep.fillAmount = 0;
        auto& grey = art::imageObject(w, "Grey", b, {0.5f, 0.5f}, {}, full, Shape::Circle,
                                      Color::hex(0x1C1F28, 0.55f));
        grey.setActive(false);
        auto& hit = art::imageObject(w, "HitQ", b, {0.5f, 0.5f}, {}, full * 1.08f, Shape::Circle,
                                     Color::hex(0xBFF4FF, 0));
        hit.setActive(false);
        auto& count = art::textObject(w, "Text", b, {0.5f, 0.5f}, {}, full, "", int(size * 0.36f));
        auto& countText = *count.get<eng::Text>();
        countText.bold = true;
        countText.outline = true;
        count.setActive(false);
        // Desktop key hint on the rim.
        auto& key = art::textObject(w, "Key", b, {0.5f, 0}, {0, 20}, {64, 40}, kKeys[i], 32,
                                    Color::hex(0xFFFFFF, 0.85f));
        key.get<eng::Text>()->bold = true;
        key.get<eng::Text>()->outline = true;
    }
    return root;
}

}  // namespace

void registerControlTemplates() {
    eng::World::registerTemplate("joyStickL", [](eng::World& w) -> eng::Object& { return buildStick(w, "joyStickL", false); });
    eng::World::registerTemplate("joyStickR", [](eng::World& w) -> eng::Object& { return buildStick(w, "joyStickR", true); });
    eng::World::registerTemplate("SkillButtonComL", [](eng::World& w) -> eng::Object& {
        return buildSkillButtons(w, "SkillButtonComL", false);
    });
    eng::World::registerTemplate("SkillButtonComR", [](eng::World& w) -> eng::Object& {
        return buildSkillButtons(w, "SkillButtonComR", true);
    });
}

}  // namespace talvo::scenes
