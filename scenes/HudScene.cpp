#include "engine/Engine.h"
#include "game/hud/GoldCtrl.h"
#include "game/hud/UIManager.h"
#include "scenes/Artwork.h"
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

// Leaving a run from the pause panel drops its gold and score: the lobby
// button asks first. The prompt covers the pause panel (its last child), and
// its dim backdrop takes the touches meant for the buttons underneath.
void buildLobbyPrompt(eng::World& w, eng::Object& pausePanel) {
    const eng::Vec2 centre{0.5f, 0.5f};
    auto& prompt = art::imageObject(w, "LobbyPrompt", pausePanel, centre, {}, {1920, 1080}, eng::Shape::Rect,
                                    art::kDim, true);
    art::imageObject(w, "Box", prompt, centre, {}, {860, 460}, eng::Shape::RoundRect, art::kPanel);
    auto& q = art::textObject(w, "Question", prompt, centre, {0, 120}, {800, 90}, "로비로 나갈까요?", 56);
    q.get<eng::Text>()->bold = true;
    art::textObject(w, "Warning", prompt, centre, {0, 30}, {800, 70}, "이번 판의 골드와 점수는 사라집니다.", 38,
                    eng::Color::hex(0xFFB35C));
    art::button(w, "YesButton", prompt, centre, {-170, -120}, {300, 110}, "나가기", eng::Color::hex(0xE0474C));
    art::button(w, "NoButton", prompt, centre, {170, -120}, {300, 110}, "취소", eng::Color::hex(0x3A4660));
    prompt.setActive(false);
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
        {"PausePanel/LobbyButton", &UIManager::GoMenuAsk},
        {"PausePanel/LobbyPrompt/YesButton", &UIManager::GoMenu},
        {"PausePanel/LobbyPrompt/NoButton", &UIManager::GoMenuCancel},
        {"GameOverPanel/RestartButton", &UIManager::ReStart},
        {"GameOverPanel/LobbyButton", &UIManager::GoMenu},
    };
    ui.gold = w.templateObject("GoldLabel");
    if (auto* cam = w.findObject("Main Camera")) ui.ccamera = cam->get<eng::Camera>();
    if (auto* canvas = w.findObject("Canvas")) {
        if (auto* plus = canvas->child("GameOverPanel/GoldPlusText")) ui.GoldPlusText = plus->get<eng::Text>();
        if (auto* pause = canvas->child("PausePanel")) buildLobbyPrompt(w, *pause);
    }
}

}  // namespace talvo::scenes
