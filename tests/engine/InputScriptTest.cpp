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
    };
    for (auto& [text, says] : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, s, error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << " -> " << error;
    }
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
