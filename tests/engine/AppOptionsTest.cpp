// The app shell: flags and the headless run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"

using namespace eng;

namespace {

int parse(std::vector<std::string> args, AppOptions& o) {
    args.insert(args.begin(), "talvo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parseOptions(int(args.size()), argv.data(), o);
}

struct RunLog {
    int updates = 0, quits = 0;
    long long quitAtUpdate = -1;
};
RunLog gRun;

struct RunProbe : Behaviour<RunProbe> {
    void onUpdate() override {
        ++gRun.updates;
        if (gRun.quitAtUpdate == gRun.updates) App::quit();
    }
    void onQuit() override { ++gRun.quits; }
};

void registerRunScene() {
    static bool once = false;
    if (once) return;
    once = true;
    World::registerScene("AppTest.Run", [](World& w) { w.create("Probe").add<RunProbe>(); });
}

}  // namespace

TEST(AppFlags, ParsesEveryFlag) {
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--scene", "Stage", "--frames", "120", "--data-dir", "/tmp/x", "--seed", "42",
                     "--bot", "--window", "800x600", "--fullscreen", "--screenshot", "a.png", "--fps-cap", "30",
                     "--offline", "--timing"},
                    o),
              0);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Stage");
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_TRUE(o.seedSet);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.windowW, 800);
    EXPECT_EQ(o.windowH, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.fpsCap, 30);
    EXPECT_TRUE(o.offline);
    EXPECT_TRUE(o.timing);
    AppOptions s;
    ASSERT_EQ(parse({"--seconds", "2.5"}, s), 0);
    EXPECT_DOUBLE_EQ(s.seconds, 2.5);
    EXPECT_FALSE(s.headless);
    EXPECT_EQ(s.frames, -1);
}

TEST(AppFlags, ABadFlagGivesStatusTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},          {"--frames"},          {"--frames", "ten"},   {"--frames", "-1"},
        {"--frames", "1.5"}, {"--seconds", "x"},    {"--seconds", "-2"},   {"--scene"},
        {"--scene", ""},     {"--seed", "abc"},     {"--window", "big"},   {"--window", "10x10"},
        {"--fps-cap", "0"},  {"--data-dir"},        {"headless"},          {"--headless", "--frames", "5", "extra"},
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
    const Case cases[] = {
        {{"--headless", "--scene", "AppTest.Run", "--frames", "5"}, 5},
        {{"--headless", "--scene", "AppTest.Run", "--seconds", "0.5"}, 30},
        {{"--headless", "--scene", "AppTest.Run", "--frames", "0"}, 0},
    };
    for (const Case& c : cases) {
        gRun = {};
        AppOptions o;
        ASSERT_EQ(parse(c.args, o), 0);
        EXPECT_EQ(runHeadless(o, "AppTest.Run"), 0);
        // The frame that loads the scene starts its objects on frame 1,
        // so N frames give N updates.
        EXPECT_EQ(gRun.updates, c.updates) << c.args.back();
        EXPECT_EQ(gRun.quits, 1) << "every component hears onQuit once";
    }
}

TEST(HeadlessRun, AppQuitEndsTheRunEarly) {
    registerRunScene();
    gRun = {};
    gRun.quitAtUpdate = 3;
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--frames", "100"}, o), 0);
    EXPECT_EQ(runHeadless(o, "AppTest.Run"), 0);
    EXPECT_EQ(gRun.updates, 3);
    EXPECT_EQ(gRun.quits, 1);
}

TEST(HeadlessRun, AnUnknownSceneFails) {
    AppOptions o;
    ASSERT_EQ(parse({"--headless", "--scene", "AppTest.Nowhere", "--frames", "1"}, o), 0);
    Log::setStderr(false);
    EXPECT_NE(runHeadless(o, "AppTest.Run"), 0);
    Log::setStderr(true);
}
