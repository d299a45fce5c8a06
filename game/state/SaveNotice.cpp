#include "game/state/SaveNotice.h"

namespace talvo {

void SaveNotice::failed() {
    if (shownInScene_) return;
    shownInScene_ = true;
    hide();
    auto& w = eng::World::current();
    auto& root = w.create("SaveNotice");
    root.add<eng::RectTransform>();
    root.add<eng::Canvas>();
    // A dark strip below the top edge, clear of the corner buttons; it lets
    // taps through to whatever is under it.
    auto& strip = w.create("Strip", &root);
    auto& rt = strip.add<eng::RectTransform>();
    rt.anchor = {0.5f, 1};
    rt.anchoredPosition = {0, -170};
    rt.size = {1200, 84};
    auto& back = strip.add<eng::Image>();
    back.sprite.shape = eng::Shape::RoundRect;
    back.sprite.corner = 20;
    back.color = {0.08f, 0.06f, 0.05f, 0.88f};
    back.raycastTarget = false;
    auto& t = strip.add<eng::Text>();
    t.text = text;
    t.size = 40;
    t.color = {1, 0.82f, 0.35f, 1};
    t.align = eng::Align::Center;
    label_ = eng::Ref<eng::Text>(&t);
    startRoutine(showFor(showSeconds));
}

eng::Routine SaveNotice::showFor(double seconds) {
    // Real time, frame by frame: a paused game (time scale 0) still counts
    // the notice down.
    const double end = eng::World::current().realNow() + seconds;
    while (eng::World::current().realNow() < end) co_await eng::nextFrame();
    removeStrip();
}

void SaveNotice::cleared() {
    shownInScene_ = false;
    hide();
}

void SaveNotice::newScene() { shownInScene_ = false; }

void SaveNotice::hide() {
    stopAllRoutines();
    removeStrip();
}

void SaveNotice::removeStrip() {
    if (auto* t = label_.get())
        if (auto* p = t->object().parent()) eng::destroy(*p);
    label_ = {};
}

}  // namespace talvo
