/*
 * Declares the enemy component, whose public fields other components read directly. StageManager
 * polls Live to know when to recycle, and HitFlash compares hp, ShieldBool and DieBool from frame
 * to frame, so changing when these are set also changes what those two do.
 */
#pragma once
// The behaviour of every enemy: chase, the kind's routine, hits with shields
// and the W mark, death with score and gold, recycling or (bosses)
// self-destruction.
#include <string>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class SkillManager;
class UIManager;

class EnemyCtrl : public eng::Behaviour<EnemyCtrl> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SkillManager> sm;
    eng::Ref<UIManager> ui;
    eng::Ref<eng::SpriteRenderer> sp;
    eng::Ref<eng::Object> HitW;
    eng::Ref<eng::Object> Target;
    eng::Ref<eng::CircleCollider> co;
    eng::Ref<eng::Animator> animator;
    eng::Ref<eng::Animator> Wanimator;
    // 0 while in use, 1 once the death delay is over and the pool may take the enemy back.
    int Live = 0;
    std::string Kind;
    int hp = 0;
    // orHp and orSpeed keep the values found in onStart, for Default to restore.
    int orHp = 0;
    float MovingSpeed = 0;
    float orSpeed = 0;
    bool IamBoss = false;
    // True holds back the steady movement in SameUpdate.
    bool MovingBool = false;
    bool hitW = false;
    bool ShieldBool = false;
    bool SpecaiBool = false;
    bool DieBool = false;
    // Guards the kind's routine, so that SameUpdate does not start a second one.
    bool CorutineRunning = false;
    bool rotationBool = false;
    eng::Component::RoutineHandle EnemyRoutine;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    static void TargetFind(eng::Object& look, eng::Object& target);
    void ColorCtrl(float ColorValue);
    void WhitCtrl(bool Bool);
    void Default();
    void SameUpdate();
    void EnemyCorutine(const std::string& kind);
    void DieCtrl();
    eng::Routine DieDelay();
    void Ahit(bool isHitW, int Damage);
    void Qhit(bool isHitW, int Damage);
    void Ehit(bool isHitW, int Damage);
    void Rhit(bool isHitW, int Damage);
    void Whit();
    void FrozenHit();
    void HydraHit();
    void StaticHit();
    eng::Routine ShieldDown();
    eng::Routine hitWDelatDelay();
    static void RandomPos(eng::Transform& myPos);

    // Behaviour routines, one per kind.
    eng::Routine NormalC();
    eng::Routine BranokC();
    eng::Routine SkarnC();
    eng::Routine QuorinC();
    eng::Routine BossMorvikC();
    eng::Routine BossSkarnC();
    eng::Routine BossBranokC();
    eng::Routine BossQuorinC();
    eng::Routine BossDaltorC();
    eng::Routine BossVesparC();
    eng::Routine BossTalvoC();
    static void BossQuorinPos(eng::Transform& pos);

private:
    // Shared by the four hit methods with damage; Whit has its own path.
    void hit(bool isHitW, int Damage);
};

}  // namespace talvo
