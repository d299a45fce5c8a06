#pragma once
// The one shared game-state record: persisted progress, the current run's
// state and the balance tables. Components find it by type and read and
// write its fields directly.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase : public eng::Behaviour<PlayerDatabase> {
public:
    static inline eng::Ref<PlayerDatabase> instance;

    bool EditMode = false;
    bool PlayerDeath = false;
    int InGameScore = 0;
    int InGameGold = 0;
    int StaticStack = 0;
    bool FrozenStack = false;
    std::vector<float> CoolTime;
    std::vector<bool> SkillFiring;
    bool QHit = false;
    float QskillAbil = 0;
    int RskillNowDamage = 0;
    std::vector<float> QskillAbility;
    std::vector<float> WskillCoolTime;
    std::vector<float> EskillDistance;
    std::vector<int> RskillDamage;
    int StageClear = 0;
    int NowStage = 0;
    bool BossClear = false;
    std::vector<int> GoldValue;
    std::vector<int> ScoreValue;
    std::vector<int> BossGoldValue;
    std::vector<int> BossScoreValue;
    std::vector<int> WantEnemyCount;
    std::vector<float> ReaspawnDelay;
    int EnemyDeathCount = 0;
    std::vector<int> ItemPrice;
    std::vector<int> SkillPrice;
    int ItemSelect = 0;
    int SkillSelect = 0;
    bool FirstPlayer = true;
    std::vector<int> SkillLv;
    std::vector<bool> ItemBuy;
    int BestScore = 0;
    int EmblemLv = 0;
    int Gold = 0;
    bool BGMvalue = true;
    bool SfxValue = true;
    bool Arrow = true;
    bool Symmetry = false;
    bool GoldPlusAd = false;

    void onCreate() override;
    // Appends the built-in values to the eight built-in tables.
    void Default();
};

// Gold and score additions saturate at the int32 maximum instead of wrapping.
int saturatingAdd(int a, int b);

}  // namespace talvo
