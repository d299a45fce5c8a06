// The app shell: flags and the headless run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "engine/platform/Storage.h"
#include <unistd.h>
#include "ProcessTag.h"
#include "WebBuild.h"

using namespace eng;

namespace {

// Turns lists of words into AppOptions and checks the status that comes back, 0 for a good line, 1
// for help and 2 for a bad one, then runs the headless app with such options. The runs load a
// scene holding one RunProbe, which counts its updates and quit calls in the global gRun. A run
// test therefore registers the scene and clears gRun before it starts, and reads the counts once
// runHeadless has returned. Most runs go through runInOwnFolder, which gives them a data folder
// named after the process and removes it afterwards.
int parse(std::vector<std::string> args, AppOptions& o) {
    args.insert(args.begin(), "talvo");
    // These pointers lead into the strings in args, so the program name has to be inserted first:
    // an insert later on would move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The closing null that a real argv has. It is not counted, because argc is taken from args.
    argv.push_back(nullptr);
    return parseOptions(int(args.size()), argv.data(), o);
}

// Counts of one run. quitAtUpdate is compared after the count has gone up, so it is matched
// against 1 and above, and -1 means the probe never quits by itself.
struct RunLog {
    int updates = 0, quits = 0;
    long long quitAtUpdate = -1;
};
// Global because the scene function creates the probe, so a test has no reference through which to
// reach it.
RunLog gRun;

struct RunProbe : Behaviour<RunProbe> {
    void onUpdate() override {
        ++gRun.updates;
        // With quitAtUpdate 3 the quit is asked for inside the third update, which is itself
        // counted.
        if (gRun.quitAtUpdate == gRun.updates) App::quit();
    }
    void onQuit() override { ++gRun.quits; }
};

// A data folder of this test process's own, so runs never meet another
// process's lock (or leave one in the working folder).
std::string runDataDir() {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("talvo-run-" + testtools::processTag())).string();
    return dir;
}

// A headless run in that folder; the folder and the setting go afterwards.
int runInOwnFolder(AppOptions& o) {
    // Replaces any folder given by --data-dir, so a test that needs a certain folder has to call
    // runHeadless itself.
    o.dataDir = runDataDir();
    int rc = runHeadless(o, "AppTest.Run");
    Storage::setDataDir("");
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing, so the clean-up
    // cannot hide the run's result.
    std::filesystem::remove_all(runDataDir(), ec);
    return rc;
}

// Each test that needs the scene calls this, so it works alone or in any order; the flag keeps the
// registration to one.
void registerRunScene() {
    static bool once = false;
    if (once) return;
    once = true;
    World::registerScene("AppTest.Run", [](World& w) { w.create("Probe").add<RunProbe>(); });
}

}  // namespace

TEST(AppFlags, ParsesEveryFlag) {
    // A folder of this process's own: a file another program left at a
    // fixed name would be refused as a data folder.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("talvo-flags-" + testtools::processTag()) / "save").string();
    AppOptions o;
    ASSERT_EQ(parse({"--scene", "Stage", "--frames", "120", "--data-dir", dir, "--seed", "42", "--bot",
                     "--window", "800x600", "--fullscreen", "--screenshot", "a.png", "--fps-cap", "30", "--offline",
                     "--timing"},
                    o),
              0);
    EXPECT_EQ(o.scene, "Stage");
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.dataDir, dir);
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.botProfile, "");
    EXPECT_EQ(o.windowW, 800);
    EXPECT_EQ(o.windowH, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.fpsCap, 30);
    EXPECT_TRUE(o.offline);
    EXPECT_TRUE(o.timing);
    // A word after --bot names how it plays; the next flag is still a flag.
    AppOptions b;
    ASSERT_EQ(parse({"--bot", "novice", "--headless"}, b), 0);
    EXPECT_TRUE(b.bot);
    EXPECT_EQ(b.botProfile, "novice");
    EXPECT_TRUE(b.headless);
    AppOptions s;
    ASSERT_EQ(parse({"--headless", "--seconds", "2.5"}, s), 0);
    EXPECT_DOUBLE_EQ(s.seconds, 2.5);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.frames, -1);
    // The edges of the ranges are numbers too.
    AppOptions e;
    ASSERT_EQ(parse({"--seed", "18446744073709551615", "--frames", "0", "--seconds", "0", "--window", "160X90",
                     "--fps-cap", "1000"},
                    e),
              0);
    EXPECT_EQ(e.seed, UINT64_MAX);
    EXPECT_EQ(e.frames, 0);
    EXPECT_EQ(e.seconds, 0);
    EXPECT_EQ(e.windowW, 160);
    EXPECT_EQ(e.windowH, 90);
    EXPECT_EQ(e.fpsCap, 1000);
}

