#pragma once
// What the player reads during a run: the run's score and gold (counting up
// to each new value), the stage (1 to 9), a short banner naming the stage
// when it starts, and the boss's health bar under the top edge while a boss
// lives. It also shakes the drawn view when a boss arrives and when the hero
// dies. Like the rest of the HUD it polls the shared state every frame;
// texts are written only when the number shown changes.
#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class StageManager;
class EnemyCtrl;

class RunHud : public eng::Behaviour<RunHud> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<StageManager> stage;
    eng::Ref<eng::Camera> ccamera;
    // Widgets under "Canvas/RunHud", found on the first frame.
    eng::Ref<eng::Text> ScoreText, GoldText, StageText, BannerText;
    eng::Ref<eng::Object> Banner, BossBar;
    eng::Ref<eng::RectTransform> BossFill;
    float BossFillWidth = 0;  // the fill's full width, canvas units

    float CountRate = 10;     // share of the gap closed per second
    float BannerTime = 2.2f;  // seconds on screen
    // Kept well inside the limits a shake may have (0.3 s, 0.1 units).
    float BossShakeTime = 0.3f, BossShakeAmount = 0.08f;
    float DeathShakeTime = 0.3f, DeathShakeAmount = 0.1f;

    // State.
    eng::Ref<EnemyCtrl> boss;
    double shownScore = 0, shownGold = 0;
    long long writtenScore = -1, writtenGold = -1;
    int shownStage = -1;
    float bannerClock = -1;  // < 0: no banner
    bool wasDead = false;

    void onStart() override;
    void onUpdate() override;

private:
    void counters(float dt);
    void stageAndBanner(float dt);
    void bossBar();
    void shakes();
};

}  // namespace talvo
