#include "game/player/HeroPose.h"

// Poses name only the fields they change; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace talvo {

namespace {
constexpr eng::Color kGrey = eng::Color::hex(0x6B7080);
constexpr eng::Color kQFlash = eng::Color::hex(0x5CE1FF);
constexpr eng::Color kEFlash = eng::Color::hex(0xC58BFF);
constexpr eng::Color kRFlash = eng::Color::hex(0xFF9B3D);
constexpr eng::Color kRebirth = eng::Color::hex(0xFFE27A);
constexpr float kStep = 2.5f;  // steps a second while walking

void flash(eng::Animator& a, const char* name, const char* param, eng::Color tint) {
    a.addClip(name)
        .onLayer(1)
        .onBool(param)
        .snap()
        .pose({.part = "Flash", .tint = tint, .tintAmount = 1, .alpha = 0.6f})
        .pose({.part = "Flash", .scale = {1.25f, 1.25f}, .ramp = 1});
}
}  // namespace

void addHeroPoses(eng::Animator& a) {
    // Down in a third of a second, and back up as fast once revived.
    auto& dead = a.addClip("dead").onBool("death").pose({.turn = 75, .scale = {1, 0.7f}});
    dead.blend = 12;
    for (const char* part : {"Body", "Cape", "Visor", "HandL", "HandR"})
        dead.pose({.part = part, .tint = kGrey, .tintAmount = 0.8f});
    a.addClip("run")
        .onBool("run")
        .pose({.scale = {1.05f, 1.05f}, .hz = kStep * 2})
        .pose({.part = "HandL", .offset = {0, 0.1f}, .hz = kStep})
        .pose({.part = "HandR", .offset = {0, -0.1f}, .hz = kStep});
    a.addClip("stand");

    flash(a, "rebirth", "rebirth", kRebirth);
    flash(a, "castR", "r", kRFlash);
    flash(a, "castE", "e", kEFlash);
    flash(a, "castQ", "q", kQFlash);
    a.addClip("still").onLayer(1);
}

}  // namespace talvo
