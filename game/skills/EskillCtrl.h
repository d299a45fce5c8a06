#pragma once
// The E arrow: picks the nearest living enemy in range (a W-marked one
// first), homes in on it and hits the first enemy it touches.
#include "engine/Engine.h"

namespace talvo {

class SoundManager;

class EskillCtrl : public eng::Behaviour<EskillCtrl> {
public:
    eng::Ref<SoundManager> sm;
    int Live = 0;
    float TargetRange = 6;
    eng::Ref<eng::Object> Target;
    eng::Ref<eng::Object> Explosion;
    eng::Ref<eng::Collider> co;
    eng::Ref<eng::SpriteRenderer> sp;
    bool CheckingTarget = false;
    bool FirstTarget = false;
    float movingSpeed = 0;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(eng::Collider& collision) override;

    void ColorCtrl(int ColorAlpha);
    static void TargetFind(eng::Object& look, eng::Object& target);
    void Default();
    void CheckTarget();
    eng::Routine Delay();
    void HitEnemy();

private:
    void vanish();
};

}  // namespace talvo
