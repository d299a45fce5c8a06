#include "game/state/SaveNotice.h"

namespace talvo {

// Real time: a paused game (time scale 0) still counts the notice down.
static double realNow() { return eng::World::current().realNow(); }

void SaveNotice::failed() {
    if (shownInScene_) return;
    shownInScene_ = true;
    until_ = realNow() + showSeconds;
}

void SaveNotice::cleared() {
    shownInScene_ = false;
    until_ = -1;
}

void SaveNotice::newScene() { shownInScene_ = false; }

bool SaveNotice::visible() const { return until_ >= 0 && realNow() < until_; }

void SaveNotice::onGui() {
    if (!visible()) return;
    // A strip below the top edge, clear of the HUD's corner buttons.
    float h = float(eng::Screen::height) * 0.05f;
    float w = float(eng::Screen::width) * 0.7f;
    float x = (float(eng::Screen::width) - w) / 2;
    float y = float(eng::Screen::height) * 0.12f;
    eng::Gui::label(x, y, w, h, text, int(h * 0.6f), {1, 0.85f, 0.3f, 1});
}

}  // namespace talvo
