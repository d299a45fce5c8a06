#pragma once
// The normal attack's button shows its short cooldown as the skill buttons
// show theirs: the dark sweep shrinks and the grey cover lifts when it is
// ready again. The skill manager keeps the attack's timer and draws nothing
// for it; this reads that timer every frame.
#include "engine/Engine.h"

namespace talvo {

class SkillManager;

class AttackButtonLook : public eng::Behaviour<AttackButtonLook> {
public:
    int Index = 4;  // the normal attack
    eng::Ref<SkillManager> SM;
    eng::Ref<eng::Image> Sweep;  // the button's "Blue"
    eng::Ref<eng::Object> Cover; // the button's "Grey"

    void onStart() override;
    void onUpdate() override;
};

}  // namespace talvo
