#include "game/player/HeroPose.h"

#include <cmath>

namespace talvo {

namespace {
constexpr eng::Color kGrey = eng::Color::hex(0x6B7080);
constexpr eng::Color kQFlash = eng::Color::hex(0x5CE1FF);
constexpr eng::Color kEFlash = eng::Color::hex(0xC58BFF);
constexpr eng::Color kRFlash = eng::Color::hex(0xFF9B3D);
constexpr eng::Color kRebirth = eng::Color::hex(0xFFE27A);

eng::SpriteRenderer* partOf(eng::Object& o, const char* name) {
    eng::Object* c = o.child(name);
    return c ? c->get<eng::SpriteRenderer>() : nullptr;
}
float approach(float v, float target, float step) {
    return v < target ? std::fmin(target, v + step) : std::fmax(target, v - step);
}
}  // namespace

void HeroPose::onStart() {
    base = object().get<eng::SpriteRenderer>();
    body = partOf(object(), "Body");
    cape = partOf(object(), "Cape");
    visor = partOf(object(), "Visor");
    handL = partOf(object(), "HandL");
    handR = partOf(object(), "HandR");
    flash = partOf(object(), "Flash");
    for (auto* r : {body.get(), cape.get(), visor.get(), handL.get(), handR.get()})
        if (r) parts_.push_back({r, r->color, r->object().transform.localPosition});
}

void HeroPose::onUpdate() {
    auto* ani = object().get<eng::Animator>();
    if (!ani) return;
    float dt = eng::Time::delta();
    float alpha = base ? base->color.a : 1.f;

    bool running = ani->getBool("run") && !ani->getBool("death");
    if (running) runClock += dt;
    fallen = approach(fallen, ani->getBool("death") ? 1.f : 0.f, dt * (ani->getBool("death") ? 3.f : 5.f));

    // Lying on his side, squashed, colour drained.
    object().transform.localRotation = 75 * fallen;
    float bob = running ? std::sin(runClock * 16) : 0;
    float breathe = 1 + 0.05f * std::fabs(bob);
    object().transform.localScale = {breathe, breathe * (1 - 0.3f * fallen)};
    for (auto& p : parts_) {
        auto* r = p.r.get();
        if (!r) continue;
        eng::Color c = eng::lerp(p.color, kGrey * eng::Color(1, 1, 1, p.color.a), fallen * 0.8f);
        c.a = p.color.a * alpha;
        r->color = c;
        // Hands swing against each other while walking.
        float swing = r == handL.get() ? 0.08f * bob : (r == handR.get() ? -0.08f * bob : 0.f);
        r->object().transform.localPosition = p.at + eng::Vec2{0, swing};
    }

    // Cast and revival flashes.
    eng::Color tint;
    bool on = true;
    if (ani->getBool("rebirth")) tint = kRebirth;
    else if (ani->getBool("r")) tint = kRFlash;
    else if (ani->getBool("e")) tint = kEFlash;
    else if (ani->getBool("q")) tint = kQFlash;
    else on = false;
    if (on && !wasCasting) castClock = 0;
    wasCasting = on;
    castClock += dt;
    if (auto* f = flash.get()) {
        float pulse = on ? 0.35f + 0.35f * std::exp(-castClock * 6) + 0.1f * std::sin(castClock * 20) : 0.f;
        f->color = tint.withAlpha(pulse * alpha);
        float grow = on ? 1 + 0.25f * std::fmin(castClock, 1.f) : 1;
        f->object().transform.localScale = {grow, grow};
    }
}

}  // namespace talvo
