#pragma once
// Orthographic camera. Screen coordinates are pixels of the game's view with
// the origin at the bottom left; viewport coordinates run 0..1.
#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace eng {

class Camera final : public Behaviour<Camera> {
public:
    float orthographicSize = 5;  // half the view height in world units
    Color background = Color::hex(0x101018);

    static Camera* main();  // the first active camera

    float aspect() const;
    Vec2 halfExtents() const { return {orthographicSize * aspect(), orthographicSize}; }
    Vec2 worldToViewport(Vec2 world) const;
    Vec2 viewportToWorld(Vec2 viewport) const;
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // World units per screen pixel.
    float pixelsPerUnit() const;
};

}  // namespace eng
