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

    // A short shake of the drawn view: the view moves by at most
    // `amplitude` world units and settles over `seconds` of real time. Only
    // drawing sees it (`drawOffset`); the conversions below, and with them
    // every position of the game, ignore it. A new shake replaces a weaker
    // one still running.
    void shake(float seconds, float amplitude);
    Vec2 drawOffset() const { return shakeOffset_; }
    bool shaking() const { return shakeLeft_ > 0; }
    // World to screen pixels as drawn (with the shake).
    Vec2 worldToDrawn(Vec2 world) const { return worldToScreen(world - shakeOffset_); }
    void onUpdate() override;

    float aspect() const;
    Vec2 halfExtents() const { return {orthographicSize * aspect(), orthographicSize}; }
    Vec2 worldToViewport(Vec2 world) const;
    Vec2 viewportToWorld(Vec2 viewport) const;
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // World units per screen pixel.
    float pixelsPerUnit() const;

private:
    float shakeLeft_ = 0, shakeTime_ = 0, shakeAmp_ = 0;
    Vec2 shakeOffset_{};
};

}  // namespace eng
