#pragma once
// A player for headless runs. It plays through the game's own input only:
// it holds and drags the on-screen stick with a pointer to turn and walk,
// and presses the skill keys to cast. It reads the scene (where the hero,
// the enemies and their attacks are; which stage is reached) but never
// writes a game field, so a run with the bot is a run a player could play.
//
// It aims at the nearest enemy (turning the hero toward it for the frame of
// a cast, and for as long as a cast holds the hero still), keeps a middle
// distance from it, and steps away from enemy bodies and attacks that come
// close. It draws no random numbers: the same seed gives the same run.
#include <chrono>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class PlayerDatabase;
class StageManager;

class Bot {
public:
    Bot();

    // Before each frame: observe, then queue this frame's input.
    void beforeFrame(eng::World& w);
    // One line per stage reached, as they happen ("stage 3 reached at 120.5 s").
    std::vector<std::string> stageLines;
    // Print each stage line to stdout as it is reached.
    bool print = false;

    // "summary: stage=N score=N gold=N kills=N sim_s=S wall_s=S"; without
    // the wall time when `withWall` is false (for comparing runs).
    std::string summary(const eng::World& w, bool withWall = true) const;

    // Reads the stage, the kills, the win and the end of the run (also
    // after the last frame).
    void observe(eng::World& w);

    int kills = 0;
    bool won = false;
    // The game-over sequence has shown its tier (after a death or a win);
    // the bot then asks the app to quit.
    bool over = false;

private:
    void steer(eng::World& w, eng::Vec2 dir);
    void release(eng::World& w);

    eng::Ref<PlayerDatabase> db_;
    eng::Ref<StageManager> sm_;
    std::chrono::steady_clock::time_point start_;
    uint64_t frames_ = 0;
    int lastDeathCount_ = 0;
    int lastStage_ = 0;
    int castTurn_ = 0;
    eng::Ref<eng::Object> stick_;
    // Looked up once: the scene's fixed objects.
    eng::Ref<eng::Object> hero_;
    eng::Ref<eng::Object> tierTitle_;
    eng::Ref<eng::Object> markers_[4];
    bool held_ = false;
    eng::Vec2 stickCentre_;
    eng::Vec2 pointer_;
    eng::Vec2 strafe_{1, 0};
};

}  // namespace talvo
