#include "engine/Engine.h"
#include "game/hud/GoldCtrl.h"
#include "game/hud/UIManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

// The floating "+ N" of a kill: bold gold with a dark outline, so it reads
// over the floor, the enemies and the spell effects alike.
eng::Object& buildGoldLabel(eng::World& w) {
    auto& o = w.create("GoldLabel");
    auto& rt = o.add<eng::RectTransform>();
    rt.size = {240, 70};
    auto& t = o.add<eng::Text>();
    t.size = 44;
    t.color = eng::Color::hex(0xFFD54A);
    t.bold = true;
    t.outline = true;
    o.add<GoldCtrl>();
    return o;
}

void registerGoldLabel() {
    if (!eng::World::hasTemplate("GoldLabel")) eng::World::registerTemplate("GoldLabel", buildGoldLabel);
}

}  // namespace

void addUIManager(eng::World& w) {
    registerGoldLabel();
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
    ui.gold = w.templateObject("GoldLabel");
    if (auto* cam = w.findObject("Main Camera")) ui.ccamera = cam->get<eng::Camera>();
    if (auto* canvas = w.findObject("Canvas"))
        if (auto* plus = canvas->child("GameOverPanel/GoldPlusText")) ui.GoldPlusText = plus->get<eng::Text>();
}

}  // namespace talvo::scenes
