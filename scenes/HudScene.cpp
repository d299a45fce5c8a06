#include "engine/Engine.h"
#include "game/hud/GoldCtrl.h"
#include "game/hud/HudFade.h"
#include "game/hud/RunHud.h"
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

using eng::Color;
using eng::Shape;
using eng::Vec2;

eng::Text& boldText(eng::World& w, const char* name, eng::Object& parent, Vec2 anchor, Vec2 at, Vec2 size,
                    const std::string& s, int fontSize, Color colour, eng::Align align = eng::Align::Center) {
    auto& t = *art::textObject(w, name, parent, anchor, at, size, s, fontSize, colour).get<eng::Text>();
    t.bold = true;
    t.outline = true;
    t.align = align;
    return t;
}

// A caption and its number, side by side.
void counter(eng::World& w, const char* name, eng::Object& hud, float x, const char* caption, Color colour) {
    auto& o = art::uiObject(w, name, hud, {0.5f, 1}, {x, -112}, {330, 56});
    boldText(w, "Label", o, {0, 0.5f}, {50, 0}, {100, 56}, caption, 34, Color::hex(0xA9B3CC), eng::Align::Right);
    boldText(w, "Value", o, {0, 0.5f}, {220, 0}, {220, 56}, "0", 42, colour, eng::Align::Left);
}

// The run's own widgets, along the top edge between the item buttons (top
// left) and the pause button (top right): the stage, score and gold under
// it, the boss's bar below those. The stick and the skill buttons keep the
// two lower corners on either layout, so nothing here meets them. The
// stage banner sits under the middle of the screen, below the stage emblem.
void buildRunHud(eng::World& w, eng::Object& canvas) {
    auto& hud = art::uiObject(w, "RunHud", canvas, {0.5f, 0.5f}, {}, {1920, 1080});
    boldText(w, "Stage", hud, {0.5f, 1}, {0, -52}, {420, 64}, "", 40, art::kTextLight);
    counter(w, "Score", hud, -190, "점수", art::kTextLight);
    counter(w, "Gold", hud, 190, "골드", Color::hex(0xFFD54A));

    auto& bar = art::imageObject(w, "BossBar", hud, {0.5f, 1}, {0, -172}, {800, 34}, Shape::RoundRect,
                                 Color::hex(0x0A0E18, 0.85f));
    auto& fill = art::imageObject(w, "Fill", bar, {0, 0.5f}, {5, 0}, {790, 24}, Shape::RoundRect,
                                  Color::hex(0xFF4D5E));
    fill.get<eng::RectTransform>()->pivot = {0, 0.5f};
    boldText(w, "Label", bar, {0, 0.5f}, {-60, 0}, {100, 44}, "보스", 34, Color::hex(0xFF8A94), eng::Align::Right);

    // Narrow enough to pass between the skill buttons' fan and the stick.
    auto& banner = art::uiObject(w, "Banner", hud, {0.5f, 0.5f}, {0, -170}, {700, 150});
    boldText(w, "Text", banner, {0.5f, 0.5f}, {}, {700, 150}, "", 92, art::kAccent);
    hud.add<RunHud>();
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
    art::button(w, "YesButton", prompt, centre, {-170, -120}, {300, 128}, "나가기", eng::Color::hex(0xE0474C));
    art::button(w, "NoButton", prompt, centre, {170, -120}, {300, 128}, "취소", eng::Color::hex(0x3A4660));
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
        buildRunHud(w, *canvas);
        if (auto* pause = canvas->child("PausePanel")) buildLobbyPrompt(w, *pause);
    }
    // What fades while a body lies under it: the run's texts and bar one by
    // one, each item button, the pause button, the stick, each skill button.
    // The panels (pause, game over) never do.
    auto& fade = w.create("HudFade").add<HudFade>();
    fade.pieces = {{"RunHud", true}, {"ItemButtonCom", true}, {"PauseButton", false},
                   {"joyStick", false}, {"SkillButtonCom", true}};
    if (auto* cam = w.findObject("Main Camera")) fade.ccamera = cam->get<eng::Camera>();
}

}  // namespace talvo::scenes
