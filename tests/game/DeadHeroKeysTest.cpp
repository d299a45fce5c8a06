// The keys (and the controller's buttons, which arrive as keys) stand for the
// on-screen skill buttons: while the hero lies dead those buttons are gone,
// and no key may cast, on the way to the game-over panel, on the panel, or
// in the revival before the buttons come back.
#include "game/DeathFixture.h"
#include "game/skills/SkillManager.h"

using deathtest::DeathRun;

namespace {

const eng::Key kCastKeys[] = {eng::Key::Q, eng::Key::W, eng::Key::E, eng::Key::R, eng::Key::A};

size_t shotsOut(talvo::SkillManager& sm) {
    size_t n = 0;
    for (const talvo::MemoryPool* pool : {&sm.QskillPool, &sm.WskillPool, &sm.EskillPool, &sm.RskillPool,
                                          &sm.AskillPool})
        n += pool->activeItems().size();
    return n;
}

// Every cast key, one frame each; then a second to let an E blink land.
void pressAll(DeathRun& r) {
    for (eng::Key k : kCastKeys) {
        r.h().key(k);
        r.h().step();
    }
    r.h().step(60);
}

}  // namespace

TEST(DeadHeroKeys, CastNothingUntilTheButtonsAreBack) {
    for (bool angel : {false, true}) {
        SCOPED_TRACE(angel ? "reviving" : "game over");
        DeathRun r([angel](talvo::PlayerDatabase& db) { db.ItemBuy[7] = angel; });
        r.h().step(5);
        auto* sm = r.h().world.find<talvo::SkillManager>();
        ASSERT_TRUE(sm);
        const double hit = r.touch("ENEMY");
        ASSERT_TRUE(r.db().PlayerDeath);
        ASSERT_FALSE(r.buttonsShown());
        const eng::Vec2 body = r.run.heroPos();

        pressAll(r);
        EXPECT_EQ(shotsOut(*sm), 0u);
        EXPECT_EQ(r.run.heroPos(), body) << "no blink of the body";
        for (float left : sm->ViewTime) EXPECT_LE(left, 0.f) << "no cooldown started";

        if (!angel) {
            r.stepTo(hit + 5);
            ASSERT_TRUE(r.shown("GameOverPanel"));
            pressAll(r);
            EXPECT_EQ(shotsOut(*sm), 0u) << "nor over the game-over panel";
            EXPECT_EQ(r.run.heroPos(), body);
        } else {
            // From the revival's sixth step the buttons are back, and so are the keys.
            r.stepTo(hit + 4.4);
            ASSERT_TRUE(r.buttonsShown());
            r.h().key(eng::Key::Q);
            r.h().step();
            EXPECT_EQ(sm->QskillPool.activeItems().size(), 1u);
        }
    }
}
