#pragma once
// Diagnostic frame-rate readout: one immediate label in a strip across the
// top of the screen with the smoothed frame time, the frame rate and the
// worst rate of the last 15 seconds. Touches no game state.
#include <string>
#include <utility>

#include "engine/Engine.h"

namespace talvo {

class Fps : public eng::Behaviour<Fps> {
public:
    struct Style {
        eng::Align alignment = eng::Align::BottomLeft;
        int fontSize = 0;
        eng::Color textColor{0, 1, 1, 1};
    };
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };

    float deltaTime = 0;
    Style style;
    Rect rect;
    float msec = 0;
    float fps = 0;
    float worstFps = 100;
    std::string text;

    void onCreate() override;
    void onUpdate() override;
    void onGui() override;
    eng::Routine worstReset();
    // The strip and the font from the screen's size of this moment.
    void Layout();

private:
    std::pair<int, int> laidOutFor_;
};

}  // namespace talvo
