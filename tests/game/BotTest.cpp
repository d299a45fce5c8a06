#include <regex>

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
