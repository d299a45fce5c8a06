#include <regex>

#include "game/AppRun.h"
#include "game/StageFixture.h"
#include "game/bot/Bot.h"

namespace {

// The bot plays `seconds` of the real "Stage" scene in this process.
std::string botRun(uint64_t seed, double seconds, std::vector<std::string>* stages = nullptr) {
    talvo::testing::StageFixture f({}, seed);
    talvo::Bot bot;
    while (f.now() < seconds && !f.h.world.quitRequested()) {
        bot.beforeFrame(f.h.world);
        f.h.step();
    }
    bot.observe(f.h.world);
    if (stages) *stages = bot.stageLines;
    return bot.summary(f.h.world, false);
}

}  // namespace

TEST(BotRun, SameSeedSameRun) {
    std::vector<std::string> stagesA, stagesB;
    std::string a = botRun(11, 40, &stagesA);
    std::string b = botRun(11, 40, &stagesB);
    EXPECT_EQ(a, b);
    EXPECT_EQ(stagesA, stagesB);
    EXPECT_TRUE(std::regex_match(a, std::regex(R"(summary: stage=\d+ score=\d+ gold=\d+ kills=\d+ sim_s=40\.0)")))
        << a;
    ASSERT_FALSE(stagesA.empty());
    EXPECT_EQ(stagesA[0], "stage 1 reached at 1.0 s");
}

TEST(BotRun, SummaryCarriesTheWallTimeLast) {
    talvo::testing::StageFixture f;
    talvo::Bot bot;
    f.h.step();
    EXPECT_TRUE(std::regex_match(bot.summary(f.h.world),
                                 std::regex(R"(summary: stage=0 score=0 gold=0 kills=0 sim_s=0\.0 wall_s=\d+\.\d\d)")));
}

namespace {

// The bot plays stage `stage` (1-9) from its start with everything bought
// until its boss dies; returns whether it did.
bool beatsBossOf(int stage, uint64_t seed, std::string* how) {
    talvo::testing::TempDir dir("boss-" + std::to_string(stage));
    talvo::testing::writeEverythingBought(dir);
    eng::Storage::setDataDir(dir.str());
    talvo::StageManager::FirstStage = stage - 1;
    bool beaten = false;
    {
        talvo::testing::StageFixture f({}, seed);
        talvo::Bot bot;
        while (f.now() < 400 && !f.h.world.quitRequested()) {
            bot.beforeFrame(f.h.world);
            f.h.step();
            if (f.db->NowStage > stage - 1 || f.sm->RunWon) {
                beaten = true;
                break;
            }
        }
        *how = bot.summary(f.h.world, false);
    }
    talvo::StageManager::FirstStage = 0;
    eng::Storage::setDataDir("");
    return beaten;
}

}  // namespace

// Every boss falls to the bot, playing its stage from the start with every
// item and skill level bought, in one of a few seeds.
TEST(BotBosses, EachBossFallsFromItsStageWithEverythingBought) {
    for (int stage = 1; stage <= 9; ++stage) {
        std::string tries;
        bool beaten = false;
        for (uint64_t seed = 1; seed <= 4 && !beaten; ++seed) {
            std::string how;
            beaten = beatsBossOf(stage, seed, &how);
            tries += "\n  seed " + std::to_string(seed) + ": " + how;
        }
        EXPECT_TRUE(beaten) << "the boss of stage " << stage << " was never beaten:" << tries;
    }
}
