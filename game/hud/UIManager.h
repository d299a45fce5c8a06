#pragma once
// The run's HUD: score and gold of the run, game-over banking and count-up,
// pause, resume, restart and the way back to the lobby. Every change of scene
// and every pause saves first. A kill's gold shows as a floating "+ N" label
// where the enemy died (kept under the HUD's top band), taken from a pool of
// 30 and given back once faded.
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "game/skills/MemoryPool.h"

namespace talvo {

class PlayerDatabase;
class SaveManager;
class GoogleAdmobManager;

class UIManager : public eng::Behaviour<UIManager> {
public:
    eng::Ref<PlayerDatabase> database;
    eng::Ref<SaveManager> save;
    eng::Ref<GoogleAdmobManager> admob;
    eng::Ref<eng::Object> PausePanel;
    eng::Ref<eng::Object> PauseButton;
    eng::Ref<eng::Object> Canvas;
    // The gold label template (scene data) and its pool under "GoldCom".
    eng::Ref<eng::Object> gold;
    int goldMaxPool = 30;
    MemoryPool goldPool;
    // Labels on screen; an empty slot is null.
    std::vector<eng::Ref<eng::Object>> goldArray;
    // Turns an enemy's world position into the label's screen position.
    eng::Ref<eng::Camera> ccamera;
    // The HUD's top band (run texts, boss bar, item and pause buttons):
    // gold labels stay under it.
    std::vector<eng::Ref<eng::RectTransform>> topBand;
    // The screen y of the band's lower edge (the screen's top without one).
    float topBandBottom() const;
    // The game-over notice that the run's gold was doubled (scene data).
    eng::Ref<eng::Text> GoldPlusText;

    // Scene data: button paths and the operation each one calls, bound on
    // the first frame. Paths that do not exist are skipped.
    std::vector<std::pair<std::string, void (UIManager::*)()>> buttonBindings;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    // Leaving the app mid-run pauses it as the pause button does.
    void onPause(bool paused) override;

    // The run has been banked: what the game-over panel counts up is final.
    bool Banked = false;

    // Adds to the run's score. Nothing once the run is banked.
    void InGameScore(int value);
    // Shows a gold drop at the object's screen position and credits it.
    // Nothing once the run is banked: a shot still in flight after the hit
    // kills for nothing.
    void InGameGold(eng::Object& at, int value);
    // Banks the run: gold (doubled once by the ad reward), best score and
    // emblem level, then saves.
    void FirstSave();
    // Count the text up from 0 to the run's gold / score in half a second.
    void GoldEffect(eng::Text& text);
    void ScoreEffect(eng::Text& text);
    eng::Routine Count(float target, float current, eng::Ref<eng::Text> text);

    // Saves, shows the pause panel and stops time; over the game-over panel
    // too, which Play() then shows again.
    void Pause();
    void Play();
    void ReStart();
    void GoMenu();
    // Gives faded labels back to the pool.
    void goldReaspawn();

private:
    void saveGame();
    eng::Vec2 insideScreen(const eng::RectTransform& rt, eng::Vec2 p) const;
};

}  // namespace talvo
