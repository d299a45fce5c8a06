/*
 * Runs enemies and bosses in a stage and checks their lookups, chase, freezing, hits, death and
 * placement on an edge. A test either places a template itself, mostly through OneEnemy, or waits
 * for the stage to spawn one, then calls the hit methods directly and steps the harness to see
 * what follows. Lost hp shows at once, while awards, fading and removal are read after a step. One
 * step is 1/60 s, so durations are compared with a tolerance of a frame or so.
 */
#include "game/StageFixture.h"
#include "game/stage/EnemyAttacks.h"

using talvo::EnemyCtrl;
using talvo::testing::StageFixture;

namespace {

// One enemy of a template placed in the running stage, past its first frame.
struct OneEnemy : StageFixture {
    EnemyCtrl* ec = nullptr;
    // The first step lets the stage and its hero come up before the enemy exists; the second lets
    // the enemy do its own start, so its fields are filled when a test body begins. The world owns
    // the object, and ec only points into it.
    explicit OneEnemy(const char* name, eng::Vec2 at = {4, 0}) {
        h.step();
        auto* o = h.world.instantiate(name, nullptr);
        o->transform.setPosition(at);
        ec = o->get<EnemyCtrl>();
        h.step();
    }
};

}  // namespace

TEST(EnemyCtrlStart, TemplatesCarryWhatTheControllerLooksUp) {
    const char* all[] = {"Minion", "Morvik", "Skarn", "Daltor", "Vespar", "Branok", "Quorin",
                         "BossMinion", "BossMorvik", "BossSkarn", "BossBranok", "BossVespar", "BossDaltor",
                         "BossQuorin", "BossDaltorElite", "BossTalvo"};
    StageFixture f;
    f.h.step();
    for (const char* name : all) {
        auto* o = f.h.world.instantiate(name, nullptr);
        ASSERT_NE(o, nullptr) << name;
        f.h.step();
        auto* ec = o->get<EnemyCtrl>();
        ASSERT_NE(ec, nullptr) << name;
        EXPECT_EQ(o->tag, "ENEMY") << name;
        // Searching from position 0 backwards can match only at the front, so "BossSkarn" gives
        // true, while "Skarn" finds nothing and gives false.
        EXPECT_EQ(ec->IamBoss, std::string(name).rfind("Boss", 0) == 0) << name;
        EXPECT_GT(ec->orHp, 0) << name;
        EXPECT_EQ(ec->hp, ec->orHp);
        EXPECT_EQ(ec->orSpeed, ec->MovingSpeed);
        EXPECT_EQ(ec->sp.get(), o->child("Sprite")->get<eng::SpriteRenderer>()) << name;
        EXPECT_EQ(ec->animator.get(), o->child("Sprite")->get<eng::Animator>()) << name;
        EXPECT_TRUE(ec->animator->has("attackKind")) << name;
        EXPECT_EQ(ec->co.get(), o->get<eng::CircleCollider>()) << name;
        ASSERT_NE(ec->Wanimator.get(), nullptr) << name;
        EXPECT_TRUE(ec->Wanimator->has("idle"));
        EXPECT_FALSE(ec->HitW->activeSelf());
        EXPECT_EQ(ec->Target.get(), f.h.world.objectWithTag("PLAYER"));
        // Only the body is "ENEMY"; the sensors carry no hurting tag.
        for (int i = 0; i < o->transform.childCount(); ++i) EXPECT_EQ(o->childAt(i)->tag, "") << name;
        EXPECT_NE(o->getInChildren<talvo::EnemyFrozen>(), nullptr) << name;
        // The enemy is removed and a frame passes before the next template is made, so each one is
        // checked without its predecessor.
        f.h.world.destroy(o);
        f.h.step();
    }
}

TEST(EnemyCtrlMove, ChasesTheHeroAlongItsFacing) {
    OneEnemy e("Minion", {4, 3});
    eng::Vec2 hero = e.h.world.objectWithTag("PLAYER")->transform.position();
    eng::Vec2 before = e.ec->transform().position();
    e.h.step(30);
    eng::Vec2 after = e.ec->transform().position();
    // Thirty frames are half a second, so the enemy should cover half of orSpeed.
    EXPECT_NEAR(eng::distance(before, after), e.ec->orSpeed * 0.5f, 0.05f);
    EXPECT_LT(eng::distance(after, hero), eng::distance(before, hero));
    eng::Vec2 to = (hero - after).normalized();
    // Both vectors have length one, so a dot product of 1 means the enemy points straight at the
    // hero.
    EXPECT_NEAR(eng::dot(e.ec->transform().right(), to), 1, 1e-3);
}

