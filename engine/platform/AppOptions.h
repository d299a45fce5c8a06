#pragma once
// Command-line options of the app and the hooks a game may set on them.
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

class World;

struct AppOptions {
    bool headless = false;
    std::string scene;          // empty: the game's first scene
    long long frames = -1;      // run this many frames, then quit
    double seconds = -1;        // or this much game time
    std::string dataDir;
    uint64_t seed = 0;
    bool seedSet = false;
    bool bot = false;
    int windowW = 1280, windowH = 720;
    bool fullscreen = false;
    std::string screenshot;     // write the frame after `frames` frames as PNG
    int fpsCap = 60;
    bool fpsCapSet = false;     // --fps-cap given: pace even where vsync is in effect
    bool offline = false;
    bool timing = false;        // print when the first frame is shown and how many came late
    // Developer switches (left out of the usage text).
    int startStage = 0;         // --start-stage N: runs begin at stage N (1-based); 0: the first

    // Set by the game before the run.
    std::function<void(World&)> beforeFrame;  // e.g. the bot's input
    std::function<void(World&)> afterRun;     // e.g. the bot's summary
};

// 0: run; 1: --help printed; 2: bad flag (usage printed to stderr).
int parseOptions(int argc, char** argv, AppOptions& out);
const char* usageText();

}  // namespace eng
