/*
 * Records input as a script, writes and reads that script as text, and plays it back.
 * InputRecorder::capture compares each frame's Input with the last one and appends events;
 * InputScript::text and parse convert between the events and lines of text; InputPlayer::apply
 * feeds due events back into an Input. Pointer positions are kept in canvas units, so a script can
 * play at another screen height. Recorder and player each count frames themselves from their own
 * calls, so capture and apply must each run once per frame. Events must stay in frame order,
 * because the player stops at the first one that is not yet due.
 */
#include "engine/platform/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/core/Chars.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"

namespace eng {

namespace {

// Indexed by the Key value, so the order must match the enum; the assert below checks only the
// count. These words are also the script format, and changing one makes existing scripts that use
// it fail to parse.
const char* const kKeyNames[] = {"Q", "W", "E", "R", "A", "Up", "Down", "Left", "Right", "Escape", "Space", "Enter", "F1"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == size_t(Key::Count));

// Shortest text that reads back to the same float.
std::string num(float v) {
    char buf[32];
    // The string is built from buf up to r.ptr, so no terminating zero is needed.
    auto r = eng::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// A float widened to double prints with its full tail here, 0.1f as 0.10000000149011612, so text()
// narrows axis values to float first.
std::string num(double v) {
    char buf[40];
    auto r = eng::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The words are views into the line and are valid only while its text lives. Runs of spaces and
// tabs count as one gap, so a blank line gives no words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        // Blanks at the end of a line leave j equal to i, and no empty word is added.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The number must fill the whole word: "12x" stops at the x and is refused. For a line's first
// word, false is no error but marks a header line.
template <class T>
bool read(std::string_view w, T& out) {
    auto r = eng::fromChars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

}  // namespace

// Key::Count and anything beyond give "?", which keyFromName does not accept.
const char* keyName(Key k) { return size_t(k) < size_t(Key::Count) ? kKeyNames[size_t(k)] : "?"; }

// Case matters, and out is left alone when no name matches.
bool keyFromName(std::string_view name, Key& out) {
    for (size_t i = 0; i < size_t(Key::Count); ++i)
        if (name == kKeyNames[i]) {
            out = Key(i);
            return true;
        }
    return false;
}

// Multiply first, then divide: s * 1080 is exact in a double, so the way
// back lands on the same float.
void toCanvas(Vec2 s, double& x, double& y) {
    // Before the screen has a height, the canvas height stands in and the scale is 1. Both axes
    // scale by height alone, so shapes keep their proportions: with a canvas 1080 high, (640, 360)
    // on a 720-pixel-high screen becomes (960, 540).
    double h = Screen::height > 0 ? double(Screen::height) : double(InputScript::kCanvasHeight);
    x = double(s.x) * InputScript::kCanvasHeight / h;
    y = double(s.y) * InputScript::kCanvasHeight / h;
}

// The inverse of toCanvas for the current screen height, which may differ from the one recorded
// at.
Vec2 toScreen(double x, double y) {
    double h = Screen::height > 0 ? double(Screen::height) : double(InputScript::kCanvasHeight);
    return {float(x * h / InputScript::kCanvasHeight), float(y * h / InputScript::kCanvasHeight)};
}

// An absent name and an empty value look the same to the caller.
std::string InputScript::get(std::string_view name) const {
    for (auto& [k, v] : header)
        if (k == name) return v;
    return {};
}

// Replaces a value in its place, so header order is stable and the last of several equal names in
// a file wins.
void InputScript::set(const std::string& name, const std::string& value) {
    for (auto& [k, v] : header)
        if (k == name) {
            v = value;
            return;
        }
    header.emplace_back(name, value);
}

// Writes the form parse reads. A header name must be one word that does not read as a whole
// number, since that is how parse tells header lines from event lines.
std::string InputScript::text() const {
    std::string out;
    for (auto& [k, v] : header) out += k + " " + v + "\n";
    if (stepGiven) out += "step " + num(step) + "\n";
    for (const ScriptEvent& e : events) {
        // An event line begins with its frame, as in "12 down 0 960 540".
        out += std::to_string(e.frame);
        switch (e.kind) {
            case ScriptEvent::Down:
            case ScriptEvent::Move:
            case ScriptEvent::Up:
                out += e.kind == ScriptEvent::Down ? " down " : e.kind == ScriptEvent::Move ? " move " : " up ";
                out += std::to_string(e.id) + " " + num(e.x) + " " + num(e.y);
                break;
            case ScriptEvent::KeyDown: out += std::string(" key ") + keyName(e.key); break;
            case ScriptEvent::KeyUp: out += std::string(" keyup ") + keyName(e.key); break;
            case ScriptEvent::Press: out += std::string(" press ") + keyName(e.key); break;
            case ScriptEvent::Back: out += " back"; break;
            case ScriptEvent::Axis: out += " axis " + num(float(e.x)) + " " + num(float(e.y)); break;
            case ScriptEvent::Pause: out += " pause"; break;
            case ScriptEvent::Resume: out += " resume"; break;
            case ScriptEvent::Quit: out += " quit"; break;
            case ScriptEvent::Step: out += " dt " + num(e.step); break;
        }
        out += "\n";
    }
    // A negative count means the length is not known, and no end line is written.
    if (frames >= 0) out += std::to_string(frames) + " end\n";
    return out;
}

// out is reset first and filled as lines are read, so after a failure it holds what came before
// the bad line, and error names that line.
bool InputScript::parse(std::string_view text, InputScript& out, std::string& error) {
    out = InputScript();
    int lineNo = 0;
    long long lastFrame = 0;
    size_t pos = 0;
    // The last line needs no newline: pos then becomes size + 1 and ends the loop. A text that
    // does end in a newline gives one more empty line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = words(line);
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        // Skipped lines are still counted, so the numbers in messages match the file.
        if (w.empty() || w[0][0] == '#') continue;
        long long frame = 0;
        if (!read(w[0], frame)) {
            // A header line: a name, then the rest of the line as it is.
            std::string_view rest = line.substr(line.find(w[0]) + w[0].size());
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            if (w[0] == "step") {
                // The comparison is written positively so that a NaN fails it too.
                if (w.size() != 2 || !read(w[1], out.step) || !(out.step > 0 && out.step <= 1))
                    return fail("step needs seconds (0 to 1)");
                out.stepGiven = true;
            } else {
                out.set(std::string(w[0]), std::string(rest));
            }
            continue;
        }
        if (frame < 0) return fail("a frame number is 0 or more");
        // Equal frames are fine, as several events may share one. Going back is refused because
        // apply walks the list only forwards.
        if (frame < lastFrame) return fail("frames go forward (" + std::to_string(frame) + " after " +
                                           std::to_string(lastFrame) + ")");
        if (out.frames >= 0) return fail("nothing may follow the end");
        lastFrame = frame;
        if (w.size() < 2) return fail("a frame number needs an event after it");
        std::string_view verb = w[1];
        ScriptEvent e;
        e.frame = frame;
        // Counts the words after frame and verb exactly, so surplus words are an error too: "12
        // down 0 960 540" has five words and fits args(3).
        auto args = [&](size_t n) { return w.size() == 2 + n; };
        if (verb == "down" || verb == "move" || verb == "up" || verb == "tap") {
            if (!args(3) || !read(w[2], e.id) || e.id < 0 || !read(w[3], e.x) || !read(w[4], e.y))
                return fail(std::string(verb) + " needs a pointer id and x y");
            // A tap becomes two events: "10 tap 0 960 540" gives a down at frame 10 and an up at
            // frame 11. lastFrame moves to 11 as well, so a following line for frame 10 is refused
            // and the list stays sorted.
            if (verb == "tap") {
                e.kind = ScriptEvent::Down;
                // Only the down is added here; the same e, changed to the up, is added by the
                // shared push after the branches.
                out.events.push_back(e);
                e.kind = ScriptEvent::Up;
                e.frame = frame + 1;
                lastFrame = frame + 1;
            } else {
                e.kind = verb == "down" ? ScriptEvent::Down : verb == "move" ? ScriptEvent::Move : ScriptEvent::Up;
            }
        } else if (verb == "key" || verb == "keyup" || verb == "press") {
            if (!args(1) || !keyFromName(w[2], e.key)) return fail(std::string(verb) + " needs a key name");
            e.kind = verb == "key" ? ScriptEvent::KeyDown : verb == "keyup" ? ScriptEvent::KeyUp : ScriptEvent::Press;
        } else if (verb == "axis") {
            if (!args(2) || !read(w[2], e.x) || !read(w[3], e.y) || std::abs(e.x) > 1 || std::abs(e.y) > 1)
                return fail("axis needs x y from -1 to 1");
            e.kind = ScriptEvent::Axis;
        } else if (verb == "quit") {
            if (!args(0)) return fail("quit takes nothing after it");
            e.kind = ScriptEvent::Quit;
        } else if (verb == "back" || verb == "pause" || verb == "resume") {
            if (!args(0)) return fail(std::string(verb) + " takes nothing after it");
            e.kind = verb == "back" ? ScriptEvent::Back : verb == "pause" ? ScriptEvent::Pause : ScriptEvent::Resume;
        } else if (verb == "dt") {
            if (!args(1) || !read(w[2], e.step) || !(e.step >= 0 && e.step <= 1)) return fail("dt needs seconds (0 to 1)");
            e.kind = ScriptEvent::Step;
        } else if (verb == "end") {
            if (!args(0)) return fail("end takes nothing after it");
            // The end is a count, not an event: "600 end" covers frames 0 to 599.
            out.frames = frame;
            continue;
        } else {
            return fail("unknown event: " + std::string(verb));
        }
        out.events.push_back(e);
    }
    return true;
}

// ------------------------------------------------------------ recorder

InputRecorder::InputRecorder(World& w) {
    // Takes what is already held as the starting point, so a key held before recording gives no
    // down event, though its release is still recorded.
    for (int k = 0; k < int(Key::Count); ++k)
        held_[size_t(k)] = w.input().getKey(Key(k));
    axis_ = w.input().axis;
}

// Must run after the frame's input has been written and before Input::endFrame clears it. Events
// are added in a fixed order, and the player repeats them in that order within the frame.
void InputRecorder::capture(World& w, double step) {
    const Input& in = w.input();
    auto add = [&](ScriptEvent e) {
        e.frame = frame_;
        script.events.push_back(e);
    };
    // The first step goes into the header and later ones are written only when they differ. Steps
    // of 0.016, 0.016 and 0.02 give "step 0.016" and then "2 dt 0.02".
    if (!stepSet_) {
        script.step = step;
        script.stepGiven = true;
        stepSet_ = true;
        lastStep_ = step;
    } else if (step != lastStep_) {
        ScriptEvent e;
        e.kind = ScriptEvent::Step;
        e.step = step;
        add(e);
        lastStep_ = step;
    }
    // A quit is kept too: its quit calls run at the start of the frame it
    // came in, before that frame's contacts, and a replay must end alike.
    for (int a : w.queuedAppEvents()) {
        ScriptEvent e;
        // The world's queue holds 1 for pause and 0 for resume; any other value is taken as a
        // quit.
        e.kind = a == 1 ? ScriptEvent::Pause : a == 0 ? ScriptEvent::Resume : ScriptEvent::Quit;
        add(e);
    }
    for (const PointerEvent& p : in.events()) {
        ScriptEvent e;
        e.kind = p.phase == PointerEvent::Down ? ScriptEvent::Down
                 : p.phase == PointerEvent::Move ? ScriptEvent::Move
                                                  : ScriptEvent::Up;
        e.id = p.id;
        toCanvas(p.position, e.x, e.y);
        add(e);
    }
    // Keys: what went down this frame, then what is up now that was held
    // (or went down and up again within the frame).
    for (int k = 0; k < int(Key::Count); ++k) {
        Key key = Key(k);
        bool down = in.getKeyDown(key);
        bool now = in.getKey(key);
        ScriptEvent e;
        e.key = key;
        // Went down but is not held now: press keeps both halves in one event, as a lone key event
        // would leave the key held in the replay.
        if (down && !now) {
            e.kind = ScriptEvent::Press;
            add(e);
        } else if (down) {
            e.kind = ScriptEvent::KeyDown;
            add(e);
        } else if (held_[size_t(k)] && !now) {
            // An Escape taken through takeBack reads as not held, so it is recorded as released
            // even while the key is still down.
            e.kind = ScriptEvent::KeyUp;
            add(e);
        }
        held_[size_t(k)] = now;
    }
    // Comes after the keys: on replay a new Escape press first clears the taken mark, which would
    // otherwise make backPressed do nothing.
    if (in.back()) {
        ScriptEvent e;
        e.kind = ScriptEvent::Back;
        add(e);
    }
    // Only changes are written, which is enough because Input::endFrame leaves the axis as it is.
    if (in.axis.x != axis_.x || in.axis.y != axis_.y) {
        ScriptEvent e;
        e.kind = ScriptEvent::Axis;
        e.x = in.axis.x;
        e.y = in.axis.y;
        add(e);
        axis_ = in.axis;
    }
    ++frame_;
    // Kept current each frame, so the script has a valid end whenever it is written out.
    script.frames = frame_;
}

// ------------------------------------------------------------ player

InputPlayer::InputPlayer(InputScript script, bool exclusive)
    : script_(std::move(script)), exclusive_(exclusive), hasStep_(script_.stepGiven), step_(script_.step) {}

// Turns canvas positions into pixels of the current screen. Step, pause, resume and quit fall to
// the default because apply handles them itself.
void InputPlayer::play(Input& in, const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Down: in.pointerDown(e.id, toScreen(e.x, e.y)); break;
        case ScriptEvent::Move: in.pointerMove(e.id, toScreen(e.x, e.y)); break;
        case ScriptEvent::Up: in.pointerUp(e.id, toScreen(e.x, e.y)); break;
        case ScriptEvent::KeyDown: in.keyDown(e.key); break;
        case ScriptEvent::KeyUp: in.keyUp(e.key); break;
        case ScriptEvent::Press:
            // After both calls getKeyDown is true for this frame and getKey is false, the same
            // state that capture records as a press.
            in.keyDown(e.key);
            in.keyUp(e.key);
            break;
        case ScriptEvent::Back: in.backPressed(); break;
        case ScriptEvent::Axis: in.axis = {float(e.x), float(e.y)}; break;
        default: break;
    }
}

// Call before the frame with the measured step; the result is the step the frame should take.
// next_ keeps its place between calls, so each event is played once.
double InputPlayer::apply(World& w, double liveStep) {
    // An exclusive player gathers input in shadow_, which carries held keys and pointers from
    // frame to frame; otherwise events are added on top of the live input.
    Input& target = exclusive_ ? shadow_ : w.input();
    const auto& ev = script_.events;
    for (; next_ < ev.size() && ev[next_].frame <= frame_; ++next_) {
        const ScriptEvent& e = ev[next_];
        if (e.kind == ScriptEvent::Step) {
            // Holds until the next dt event, and overrides the live step even if the header gave
            // none.
            step_ = e.step;
            hasStep_ = true;
        } else if (e.kind == ScriptEvent::Pause || e.kind == ScriptEvent::Resume) {
            // Pause and quit go to the world's queue, not to an Input, so replacing the input
            // below does not touch them.
            w.queuePause(e.kind == ScriptEvent::Pause);
        } else if (e.kind == ScriptEvent::Quit) {
            w.queueQuit();
        } else {
            play(target, e);
        }
    }
    if (exclusive_) {
        // The world sees exactly the script's input; live events are dropped.
        w.input() = shadow_;
        // Clears this frame's events after the copy but keeps what is held; without it the next
        // copy would deliver the same presses again.
        shadow_.endFrame();
    }
    ++frame_;
    // A script with neither a header step nor a dt so far runs at the caller's own step.
    return hasStep_ ? step_ : liveStep;
}

}  // namespace eng
