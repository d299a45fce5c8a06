// The HUD's banking at game over, the count-up, and pause, resume, restart
// and the way back to the lobby through the bound buttons.
#include <climits>

#include "game/StateFixture.h"
#include "game/hud/UIManager.h"
#include "scenes/Parts.h"

using namespace talvo;
using namespace talvo::testing;

namespace {

// Each box is 160 by 120 unless the caller resizes it. `button` adds both an Image and a Button,
// the pair the tests tap. The new object is returned so that a caller can go on to add a Text or
// switch it off.
eng::Object& uiBox(eng::World& w, const char* name, eng::Object* parent, eng::Vec2 at, bool button) {
    auto& o = w.create(name, parent);
    auto& rt = o.add<eng::RectTransform>();
    rt.anchoredPosition = at;
    rt.size = {160, 120};
    if (button) {
        o.add<eng::Image>();
        o.add<eng::Button>();
    }
    return o;
}

// The long-lived objects, a tiny HUD with the names the manager binds, and
// the real UIManager scene data.
void buildHudFixture(eng::World& w) {
    scenes::addPlayerDatabase(w);
    scenes::addSaveManager(w);
    auto& canvas = w.create("Canvas");
    canvas.add<eng::RectTransform>();
    canvas.add<eng::Canvas>();
    uiBox(w, "PauseButton", &canvas, {800, 400}, true);
    auto& panel = uiBox(w, "PausePanel", &canvas, {0, 0}, false);
    panel.get<eng::RectTransform>()->size = {1000, 800};
    // The three buttons sit 200 apart and are 120 high, so 80 units lie between neighbours and a
    // tap on one centre cannot land on another.
    uiBox(w, "ResumeButton", &panel, {0, 200}, true);
    uiBox(w, "RestartButton", &panel, {0, 0}, true);
    uiBox(w, "LobbyButton", &panel, {0, -200}, true);
    uiBox(w, "Score", &canvas, {-800, 400}, false).add<eng::Text>();
    auto& over = uiBox(w, "GameOverPanel", &canvas, {0, 0}, false);
    // Hidden at the start of the scene; a test that wants its buttons has to switch the panel on
    // first.
    over.setActive(false);
    auto& plus = uiBox(w, "GoldPlusText", &over, {0, 300}, false);
    plus.add<eng::Text>().text = "x2";
    uiBox(w, "RestartButton", &over, {-200, -200}, true);
    uiBox(w, "LobbyButton", &over, {200, -200}, true);
    // The manager is added after the objects whose names it binds. Its GoldPlusText is then set by
    // hand from `plus`, which needs both the text and the manager to exist already.
    scenes::addUIManager(w);
    w.findObject("UIManager")->get<UIManager>()->GoldPlusText = plus.get<eng::Text>();
}

// Each test starts one frame into the small HUD scene. The scene has to be registered before it is
// loaded by name, and `ui` and `db` are looked up only after that frame. The log is cleared last,
// so a count of save messages starts at zero. A test that loads the scene again must look up
// whatever it still uses from it.
class HudSceneChange : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        eng::World::registerScene("HudFixture", buildHudFixture);
        h.load("HudFixture");
        h.step();
        ui = h.world.find<UIManager>();
        db = h.world.find<PlayerDatabase>();
        h.log.clear();
    }
    eng::Object* obj(const char* path) { return h.world.findObject(path); }
    // Reached through the canvas's child(), which also gives the panel while it is switched off.
    eng::Object* panel() { return h.world.findObject("Canvas")->child("PausePanel"); }

    eng::Harness h;
    UIManager* ui = nullptr;
    PlayerDatabase* db = nullptr;
};

}  // namespace

// SetUp has already run the first frame, so this test only looks. The fixture makes four canvas
// children with the pause panel at index 1; finding it last means that the manager moved it. The
// gold notice was built switched on, so its own flag must have been cleared as well.
TEST_F(HudSceneChange, FirstFrameHidesThePanelAndPutsItOnTop) {
    EXPECT_FALSE(panel()->activeSelf());
    EXPECT_TRUE(obj("Canvas/PauseButton")->activeInScene());
    auto* canvas = obj("Canvas");
    EXPECT_EQ(panel()->transform.siblingIndex(), canvas->transform.childCount() - 1);
    EXPECT_FALSE(ui->GoldPlusText->object().activeSelf());
}

