#pragma once
// Drives a run: the seven enemy pools, the waves of each stage from the four
// arena edges, the stage laser, the boss call when a stage's quota is dead,
// the next stage when the boss dies, and the stage emblem.
//
// Enemies never call this class: they report through PlayerDatabase
// (EnemyDeathCount, BossClear) and their own Live field, which the
// supervisor polls every frame.
#include <vector>

#include "engine/Engine.h"
#include "game/skills/MemoryPool.h"

namespace talvo {

class PlayerDatabase;
class SkillManager;

// The arena's four edge markers, in side order: 0 top, 1 bottom, 2 right,
// 3 left.
struct EdgeMarkers {
    eng::Object* side[4] = {};
    // Looked up by their paths under "EnemyPos".
    static EdgeMarkers find();
};
// A point on edge `side`: draws the offset along the edge (k from -8 to 8 on
// the top and bottom, m from -5 to 4 on the sides, both always drawn, k
// first). Enemies and bosses enter half a unit outside the marker; a laser
// (`onLine`) starts on the marker's own line. z is always 0.
eng::Vec2 edgePoint(const EdgeMarkers& markers, int side, bool onLine);

class StageManager : public eng::Behaviour<StageManager> {
public:
    using EnemyArray = std::vector<eng::Ref<eng::Object>>;

    eng::Ref<PlayerDatabase> database;
    eng::Ref<eng::Object> EnemyPack;
    eng::Ref<SkillManager> SM;
    bool BossBool = false;
    bool BossStage = false;
    int EnemyMaxPool = 0;
    std::vector<eng::Ref<eng::Object>> BossObject;

    // Ordinary kinds: template (scene data), live copies, pool.
    eng::Ref<eng::Object> Minion;
    EnemyArray MinionArray;
    MemoryPool MinionPool;
    eng::Ref<eng::Object> Morvik;
    eng::Ref<eng::Object> Daltor;
    eng::Ref<eng::Object> Vespar;
    eng::Ref<eng::Object> Skarn;
    eng::Ref<eng::Object> Branok;
    eng::Ref<eng::Object> Quorin;
    EnemyArray MorvikArray;
    EnemyArray DaltorArray;
    EnemyArray BranokArray;
    EnemyArray SkarnArray;
    EnemyArray VesparArray;
    EnemyArray QuorinArray;
    MemoryPool MorvikPool;
    MemoryPool DaltorPool;
    MemoryPool BranokPool;
    MemoryPool SkarnPool;
    MemoryPool VesparPool;
    MemoryPool QuorinPool;

    eng::Ref<eng::Object> TopPos;
    eng::Ref<eng::Object> DownPos;
    eng::Ref<eng::Object> RightPos;
    eng::Ref<eng::Object> LeftPos;
    eng::Ref<eng::Object> PimLaserPos;
    float PimLaserDelay = 0;
    int EnemyCount = 0;
    int WantEnemyCount = 0;
    float ReaspawnDealy = 0;
    std::vector<int> EnemyRandomInt;
    eng::Component::RoutineHandle stageC;
    std::vector<eng::Ref<eng::Object>> Emblem;

    // Set once the boss of the last stage is dead: nothing more comes.
    bool RunWon = false;

    // Developer start: the stage index a run begins at when edit mode is
    // off (0 in play). Set from the command line before any scene loads.
    static inline int FirstStage = 0;
    // Stages the wave rhythm has a plan for.
    static int PlannedStages();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void MakeDefault();
    void IndexRandom();
    eng::Routine StartDelay();
    void StageCt(int Index);
    eng::Routine StageCtrl(int StageIndex);
    void StageCtrl();
    void MakeStage(int Index);
    void MakeEnemy(EnemyArray& EnemyArray, MemoryPool& EnemyPool);
    eng::Routine PimLaserFireC();
    void PimLaserFire();
    eng::Routine BossReaspawn();
    void EnemyReaspawn(EnemyArray& EnemyArray, MemoryPool& EnemyPool);
    eng::Routine emblemEffect(eng::Ref<eng::Object> targetEmblem);

    // Number of stages that every per-stage table (and the boss list) has a
    // row for.
    int StageCount() const;
    eng::Vec2 EdgePoint(int side, bool laser) const;

private:
    void Won();
};

}  // namespace talvo
