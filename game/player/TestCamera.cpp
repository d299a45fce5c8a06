#include "game/player/TestCamera.h"

namespace talvo {

void TestCamera::onUpdate() {
    auto* cam = eng::Camera::main();
    if (!cam) return;
    eng::Vec2 v = cam->worldToViewport(transform().position());
    v = {eng::clamp01(v.x), eng::clamp01(v.y)};
    transform().setPosition(cam->viewportToWorld(v));
}

}  // namespace talvo
