#pragma once
// F1 shows or hides the frame-rate readout: it is a diagnostic, so a run
// starts without it.
#include "engine/Engine.h"
#include "game/hud/Fps.h"

namespace talvo {

class FpsToggle : public eng::Behaviour<FpsToggle> {
public:
    eng::Ref<Fps> fps;
    void onUpdate() override {
        if (!eng::World::current().input().getKeyDown(eng::Key::F1)) return;
        if (auto* f = fps.get()) f->setEnabled(!f->enabled());
    }
};

}  // namespace talvo
