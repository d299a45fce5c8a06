#pragma once
// Binds the five buttons of the skill-button set to the skill manager. A
// skill fires the moment a finger touches its button, not on release.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class SkillManager;

class SkillButtonCtrl : public eng::Behaviour<SkillButtonCtrl> {
public:
    eng::Ref<SkillManager> SM;
    std::vector<eng::Ref<eng::PointerEvents>> trigger;
    std::vector<eng::PointerEvents::Entry> entry;

    void onStart() override;
};

}  // namespace talvo
