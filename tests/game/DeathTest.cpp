// What hurts the hero, and the shield's one absorbed laser.
#include "game/DeathFixture.h"

using deathtest::DeathRun;

namespace {
auto items(bool shield, bool angel) {
    return [=](talvo::PlayerDatabase& db) {
        db.ItemBuy[6] = shield;
        db.ItemBuy[7] = angel;
    };
}
}  // namespace

TEST(DeathHits, TagsThatKillAndTagsThatDoNot) {
    struct Case {
        const char* tag;
        bool shield;
        bool dies;
    };
    const Case cases[] = {
        {"ENEMY", false, true},   {"BLADE", false, true},    {"PIMLASER", false, true},
        {"ENEMY", true, true},    {"BLADE", true, true},     {"PIMLASER", true, false},
        {"WALL", false, false},   {"FROZEN", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.shield ? " with the shield" : ""));
        DeathRun r(items(c.shield, false));
        r.h().step(5);
        ASSERT_TRUE(r.hittable());
        ASSERT_TRUE(r.stickLive());
        r.touch(c.tag);
        r.h().step();
        EXPECT_EQ(r.db().PlayerDeath, c.dies);
        EXPECT_EQ(r.run.animator()->getBool("death"), c.dies);
        EXPECT_EQ(r.stickLive(), !c.dies) << "the stick goes with the hero";
        EXPECT_EQ(r.buttonsShown(), !c.dies);
        // A body or a blade never uses the shield up.
        EXPECT_EQ(r.ctrl().ProjectileShiled, c.shield && std::string(c.tag) != "PIMLASER");
        if (c.dies) {
            EXPECT_FALSE(r.hittable());
        } else if (!c.shield) {
            EXPECT_TRUE(r.hittable());
        }
    }
}

TEST(DeathShield, AbsorbsOneLaserThenTheNextOneKills) {
    DeathRun r(items(true, false));
    r.h().step(5);
    ASSERT_FALSE(r.ctrl().GrimGrey->activeSelf());
    double hit = r.touch("PIMLASER");
    EXPECT_FALSE(r.db().PlayerDeath);
    EXPECT_FALSE(r.ctrl().ProjectileShiled);
    EXPECT_TRUE(r.ctrl().GrimGrey->activeSelf()) << "the shield button greys out";
    EXPECT_TRUE(r.heroShown("GrimSus"));
    EXPECT_FALSE(r.hittable());

    auto* flash = r.run.player()->child("GrimSus")->get<eng::SpriteRenderer>();
    r.stepTo(hit + 0.5);
    EXPECT_NEAR(flash->color.a, 0.25f, 0.02f);
    // Out of reach while the flash fades: a laser now does nothing.
    r.touch("PIMLASER");
    EXPECT_FALSE(r.db().PlayerDeath);
    r.stepTo(hit + 0.95);
    EXPECT_FALSE(r.hittable());
    EXPECT_TRUE(r.heroShown("GrimSus"));
    r.stepTo(hit + 1.05);
    EXPECT_TRUE(r.hittable());
    EXPECT_FALSE(r.heroShown("GrimSus"));
    EXPECT_TRUE(r.stickLive());

    r.touch("PIMLASER");
    EXPECT_TRUE(r.db().PlayerDeath);
    EXPECT_FALSE(r.hittable());
}

TEST(DeathHits, ContactsOfOneFrameCountOnce) {
    // Two lasers at once: the shield takes the first, the hero is out of
    // reach for the second.
    {
        DeathRun r(items(true, false));
        r.h().step(5);
        r.touchAll({"PIMLASER", "PIMLASER"});
        EXPECT_FALSE(r.db().PlayerDeath);
        EXPECT_FALSE(r.ctrl().ProjectileShiled);
    }
    // A body and a blade at once with the angel: one death, one revival,
    // no game over behind it.
    {
        DeathRun r(items(false, true));
        r.h().step(5);
        int gold = r.db().Gold;
        r.db().InGameGold = 300;
        double hit = r.touchAll({"ENEMY", "BLADE"});
        EXPECT_TRUE(r.ctrl().AngerOneTime);
        EXPECT_FALSE(r.ctrl().GameOverBool);
        r.stepTo(hit + 5);
        EXPECT_EQ(r.db().Gold, gold);
        EXPECT_FALSE(r.shown("GameOverPanel"));
        EXPECT_EQ(r.deathCries(), 0);
    }
}

// A body kills even with the shield up, also when a laser the shield would
// take arrives in the same step: the body wins, the shield is not spent,
// and the one death leads to one revival.
TEST(DeathHits, ABodyWinsOverALaserOfTheSameStepInEitherOrder) {
    for (auto order : {std::vector<std::string>{"PIMLASER", "ENEMY"}, std::vector<std::string>{"ENEMY", "PIMLASER"}}) {
        SCOPED_TRACE(order[0] + " first");
        DeathRun r(items(true, true));
        r.h().step(5);
        double hit = r.touchAll(order);
        EXPECT_TRUE(r.db().PlayerDeath);
        EXPECT_TRUE(r.ctrl().AngerOneTime);
        EXPECT_FALSE(r.ctrl().GameOverBool);
        EXPECT_TRUE(r.ctrl().ProjectileShiled);
        EXPECT_FALSE(r.ctrl().GrimGrey->activeSelf());
        EXPECT_FALSE(r.heroShown("GrimSus"));
        r.stepTo(hit + 7.7);
        ASSERT_TRUE(r.hittable());
        // Revived with the shield still up: it takes the next laser.
        r.touch("PIMLASER");
        EXPECT_FALSE(r.db().PlayerDeath);
        EXPECT_FALSE(r.ctrl().ProjectileShiled);
        EXPECT_EQ(r.deathCries(), 0);
    }
}
