#include "game/player/TestCamera.h"

namespace talvo {

void TestCamera::onUpdate() {
    auto* cam = eng::Camera::main();
    if (!cam) return;
    eng::Vec2 v = cam->worldToViewport(transform().position());
    eng::Vec2 inside{eng::clamp01(v.x), eng::clamp01(v.y)};
    // Only an object that got out is put back (the round trip is not exact).
    if (inside != v) transform().setPosition(cam->viewportToWorld(inside));
}

}  // namespace talvo
