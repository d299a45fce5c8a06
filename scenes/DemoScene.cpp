#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// Filled by the window backend's issue.
void buildDemo(eng::World& w) {
    auto& cam = w.create("Main Camera");
    cam.add<eng::Camera>();
}

}  // namespace talvo::scenes
