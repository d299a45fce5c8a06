// Leaving the app mid-run (focus lost, minimised, background) pauses the run
// as the pause button does, and the back key: while it is down the run pauses
// and saves on every frame; no press resumes, only the resume button.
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

TEST(AppPause, TheBackKeyPausesEveryFrameItIsDownAndOnlyTheResumeButtonResumes) {
    PausedRun r;
    r.h().step(90);
    auto& h = r.h();
    h.log.clear();

    // Pressed and held: paused, and saved on each frame it is down, repeats
    // from the system or not.
    pressBack(h);
    h.step();
    EXPECT_TRUE(r.paused());
    holdBack(h, 10);
    h.step(10);
    EXPECT_TRUE(r.paused());
    EXPECT_EQ(r.saves(), 21);
    releaseBack(h);
    h.step(5);
    EXPECT_EQ(r.saves(), 21) << "released, it asks nothing more";

    // A new press on the panel keeps the run paused.
    pressBack(h);
    h.step();
    releaseBack(h);
    h.step();
    EXPECT_TRUE(r.paused()) << "the back key never resumes";

    // After a pause by leaving the app, too.
    h.tap(h.centerOf("Canvas/PausePanel/ResumeButton"));
    ASSERT_FALSE(r.panelUp());
    h.world.queuePause(true);
    h.world.queuePause(false);
    h.step(3);
    ASSERT_TRUE(r.paused());
    pressBack(h);
    h.step();
    releaseBack(h);
    h.step();
    EXPECT_TRUE(r.paused());

    h.tap(h.centerOf("Canvas/PausePanel/ResumeButton"));
    EXPECT_FALSE(r.panelUp());
    EXPECT_EQ(h.world.timeScale, 1);
    double t = r.now();
    h.step(3);
    EXPECT_GT(r.now(), t);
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
