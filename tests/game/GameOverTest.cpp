// The game-over sequence: banking at the hit, the panel's steps in time, the
// tier earned, a won run ended the same way, the restart through the ad
// manager, and the bot's run ending with it.
#include <regex>

#include "game/DeathFixture.h"
#include "game/StageFixture.h"
#include "game/bot/Bot.h"
#include "game/lobby/ShopManager.h"
#include "game/stage/StageManager.h"
#include "game/state/SaveData.h"

using deathtest::DeathRun;

TEST(GameOver, BanksAtTheHitAndShowsTheTierFourPointEightSecondsLater) {
    DeathRun r;
    r.h().step(5);
    r.db().Gold = 1000;
    r.db().BestScore = 10;
    r.db().InGameGold = 340;
    r.db().InGameScore = 1234;
    r.h().log.clear();
    const double hit = r.touch("ENEMY");

    EXPECT_EQ(r.db().Gold, 1340);
    EXPECT_EQ(r.db().BestScore, 1234);
    EXPECT_EQ(r.h().log.count("저장 완료"), 1);
    EXPECT_EQ(r.deathCries(), 1);
    EXPECT_FALSE(r.heroShown("Arrow"));
    EXPECT_FALSE(r.ctrl().AngerOneTime);

    auto* panel = r.run.canvas()->child("GameOverPanel");
    auto* goldText = panel->child("Gold");
    auto* scoreText = panel->child("Score");
    r.stepTo(hit + 1.78);
    EXPECT_FALSE(panel->activeSelf());
    r.stepTo(hit + 1.82);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(r.shown("GameOverPanel/Title"));
    EXPECT_FALSE(r.shown("GameOverPanel/WonLook")) << "a lost run wears the game-over look";
    EXPECT_FALSE(goldText->activeSelf());
    r.stepTo(hit + 2.82);
    EXPECT_TRUE(goldText->activeSelf());
    EXPECT_FALSE(scoreText->activeSelf());
    r.stepTo(hit + 3.5);
    EXPECT_EQ(goldText->get<eng::Text>()->text, "340");
    r.stepTo(hit + 3.82);
    EXPECT_TRUE(scoreText->activeSelf());
    EXPECT_FALSE(r.shown("GameOverPanel/EmblemTitle"));
    r.stepTo(hit + 4.78);
    EXPECT_FALSE(r.shown("GameOverPanel/Emblem"));
    r.stepTo(hit + 4.82);
    EXPECT_EQ(scoreText->get<eng::Text>()->text, "1,234");
    EXPECT_TRUE(r.shown("GameOverPanel/Emblem"));
    EXPECT_TRUE(r.shown("GameOverPanel/EmblemTitle"));

    // Final: nothing more is banked, however long the panel stays.
    r.stepTo(hit + 9);
    EXPECT_EQ(r.db().Gold, 1340);
    EXPECT_EQ(r.h().log.count("저장 완료"), 1);
    EXPECT_TRUE(r.db().PlayerDeath);
}

TEST(GameOver, TheTierIsTheStageReached) {
    struct Case {
        double dieAt;  // the first stage starts 1 s into the run
        int tier;
        const char* title;
    };
    // Dying just before the first stage: it still comes due while the panel
    // counts up, but the tier shown stays the one banked.
    for (Case c : {Case{0.5, 0, "Unranked"}, Case{0.95, 0, "Unranked"}, Case{2.0, 1, "Iron"}}) {
        SCOPED_TRACE(c.title);
        DeathRun r;
        r.db().EmblemLv = 0;
        r.stepTo(c.dieAt);
        double hit = r.touch("BLADE");
        EXPECT_EQ(r.db().EmblemLv, c.tier);
        r.stepTo(hit + 4.85);
        EXPECT_EQ(r.tierTitle(), c.title);
        EXPECT_EQ(r.tiersShown(), std::vector<int>{c.tier});
    }
}