TEST(EnemyCtrlMove, FreezesWhileTheHeroIsDeadAndRestartsItsRoutine) {
    OneEnemy e("Minion");
    ASSERT_TRUE(e.ec->CorutineRunning);
    // The id tells a restart from a resumption: a routine that merely carried on would keep it.
    uint64_t routine = e.ec->EnemyRoutine.id;
    e.db->PlayerDeath = true;
    // One frame for the enemy to notice the death. The resting position is read after it, so
    // movement during that frame does not count.
    e.h.step();
    eng::Vec2 p = e.ec->transform().position();
    e.h.step(60);
    EXPECT_EQ(e.ec->transform().position(), p);
    EXPECT_EQ(e.ec->animator->speed, 0);
    EXPECT_FALSE(e.ec->CorutineRunning);
    e.db->PlayerDeath = false;
    e.h.step();
    // A fresh run of the kind's routine, from its first step.
    EXPECT_TRUE(e.ec->CorutineRunning);
    EXPECT_NE(e.ec->EnemyRoutine.id, routine);
    EXPECT_EQ(e.ec->animator->speed, 1);
    e.h.step(5);
    EXPECT_NE(e.ec->transform().position(), p);
}

TEST(EnemyCtrlDeath, ZeroHpDiesOnceAwardsAtOnceAndRecyclesAfterOneSecond) {
    StageFixture f([](talvo::PlayerDatabase& db) {
        db.EditMode = true;
        db.NowStage = 3;
        // With thirty kills wanted, the single kill below does not finish the stage's ordinary
        // enemies.
        db.WantEnemyCount[3] = 30;
    });
    ASSERT_TRUE(f.stepWhile([&] { return !f.ordinary().empty(); }, 15));
    f.h.step(2);
    EnemyCtrl* ec = f.ordinary()[0];
    // Totals before the hit, so that the checks below measure only what this one death adds.
    int score = f.db->InGameScore, gold = f.db->InGameGold, deaths = f.db->EnemyDeathCount;
    // Exactly to zero, then more hits in the same frame.
    ec->Ahit(false, ec->hp);
    EXPECT_EQ(ec->hp, 0);
    ec->Qhit(false, 100);
    f.h.step();
    // A hit one frame after the death, while the dead enemy is still active and waiting to be
    // recycled, must not count as another kill.
    ec->Ehit(false, 100);
    f.h.step();
    EXPECT_EQ(f.db->EnemyDeathCount, deaths + 1);
    EXPECT_EQ(f.db->InGameScore, score + f.db->ScoreValue[3]);
    EXPECT_EQ(f.db->InGameGold, gold + f.db->GoldValue[3]);
    EXPECT_TRUE(ec->DieBool);
    EXPECT_FALSE(ec->co->enabled());
    EXPECT_EQ(ec->sp->color.a, 0);
    EXPECT_EQ(ec->Live, 0);
    // Two steps have run since the killing hit, so the death is dated two step lengths back. The
    // second is then met within 0.04 s, a little over two frames.
    double died = f.now() - f.h.stepLength() * 2;
    eng::Vec2 p = ec->transform().position();
    // The pool switches the object off instead of destroying it, which is why ec can still be read
    // afterwards.
    ASSERT_TRUE(f.stepWhile([&] { return !ec->object().activeSelf(); }, 2));
    EXPECT_NEAR(f.now() - died, 1.0, 0.04);
    EXPECT_EQ(ec->transform().position(), p);  // it stood still while dying
    // Back in the pool with its start state.
    EXPECT_EQ(ec->Live, 0);
    EXPECT_EQ(ec->hp, ec->orHp);
    EXPECT_FALSE(ec->DieBool);
    EXPECT_TRUE(ec->co->enabled());
    EXPECT_EQ(ec->sp->color.a, 1);
    EXPECT_EQ(f.db->InGameScore, score + f.db->ScoreValue[3]);
}

