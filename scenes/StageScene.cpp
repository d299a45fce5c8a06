#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// The arena, the hero and the HUD: laid out by the hero issue.
void buildStage(eng::World& w) {
    auto& cam = w.create("Main Camera");
    cam.add<eng::Camera>();
    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();
    addUIManager(w);
    addSkillManager(w);
    addStageManager(w);
}

void registerControlTemplates() {}

}  // namespace talvo::scenes
