// Leaving the app mid-run (focus lost, minimised, background) pauses the run
// as the pause button does, and the back key on the pause panel: a new press
// resumes, holding it keeps the game as it is.
#include "game/DeathFixture.h"

using deathtest::DeathRun;

namespace {

// The back key as the window backend delivers it: the key and a back press
// on the first frame, back presses alone while it repeats.
void pressBack(eng::Harness& h) {
    h.input().keyDown(eng::Key::Escape);
    h.input().backPressed();
}
void holdBack(eng::Harness& h, int frames) {
    for (int i = 0; i < frames; ++i) {
        h.input().backPressed();
        h.step();
    }
}
void releaseBack(eng::Harness& h) { h.input().keyUp(eng::Key::Escape); }

struct PausedRun : DeathRun {
    bool panelUp() { return shown("PausePanel"); }
    bool paused() { return h().world.timeScale == 0 && panelUp() && !shown("PauseButton"); }
    int saves() { return h().log.count("저장 완료"); }
};

}  // namespace

TEST(AppPause, LeavingTheAppPausesTheRunAndComingBackKeepsThePanelUp) {
    PausedRun r;
    r.h().step(90);
    ASSERT_FALSE(r.panelUp());
    r.h().log.clear();

    r.h().world.queuePause(true);
    r.h().step();
    EXPECT_TRUE(r.paused());
    EXPECT_GE(r.saves(), 1);
    double frozen = r.now();
    r.h().step(30);
    EXPECT_EQ(r.now(), frozen);

    r.h().world.queuePause(false);
    r.h().step(30);
    EXPECT_TRUE(r.paused()) << "back in the app, the run waits for the player";
    EXPECT_EQ(r.now(), frozen);

    // A second leave while paused changes nothing.
    r.h().world.queuePause(true);
    r.h().world.queuePause(false);
    r.h().step();
    EXPECT_TRUE(r.paused());

    r.h().tap(r.h().centerOf("Canvas/PausePanel/ResumeButton"));
    EXPECT_FALSE(r.panelUp());
    EXPECT_EQ(r.h().world.timeScale, 1);
}

TEST(AppPause, ANewBackPressOnThePanelResumesAndHoldingItChangesNothing) {
    PausedRun r;
    r.h().step(90);
    auto& h = r.h();

    // Press and hold: paused, and still paused while it repeats.
    pressBack(h);
    h.step();
    EXPECT_TRUE(r.paused());
    holdBack(h, 40);
    EXPECT_TRUE(r.paused()) << "a held key does not resume";
    releaseBack(h);
    h.step(5);
    EXPECT_TRUE(r.paused());

    // A new press resumes; holding it on does not pause again.
    pressBack(h);
    h.step();
    EXPECT_FALSE(r.panelUp());
    EXPECT_EQ(h.world.timeScale, 1);
    holdBack(h, 40);
    EXPECT_FALSE(r.panelUp()) << "the press that resumed is spent until released";
    EXPECT_EQ(h.world.timeScale, 1);
    releaseBack(h);
    h.step();

    // After a pause by leaving the app, a new press resumes as well.
    h.world.queuePause(true);
    h.world.queuePause(false);
    h.step(3);
    ASSERT_TRUE(r.paused());
    pressBack(h);
    h.step();
    EXPECT_FALSE(r.panelUp());
    EXPECT_EQ(h.world.timeScale, 1);
}

TEST(AppPause, OverTheLobbyQuestionBackClosesTheQuestionFirst) {
    PausedRun r;
    auto& h = r.h();
    h.step(5);
    pressBack(h);
    h.step();
    releaseBack(h);
    h.tap(h.centerOf("Canvas/PausePanel/LobbyButton"));
    ASSERT_TRUE(r.shown("PausePanel/LobbyPrompt"));
    pressBack(h);
    h.step();
    holdBack(h, 10);
    EXPECT_FALSE(r.shown("PausePanel/LobbyPrompt"));
    EXPECT_TRUE(r.paused()) << "the question closes; the run stays paused";
    releaseBack(h);
    pressBack(h);
    h.step();
    EXPECT_FALSE(r.panelUp());
    EXPECT_EQ(h.world.sceneName(), "Stage");
}

TEST(AppPause, ARunThatIsOverKeepsItsGameOverPanel) {
    PausedRun r;
    r.h().step(5);
    r.touch("ENEMY");
    // Away while the game-over panel is still on its way, and once it is up.
    for (int away = 0; away < 2; ++away) {
        r.h().world.queuePause(true);
        r.h().world.queuePause(false);
        r.h().step();
        EXPECT_FALSE(r.panelUp());
        EXPECT_EQ(r.h().world.timeScale, 1);
        r.stepTo(r.now() + 2);
        EXPECT_TRUE(r.shown("GameOverPanel"));
    }
}
