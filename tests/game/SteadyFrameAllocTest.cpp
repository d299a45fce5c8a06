// Steady play costs no memory a frame: the lobby standing and a run going
// on (the hero still, the stage's enemies coming and fighting), once every
// pool, cache and list has been used. Headless: the game's logic, its UI
// and the engine's frame (the drawing has its own tests).
#include <gtest/gtest.h>

#include "AllocCount.h"
#include "StageFixture.h"
#include "game/LobbyFixture.h"

namespace {

class SteadyFrameAlloc : public talvo::testing::LobbyTest {};

TEST_F(SteadyFrameAlloc, TheLobbyStandingAllocatesNothing) {
    enter();
    h->step(240);
    long n = 0;
    {
        alloc::Counted c;
        h->step(120);
        n = c.count();
    }
    EXPECT_EQ(n, 0);
}

TEST(SteadyFrameAllocRun, ARunGoingOnAllocatesNothing) {
    talvo::testing::StageFixture f([](talvo::PlayerDatabase& db) { db.EditMode = true; });
    // Enemies in, fighting around the hero, for a few seconds.
    ASSERT_TRUE(f.stepWhile([&] { return f.ordinary().size() >= 2; }, 12));
    f.h.step(300);
    long n = 0;
    {
        alloc::Counted c;
        f.h.step(60);
        n = c.count();
    }
    EXPECT_EQ(n, 0);
}

}  // namespace
