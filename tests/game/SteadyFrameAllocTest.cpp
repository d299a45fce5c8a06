// Steady play costs no memory a frame: the lobby standing and a run going
// on (the hero still, the stage's enemies coming and fighting), once every
// pool, cache and list has been used. Headless: the game's logic, its UI
// (texts laid out from their kept runs) and the engine's frame.
#include <gtest/gtest.h>

#include "AllocCount.h"
#include "StageFixture.h"
#include "game/LobbyFixture.h"

namespace {

class SteadyFrameAlloc : public talvo::testing::LobbyTest {};

TEST_F(SteadyFrameAlloc, TheLobbyStandingAllocatesNothing) {
    enter();
    h->step(240);
    for (auto& o : h->world.objects())
        if (auto* t = o->get<eng::Text>()) t->runs();  // as the renderer reads them
    long n = 0;
    {
        testing_alloc::Counted c;
        for (int i = 0; i < 120; ++i) {
            h->step();
            for (auto& o : h->world.objects())
                if (auto* t = o->get<eng::Text>(); t && o->activeInScene()) t->runs();
        }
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
        testing_alloc::Counted c;
        f.h.step(60);
        n = c.count();
    }
    EXPECT_EQ(n, 0);
}

}  // namespace
