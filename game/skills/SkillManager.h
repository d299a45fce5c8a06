#pragma once
// The hero's five attacks (casting, cooldowns, firing locks, the Q-hit
// refund, the static charge), the seventeen pools of projectiles, item
// effects and enemy attacks, and the enemy-attack spawn operations.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/skills/MemoryPool.h"

namespace talvo {

class PlayerDatabase;
class SoundManager;

using SlotArray = std::vector<eng::Ref<eng::Object>>;

class SkillManager : public eng::Behaviour<SkillManager> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SoundManager> sound;
    eng::Ref<eng::Object> Player;
    eng::Ref<eng::Object> PlayerObject;
    eng::Ref<eng::Object> FirePos;
    eng::Ref<eng::Object> SkillPack;
    eng::Ref<eng::Animator> ani;

    // Pools: the template (scene data), the pool and its slot array.
    int SkillMaxPool = 5;
    eng::Ref<eng::Object> Qskill;
    MemoryPool QskillPool;
    SlotArray QskillArray;
    eng::Ref<eng::Object> Wskill;
    MemoryPool WskillPool;
    SlotArray WskillArray;
    eng::Ref<eng::Object> Eskill;
    MemoryPool EskillPool;
    SlotArray EskillArray;
    eng::Ref<eng::Object> Rskill;
    MemoryPool RskillPool;
    SlotArray RskillArray;
    eng::Ref<eng::Object> Askill;
    MemoryPool AskillPool;
    SlotArray AskillArray;
    float EskillDistance = 0;
    eng::Ref<eng::Object> Frozen;
    MemoryPool FrozenPool;
    SlotArray FrozenArray;
    eng::Ref<eng::Object> Hydra;
    MemoryPool HydraPool;
    SlotArray HydraArray;
    eng::Ref<eng::Object> Electric;
    MemoryPool ElectricPool;
    SlotArray ElectricArray;
    int EnemySkillMaxPool = 20;
    eng::Ref<eng::Object> PimLaser;
    MemoryPool PimLaserPool;
    SlotArray PimLaserArray;
    eng::Ref<eng::Object> BrannokShadow;
    MemoryPool BrannokShadowPool;
    SlotArray BrannokShadowArray;
    eng::Ref<eng::Object> QuorinAttack;
    MemoryPool QuorinAttackPool;
    SlotArray QuorinAttackArray;
    int BossSkillMaxPool = 20;
    eng::Ref<eng::Object> BossQuorinAttack;
    MemoryPool BossQuorinAttackPool;
    SlotArray BossQuorinAttackArray;
    eng::Ref<eng::Object> BossBrannokShadow;
    MemoryPool BossBrannokShadowPool;
    SlotArray BossBrannokShadowArray;
    eng::Ref<eng::Object> BossBrannokBall;
    MemoryPool BossBrannokBallPool;
    SlotArray BossBrannokBallArray;
    eng::Ref<eng::Object> BossVesparAttack;
    MemoryPool BossVesparAttackPool;
    SlotArray BossVesparAttackArray;
    eng::Ref<eng::Object> BossTalvoQ;
    MemoryPool BossTalvoQPool;
    SlotArray BossTalvoQArray;
    eng::Ref<eng::Object> BossTalvoR;
    MemoryPool BossTalvoRPool;
    SlotArray BossTalvoRArray;

    // A vector<bool> packs its elements into bits, so operator[] gives a proxy and no bool& or
    // bool* can point at an entry. These vectors also start empty, and an index beyond the size is
    // undefined behaviour, so they need their entries before a method uses one.
    std::vector<bool> skillIsPlaying;
    std::vector<float> skillTime;
    eng::Ref<eng::Object> canvas;
    std::vector<eng::Ref<eng::Object>> Buttons;
    std::vector<eng::Ref<eng::Image>> Blue;
    std::vector<eng::Ref<eng::Object>> Grey;
    std::vector<eng::Ref<eng::Object>> HitQ;
    std::vector<eng::Ref<eng::Text>> CoolTimeText;
    std::vector<float> ViewTime;
    std::vector<float> coolTime;
    std::vector<float> fadeTime;
    std::vector<bool> skillBool;
    bool FrozenBool = false;
    bool HydraBool = false;
    bool StaticBool = false;

