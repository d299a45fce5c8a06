#pragma once
#include "engine/Engine.h"

namespace talvo {

// Moves its object along its own up axis at MovingSpeed units per second.
class Moving : public eng::Behaviour<Moving> {
public:
    float MovingSpeed = 15;
    void onUpdate() override { transform().translate({0, MovingSpeed * eng::Time::delta()}); }
};

// Whether a world point lies outside the main camera's view (never without
// a camera). A flight whose centre is out there has passed every wall.
inline bool offScreen(eng::Vec2 world) {
    auto* cam = eng::Camera::main();
    if (!cam) return false;
    eng::Vec2 v = cam->worldToViewport(world);
    return v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1;
}

}  // namespace talvo
