#pragma once
// What a hit looks like: the enemy's sprite flashes white for a moment when
// its hit points drop or its shield breaks, and a burst of light marks where
// it dies. The flash watches its enemy's fields, as the game's components
// watch each other; the bursts come from a fixed pool (no object is made
// during a run) and follow the recycling convention (`Live`, `Default`).
#include <vector>

#include "engine/Engine.h"
#include "game/skills/MemoryPool.h"

namespace talvo {

class EnemyCtrl;
class BurstManager;

class HitFlash : public eng::Behaviour<HitFlash> {
public:
    float FlashTime = 0.12f;  // seconds of white, fading
    eng::Ref<EnemyCtrl> ec;
    eng::Ref<eng::SpriteRenderer> sp;
    eng::Ref<BurstManager> bursts;
    int lastHp = 0;
    bool lastShield = false;
    bool wasDead = false;
    float left = 0;

    void onStart() override;
    void onUpdate() override;
    // A boss is destroyed in the frame it dies: its burst goes out here.
    void onDestroy() override;

private:
    void burst();
};

// One burst: a ring that widens and a glow that fades, then Live = 1.
class DeathBurstCtrl : public eng::Behaviour<DeathBurstCtrl> {
public:
    int Live = 0;
    float LifeTime = 0.45f;
    float Size = 1;  // world units across at the end
    float time = 0;
    eng::Ref<eng::SpriteRenderer> ring, glow;

    void onCreate() override;
    void onUpdate() override;
    void Default();
};

class BurstManager : public eng::Behaviour<BurstManager> {
public:
    eng::Ref<eng::Object> burst;  // the template (scene data)
    int burstMaxPool = 12;
    MemoryPool burstPool;
    std::vector<eng::Ref<eng::Object>> burstArray;

    void onStart() override;
    void onUpdate() override;
    // A burst of `colour`, `size` units across, at `at`. With every burst
    // busy nothing shows.
    void BurstMake(eng::Vec2 at, eng::Color colour, float size);
    void burstReaspawn();
};

}  // namespace talvo
