/*
 * Lifts a gold label and fades it out, one use at a time: the first update of a use starts the
 * fade, and Default must run before the label is used again.
 */
#include "game/hud/GoldCtrl.h"

#include <algorithm>

namespace talvo {

void GoldCtrl::onStart() { goldText = object().get<eng::Text>(); }

void GoldCtrl::onUpdate() {
    // A fixed step per frame, not per second: it keeps rising while paused.
    if (auto* rt = object().get<eng::RectTransform>()) {
        eng::Vec2 p = rt->position();
        rt->setPosition({p.x, p.y + 0.3f});
    }
    if (!First) {
        First = true;
        startRoutine(GoldUp());
    }
}

eng::Routine GoldCtrl::GoldUp() {
    time = 0;
    float alpha = end;
    while (alpha > 0) {
        time += eng::Time::delta();
        // With end 1 and start 0, alpha is 0.75 after 0.25 s and exactly 0 from 1 s on, which ends
        // the loop.
        alpha = end + (start - end) * std::clamp(time, 0.f, 1.f);
        if (auto* t = goldText.get()) t->color.a = alpha;
        co_await eng::nextFrame();
    }
    Live = 1;
}

void GoldCtrl::Default() {
    // Otherwise a fade cut short would go on lowering the next use's alpha.
    stopAllRoutines();
    if (auto* rt = object().get<eng::RectTransform>()) rt->setPosition({0, 0});
    Live = 0;
    First = false;
    if (auto* t = goldText.get()) t->color.a = 1;
}

}  // namespace talvo
