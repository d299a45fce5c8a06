/*
 * At start, turns the midpoints of the four screen edges into world positions and moves the child
 * markers there; without a main camera they all stay put, and a missing marker is skipped.
 */
#include "game/player/TestPosion.h"

namespace talvo {

void TestPosion::onStart() {
    auto* cam = eng::Camera::main();
    if (!cam) return;
    const int w = eng::Screen::width, h = eng::Screen::height;
    struct Edge {
        const char* name;
        int x, y;
    };
    // Integer halves: the markers sit on whole pixels.
    const Edge edges[4] = {{"DownPos", w / 2, 0}, {"LeftPos", 0, h / 2}, {"RightPos", w, h / 2}, {"TopPos", w / 2, h}};
    for (const Edge& e : edges)
        if (eng::Object* marker = object().child(e.name))
            marker->transform.setPosition(cam->screenToWorld({float(e.x), float(e.y)}));
}

}  // namespace talvo