TEST(AppFlags, ABadFlagGivesStatusTwo) {
    SKIP_IN_WEB_BUILD("output capture");
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},          {"--frames"},          {"--frames", "ten"},   {"--frames", "-1"},
        {"--frames", "1.5"}, {"--seconds", "x"},    {"--seconds", "-2"},   {"--scene"},
        {"--scene", ""},     {"--seed", "abc"},     {"--window", "big"},   {"--window", "10x10"},
        {"--fps-cap", "0"},  {"--data-dir"},        {"headless"},          {"--headless", "--frames", "5", "extra"},
        // Every number whole, in range and decimal.
        {"--seed", "1.5"},   {"--seed", "1e3"},     {"--seed", "0x10"},    {"--seed", "nan"},
        {"--seed", "inf"},   {"--seed", "99999999999999999999"},           {"--seed", "-1"},
        {"--seed", "+1"},    {"--seed", " 1"},      {"--seed", "1 "},      {"--seed", ""},
        {"--fps-cap", "nan"}, {"--fps-cap", "30.0"}, {"--fps-cap", "1001"}, {"--seconds", "nan"},
        {"--seconds", "inf"}, {"--seconds", "1e3"},  {"--seconds", "2."},   {"--seconds", ".5"},
        {"--seconds", "0x10"}, {"--frames", "0x10"}, {"--frames", "1e3"},   {"--frames", "99999999999999999999"},
        {"--window", "1280x720junk"}, {"--window", "1280x"}, {"--window", "x720"}, {"--window", "1280x720x1"},
        {"--window", " 1280x720"},    {"--window", "99999999999x720"},
        // Past the longest run a recording may hold.
        {"--frames", "600000001"},    {"--frames", "1000000000000"},
        // Nothing is drawn in a headless run, so there is no frame to write.
        {"--headless", "--screenshot", "a.png"},
    };
    for (const auto& args : bad) {
        AppOptions o;
        std::string joined;
        for (auto& a : args) joined += a + " ";
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(args, o), 2) << joined;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("usage: talvo"), std::string::npos) << "usage goes with the error: " << joined;
    }
    AppOptions o;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse({"--help"}, o), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--frames"), std::string::npos);
    EXPECT_NE(std::string(usageText()).find("--data-dir"), std::string::npos);
}

TEST(HeadlessRun, RunsTheFramesThenQuitsLikeAUserClosingTheApp) {
    registerRunScene();
    struct Case {
        std::vector<std::string> args;
        int updates;
    };
    // Half a second at 60 updates a second gives 30. The run of 0 frames makes no update but must
    // still deliver one onQuit.
    const Case cases[] = {
        {{"--headless", "--scene", "AppTest.Run", "--frames", "5"}, 5},
        {{"--headless", "--scene", "AppTest.Run", "--seconds", "0.5"}, 30},
        {{"--headless", "--scene", "AppTest.Run", "--frames", "0"}, 0},
    };
    for (const Case& c : cases) {
        gRun = {};
        AppOptions o;
        ASSERT_EQ(parse(c.args, o), 0);
        EXPECT_EQ(runInOwnFolder(o), 0);
        // The frame that loads the scene starts its objects on frame 1,
        // so N frames give N updates.
        EXPECT_EQ(gRun.updates, c.updates) << c.args.back();
        EXPECT_EQ(gRun.quits, 1) << "every component hears onQuit once";
    }
}

TEST(HeadlessRun, AppQuitEndsTheRunEarly) {
    registerRunScene();
    gRun = {};
    // Set after the reset, which would put it back to -1. The limit of 100 frames is far enough
    // away that 3 updates can only come from the quit.
    gRun.quitAtUpdate = 3;
    AppOptions o;
    // No --scene is given, so the run takes the scene name passed to runHeadless.
    ASSERT_EQ(parse({"--headless", "--frames", "100"}, o), 0);
    EXPECT_EQ(runInOwnFolder(o), 0);
    EXPECT_EQ(gRun.updates, 3);
    EXPECT_EQ(gRun.quits, 1);
}

TEST(HeadlessRun, QuitSignalsQuitLikeClosingTheApp) {
    registerRunScene();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::signal(sig, SIG_DFL);  // as a terminal's job has it, even if this test runs under nohup
        gRun = {};
        AppOptions o;
        ASSERT_EQ(parse({"--headless", "--scene", "AppTest.Run", "--frames", "100000"}, o), 0);
        o.beforeFrame = [sig](World& w) {
            if (w.frameCount() == 5) std::raise(sig);
        };
        EXPECT_EQ(runInOwnFolder(o), 0);
        EXPECT_EQ(gRun.quits, 1) << "the quit calls run";
        EXPECT_LT(gRun.updates, 10);
        // Asked to quit, the process keeps the handler to its end: a repeat
        // while it exits is the same request.
        struct sigaction now{};
        sigaction(sig, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_DFL);
    }
    // A run no signal reached leaves the handlers as it found them.
    gRun = {};
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--scene", "AppTest.Run", "--frames", "3"}, o), 0);
    EXPECT_EQ(runInOwnFolder(o), 0);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now{};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
    }
}

TEST(HeadlessRun, ASecondCopyOnTheSameDataFolderSaysSoAndStops) {
    SKIP_IN_WEB_BUILD("flock");
    registerRunScene();
    std::string dir = (std::filesystem::temp_directory_path() / ("talvo-lock-" + testtools::processTag())).string();
    DataDirLock first(dir);
    ASSERT_EQ(first.state(), DataDirLock::State::Held);
    gRun = {};
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--scene", "AppTest.Run", "--frames", "5", "--data-dir", dir}, o), 0);
    LogCapture log;
    EXPECT_EQ(runHeadless(o, "AppTest.Run"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.containsSubstring("another copy of the game is already running"));
    EXPECT_EQ(gRun.updates, 0) << "the second copy does not start";
    Storage::setDataDir("");
    std::filesystem::remove_all(dir);
}

TEST(HeadlessRun, AnUnknownSceneFails) {
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--scene", "AppTest.Nowhere", "--frames", "1"}, o), 0);
    // The failure is expected, so its log is kept out of the test output and switched on again
    // afterwards.
    Log::setStderr(false);
    EXPECT_NE(runHeadless(o, "AppTest.Run"), 0);
    Log::setStderr(true);
}
