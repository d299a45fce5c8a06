// Input as text: the script format, and recording then playing input back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/platform/InputScript.h"

using namespace eng;

TEST(InputScriptText, ReadsEveryEventAndWritesWhatItReads) {
    // One line of each kind: a comment, headers before the first event, then events that start
    // with their frame number.
    const std::string text =
        "# by hand\n"
        "version 1.2\n"
        "state {\"a\": 1}\n"
        "step 0.02\n"
        "3 down 0 960 540\n"
        "3 move 0 970.5 540\n"
        "4 up 0 970.5 540\n"
        "5 tap 2 100 200\n"
        "7 press Q\n"
        "7 key Left\n"
        "9 keyup Left\n"
        "9 axis 0.5 -1\n"
        "10 back\n"
        "11 pause\n"
        "12 resume\n"
        "13 dt 0.0171\n"
        "39 quit\n"
        "40 end\n";
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse(text, s, error)) << error;
    EXPECT_EQ(s.get("version"), "1.2");
    EXPECT_EQ(s.get("state"), "{\"a\": 1}") << "a header keeps the rest of its line";
    EXPECT_DOUBLE_EQ(s.step, 0.02);
    // The end line sets the length, not the last event, which is the quit on frame 39.
    EXPECT_EQ(s.frames, 40);
    // Thirteen event lines give 14 events. The tap counts twice, press Q stays a single event, and
    // the headers and the end line add none.
    ASSERT_EQ(s.events.size(), 14u);
    // The tap is a down on its frame and an up on the next.
    EXPECT_EQ(s.events[3].kind, ScriptEvent::Down);
    EXPECT_EQ(s.events[4].kind, ScriptEvent::Up);
    EXPECT_EQ(s.events[4].frame, 6);
    EXPECT_EQ(s.events[6].key, Key::Left);
    // A dt line keeps its value in the event and leaves the default step of 0.02 in the script's
    // own field.
    EXPECT_EQ(s.events[12].step, 0.0171);
    EXPECT_EQ(s.events[13].kind, ScriptEvent::Quit);

    InputScript again;
    ASSERT_TRUE(InputScript::parse(s.text(), again, error)) << error;
    // The second text is compared with the first written one, not with the source, since the
    // source has a comment and a tap that is stored as two events.
    EXPECT_EQ(again.text(), s.text());
    EXPECT_EQ(again.events.size(), s.events.size());
}

TEST(InputScriptText, ABadLineIsNamed) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"5 jump\n", "line 1: unknown event"},
        {"x 1\n5 down 0 1\n", "line 2: down needs"},
        {"5 press Z\n", "line 1: press needs a key"},
        {"9 press Q\n5 press Q\n", "line 2: frames go forward"},
        {"-1 back\n", "line 1"},
        {"5 axis 2 0\n", "axis needs"},
        {"5 end\n6 back\n", "line 2: nothing may follow"},
        {"step 0\n", "step needs"},
        {"5\n", "needs an event"},
        // Numbers that are not finite or out of range, which once made the
        // hero's position NaN.
        {"11 move 0 inf 290\n", "line 1: move needs"},
        {"11 down 0 nan 290\n", "line 1: down needs"},
        {"3 back\n11 up 0 5 1e300\n", "line 2: up needs"},
        {"11 down 0 -1e7 5\n", "line 1: down needs"},
        {"11 tap 99999999999 5 5\n", "line 1: tap needs"},
        {"5 axis nan 0\n", "line 1: axis needs"},
        {"5 axis 0 -inf\n", "line 1: axis needs"},
        {"5 dt inf\n", "line 1: dt needs"},
        {"5 dt nan\n", "line 1: dt needs"},
        {"step nan\n", "line 1: step needs"},
        // Frames past what --frames takes (and whose next frame overflowed).
        {"9223372036854775807 tap 0 10 10\n", "line 1: a frame number is a whole number from 0 to"},
        {"9223372036854775807 end\n", "line 1: a frame number"},
        {"1000000000000 end\n", "line 1: a frame number"},
        {"99999999999999999999 back\n", "line 1: a frame number"},
        {"12x back\n", "line 1: a frame number"},
        // Not text at all.
        {std::string("version 1\n\0\0\0\n", 14), "line 2: not text"},
        {"5 back\x1b[0m\n", "line 1: not text"},
    };
    for (auto& [text, says] : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, s, error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << " -> " << error;
    }
}

