#include "scenes/Game.h"

#include "engine/Engine.h"
#include "engine/platform/AppOptions.h"

namespace talvo {

void registerGame() {
    static bool done = false;
    if (done) return;
    done = true;
    // Until the game's scenes land: a lobby placeholder.
    eng::World::registerScene("Shop", [](eng::World& w) {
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
    });
}

void configureApp(eng::AppOptions&) {}

}  // namespace talvo
