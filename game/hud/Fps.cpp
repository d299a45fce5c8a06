#include "game/hud/Fps.h"

#include <cstdint>

namespace talvo {

void Fps::onCreate() {
    Layout();
    style.alignment = eng::Align::BottomLeft;
    style.textColor = {0, 1, 1, 1};
    startRoutine(worstReset());
}

void Fps::Layout() {
    // 4 % of the screen height, in whole pixels: the strip and the font.
    // In 64 bits: a screen of any height (a recording may name one) fits.
    int h = int(int64_t(eng::Screen::height) * 4 / 100);
    rect = {0, 0, float(eng::Screen::width), float(h)};
    style.fontSize = h;
    laidOutFor_ = {eng::Screen::width, eng::Screen::height};
}

void Fps::onUpdate() {
    // Real frame time: a paused game still draws frames at its real rate.
    deltaTime += (eng::Time::unscaledDelta() - deltaTime) * 0.1f;
}

void Fps::onGui() {
    // Nothing measured yet (drawn before the first update).
    if (deltaTime <= 0) return;
    msec = deltaTime * 1000.0f;
    fps = 1.0f / deltaTime;
    if (worstFps > fps) worstFps = fps;
    text = eng::fmt::F1(msec) + "ms (" + eng::fmt::F1(fps) + ") //worst : " + eng::fmt::F1(worstFps);
    // A resized window: the strip follows the screen.
    if (laidOutFor_ != std::pair{eng::Screen::width, eng::Screen::height}) Layout();
    // On the strip's lower left edge, the whole line inside the strip: at
    // the top of the window nothing of it is cut off.
    eng::Gui::label(rect.x, rect.y, rect.width, rect.height, text, style.fontSize, style.textColor, style.alignment);
}

eng::Routine Fps::worstReset() {
    for (;;) {
        co_await eng::wait(15);
        worstFps = 100;
    }
}

}  // namespace talvo
