#include "engine/Engine.h"
#include "game/hud/UIManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addUIManager(eng::World& w) {
    auto& o = w.create("UIManager");
    o.add<UIManager>();
}

}  // namespace talvo::scenes
