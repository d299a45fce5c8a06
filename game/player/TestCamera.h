#pragma once
// Keeps its object on screen: every frame its position in the main camera's
// viewport is clamped into 0..1 on both axes.
#include "engine/Engine.h"

namespace talvo {

class TestCamera : public eng::Behaviour<TestCamera> {
public:
    void onUpdate() override;
};

}  // namespace talvo
