#include "engine/Engine.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

// A placeholder lobby until the lobby's issue: the title and a start button.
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
    title.add<eng::RectTransform>().size = {1200, 200};
    auto& t = title.add<eng::Text>();
    t.text = "Talvo";
    t.size = 120;
}

}  // namespace talvo::scenes
