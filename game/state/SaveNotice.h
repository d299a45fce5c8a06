#pragma once
// A short line on screen when the game could not save: shown once per scene
// for a few seconds, gone as soon as a save works again. The component lives
// beside the SaveManager (it outlasts scene changes like the manager); the
// strip it shows is made in the current scene when needed, so it is drawn
// over everything the scene has, and goes with the scene.
#include <string>

#include "engine/Engine.h"

namespace talvo {

class SaveNotice : public eng::Behaviour<SaveNotice> {
public:
    std::string text = "저장하지 못했습니다. 진행 상황이 남지 않을 수 있습니다";
    double showSeconds = 4;

    // A save failed (or is held back): show, unless already shown in this scene.
    void failed();
    // A save worked: hide, and the next failure shows again.
    void cleared();
    // A new scene began: its first failure shows again.
    void newScene();
    // The strip on screen, if shown.
    eng::Text* label() const { return label_.get(); }

private:
    void hide();
    void removeStrip();
    eng::Routine showFor(double seconds);

    bool shownInScene_ = false;
    eng::Ref<eng::Text> label_;
};

}  // namespace talvo