TEST(GameOver, AWonRunIsBankedAndShowsChallengerWithoutARevival) {
    struct Case {
        const char* name;
        bool dyingFirst;  // the angel is at work when the last boss dies
    };
    for (Case c : {Case{"alive", false}, Case{"reviving", true}}) {
        SCOPED_TRACE(c.name);
        talvo::adstest::TempDataDir data("won");
        talvo::testing::StageFixture f([](talvo::PlayerDatabase& db) {
            db.EditMode = true;
            db.NowStage = 8;
            db.WantEnemyCount[8] = 1;
            db.ReaspawnDelay[8] = 0.5f;
            db.ItemBuy[7] = true;
            db.EmblemLv = 3;
            db.Gold = 0;
        });
        auto* ctrl = f.h.world.find<talvo::PlayerCtrl>();
        auto* canvas = f.h.world.findObject("Canvas");
        ASSERT_TRUE(f.stepWhile([&] { return !f.ordinary().empty() && f.ordinary()[0]->started(); }, 15));
        f.killAll();
        ASSERT_TRUE(f.stepWhile([&] { return !f.bosses().empty(); }, 5));
        f.h.step(2);
        if (c.dyingFirst) {
            ctrl->GameOver();
            f.h.step(60);
            ASSERT_TRUE(ctrl->AngerOneTime);
        }
        f.db->InGameGold = 777;
        f.bosses()[0]->Rhit(false, 1000000);
        ASSERT_TRUE(f.stepWhile([&] { return f.sm->RunWon; }, 1));
        const double won = f.now();
        f.h.step();
        EXPECT_TRUE(ctrl->ClearBool);
        EXPECT_EQ(f.db->EmblemLv, 9);
        // The run's gold with the boss's own drop.
        const int banked = f.db->InGameGold;
        EXPECT_GT(banked, 777);
        EXPECT_EQ(f.db->Gold, banked);
        EXPECT_TRUE(f.db->PlayerDeath) << "enemies and attacks stand still";
        EXPECT_FALSE(canvas->child(f.db->Symmetry ? "SkillButtonComR(Clone)" : "SkillButtonComL(Clone)")->activeSelf());
        int cries = 0;
        for (auto& call : f.h.audio().calls)
            cries += call.op == "poolPlay" && call.name.find("talvoDeath") != std::string::npos;
        EXPECT_EQ(cries, 0);

        f.stepUntil(won + 8);
        EXPECT_TRUE(f.db->PlayerDeath) << "no revival after the win";
        EXPECT_FALSE(ctrl->Angel->activeSelf());
        EXPECT_EQ(ctrl->PlayerObject->get<eng::SpriteRenderer>()->color.a, 1.f);
        EXPECT_TRUE(canvas->child("GameOverPanel")->activeSelf());
        EXPECT_EQ(ctrl->NowEmblem->text, "Challenger");
        EXPECT_TRUE(ctrl->tier[9]->activeSelf());
        // The won look in place of the game-over title.
        EXPECT_FALSE(canvas->child("GameOverPanel/Title")->activeSelf());
        EXPECT_TRUE(canvas->child("GameOverPanel/WonLook")->activeSelf());
        EXPECT_EQ(canvas->child("GameOverPanel/WonLook/Title")->get<eng::Text>()->text, "모든 스테이지 클리어!");
        EXPECT_EQ(f.db->Gold, banked) << "banked once";
    }
}