TEST_F(HudSceneChange, PauseSavesAndStopsTimeResumeRestartsIt) {
    // Changed in the record only, so finding 55 in the file shows that the pause wrote the current
    // values.
    db->Gold = 55;
    h.tap(h.centerOf("Canvas/PauseButton"));
    EXPECT_EQ(h.log.count("저장 완료"), 1);
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 55);
    EXPECT_TRUE(panel()->activeSelf());
    EXPECT_FALSE(obj("Canvas")->child("PauseButton")->activeSelf());
    EXPECT_EQ(h.world.timeScale, 0);
    double frozen = h.world.now();
    // Frames go on while the scale is 0, but game time must not move. The resume tap below has to
    // work in this state too.
    h.step(10);
    EXPECT_EQ(h.world.now(), frozen);

    h.tap(h.centerOf("Canvas/PausePanel/ResumeButton"));
    EXPECT_FALSE(panel()->activeSelf());
    EXPECT_TRUE(obj("Canvas/PauseButton")->activeInScene());
    EXPECT_EQ(h.world.timeScale, 1);
    EXPECT_EQ(h.log.count("저장 완료"), 1) << "resuming does not save";
}

// Pausing while already paused is not skipped: three frames with the key give three saves. The
// fourth frame has no key press and must add none.
TEST_F(HudSceneChange, HeldBackKeySavesAndPausesEveryFrame) {
    for (int i = 0; i < 3; ++i) {
        h.input().backPressed();
        h.step();
    }
    EXPECT_EQ(h.log.count("저장 완료"), 3);
    EXPECT_TRUE(panel()->activeSelf());
    EXPECT_EQ(h.world.timeScale, 0);
    h.step();
    EXPECT_EQ(h.log.count("저장 완료"), 3);
}

TEST_F(HudSceneChange, RestartAndLobbyButtonsSaveThenChangeScene) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (Case c : {Case{"RestartButton", "Stage"}, Case{"LobbyButton", "Shop"}}) {
        SCOPED_TRACE(c.button);
        h.load("HudFixture");
        h.step();
        h.log.clear();
        h.tap(h.centerOf("Canvas/PauseButton"));
        // Looked up again because the scene was loaded anew in this turn. The gold is set after
        // the pause has saved, so only the button's own save can put 999 in the file.
        db = h.world.find<PlayerDatabase>();
        db->Gold = 999;
        h.tap(h.centerOf(std::string("Canvas/PausePanel/") + c.button));
        EXPECT_EQ(h.log.count("저장 완료"), 2) << "the button leaves at once, saved";
        EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 999);
        // The save is complete within the tap, but the new scene's name is read one frame later.
        h.step();
        EXPECT_EQ(h.world.sceneName(), c.scene);
        EXPECT_EQ(h.world.find<PlayerDatabase>()->Gold, 999);
    }
}

// These buttons share their names with those of the pause panel, so binding by name must cover
// both sets. No pause comes first, hence one save here and not two.
TEST_F(HudSceneChange, GameOverPanelButtonsAreBoundToo) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (Case c : {Case{"RestartButton", "Stage"}, Case{"LobbyButton", "Shop"}}) {
        SCOPED_TRACE(c.button);
        h.load("HudFixture");
        h.step();
        h.log.clear();
        h.world.findObject("Canvas")->child("GameOverPanel")->setActive(true);
        h.tap(h.centerOf(std::string("Canvas/GameOverPanel/") + c.button));
        EXPECT_EQ(h.log.count("저장 완료"), 1);
        h.step();
        EXPECT_EQ(h.world.sceneName(), c.scene);
    }
}

// With no canvas there are no buttons to tap, so Pause and Play are called directly. They must
// still save and switch the time scale when there is no panel to show or hide.
TEST_F(HudSceneChange, WithoutTheHudObjectsNothingBreaks) {
    eng::World::registerScene("BareHud", [](eng::World& w) {
        scenes::addPlayerDatabase(w);
        scenes::addSaveManager(w);
        scenes::addUIManager(w);
    });
    h.load("BareHud");
    h.step(3);
    auto* bare = h.world.find<UIManager>();
    bare->Pause();
    EXPECT_EQ(h.world.timeScale, 0);
    bare->Play();
    EXPECT_EQ(h.world.timeScale, 1);
    EXPECT_TRUE(h.log.contains("저장 완료"));
}

// ------------------------------------------------------------ banking

