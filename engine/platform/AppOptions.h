#pragma once
// Command-line options of the app and the hooks a game may set on them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class World;

struct AppOptions {
    bool headless = false;
    std::string scene;          // empty: the game's first scene
    long long frames = -1;      // run this many frames, then quit
    double seconds = -1;        // or this much game time
    std::string dataDir;
    uint64_t seed = 0;          // the backend writes the seed it used here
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
    std::string replay;         // --replay FILE: play a recorded run back
    std::string input;          // --input FILE: play an input script on top of the run
    std::string dumpState;      // --dump-state FILE: the game's state as JSON at exit
    std::string botProfile;     // --bot NAME: a named way for the bot to play (the game knows the names)

    // Set by the game before the run.
    std::function<void(World&)> beforeFrame;  // e.g. the bot's input
    // Right before each frame, with the step the backend measured (or its
    // fixed step); returns the step the frame takes (a replay's own).
    std::function<double(World&, double)> frameStep;
    std::function<void(World&)> beforeQuit;   // the last frame, before any onQuit
    std::function<void(World&)> afterRun;     // e.g. the bot's summary
    int exitStatus = 0;                       // a hook's failure: what a run that ends well exits with
};

// Strict numbers for flags: the whole text is a plain decimal number within
// [lo, hi]; no sign, exponent, hex prefix, spaces, nan or inf. False (and
// `out` untouched) otherwise.
bool parseWholeNumber(std::string_view text, uint64_t lo, uint64_t hi, uint64_t& out);
// Digits with an optional fraction ("2", "2.5").
bool parseDecimalNumber(std::string_view text, double lo, double hi, double& out);

// 0: run; 1: --help printed; 2: bad flag (usage printed to stderr).
int parseOptions(int argc, char** argv, AppOptions& out);
const char* usageText();

}  // namespace eng