// Shots still in flight after the hit kill, before and during the count-up:
// the panel, the save file and the lobby all show what was banked at the hit.
TEST(GameOver, ThePanelTheSaveAndTheLobbyAgreeWithKillsAfterTheHit) {
    DeathRun r;
    r.h().step(5);
    auto foe = [&](eng::Vec2 at) {
        eng::Object* o = r.h().world.instantiate("Minion", nullptr);
        o->transform.setPosition(at);
        return o->get<talvo::EnemyCtrl>();
    };
    talvo::EnemyCtrl* early = foe({6, 3});
    talvo::EnemyCtrl* late = foe({-6, 3});
    r.h().step(2);
    r.db().Gold = 500;
    r.db().BestScore = 0;
    r.db().GoldPlusAd = true;
    r.db().InGameGold = 120;
    r.db().InGameScore = 300;
    const double hit = r.touch("ENEMY");
    r.stepTo(hit + 0.5);
    early->Ahit(false, 1000000);
    r.stepTo(hit + 3.0);  // the gold counts up, the score not yet
    late->Ahit(false, 1000000);
    r.stepTo(hit + 5);
    ASSERT_TRUE(early->DieBool && late->DieBool);

    auto* panel = r.run.canvas()->child("GameOverPanel");
    talvo::SaveData saved;
    std::vector<std::string> ignored;
    auto file = eng::Storage::readText(eng::Storage::dataDir() + "/JsonFolder/JsonSaveFile.txt");
    ASSERT_TRUE(file);
    ASSERT_EQ(talvo::readJson(*file, saved, ignored), talvo::SaveRead::Ok);
    EXPECT_EQ(saved.gold, 500 + 240);
    EXPECT_EQ(panel->child("Gold")->get<eng::Text>()->text, eng::fmt::N0(float(saved.gold - 500)));
    EXPECT_EQ(saved.bestScore, 300);
    EXPECT_EQ(panel->child("Score")->get<eng::Text>()->text, eng::fmt::N0(float(saved.bestScore)));
    EXPECT_EQ(r.db().Gold, saved.gold);

    r.h().tap(r.h().centerOf("Canvas/GameOverPanel/LobbyButton"));
    r.h().step(3);
    ASSERT_EQ(r.h().world.sceneName(), "Shop");
    auto* shop = r.h().world.find<talvo::ShopManager>();
    ASSERT_TRUE(shop && shop->GoldText.get());
    EXPECT_EQ(shop->GoldText->text, eng::fmt::N0(float(saved.gold)));
}

// The back key does nothing once the run is over, neither on the panel nor
// while it is on its way, and the pause button goes; the panel's own buttons
// lead on.
TEST(GameOver, TheBackKeyDoesNotPauseAnEndedRun) {
    DeathRun r;
    r.h().step(5);
    const double hit = r.touch("ENEMY");
    r.h().log.clear();
    for (double at : {hit + 0.5, hit + 5.0}) {
        // Real time: a paused game would never reach the next moment.
        r.h().stepSeconds(at - r.now());
        r.h().input().backPressed();
        r.h().step();
        EXPECT_FALSE(r.shown("PausePanel")) << at - hit;
        EXPECT_EQ(eng::Time::scale(), 1.f);
    }
    EXPECT_EQ(r.h().log.count("저장 완료"), 0);
    EXPECT_FALSE(r.shown("PauseButton")) << "nothing left to pause";
    EXPECT_TRUE(r.shown("GameOverPanel"));
    EXPECT_TRUE(r.shown("GameOverPanel/EmblemTitle"));
}