TEST(InputScriptText, TheLastFrameAndTheWidestPointerStillRead) {
    const std::string last = std::to_string(InputScript::kMaxFrames);
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse("0 down 0 -1000000 1000000\n" + last + " end\n", s, error)) << error;
    EXPECT_EQ(s.frames, InputScript::kMaxFrames);
    EXPECT_EQ(s.events[0].x, -1e6);
}

// Headers: the last of a repeated name wins, each knows its line, and the
// file order is kept for writing.
TEST(InputScriptText, HeadersAreLookedUpByNameWithTheirLines) {
    std::string text = "# many headers\n";
    for (int i = 0; i < 2000; ++i) text += "h" + std::to_string(i) + " value " + std::to_string(i) + "\n";
    text += "h7 again\n5 back\n";
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse(text, s, error)) << error;
    EXPECT_EQ(s.get("h1999"), "value 1999");
    EXPECT_EQ(s.lineOf("h1999"), 2001);
    EXPECT_EQ(s.get("h7"), "again");
    EXPECT_EQ(s.lineOf("h7"), 2002);
    EXPECT_EQ(s.get("nope"), "");
    EXPECT_EQ(s.lineOf("nope"), 0);
    ASSERT_EQ(s.headers().size(), 2000u);
    EXPECT_EQ(s.headers()[7], (std::pair<std::string, std::string>{"h7", "again"}));
    s.set("h0", "x");
    EXPECT_EQ(s.text().rfind("h0 x\nh1 value 1\n", 0), 0u);
}

namespace {

// What the game could read from the input in each frame.
std::vector<std::string> gSeen;
struct InputProbe : Behaviour<InputProbe> {
    // Flattens what one frame can read into a single string, so a recorded and a replayed frame
    // compare with one equality check. Positions are cut to whole pixels.
    void onUpdate() override {
        Input& in = World::current().input();
        std::string s;
        for (auto& e : in.events())
            s += "p" + std::to_string(e.id) + ":" + std::to_string(int(e.phase)) + "@" +
                 std::to_string(int(e.position.x)) + "," + std::to_string(int(e.position.y)) + " ";
        for (int k = 0; k < int(Key::Count); ++k) {
            // Pressed in this frame and held are logged separately, so a replay that got the key
            // state right but lost the press would still differ.
            if (in.getKeyDown(Key(k))) s += std::string("down:") + keyName(Key(k)) + " ";
            if (in.getKey(Key(k))) s += std::string("held:") + keyName(Key(k)) + " ";
        }
        if (in.back()) s += "back ";
        // The step is part of the string, so a replay that used the wrong frame length fails too.
        s += "axis " + std::to_string(in.axis.x) + " dt " + std::to_string(World::current().unscaledDelta());
        gSeen.push_back(s);
    }
};

void registerProbe() {
    static bool once = false;
    if (once) return;
    once = true;
    World::registerScene("InputScriptTest", [](World& w) { w.create("Probe").add<InputProbe>(); });
}

}  // namespace

