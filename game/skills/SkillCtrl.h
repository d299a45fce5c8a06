#pragma once
// The hero's straight projectiles: the Q arrow, the W orb, the R barrage and
// the normal-attack shot, told apart by SkillKind ("Q", "W", "R", "A").
#include <string>

#include "engine/Engine.h"

namespace talvo {

class Moving;
class PlayerDatabase;
class SoundManager;

class SkillCtrl : public eng::Behaviour<SkillCtrl> {
public:
    int Live = 0;
    eng::Ref<Moving> mv;
    eng::Ref<eng::SpriteRenderer> sp;
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SoundManager> sm;
    eng::Ref<eng::Object> Explosion;
    eng::Ref<eng::Object> sprite;
    eng::Ref<eng::Collider> co;
    std::string SkillKind;
    int SelVaneDamage = 0;

    void onStart() override;
    // A flight that has left the screen ends: nothing is left to meet there.
    void onUpdate() override;
    void onTriggerEnter(eng::Collider& collision) override;

    void ColorCtrl(int ColorAlpha);
    void Default();
    eng::Routine ThisObjectDelet();

private:
    bool selvaneItem() const;
    void resetRDamage();
};

}  // namespace talvo