TEST(EnemyCtrlDeath, BossAwardsItsStageValuesAndDestroysItself) {
    StageFixture f([](talvo::PlayerDatabase& db) {
        db.EditMode = true;
        // The stage number is the index of the boss's awards, here entry 2, and clearing the stage
        // moves it on to 3.
        db.NowStage = 2;
    });
    f.h.step();
    // Under the stage manager, as the stage's boss call places it.
    auto* boss = f.h.world.instantiate("BossSkarn", &f.sm->object());
    f.h.step(3);
    auto* ec = boss->get<EnemyCtrl>();
    // The Ref reads null once the object is destroyed. The plain pointers boss and ec dangle from
    // then on and must not be used after the next step.
    eng::Ref<eng::Object> alive = boss;
    int score = f.db->InGameScore, gold = f.db->InGameGold;
    // Five more than the remaining hp, so this death also covers a hit that overshoots zero.
    ec->Rhit(false, ec->hp + 5);
    f.h.step();
    EXPECT_EQ(f.db->InGameScore, score + f.db->BossScoreValue[2]);
    EXPECT_EQ(f.db->InGameGold, gold + f.db->BossGoldValue[2]);
    EXPECT_EQ(alive.get(), nullptr);  // gone at the end of the frame of its death
    EXPECT_TRUE(f.db->BossClear);
    f.h.step();
    EXPECT_TRUE(f.bosses().empty());
    EXPECT_EQ(f.db->NowStage, 3);
}

TEST(EnemyCtrlHits, ShieldAbsorbsForAFewHundredthsOfASecond) {
    for (const char* name : {"Vespar", "BossVespar"}) {
        OneEnemy e(name);
        auto* ec = e.ec;
        // The collider is wider while the shield is up: Vespar shrinks from 0.6 to 0.4 when it
        // goes, BossVespar from 0.45 to 0.25.
        float shielded = std::string(name) == "Vespar" ? 0.6f : 0.45f;
        float bare = std::string(name) == "Vespar" ? 0.4f : 0.25f;
        ASSERT_TRUE(ec->ShieldBool);
        EXPECT_FLOAT_EQ(ec->co->radius, shielded);
        EXPECT_TRUE(ec->object().child("Sprite/Shield")->activeSelf());
        int hp = ec->hp;
        // Cleared first, so that finding it true can only be the work of the hit that follows.
        e.db->QHit = false;
        ec->Qhit(true, 400);  // a Q on the shield still counts as a Q hit
        EXPECT_TRUE(e.db->QHit);
        EXPECT_EQ(ec->hp, hp);
        EXPECT_FALSE(ec->HitW->activeSelf());  // nor starts the mark's burst
        e.h.step(2);  // 0.033 s: still absorbing
        ec->Ahit(false, 50);
        // The shield takes the W as well, so no mark is left behind for a later hit to burst.
        ec->Whit();
        EXPECT_EQ(ec->hp, hp);
        EXPECT_FALSE(ec->hitW);
        e.h.step(1);  // 0.05 s: gone
        EXPECT_FALSE(ec->ShieldBool) << name;
        e.h.step();  // the body follows on its next frame
        EXPECT_FLOAT_EQ(ec->co->radius, bare);
        EXPECT_FALSE(ec->object().child("Sprite/Shield")->activeSelf());
        ec->Ahit(false, 50);
        EXPECT_EQ(ec->hp, hp - 50) << name;
    }
}

TEST(EnemyCtrlHits, WMarksWithoutDamageAndBurstsOnTheNextMarkedHit) {
    OneEnemy e("Morvik");
    auto* ec = e.ec;
    int hp = ec->hp;
    ec->Whit();
    EXPECT_TRUE(ec->hitW);
    EXPECT_TRUE(ec->HitW->activeSelf());
    EXPECT_EQ(ec->hp, hp);
    // Half a second is longer than the 0.3 s burst, so a mark that is still there is not running
    // on the burst's timer.
    e.h.step(30);
    EXPECT_TRUE(ec->hitW);  // the mark waits for the next hit

    ec->Ahit(true, 50);
    EXPECT_EQ(ec->hp, hp - 50);
    EXPECT_TRUE(ec->Wanimator->getBool("idle"));
    // Taken before stepping because the hit lands between frames. The burst's 0.3 s is 18 frames,
    // and the tolerance is just over one.
    double at = e.now();
    e.h.step();
    EXPECT_TRUE(ec->hitW);
    ASSERT_TRUE(e.stepWhile([&] { return !ec->hitW; }, 1));
    EXPECT_NEAR(e.now() - at, 0.3, 0.02);
    EXPECT_FALSE(ec->HitW->activeSelf());
    EXPECT_FALSE(ec->Wanimator->getBool("idle"));
}

TEST(EnemyCtrlMove, RandomPosPutsItOnAnEdge) {
    OneEnemy e("BossDaltor");
    // Repeated because the position is random and one draw would exercise a single outcome.
    for (int i = 0; i < 50; ++i) {
        EnemyCtrl::RandomPos(e.ec->transform());
        ASSERT_TRUE(talvo::testing::onEnemyEdge(e.ec->transform().position()));
    }
}
