#pragma once
// Puts the four edge markers under its object ("TopPos", "DownPos",
// "RightPos", "LeftPos") at the midpoints of the screen's edges on the first
// frame, so enemies enter just outside the view whatever the screen's shape.
#include "engine/Engine.h"

namespace talvo {

class TestPosion : public eng::Behaviour<TestPosion> {
public:
    void onStart() override;
};

}  // namespace talvo