// Leaving a run from the pause panel drops its gold: its lobby button asks
// once, and "no" leaves the game paused. The game-over panel's lobby button
// leaves at once (the run is banked).
TEST(LobbyPrompt, ThePausePanelAsksOnceTheGameOverPanelDoesNot) {
    {
        DeathRun r;
        r.h().step(5);
        r.db().Gold = 100;
        r.db().InGameGold = 70;
        r.h().tap(r.h().centerOf("Canvas/PauseButton"));
        r.h().step();
        r.h().tap(r.h().centerOf("Canvas/PausePanel/LobbyButton"));
        r.h().step();
        EXPECT_EQ(r.h().world.sceneName(), "Stage");
        EXPECT_TRUE(r.shown("PausePanel/LobbyPrompt"));
        // A tap on the pause panel's buttons under the prompt reaches none.
        r.h().tap(r.h().centerOf("Canvas/PausePanel/ResumeButton"));
        r.h().step();
        EXPECT_EQ(eng::Time::scale(), 0.f);
        r.h().tap(r.h().centerOf("Canvas/PausePanel/LobbyPrompt/NoButton"));
        r.h().step();
        EXPECT_FALSE(r.shown("PausePanel/LobbyPrompt"));
        EXPECT_TRUE(r.shown("PausePanel"));
        EXPECT_EQ(eng::Time::scale(), 0.f);
        EXPECT_EQ(r.h().world.sceneName(), "Stage");

        r.h().tap(r.h().centerOf("Canvas/PausePanel/LobbyButton"));
        r.h().step();
        r.h().tap(r.h().centerOf("Canvas/PausePanel/LobbyPrompt/YesButton"));
        r.h().step(2);
        EXPECT_EQ(r.h().world.sceneName(), "Shop");
        EXPECT_EQ(r.h().world.find<talvo::PlayerDatabase>()->Gold, 100) << "the run's gold is lost, as told";
    }
    {
        DeathRun r;
        r.h().step(5);
        r.touch("ENEMY");
        r.stepTo(r.now() + 5);
        r.h().tap(r.h().centerOf("Canvas/GameOverPanel/LobbyButton"));
        r.h().step(2);
        EXPECT_EQ(r.h().world.sceneName(), "Shop");
    }
}

TEST(GameOver, RestartFromThePanelGoesThroughTheAdManager) {
    talvo::adstest::FreshAdClientAfter restore;
    auto client = std::make_unique<eng::ScriptedAds>();
    auto* ads = client.get();
    eng::AdClient::set(std::move(client));
    eng::Network::reachability = eng::Reachability::ViaLocalNetwork;
    DeathRun r;
    r.h().step(5);
    ASSERT_TRUE(talvo::GoogleAdmobManager::instance->screenAd->isLoaded());
    r.touch("ENEMY");
    r.h().stepSeconds(5);
    eng::Ref<talvo::PlayerCtrl> run(&r.ctrl());
    auto* restart = r.run.canvas()->child("GameOverPanel/RestartButton")->get<eng::Button>();

    // A roll of 0 online: the interstitial first, the new run when it closes.
    talvo::adstest::seedForRoll(0);
    r.h().log.clear();
    for (auto& f : restart->onClick) f();
    r.h().step();
    EXPECT_EQ(r.h().log.count("저장 완료"), 1);
    EXPECT_EQ(ads->interstitialShows, 1);
    EXPECT_TRUE(run.get()) << "the run stays behind the ad";
    ads->closeInterstitial();
    r.h().step(2);
    EXPECT_FALSE(run.get());
    EXPECT_EQ(r.h().world.sceneName(), "Stage");
    auto* fresh = r.h().world.find<talvo::PlayerCtrl>();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(r.h().world.find<talvo::PlayerDatabase>()->PlayerDeath);
}

TEST(GameOver, ABotRunEndsWhenTheSequenceHasShownTheTier) {
    talvo::adstest::TempDataDir data("deathbot");
    talvo::testing::StageFixture f({}, 3);
    talvo::Bot bot;
    auto* canvas = f.h.world.findObject("Canvas");
    double hit = -1;
    while (f.now() < 30 && !f.h.world.quitRequested()) {
        bot.beforeFrame(f.h.world);
        if (hit < 0 && f.now() >= 3) {
            auto& o = f.h.world.create("Touch");
            o.tag = "ENEMY";
            o.transform.localPosition = f.h.world.findObject("Player")->transform.position();
            o.add<eng::CircleCollider>().radius = 0.2f;
            f.h.step();
            hit = f.now();
            eng::destroy(o);
            continue;
        }
        f.h.step();
    }
    ASSERT_TRUE(f.h.world.quitRequested());
    EXPECT_TRUE(bot.over);
    EXPECT_FALSE(bot.won);
    EXPECT_NEAR(f.now() - hit, 4.8, 0.05);
    EXPECT_TRUE(canvas->child("GameOverPanel/EmblemTitle")->activeInScene());
    EXPECT_TRUE(std::regex_search(bot.summary(f.h.world), std::regex(R"(^summary: stage=1 )")));
}
