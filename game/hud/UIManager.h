#pragma once
// The run's HUD: score and gold of the run, game-over banking. (The full HUD
// with pause, restart and gold labels comes later; until then kills only add
// to the run's fields.)
#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;

class UIManager : public eng::Behaviour<UIManager> {
public:
    eng::Ref<PlayerDatabase> database;

    void onCreate() override;
    // Adds to the run's score.
    void InGameScore(int value);
    // Shows a gold drop at the object's screen position and credits it.
    void InGameGold(eng::Object& at, int value);
    // Banks the run: gold (doubled once by the ad reward), best score and
    // emblem level, then saves.
    void FirstSave();
    void GoldEffect(eng::Text& text);
    void ScoreEffect(eng::Text& text);
};

}  // namespace talvo
