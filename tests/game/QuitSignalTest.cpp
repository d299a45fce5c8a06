// Quit signals sent to a real game process: a closed terminal, `timeout`,
// Ctrl-C. What the lobby changed must reach the save file.
#include <nlohmann/json.hpp>

#include "engine/platform/QuitSignals.h"
#include "game/ChildProcess.h"

using namespace talvo;
using namespace talvo::testing;
namespace fs = std::filesystem;

namespace {

std::string savePath(const TempDir& d) { return d / "data/JsonFolder/JsonSaveFile.txt"; }

nlohmann::json readSave(const TempDir& d) {
    return nlohmann::json::parse(readFile(savePath(d)), nullptr, false);
}

}  // namespace

// A first visit to the lobby clears the first-visit flag, which reaches the
// file only at the quit's save: what a signal that kills the game loses.
TEST(QuitSignalProcess, RepeatedSignalsAreOneQuitThatSaves) {
    struct Case {
        const char* name;
        std::vector<int> signals;
        bool group;    // sent to the process group, as a terminal does
        bool handled;  // each one reaches the game before the next is sent
        bool window;   // the window backend (off screen), paced to the display
    };
    const Case cases[] = {
        {"closed terminal: SIGHUP to the job, then to the group", {SIGHUP, SIGHUP}, true, true, false},
        {"the same with a window", {SIGHUP, SIGHUP}, true, true, true},
        {"SIGHUP twice at once", {SIGHUP, SIGHUP}, true, false, false},
        {"SIGTERM three times", {SIGTERM, SIGTERM, SIGTERM}, false, true, false},
        {"Ctrl-C, then SIGTERM", {SIGINT, SIGTERM}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d("quit-signals");
        std::vector<std::string> argv = {talvoExe(), "--scene", "Shop", "--data-dir", d / "data"};
        if (c.window) argv.insert(argv.end(), {"--seconds", "600"});
        else argv.insert(argv.end(), {"--headless", "--frames", "100000000"});
        Child game = Child::spawn(argv, d.str(), {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}});
        // The ad's callback comes in a frame, after the lobby's creation.
        ASSERT_TRUE(game.waitForErr("OnAdLoaded")) << game.err();
        for (int sig : c.signals) {
            ::kill(c.group ? -game.pid : game.pid, sig);
            if (c.handled) {
                EXPECT_TRUE(game.waitDelivered(sig));
            }
        }
        Child::Status s = game.wait();
        EXPECT_TRUE(s.exited) << "killed by signal " << s.signal;
        EXPECT_EQ(s.code, 0);
        nlohmann::json save = readSave(d);
        ASSERT_TRUE(save.is_object()) << game.err();
        EXPECT_EQ(save["firstPlayer"], false);
    }
}

