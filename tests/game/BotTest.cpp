#include <regex>

#include "game/AppRun.h"
#include "game/StageFixture.h"
#include "game/bot/Bot.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "WebBuild.h"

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

// Plays the real "Stage" scene with `profile`; the first enemy is put in
// reach of a shot (three units right of the hero) the frame it shows up.
// Returns how long after that the hero's first skill went on cooldown (-1:
// not within 30 s).
double firstCastAfterAnEnemyShowsInReach(const talvo::Bot::Profile& profile) {
    talvo::testing::StageFixture f({}, 5);
    talvo::Bot bot(profile);
    auto* skills = f.h.world.find<talvo::SkillManager>();
    eng::Object* hero = f.h.world.objectWithTag("PLAYER");
    double shown = -1;
    while (f.now() < 30) {
        if (shown < 0)
            for (talvo::EnemyCtrl* ec : f.ordinary()) {
                auto* body = ec->object().get<eng::CircleCollider>();
                if (ec->DieBool || ec->Live != 0 || !body || !body->enabled()) continue;
                ec->transform().setPosition(hero->transform.position() + eng::Vec2{3, 0});
                shown = f.now();
                break;
            }
        bot.beforeFrame(f.h.world);
        f.h.step();
        if (shown >= 0 && skills)
            for (float t : skills->ViewTime)
                if (t > 0) return f.now() - shown;
    }
    return -1;
}

}  // namespace

// Something new on screen takes the novice a few hundred milliseconds to
// notice and answer; the bot at its best shoots it at once.
TEST(BotNovice, ShootsANewEnemyAFewHundredMillisecondsAfterTheBotAtItsBest) {
    talvo::Bot::Profile novice;
    ASSERT_TRUE(talvo::Bot::profileNamed("novice", novice));
    double best = firstCastAfterAnEnemyShowsInReach({});
    double late = firstCastAfterAnEnemyShowsInReach(novice);
    ASSERT_GE(best, 0);
    ASSERT_GE(late, 0);
    EXPECT_GE(late - best, 0.25) << "best " << best << " s, novice " << late << " s";
}

TEST(BotNovice, TheAppTakesOnlyAKnownProfileName) {
    SKIP_IN_WEB_BUILD("output capture");
    talvo::testing::TempDir d("bot-profile");
    auto bad = talvo::testing::runApp({"--headless", "--bot", "expert", "--seconds", "1", "--data-dir", d.str()});
    EXPECT_EQ(bad.rc, 2);
    EXPECT_NE(bad.err.find("expert"), std::string::npos) << bad.err;
    auto ok = talvo::testing::runApp(
        {"--headless", "--scene", "Stage", "--bot", "novice", "--seconds", "3", "--seed", "5", "--data-dir", d.str()});
    EXPECT_EQ(ok.rc, 0) << ok.err;
    EXPECT_NE(ok.out.find("summary: stage=1 "), std::string::npos) << ok.out;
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
