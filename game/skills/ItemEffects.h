#pragma once
// What three of the bought items do through a Q hit: the frost field, the
// hydra splash and the chain lightning; and the angel visual's spinner.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class SoundManager;

// A slowing field: fades in over 1 s, holds 1.5 s, fades out over 1 s.
class FrozenCtrl : public eng::Behaviour<FrozenCtrl> {
public:
    int Live = 0;
    eng::Ref<eng::SpriteRenderer> FrozenSp;
    eng::Ref<eng::SpriteRenderer> CircleSp;
    eng::Ref<eng::Collider> co;
    bool FirstBool = false;
    float FrozenfadeValue = 0.6f;

    void onStart() override;
    void onUpdate() override;
    static void ColorCtrl(eng::SpriteRenderer* sp, float ColorAlpha);
    eng::Routine ColorFadeIn(eng::Ref<eng::SpriteRenderer> sp);
    eng::Routine ColorFadeOut(eng::Ref<eng::SpriteRenderer> sp);
    void Default();
};

// A growing ring that takes 50 hp from every enemy that enters it.
class HydraCtrl : public eng::Behaviour<HydraCtrl> {
public:
    // The ring's size when it is taken: the template is built at it and the
    // reset puts it back, so no contact is ever tested at a larger ring
    // before the growth starts.
    static constexpr float StartScale = 0.3f;

    bool FirstBool = false;
    int Live = 0;
    eng::Ref<eng::Collider> co;
    float DelatTime = 0.5f;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(eng::Collider& collision) override;
    eng::Routine ScaleUp();
    eng::Routine Delay();
    void Default();
};

// Bolts linking the nearest enemies around the struck one.
class ElectricCtrl : public eng::Behaviour<ElectricCtrl> {
public:
    int Live = 0;
    float TargetRange = 4;
    bool CheckingTarget = false;
    eng::Ref<eng::SpriteRenderer> sp;
    eng::Ref<eng::Collider> co;
    eng::Ref<eng::Object> sprite;
    eng::Ref<SoundManager> sm;
    // The bolt objects; scene data names them, the start step finds them.
    std::vector<eng::Ref<eng::Object>> Elec;
    float ElecScale = 0.5f;

    void onStart() override;
    void onUpdate() override;
    void ColorCtrl(int ColorAlpha);
    static void TargetFind(eng::Object& look, eng::Object& target);
    void ElectricAttack();
    void ElecScaleCtrl(eng::Object& Elec, eng::Object& hitObject, eng::Object& Target);
    eng::Routine Delay();
    void Default();
};

// Spins its object by a fixed step every 0.0167 s while enabled (the
// angel's figure on the hero during a revival).
class AngelRotation : public eng::Behaviour<AngelRotation> {
public:
    float xRotation = 0;
    float yRotation = 0;
    float zRotation = 3;

    void onEnable() override;
    void onDisable() override;
    void clickOn();
    void clickOff();
    void rotate();

private:
    RoutineHandle spinning_;
};

}  // namespace talvo
