// The developer start at a given stage, from the command line to the run.
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "game/AppRun.h"
#include "game/StageFixture.h"
#include "WebBuild.h"

namespace {

// Builds what main would receive: args is a copy, so the program name can go in front. The
// pointers are taken only after that insert, which may move the strings, and the closing null is
// not counted in argc.
int parse(std::vector<std::string> args, eng::AppOptions& o) {
    args.insert(args.begin(), "talvo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return eng::parseOptions(int(args.size()), argv.data(), o);
}

// The switch is process-wide: every test leaves it as play has it.
struct FirstStageReset {
    ~FirstStageReset() { talvo::StageManager::FirstStage = 0; }
};

}  // namespace

TEST(StartStage, OutOfRangeStagesAreRefused) {
    SKIP_IN_WEB_BUILD("output capture");
    FirstStageReset reset;
    for (const char* bad : {"0", "-1", "2.5", "x", "10", "1000"}) {
        eng::AppOptions o;
        testing::internal::CaptureStderr();
        int rc = parse({"--start-stage", bad}, o);
        // Either step may refuse the value; configureApp runs only when parsing let it through.
        // The capture spans both, so the message is found whichever of them wrote it.
        if (rc == 0) rc = talvo::configureApp(o);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 2) << bad;
        EXPECT_NE(err.find("--start-stage"), std::string::npos) << bad;
        EXPECT_EQ(talvo::StageManager::FirstStage, 0) << bad;
    }
    eng::AppOptions o;
    testing::internal::CaptureStdout();
    parse({"--help"}, o);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("--start-stage"), std::string::npos)
        << "a developer switch stays out of the player's usage text";
}

TEST(StartStage, TheAppRunBeginsAtTheStageInTheStageScene) {
    SKIP_IN_WEB_BUILD("output capture");
    talvo::testing::TempDir d("start-stage");
    auto r = talvo::testing::runApp(
        {"--headless", "--bot", "--start-stage", "3", "--seconds", "2", "--seed", "5", "--data-dir", d.str()});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The switch counts stages from 1, as the report does. Two seconds are enough, since the stage
    // is reached 1 s in.
    EXPECT_NE(r.out.find("stage 3 reached at 1.0 s"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("stage 1 reached"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("summary: stage=3 "), std::string::npos) << r.out;
}

TEST(StartStage, NotEditModeTheHeroCanBeHitAndTheStagesBossComes) {
    // Declared ahead of the fixture, so it is destroyed after it, also when a failed ASSERT leaves
    // the test early.
    FirstStageReset reset;
    // Counted from 0: 6 is the seventh stage, so StageClear reads 7 once that stage is prepared.
    talvo::StageManager::FirstStage = 6;
    // A saved stage number does not matter: the start stage wins.
    talvo::testing::StageFixture f([](talvo::PlayerDatabase& db) {
        db.NowStage = 2;
        // With a quota of one, a single kill is enough to bring the boss.
        db.WantEnemyCount[6] = 1;
    });
    f.stepUntil(1.1);
    EXPECT_EQ(f.db->NowStage, 6);
    EXPECT_EQ(f.db->StageClear, 7);
    auto* hit = f.h.world.findObject("Player")->get<eng::CircleCollider>();
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->enabled());
    ASSERT_TRUE(f.stepWhile([&] { return !f.ordinary().empty() && f.ordinary()[0]->started(); }, 15));
    f.killAll();
    ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
    EXPECT_EQ(f.bosses()[0]->object().name, f.sm->BossObject[6]->name + "(Clone)");
}