    // Engine hooks.
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onQuit() override;

    // Casting.
    void Qbutton();
    void Wbutton();
    void Ebutton();
    void Rbutton();
    void NormalAttack();
    void SkillUiCtrl(int Index);
    void NormalSkillUiCtrl(int Index);
    void SkillCoolTimeCtrl(int Index);
    void NormalSkillCoolTimeCtrl(int Index);
    void SkillFireDelayCtrl(int Index, const std::string& AniName, float Delay);
    void StaticStackUp();
    eng::Routine EskillDelay();
    eng::Routine RskillDelay();
    eng::Routine HitQEffect(int Index);
    void UIDefault();
    static void TargetFind(eng::Object& look, eng::Object& target);

    // Pools.
    void MemorypoolDefault();
    // Pool and Array are separate references, so a call must name the two members that belong to
    // the same kind.
    void MakePool(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos);
    void MakeItemPool(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos);
    void TotalRespawn();
    void PlayerSkillReaspawn(SlotArray& array, MemoryPool& memoryPool);
    void ESkillReaspawn(SlotArray& array, MemoryPool& memoryPool);
    // Unlike the two above, these take no arguments, so each is tied to its own members. The enemy
    // attack copies report that they are finished with Live = 1, and their Default() sets it back
    // to 0 for the next use.
    void EnemyLaserReaspawn();
    void BrannokShadowReaspawn();
    void QuorinAttackReaspawn();
    void FrozenReaspawn();
    void HydraReaspawn();
    void ElectricReaspawn();
    void BossBrannokShadowReaspawn();
    void BossBrannokBallReaspawn();
    void BossVesparAttackReaspawn();
    void BossQuorinAttackReaspawn();
    void BossTalvoQReaspawn();
    void BossTalvoRReaspawn();

    // Item effects (asked for by a Q hit on an enemy).
    void FrozenMake(eng::Object& Pos);
    void ElecMake(eng::Object& Pos);
    void HydraMake(eng::Object& Pos);
    eng::Routine FrozenGet();

    // Enemy attacks.
    void PimLaserFire(eng::Object& pos);
    void QuorinFire(eng::Object& pos);
    void BrannokShadowMake(eng::Object& pos);
    void BossBrannokShadowMake(eng::Object& pos);
    void BossBrannokBallMake(eng::Object& pos0, eng::Object& pos1, eng::Object& pos2, eng::Object& pos3,
                             eng::Object& pos4);
    void BossVesparAttackMake(eng::Object& pos);
    void BossQuorinFire(eng::Object& pos);
    void BossTalvoQMake(eng::Object& pos);
    void BossTalvoRMake(eng::Object& pos);
    // A dead boss's attacks end with it (its death calls this): each one
    // still on the field stops hurting at once, fades out over
    // `BossAttackFade` seconds of game time, and goes back to its pool. A
    // laser still on its warning never fires.
    float BossAttackFade = 0.3f;
    void EndBossAttacks();

private:
    struct Ending {
        eng::Ref<eng::Object> copy;
        eng::Ref<eng::Component> attack;  // held still while it fades
        int* (*live)(eng::Component&) = nullptr;
        std::vector<std::pair<eng::Ref<eng::SpriteRenderer>, float>> sprites;  // with their alphas
        std::vector<eng::Ref<eng::Collider>> colliders;
        float time = 0;
    };
    std::vector<Ending> endings;
    template <class T>
    void endAll(const SlotArray& array);
    // Fades the endings on; a finished one gets back what it was and asks
    // to be given back. Runs before the give-back sweep.
    void EndingStep();

    // The take rule shared by every pool: first empty slot, the pool's
    // lowest free copy, placed at Pos (and turned to it when `turn`).
    eng::Object* take(int MaxPool, MemoryPool& Pool, SlotArray& Array, eng::Object& Pos, bool turn);
    bool ready(int i) const;
    bool buttonShown(int i) const;
    void setAni(const char* name, bool on);
};

}  // namespace talvo
