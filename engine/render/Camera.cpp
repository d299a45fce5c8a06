#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/Screen.h"

namespace eng {

// Looked up every frame by several components: the camera found stays the
// main one for as long as it is active and enabled.
Camera* Camera::main() {
    static Ref<Camera> cached;
    if (Camera* c = cached.get(); c && c->isActiveAndEnabled() && !c->object().destroyed()) return c;
    Camera* c = World::current().find<Camera>();
    cached = Ref<Camera>(c);
    return c;
}

void Camera::shake(float seconds, float amplitude) {
    if (seconds <= 0 || amplitude <= 0) return;
    float now = shakeLeft_ > 0 ? shakeAmp_ * shakeLeft_ / shakeTime_ : 0;
    if (amplitude < now) return;
    shakeTime_ = shakeLeft_ = seconds;
    shakeAmp_ = amplitude;
}

// Real time, so a shake started as the game stops (time scale 0) settles.
// Two sines of unrelated rates make it jitter without the random numbers
// the game's own draws depend on.
void Camera::onUpdate() {
    if (shakeLeft_ <= 0) {
        shakeOffset_ = {};
        return;
    }
    shakeLeft_ -= Time::unscaledDelta();
    if (shakeLeft_ <= 0) {
        shakeLeft_ = 0;
        shakeOffset_ = {};
        return;
    }
    float t = shakeTime_ - shakeLeft_;
    float a = shakeAmp_ * shakeLeft_ / shakeTime_;
    shakeOffset_ = {a * eng::sin(t * 97.f), a * eng::cos(t * 73.f)};
    // Both axes together stay within the amplitude.
    float len = shakeOffset_.length();
    if (len > a) shakeOffset_ = shakeOffset_ * (a / len);
}

float Camera::aspect() const { return Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 16.f / 9.f; }

Vec2 Camera::worldToViewport(Vec2 world) const {
    Vec2 h = halfExtents();
    Vec2 d = world - transform().position();
    return {0.5f + d.x / (2 * h.x), 0.5f + d.y / (2 * h.y)};
}

Vec2 Camera::viewportToWorld(Vec2 v) const {
    Vec2 h = halfExtents();
    return transform().position() + Vec2{(v.x - 0.5f) * 2 * h.x, (v.y - 0.5f) * 2 * h.y};
}

Vec2 Camera::worldToScreen(Vec2 world) const {
    Vec2 v = worldToViewport(world);
    return {v.x * float(Screen::width), v.y * float(Screen::height)};
}

Vec2 Camera::screenToWorld(Vec2 s) const {
    return viewportToWorld({s.x / float(Screen::width), s.y / float(Screen::height)});
}

float Camera::pixelsPerUnit() const { return float(Screen::height) / (2 * orthographicSize); }

}  // namespace eng
