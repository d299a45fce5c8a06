#include "engine/Engine.h"
#include "game/state/SaveManager.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// A stand-in lobby until the real one: the title and a start button that
// saves and enters a run.
void buildShop(eng::World& w) {
    addPlayerDatabase(w);
    addSaveManager(w);
    addSoundManager(w);
    auto& cam = w.create("Main Camera");
    cam.add<eng::Camera>();
    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();

    auto& title = w.create("Title", &canvas);
    auto& titleRect = title.add<eng::RectTransform>();
    titleRect.size = {1200, 200};
    titleRect.anchoredPosition = {0, 180};
    auto& t = title.add<eng::Text>();
    t.text = "Talvo";
    t.size = 120;
    t.bold = true;

    auto& start = w.create("StartButton", &canvas);
    auto& startRect = start.add<eng::RectTransform>();
    startRect.size = {520, 150};
    startRect.anchoredPosition = {0, -160};
    start.add<eng::Image>().color = {0.16f, 0.45f, 0.85f, 1};
    start.add<eng::Button>().addListener([] {
        if (auto* save = eng::find<SaveManager>()) save->Save();
        eng::loadScene("Stage");
    });
    auto& label = w.create("Text", &start);
    label.add<eng::RectTransform>().size = {520, 150};
    auto& lt = label.add<eng::Text>();
    lt.text = "게임 시작";
    lt.size = 64;
}

}  // namespace talvo::scenes