// Input recorded in a 1280x720 window plays back in a 1920x1080 one as the
// same canvas positions, keys, stick and steps, frame for frame; live input
// during a replay is dropped.
TEST(InputRecording, PlaysBackFrameForFrameAtAnotherScreenSize) {
    registerProbe();
    // The screen size is static and outlives a World, so it is set before each of the two worlds
    // is created.
    Screen::width = 1280;
    Screen::height = 720;
    gSeen.clear();
    InputScript script;
    {
        World w;
        w.loadSceneNow("InputScriptTest");
        InputRecorder rec(w);
        auto frame = [&](double dt) {
            // Capture comes before the frame, so the input queued since the last frame is written
            // down for the frame that is about to read it.
            rec.capture(w, dt);
            w.frame(dt);
        };
        frame(1.0 / 60);
        w.input().pointerDown(1, {640, 360});
        w.input().keyDown(Key::Left);
        frame(1.0 / 60);
        w.input().pointerMove(1, {700, 300});
        // Q goes down and up between two frames. The replay has to show the same result for a
        // press this short.
        w.input().keyDown(Key::Q);
        w.input().keyUp(Key::Q);
        w.input().axis = {0.5f, -0.25f};
        frame(0.02);
        w.input().pointerUp(1, {700, 300});
        w.input().keyUp(Key::Left);
        w.input().backPressed();
        frame(0.02);
        // A frame without new input, which shows what state stays on from the frames before.
        frame(1.0 / 60);
        // Copied out because the recorder ends with this block.
        script = rec.script;
    }
    std::vector<std::string> recorded = gSeen;
    ASSERT_EQ(recorded.size(), 5u);

    std::string error;
    InputScript read;
    // The replay uses the script after a trip through its text form, so anything lost in writing
    // or reading shows up in the frame comparison.
    ASSERT_TRUE(InputScript::parse(script.text(), read, error)) << error << "\n" << script.text();
    EXPECT_EQ(read.frames, 5);
    Screen::width = 1920;
    Screen::height = 1080;
    gSeen.clear();
    {
        World w;
        w.loadSceneNow("InputScriptTest");
        InputPlayer player(read, true);
        for (int f = 0; f < 5; ++f) {
            // Live input is queued before apply. If it got through, the strings would contain
            // "p9:" or "down:R".
            w.input().pointerDown(9, {5, 5});  // a live finger: not part of the replay
            w.input().keyDown(Key::R);
            // apply gets a live step of 1.0 and returns the step to run. The recorded 1/60 and
            // 0.02 must come back instead, or the dt in the string differs.
            w.frame(player.apply(w, 1.0));
        }
        EXPECT_TRUE(player.atEnd());
    }
    ASSERT_EQ(gSeen.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Same canvas point: 1.5 times the 720p pixel.
        std::string want = recorded[i];
        for (auto [from, to] : {std::pair{"640,360", "960,540"}, {"700,300", "1050,450"}}) {
            // No frame has more than one pointer event, so replacing the first match is enough.
            // Frames without a pointer event stay as they are.
            size_t at = want.find(from);
            if (at != std::string::npos) want.replace(at, std::string(from).size(), to);
        }
        EXPECT_EQ(gSeen[i], want) << "frame " << i;
    }
}

// A window run's frame times: 60 Hz with jitter, a dropped frame, a long
// stretch paused (minimised, at another rate) and play again. The frames
// take steady steps, so the recording holds a handful of `dt` lines and none
// while paused, the game clock keeps within about three steps of the real one
// while the world moves, and a replay takes the very same steps.
TEST(InputRecording, AWindowRunRecordsFewStepsAndReplaysThemExactly) {
    registerProbe();
    Random::seed(11);
    const double period = 1.0 / 60;
    std::vector<double> measured;
    std::vector<bool> still;
    double t = 0, lastShown = 0;
    auto frame = [&](double at, bool paused) {
        measured.push_back(at - lastShown);
        still.push_back(paused);
        lastShown = at;
    };
    for (int i = 1; i <= 600; ++i) {
        if (i == 300) t += period;  // a dropped frame
        t += period;
        frame(t + Random::range(-0.0015f, 0.0015f), false);
    }
    for (int i = 0; i < 3600; ++i) {
        t += Random::range(0.02f, 0.05f);
        frame(t, true);
    }
    for (int i = 0; i < 600; ++i) {
        t += period;
        frame(t + Random::range(-0.0015f, 0.0015f), false);
    }

    std::vector<double> taken;
    InputScript script;
    {
        World w;
        w.loadSceneNow("InputScriptTest");
        InputRecorder rec(w);
        SteadyStep steady;
        double real = 0, game = 0;
        for (size_t f = 0; f < measured.size(); ++f) {
            w.timeScale = still[f] ? 0.f : 1.f;
            double step = steady.next(measured[f], still[f], w.maxDelta);
            taken.push_back(step);
            rec.capture(w, step);
            w.frame(step);
            if (still[f]) {
                real = game;  // paused time is no game time
                continue;
            }
            real += measured[f];
            game += step;
            ASSERT_NEAR(game, real, period * 3.03) << "frame " << f;
        }
        script = rec.script;
    }
    size_t dts = 0, dtsPaused = 0;
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEvent::Step) {
            ++dts;
            if (still[size_t(e.frame)]) ++dtsPaused;
        }
    EXPECT_LT(dts, 30u) << "one a frame would be " << measured.size();
    EXPECT_EQ(dtsPaused, 0u);

    std::string error;
    InputScript read;
    ASSERT_TRUE(InputScript::parse(script.text(), read, error)) << error;
    World w;
    w.loadSceneNow("InputScriptTest");
    InputPlayer player(read, true);
    for (size_t f = 0; f < taken.size(); ++f) ASSERT_EQ(player.apply(w, 1.0), taken[f]) << "frame " << f;
}
