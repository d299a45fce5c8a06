#pragma once
#include "engine/Engine.h"

namespace talvo {

// Moves its object along its own up axis at MovingSpeed units per second.
class Moving : public eng::Behaviour<Moving> {
public:
    float MovingSpeed = 15;
    void onUpdate() override { transform().translate({0, MovingSpeed * eng::Time::delta()}); }
};

}  // namespace talvo