// `talvo | tee log` in a terminal that closes: the reader is gone before the
// game's next line, which must not end it unsaved.
TEST(QuitSignalProcess, OutputToAClosedPipeDoesNotEndTheGame) {
    TempDir d("quit-pipe");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);  // no reader, from the first line on
    Child game = Child::fork(d.str(), [&] {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        const std::string exe = talvoExe(), data = d / "data";
        ::execl(exe.c_str(), exe.c_str(), "--headless", "--scene", "Shop", "--frames", "30", "--data-dir",
                data.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    ::close(out[1]);
    Child::Status s = game.wait();
    EXPECT_TRUE(s.exited) << "killed by signal " << s.signal;
    EXPECT_EQ(s.code, 0);
    nlohmann::json save = readSave(d);
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(save["firstPlayer"], false);
}

// Started with nohup, the game outlives its terminal; it still quits on
// SIGTERM.
TEST(QuitSignalProcess, UnderNohupAHangupIsIgnored) {
    TempDir d("quit-nohup");
    Child game = Child::spawn({"nohup", talvoExe(), "--headless", "--scene", "Shop", "--frames", "100000000",
                               "--data-dir", d / "data"},
                              d.str());
    ASSERT_TRUE(game.waitForErr("OnAdLoaded")) << game.err();
    ::kill(-game.pid, SIGHUP);
    ::kill(-game.pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(d / "data/JsonFolder/JsonSaveFile.txt")) << "still playing, no quit";
    EXPECT_EQ(::waitpid(game.pid, nullptr, WNOHANG), 0) << "still running";
    ::kill(game.pid, SIGTERM);
    Child::Status s = game.wait();
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(readSave(d)["firstPlayer"], false);
}

TEST(QuitSignalProcess, UnderTimeoutTheGameSavesBeforeItEnds) {
    TempDir d("quit-timeout");
    // timeout signals the child, then its whole group again.
    Child t = Child::spawn({"timeout", "1", talvoExe(), "--headless", "--scene", "Shop", "--frames", "100000000",
                            "--data-dir", d / "data"},
                           d.str());
    Child::Status s = t.wait();
    EXPECT_TRUE(s.exited);
    EXPECT_EQ(s.code, 124) << "timed out, and the game ended by its quit";
    nlohmann::json save = readSave(d);
    ASSERT_TRUE(save.is_object()) << t.err();
    EXPECT_EQ(save["firstPlayer"], false);
}

// A purchase, a skill level and an option changed in the lobby, then the
// terminal closes: all three are in the file afterwards.
TEST(QuitSignalProcess, LobbyChangesSurviveAClosedTerminal) {
    TempDir d("quit-lobby");
    writeFile(d / "data/JsonFolder/JsonSaveFile.txt", R"({"firstPlayer":false,"gold":90000})");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Child game = Child::fork(d.str(), [&] {
        ::close(ready[0]);
        registerGame();
        eng::AppOptions o;
        o.headless = true;
        o.scene = "Shop";
        o.frames = 100000000;
        o.dataDir = d / "data";
        // Taps through the lobby's own widgets, one a frame pair.
        const std::vector<std::string> taps = {"ItemPanel/DescribePanel/Purchase", "Tabs/SkillTab",
                                               "SkillPanel/DescribePanel/Purchase", "UpPanel/SetupButton",
                                               "SetupPanel/Setup/ButtonCom/1", "SetupPanel/Setup/CloseButton"};
        o.beforeFrame = [&](eng::World& w) {
            long long f = w.frameCount() - 2;
            if (f < 0) return;
            size_t i = size_t(f / 2);
            if (i < taps.size()) {
                eng::Object* canvas = w.findObject("Canvas");
                eng::Object* widget = canvas ? canvas->child(taps[i]) : nullptr;
                eng::Vec2 at = eng::Harness::centerOf(widget);
                if (f % 2 == 0) w.input().pointerDown(0, at);
                else w.input().pointerUp(0, at);
            } else if (i == taps.size() && f % 2 == 0) {
                char done = 1;
                if (::write(ready[1], &done, 1) != 1) std::abort();
            }
        };
        return eng::runHeadless(o, "Shop");
    });
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1) << game.err();
    ::close(ready[0]);
    ::kill(-game.pid, SIGHUP);
    EXPECT_TRUE(game.waitDelivered(SIGHUP));
    ::kill(-game.pid, SIGHUP);
    Child::Status s = game.wait();
    EXPECT_TRUE(s.exited) << "killed by signal " << s.signal;
    nlohmann::json save = readSave(d);
    ASSERT_TRUE(save.is_object()) << game.err();
    EXPECT_EQ(save["itemBuy"][0], true) << game.err();
    EXPECT_EQ(save["skillLv"][0], 1);
    EXPECT_EQ(save["bGMvalue"], false);
    EXPECT_LT(save["gold"].get<int>(), 90000);
}

// After the quit step has run and the grace time has passed, a signal ends
// the process at once (a quit that hangs); before either, it is ignored.
TEST(QuitSignalProcess, OnlyALateSignalAfterTheQuitEndsAtOnce) {
    TempDir d("quit-late");
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    Child c = Child::fork(d.str(), [&] {
        ::close(progress[0]);
        auto mark = [&] {
            char b = 1;
            if (::write(progress[1], &b, 1) != 1) std::abort();
        };
        {
            eng::QuitSignals signals(0.05);
            ::raise(SIGHUP);
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            if (eng::QuitSignals::received() != SIGHUP) return 3;
            mark();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::raise(SIGINT);  // late, but the quit has not run yet
            mark();
        }
        eng::QuitSignals signals(0.3);
        ::raise(SIGHUP);
        eng::QuitSignals::quitDone();
        ::raise(SIGTERM);  // the quit has run, but this is still the first request
        mark();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ::raise(SIGTERM);  // late, and after the quit: the end
        mark();
        return 0;
    });
    ::close(progress[1]);
    Child::Status s = c.wait();
    int marks = 0;
    char b;
    while (::read(progress[0], &b, 1) == 1) ++marks;
    ::close(progress[0]);
    EXPECT_FALSE(s.exited) << "exit code " << s.code;
    EXPECT_EQ(s.signal, SIGTERM);
    EXPECT_EQ(marks, 3);
}
