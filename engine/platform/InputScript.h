#pragma once
// Input as text: a recording of what reached the game before each frame, or
// a script written by hand, one line each.
//
//   # a comment
//   version 0.9.0             header lines: a name and the rest of the line
//   step 0.016666666666666666 the frame step (seconds) from frame 0
//   120 down 0 960 540        before frame 120: pointer 0 down at (960, 540)
//   121 move 0 990 540
//   130 up 0 990 540
//   131 tap 1 1700 200        down on this frame, up on the next
//   140 press Q               key down and up within the frame (a tap)
//   150 key Left / keyup Left held from frame 150 to the keyup
//   160 axis 0.5 -1           a controller stick, -1..1 each way
//   170 back                  the back key
//   180 pause / resume        the app left and regained the front
//   4990 quit                 the app was asked to quit (a window closed)
//   200 dt 0.0171             the step from this frame on (window runs)
//   5000 end                  the run lasted 5,000 frames
//
// Frames count from the run's first frame (0). Pointer positions are in
// canvas coordinates: 1080 high, origin bottom-left, whatever the window
// size. Keys: Q W E R A Up Down Left Right Escape Space Enter F1.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Input.h"

namespace eng {

class World;

struct ScriptEvent {
    enum Kind : uint8_t { Down, Move, Up, KeyDown, KeyUp, Press, Back, Axis, Pause, Resume, Quit, Step };
    long long frame = 0;
    Kind kind = Down;
    int id = 0;         // pointer id
    double x = 0, y = 0;  // canvas position (kept exact), or the stick
    Key key = Key::Q;
    double step = 0;  // Step: the frame step from this frame on
};

struct InputScript {
    static constexpr float kCanvasHeight = 1080;
    // What a reader takes: the frames of --frames; pointer positions well
    // past any window (16384 wide at 90 high is under 200,000 canvas units);
    // a file of at most this many bytes (hours of busy play are a few MB).
    static constexpr long long kMaxFrames = 600'000'000;
    static constexpr double kMaxCanvas = 1e6;
    static constexpr size_t kMaxBytes = 32u << 20;

    std::vector<ScriptEvent> events;                            // by frame, then in order
    double step = 1.0 / 60.0;                                   // from frame 0
    bool stepGiven = false;                                     // a "step" line was read or set
    long long frames = -1;                                      // the "end" line; -1: none

    // A header value; empty when absent.
    std::string get(std::string_view name) const;
    void set(const std::string& name, const std::string& value);
    // The line a header was read from; 0 when it was set, not read.
    int lineOf(std::string_view name) const;
    // Name and value of each header, in file order.
    const std::vector<std::pair<std::string, std::string>>& headers() const { return header_; }

    std::string text() const;
    // False with "line N: what" in `error` at the first line it cannot read.
    static bool parse(std::string_view text, InputScript& out, std::string& error);

private:
    void setAt(const std::string& name, const std::string& value, int line);
    std::vector<std::pair<std::string, std::string>> header_;
    struct Where {
        size_t index;
        int line;
    };
    std::unordered_map<std::string, Where> index_;  // header name -> entry
};

// A number from a script, recording or header: the whole word, finite and
// within [lo, hi]. False (and `out` untouched) otherwise.
bool readNumber(std::string_view word, double lo, double hi, double& out);

// Screen pixels to canvas coordinates and back, exact both ways for the
// pixel positions a backend delivers.
void toCanvas(Vec2 screen, double& x, double& y);
Vec2 toScreen(double x, double y);
const char* keyName(Key k);
bool keyFromName(std::string_view name, Key& out);

// Notes what the backend (and anything else) wrote to the input before each
// frame, as script events. Call `capture` right before every frame of the
// recorded stretch, with the step that frame gets.
class InputRecorder {
public:
    explicit InputRecorder(World& w);
    void capture(World& w, double step);
    long long frames() const { return frame_; }
    InputScript script;

private:
    long long frame_ = 0;
    std::array<bool, size_t(Key::Count)> held_{};  // a fixed set: no allocation a frame
    Vec2 axis_;
    bool stepSet_ = false;
    double lastStep_ = 0;
};

// The steps a window run's frames take while it is recorded, from the frame
// times the backend measures. A frame takes the step in force as long as the
// game's clock stays within three steps of the real one (a lag no one sees,
// wide enough for the jitter of a busy machine); past that, that frame
// catches the clock up and the mean of the steady frames becomes the step.
// A steady display rate so costs a recording next to no `dt` lines, and a
// replay is still exact: it takes the same steps. While the world stands
// still (time scale 0) the step in force serves and there is nothing to keep
// up with.
class SteadyStep {
public:
    double next(double measured, bool still, double maxStep);

private:
    double step_ = -1;  // none yet
    double debt_ = 0;   // real time not yet given to the game
    double sum_ = 0;    // steady frames' times since the rate last changed
    long long count_ = 0;
    double missSum_ = 0;  // frames off the step, one after the other
    int misses_ = 0;
};

// Feeds a script to the world before each frame. An exclusive player (a
// replay) hands the world only the script's input, so live events cannot
// change the run; otherwise the script's events join whatever arrives.
class InputPlayer {
public:
    InputPlayer(InputScript script, bool exclusive);
    // Applies the events of the next frame and returns that frame's step: the
    // script's own, or `liveStep` for a script that sets none.
    double apply(World& w, double liveStep);
    long long frame() const { return frame_; }
    // The frame just applied is the script's last ("end").
    bool atEnd() const { return script_.frames >= 0 && frame_ >= script_.frames; }
    const InputScript& script() const { return script_; }

private:
    void play(Input& in, const ScriptEvent& e);
    InputScript script_;
    bool exclusive_;
    bool hasStep_;
    size_t next_ = 0;
    long long frame_ = 0;
    double step_;
    Input shadow_;
};

}  // namespace eng