TEST_F(HudSceneChange, FirstSaveBanksTheRun) {
    // The first columns set up the record before the call, the `want` ones give the record after
    // it, and `notice` tells whether the gold text is showing.
    struct Case {
        const char* name;
        bool ad;
        int runGold, gold, runScore, best, stageClear, emblem;
        int wantGold, wantBest, wantEmblem;
        bool notice;
    };
    // With the ad, 1000 + 2 x 120 = 1240; without it, 1120. Best score and emblem keep the larger
    // value: a stage clear of 2 lifts emblem 1 to 2, while 1 leaves 6 alone. In the last row the
    // doubled gold would pass INT_MAX by 19, so the doubling itself must be capped, not just the
    // sum.
    const Case cases[] = {
        {"doubled by the ad", true, 120, 1000, 300, 200, 2, 1, 1240, 300, 2, true},
        {"single gold", false, 120, 1000, 300, 200, 2, 1, 1120, 300, 2, false},
        {"worse run keeps the bests", false, 50, 0, 100, 8350, 1, 6, 50, 8350, 6, false},
        {"purse saturates", false, 100, INT_MAX - 10, 0, 0, 0, 0, INT_MAX, 0, 0, false},
        {"doubling saturates", true, INT_MAX / 2 + 10, 0, 0, 0, 0, 0, INT_MAX, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every input is set on each turn, since the same record serves all cases. The notice
        // carries over from the turn before, so the second case also proves that FirstSave hides
        // it again.
        db->GoldPlusAd = c.ad;
        db->InGameGold = c.runGold;
        db->Gold = c.gold;
        db->InGameScore = c.runScore;
        db->BestScore = c.best;
        db->StageClear = c.stageClear;
        db->EmblemLv = c.emblem;
        h.log.clear();
        ui->FirstSave();
        EXPECT_EQ(db->Gold, c.wantGold);
        EXPECT_EQ(db->BestScore, c.wantBest);
        EXPECT_EQ(db->EmblemLv, c.wantEmblem);
        EXPECT_FALSE(db->GoldPlusAd);
        EXPECT_EQ(ui->GoldPlusText->object().activeSelf(), c.notice);
        EXPECT_EQ(h.log.count("저장 완료"), 1);
        // The file must hold the cleared flag, so the flag has to be reset before the save is
        // written; otherwise a reload would double another run.
        auto file = nlohmann::json::parse(readSave());
        EXPECT_EQ(file["gold"], c.wantGold);
        EXPECT_EQ(file["goldPlusAd"], false);
    }
}

// 2 x 120 gives 240, then a plain 120 gives 360. A flag left standing would give 480.
TEST_F(HudSceneChange, TheAdDoublesOnlyTheNextRun) {
    db->GoldPlusAd = true;
    db->Gold = 0;
    db->InGameGold = 120;
    ui->FirstSave();
    EXPECT_EQ(db->Gold, 240);
    db->InGameGold = 120;
    ui->FirstSave();
    EXPECT_EQ(db->Gold, 360);
}

// Both totals start 5 below the limit and get 100 more; a plain int sum would overflow.
TEST_F(HudSceneChange, RunScoreAndGoldSaturate) {
    db->InGameScore = INT_MAX - 5;
    ui->InGameScore(100);
    EXPECT_EQ(db->InGameScore, INT_MAX);
    db->InGameGold = INT_MAX - 5;
    ui->InGameGold(*obj("Canvas"), 100);
    EXPECT_EQ(db->InGameGold, INT_MAX);
}

// ------------------------------------------------------------ count-up

TEST_F(HudSceneChange, CountUpTakesHalfASecondOfGameTime) {
    auto& text = *obj("Canvas/Score")->get<eng::Text>();
    db->InGameScore = 0;
    ui->ScoreEffect(text);
    EXPECT_EQ(text.text, "0") << "a target of 0 shows at once";
    EXPECT_EQ(ui->runningRoutines(), 0);

    db->InGameScore = 12000;
    ui->ScoreEffect(text);
    // 15 frames are a quarter of a second, half of the count, so about 6,000 is expected. The wide
    // bounds leave room for a frame's difference.
    h.step(15);
    // The commas must go first: stoi stops at the first one and would read "6,000" as 6.
    std::string digits;
    for (char ch : text.text)
        if (ch != ',') digits += ch;
    int shown = std::stoi(digits);
    EXPECT_GT(shown, 4000);
    EXPECT_LT(shown, 8000);
    // 35 frames in all, a little over the half second, so the exact target must be showing and the
    // routine must have ended.
    h.step(20);
    EXPECT_EQ(text.text, "12,000");
    EXPECT_EQ(ui->runningRoutines(), 0);
}

TEST_F(HudSceneChange, CountUpStartedWhilePausedWaitsForTime) {
    auto& text = *obj("Canvas/Score")->get<eng::Text>();
    db->InGameGold = 3000;
    h.world.timeScale = 0;
    h.step();
    ui->GoldEffect(text);
    // Half a second of frames would finish the count if it ran on real time; with the scale at 0
    // it must not leave 0.
    h.step(30);
    EXPECT_EQ(text.text, "0");
    db->InGameGold = 5;  // the target was taken at the call
    h.world.timeScale = 1;
    h.step(40);
    EXPECT_EQ(text.text, "3,000");
}
