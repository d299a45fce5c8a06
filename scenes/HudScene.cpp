#include "engine/Engine.h"
#include "game/hud/UIManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

void addUIManager(eng::World& w) {
    auto& o = w.create("UIManager");
    auto& ui = o.add<UIManager>();
    // Paths under "Canvas"; the layout itself is built with the stage.
    ui.buttonBindings = {
        {"PauseButton", &UIManager::Pause},
        {"PausePanel/ResumeButton", &UIManager::Play},
        {"PausePanel/RestartButton", &UIManager::ReStart},
        {"PausePanel/LobbyButton", &UIManager::GoMenu},
        {"GameOverPanel/RestartButton", &UIManager::ReStart},
        {"GameOverPanel/LobbyButton", &UIManager::GoMenu},
    };
}

}  // namespace talvo::scenes
