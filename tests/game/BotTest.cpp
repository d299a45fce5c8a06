#include <regex>

#include "game/AppRun.h"
#include "game/StageFixture.h"
#include "game/bot/Bot.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"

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

// Plays the real "Stage" scene with `profile` until the hero's first skill
// goes on cooldown; returns when that happened (-1: not within 30 s) and, in
// `firstTarget`, when an enemy first came in reach of a shot.
double firstCastAt(const talvo::Bot::Profile& profile, double* firstTarget) {
    talvo::testing::StageFixture f({}, 5);
    talvo::Bot bot(profile);
    auto* skills = f.h.world.find<talvo::SkillManager>();
    talvo::EdgeMarkers edges = talvo::EdgeMarkers::find();
    auto at = [&](int side, bool y) {
        eng::Vec2 p = edges.side[side]->transform.position();
        return y ? p.y : p.x;
    };
    *firstTarget = -1;
    while (f.now() < 30) {
        // In reach of a shot: some of its body inside the walls' inset.
        if (*firstTarget < 0)
            for (eng::Object* o : f.h.world.objectsWithTag("ENEMY")) {
                auto* ec = o->get<talvo::EnemyCtrl>();
                auto* body = o->get<eng::CircleCollider>();
                if (!ec || !ec->started() || ec->Live != 0 || ec->DieBool || !body || !body->enabled()) continue;
                eng::Vec2 p = o->transform.position();
                float r = body->radius * std::abs(o->transform.lossyScale().x), in = 0.35f;
                if (p.y - r <= at(0, true) - in && p.y + r >= at(1, true) + in && p.x - r <= at(2, false) - in &&
                    p.x + r >= at(3, false) + in)
                    *firstTarget = f.now();
            }
        bot.beforeFrame(f.h.world);
        f.h.step();
        if (skills)
            for (float t : skills->ViewTime)
                if (t > 0) return f.now();
    }
    return -1;
}

}  // namespace

// The novice acts on what it saw a reaction time ago: the bot at its best
// shoots the first enemy in reach at once (nothing is near yet), the novice
// a few hundred milliseconds later.
TEST(BotNovice, ShootsTheFirstEnemyAReactionTimeLaterThanTheBotAtItsBest) {
    double seenBest = 0, seenNovice = 0;
    talvo::Bot::Profile novice;
    ASSERT_TRUE(talvo::Bot::profileNamed("novice", novice));
    double best = firstCastAt({}, &seenBest) - seenBest;
    double late = firstCastAt(novice, &seenNovice) - seenNovice;
    ASSERT_GE(seenBest, 0);
    ASSERT_GE(seenNovice, 0);
    EXPECT_LT(best, 0.05);
    EXPECT_GE(late, 0.2) << "the novice shot " << late << " s after its first target came in reach";
}

TEST(BotNovice, TheAppTakesOnlyAKnownProfileName) {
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
