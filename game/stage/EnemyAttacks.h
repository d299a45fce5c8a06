#pragma once
// The enemies' attack objects (pooled in the skill manager) and the small
// components that live on enemies: the charging boss's wall sensor, the
// stalker's proximity reveal and the frost receiver.
#include <string>

#include "engine/Engine.h"

namespace talvo {

class EnemyCtrl;
class Moving;

// A laser's warning line rises toward the beam while it waits: it widens
// from its own width to most of the beam's and brightens, so how soon the
// beam comes reads from the line itself. It only draws; the laser's steps
// and timings are its own.
struct WarnRise {
    float clock = 0;
    float restWidth = 0, restAlpha = 1, beamWidth = 0;
    bool bound = false;
    void bind(eng::SpriteRenderer* warn, eng::SpriteRenderer* beam);
    void step(eng::SpriteRenderer* warn, float delay, float dt);
    void reset(eng::SpriteRenderer* warn);
};

// The stage's laser hazard: a warning line, then a beam that fades.
class PimLaserCtrl : public eng::Behaviour<PimLaserCtrl> {
public:
    int Live = 0;
    float FireDelay = 1;
    bool ShotBool = false;
    eng::Ref<eng::Object> HitLaser;
    eng::Ref<eng::SpriteRenderer> Parentsp;
    eng::Ref<eng::SpriteRenderer> Childsp;
    WarnRise rise;

    void onCreate() override;
    void onUpdate() override;
    void ColorCtrl(eng::SpriteRenderer* target, float ColorInt);
    eng::Routine LaserFireC();
    void Default();
};

// The caster's laser; the boss laser is the same.
class QuorinAttackCtrl : public eng::Behaviour<QuorinAttackCtrl> {
public:
    int Live = 0;
    float FireDelay = 1;
    float DisapearHitLaser = 0.5f;
    bool ShotBool = false;
    eng::Ref<eng::Object> HitLaser;
    eng::Ref<eng::SpriteRenderer> Parentsp;
    eng::Ref<eng::BoxCollider> hitLaserCo;
    WarnRise rise;

    void onCreate() override;
    void onUpdate() override;
    void ColorCtrl(eng::SpriteRenderer* target, float ColorInt);
    eng::Routine LaserFireC();
    void Default();
};

class BossQuorinAttackCtrl : public eng::Behaviour<BossQuorinAttackCtrl, QuorinAttackCtrl> {};

class BrannokShadowCtrl : public eng::Behaviour<BrannokShadowCtrl> {
public:
    int Live = 0;
    float time = 0;
    void onCreate() override;
    void onUpdate() override;
    void Default();
};

class BossBranokBallCtrl : public eng::Behaviour<BossBranokBallCtrl> {
public:
    int Live = 0;
    float MovingSpeed = 4;
    void onUpdate() override;
    void onTriggerEnter(eng::Collider& other) override;
    void Default();
};

class BossVespraAttackCtrl : public eng::Behaviour<BossVespraAttackCtrl> {
public:
    int Live = 0;
    bool FirstBool = false;
    void onUpdate() override;
    eng::Routine delat();
    void Default();
};

class BossTalvoAttack : public eng::Behaviour<BossTalvoAttack> {
public:
    int Live = 0;
    eng::Ref<Moving> mv;
    eng::Ref<eng::SpriteRenderer> sp;
    eng::Ref<eng::Object> Explosion;
    eng::Ref<eng::Object> sprite;
    eng::Ref<eng::Collider> co;
    std::string SkillKind;

    void onCreate() override;
    void onTriggerEnter(eng::Collider& other) override;
    void ColorCtrl(float ColorAlpha);
    eng::Routine ThisObjectDelet();
    void Default();
};

class BossDaltorCtrl : public eng::Behaviour<BossDaltorCtrl> {
public:
    int Live = 0;
    void onTriggerEnter(eng::Collider& other) override;
};

class skarnColor : public eng::Behaviour<skarnColor> {
public:
    eng::Ref<EnemyCtrl> ec;
    void onStart() override;
    void onTriggerEnter(eng::Collider& other) override;
};

class EnemyFrozen : public eng::Behaviour<EnemyFrozen> {
public:
    eng::Ref<EnemyCtrl> ec;
    bool FrozenStop = false;
    void onStart() override;
    void onTriggerEnter(eng::Collider& other) override;
    void onTriggerStay(eng::Collider& other) override;
    void onTriggerExit(eng::Collider& other) override;
};

}  // namespace talvo
