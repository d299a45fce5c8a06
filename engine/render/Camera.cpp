#include "engine/render/Camera.h"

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
