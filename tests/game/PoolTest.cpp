/*
 * Tests the fixed-size object pools behind the skills, first alone and then inside a running skill
 * world. The first two tests drive a pool by hand and use a counting behaviour to tell a first
 * creation from a reactivation. The others let the first world step fill the pools, then follow
 * copies from pool to slot array, through flight and explosion, and back once Live is 1. The world
 * is stepped before filling, the sweep or destruction is checked, so the order of casts, steps and
 * checks matters.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "game/skills/MemoryPool.h"
#include "game/skills/Moving.h"
#include "game/skills/SkillCtrl.h"

using namespace eng;
using talvo::MemoryPool;

namespace {
// Counts the runs of onCreate. A copy that was never taken reads 0, and one taken twice still
// reads 1, which is how the tests tell creation from mere reactivation.
struct Counter : Behaviour<Counter> {
    int created = 0;
    void onCreate() override { ++created; }
};

// A template with a counter and a child, placed away from the origin.
Object& prototype(World& w) {
    auto& t = w.create("Shot");
    t.setActive(false);  // a template: never created itself
    // Differs from the pack's position in the first test, so a copy that kept its local placement
    // under the pack at (10, 0) would land at (12, 3) and be caught.
    t.transform.localPosition = {2, 3};
    t.add<Counter>();
    w.create("Sprite", &t);
    return t;
}
}  // namespace

// Walks one pool through its whole life: calls before Create, filling, taking, giving back,
// running out, clearing and disposal. The steps build on each other, so moving one changes which
// copy the later checks expect.
TEST(MemoryPool, CreateTakeGiveBackDispose) {
    Harness h;
    auto& pack = h.world.create("Pack");
    pack.transform.localPosition = {10, 0};
    auto& proto = prototype(h.world);
    MemoryPool pool;
    EXPECT_EQ(pool.NewItem(), nullptr);  // no table yet
    pool.RemoveItem(&proto);             // ignored without a table
    pool.Dispose();                      // nothing to do

    // Three copies is small enough to run the pool dry further down.
    pool.Create(proto, 3, pack);
    ASSERT_TRUE(pool.table);
    ASSERT_EQ(pool.table->size(), 3u);
    for (auto& item : *pool.table) {
        Object* c = item.gameObject.get();
        EXPECT_FALSE(item.active);
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->parent(), &pack);
        EXPECT_EQ(c->name, "Shot(Clone)");
        EXPECT_NE(c->child("Sprite"), nullptr);
        // The world placement of the original survives the parenting.
        EXPECT_EQ(c->transform.position(), (Vec2{2, 3}));
        // Creation waits for the first take.
        EXPECT_EQ(c->get<Counter>()->created, 0);
    }

    // Copies are handed out in table order, so a and b are the ones at index 0 and 1, and being
    // taken is what activates them and runs onCreate.
    Object* a = pool.NewItem();
    Object* b = pool.NewItem();
    EXPECT_EQ(a, pool.table->at(0).gameObject.get());
    EXPECT_EQ(b, pool.table->at(1).gameObject.get());
    EXPECT_TRUE(a->activeInScene());
    EXPECT_EQ(a->get<Counter>()->created, 1);
    EXPECT_EQ(pool.activeItems(), (std::vector<Object*>{a, b}));

    // Lowest free index first: giving back the first copy makes it the next.
    pool.RemoveItem(a);
    EXPECT_FALSE(a->activeSelf());
    // Null and foreign objects are ignored, so b stays the one active item and the template is
    // left alone.
    pool.RemoveItem(nullptr);
    pool.RemoveItem(&proto);  // not a copy of this pool
    EXPECT_EQ(pool.activeItems(), (std::vector<Object*>{b}));
    EXPECT_EQ(pool.NewItem(), a);
    EXPECT_EQ(a->get<Counter>()->created, 1);  // reactivated, not created again
    // This takes the third copy, the last free one, so that the next call finds nothing and yields
    // null.
    EXPECT_NE(pool.NewItem(), nullptr);
    EXPECT_EQ(pool.NewItem(), nullptr);  // all three out: the pool never grows

    // Brings back all three copies at once. The table itself stays, with its copies switched off,
    // unlike after Dispose.
    pool.ClearItem();
    EXPECT_TRUE(pool.activeItems().empty());
    for (auto& item : *pool.table) EXPECT_FALSE(item.gameObject->activeSelf());

    // A Ref reads null once its object is destroyed, while the raw pointer a would dangle, so the
    // check after Dispose has to go through the Ref.
    Ref<Object> first = a;
    pool.Dispose();
    EXPECT_FALSE(pool.table);
    // The table is gone right after Dispose, but the copies are checked only after a step has let
    // their destruction take effect.
    h.step();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(pack.transform.childCount(), 0);
}

// Filling a pool again must not leak the old copies into the pack or leave them in play. One copy
// is taken and one left idle, because both kinds have to go.
TEST(MemoryPool, SecondCreateDestroysTheFirstFillingEvenInUse) {
    Harness h;
    auto& pack = h.world.create("Pack");
    auto& proto = prototype(h.world);
    MemoryPool pool;
    pool.Create(proto, 2, pack);
    Ref<Object> inUse = pool.NewItem();
    Ref<Object> idle = pool.table->at(1).gameObject;
    pool.Create(proto, 4, pack);
    h.step();
    EXPECT_EQ(inUse.get(), nullptr);
    EXPECT_EQ(idle.get(), nullptr);
    ASSERT_EQ(pool.table->size(), 4u);
    // Four children and not six: the two copies of the first filling have left the pack as well as
    // the table.
    EXPECT_EQ(pack.transform.childCount(), 4);
    for (auto& item : *pool.table) EXPECT_FALSE(item.active);
}

// Checks the eight player skill pools against one pattern: five copies, five slots, all inactive
// and parented to the skill pack.
TEST(SkillPools, FilledAtStartUnderTheSkillPack) {
    skilltest::SkillWorld f;
    // The pools are filled during the first step, so their tables cannot be checked before it.
    f.h.step();
    auto* sm = f.sm;
    Object* pack = f.h.world.findObject("Pack/SkillPack");
    ASSERT_TRUE(pack);
    EXPECT_EQ(sm->SkillPack.get(), pack);
    struct Case {
        const char* name;
        MemoryPool* pool;
        talvo::SlotArray* array;
    };
    for (Case c : {Case{"Qskill", &sm->QskillPool, &sm->QskillArray}, {"Wskill", &sm->WskillPool, &sm->WskillArray},
                   {"Eskill", &sm->EskillPool, &sm->EskillArray}, {"Rskill", &sm->RskillPool, &sm->RskillArray},
                   {"Askill", &sm->AskillPool, &sm->AskillArray}, {"Frozen", &sm->FrozenPool, &sm->FrozenArray},
                   {"Hydra", &sm->HydraPool, &sm->HydraArray}, {"Electric", &sm->ElectricPool, &sm->ElectricArray}}) {
        // Names the pool in a failure message, since all eight run through the same assertions.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.pool->table);
        ASSERT_EQ(c.pool->table->size(), 5u);
        EXPECT_EQ(c.array->size(), 5u);
        for (auto& item : *c.pool->table) {
            EXPECT_EQ(item.gameObject->parent(), pack);
            EXPECT_EQ(item.gameObject->name, std::string(c.name) + "(Clone)");
            EXPECT_FALSE(item.gameObject->activeSelf());
        }
    }
    // Enemy attack slot arrays exist at their sizes, filled or not.
    EXPECT_EQ(sm->PimLaserArray.size(), 20u);
    EXPECT_EQ(sm->BossTalvoRArray.size(), 20u);
}

// The templates are cleared before the first step because that step fills the pools. A pool
// without a template gets no table, and the spawn calls must then leave their slots empty.
TEST(SkillPools, MissingTemplatesLeaveEmptyPoolsAndSpawnsDoNothing) {
    skilltest::SkillWorld f;
    auto* sm = f.sm;
    sm->PimLaser = nullptr;
    sm->BossBrannokBall = nullptr;
    sm->QuorinAttack = nullptr;
    f.h.step();
    EXPECT_FALSE(sm->PimLaserPool.table);
    auto& at = f.h.world.create("At");
    sm->PimLaserFire(at);
    sm->QuorinFire(at);
    sm->BossBrannokBallMake(at, at, at, at, at);
    for (auto& slot : sm->PimLaserArray) EXPECT_FALSE(slot.get());
    for (auto& slot : sm->BossBrannokBallArray) EXPECT_FALSE(slot.get());
    f.h.step();  // the sweep copes with the empty pools
}

// A dry pool costs the player the shot but not the cast: the sound plays and the cooldown starts
// again. Six casts against five copies give six sounds and five arrows.
TEST(SkillPools, SixthQWithFiveInFlightSpawnsNothingButStillCasts) {
    skilltest::SkillWorld f;
    f.h.step();
    auto* sm = f.sm;
    for (int i = 0; i < 6; ++i) {
        sm->ViewTime[0] = 0;  // skip the cooldown between casts
        sm->Qbutton();
        f.h.step();
    }
    EXPECT_EQ(f.plays("newQ.mp3"), 6);
    // The last cast set the cooldown to 5 s and one step has run since, so a value above 4.9 shows
    // that the sixth cast restarted it.
    EXPECT_GT(sm->ViewTime[0], 4.9f);
    EXPECT_EQ(f.out(sm->QskillPool).size(), 5u);
    for (auto& slot : sm->QskillArray) EXPECT_TRUE(slot.get());

    // One comes back; the next cast spawns again, reusing that copy.
    Object* third = sm->QskillArray[2].get();
    // Setting Live to 1 by hand stands for a finished explosion; the sweep in the next step takes
    // it as the sign to give the copy back and clear its slot.
    third->get<talvo::SkillCtrl>()->Live = 1;
    f.h.step();
    EXPECT_FALSE(sm->QskillArray[2].get());
    EXPECT_FALSE(third->activeSelf());
    sm->ViewTime[0] = 0;
    sm->Qbutton();
    // Slot 2 and its copy are the only free ones, so the new arrow has to be the same object in
    // the same slot.
    EXPECT_EQ(sm->QskillArray[2].get(), third);
    EXPECT_TRUE(third->activeInScene());
    EXPECT_EQ(f.out(sm->QskillPool).size(), 5u);
}

// Follows one arrow through hit, explosion, return and reuse, to show that what the explosion
// changed is undone before the copy flies again.
TEST(SkillPools, FinishedProjectileIsBackByTheNextStepAndCollidableAgain) {
    skilltest::SkillWorld f;
    f.h.step();
    auto* sm = f.sm;
    f.wall({0, 3}, {20, 1});
    sm->Qbutton();
    // Held as a Ref of its own, because the slot is cleared when the copy goes back and the test
    // still has to look at it.
    Ref<Object> q = sm->QskillArray[0];
    ASSERT_TRUE(q.get());
    auto* ctrl = q->get<talvo::SkillCtrl>();
    auto* col = q->get<Collider>();
    // Fly into the wall: the explosion switches the collider off.
    int frames = 0;
    // The frame limit turns an arrow that never hits into a failed assertion instead of an endless
    // loop.
    while (col->enabled() && frames < 120) {
        f.h.step();
        ++frames;
    }
    ASSERT_LT(frames, 120);
    EXPECT_TRUE(q->child("Explosion")->activeSelf());
    // The frame count carries on from the first loop, so 240 is the limit for flight and explosion
    // together.
    while (ctrl->Live != 1 && frames < 240) {
        f.h.step();
        ++frames;
        if (ctrl->Live == 1) break;
    }
    // Live was set by the routine step, after this step's sweep: the next
    // step's sweep gives it back.
    EXPECT_TRUE(q->activeSelf());
    f.h.step();
    EXPECT_FALSE(q->activeSelf());
    EXPECT_EQ(ctrl->Live, 0);
    EXPECT_FALSE(sm->QskillArray[0].get());
    EXPECT_TRUE(col->enabled());
    EXPECT_FALSE(q->child("Explosion")->activeSelf());

    // Reused from the fire point, visible and at full speed.
    f.player->transform.localPosition = {-4, -4};
    sm->ViewTime[0] = 0;
    sm->Qbutton();
    EXPECT_EQ(sm->QskillArray[0].get(), q.get());
    // The fire point lies half a unit above the hero: from y = -4 the arrow starts at -3.5.
    EXPECT_EQ(q->transform.position(), (Vec2{-4, -3.5f}));
    // The hit had set the alpha and the speed to 0, so 1 and 15 show that both were restored for
    // the reused copy.
    EXPECT_EQ(q->child("Sprite")->get<SpriteRenderer>()->color.a, 1.f);
    EXPECT_FLOAT_EQ(q->get<talvo::Moving>()->MovingSpeed, 15);
}

// Both calls place the copy at the given point, but only MakePool also takes over the point's
// rotation. Copies turned to 75 and a point at 30 keep the two outcomes apart.
TEST(SkillPools, MakePoolTurnsToThePointMakeItemPoolKeepsItsRotation) {
    skilltest::SkillWorld f;
    f.h.step();
    auto* sm = f.sm;
    auto& pos = f.h.world.create("Pos");
    pos.transform.localPosition = {1, 2};
    pos.transform.localRotation = 30;
    // A field that was turned while in play keeps that turn for its next use.
    Object* field = sm->FrozenPool.table->at(0).gameObject.get();
    field->transform.setRotation(75);
    sm->MakeItemPool(sm->SkillMaxPool, sm->FrozenPool, sm->FrozenArray, pos);
    ASSERT_EQ(sm->FrozenArray[0].get(), field);
    EXPECT_EQ(field->transform.position(), (Vec2{1, 2}));
    EXPECT_FLOAT_EQ(field->transform.rotation(), 75);

    Object* shot = sm->AskillPool.table->at(0).gameObject.get();
    shot->transform.setRotation(75);
    sm->MakePool(sm->SkillMaxPool, sm->AskillPool, sm->AskillArray, pos);
    ASSERT_EQ(sm->AskillArray[0].get(), shot);
    EXPECT_FLOAT_EQ(shot->transform.rotation(), 30);
}

// Quitting must empty the pools whether a copy is flying or idle, so one of each is watched. The
// pack object itself remains, without children.
TEST(SkillPools, QuitDestroysEveryCopyAlsoInFlight) {
    skilltest::SkillWorld f;
    f.h.step();
    f.sm->Qbutton();
    Ref<Object> flying = f.sm->QskillArray[0];
    Ref<Object> idle = f.sm->HydraPool.table->at(3).gameObject;
    ASSERT_TRUE(flying.get());
    // The quit is only queued here and is carried out by the following step.
    f.h.world.queueQuit();
    f.h.step();
    EXPECT_FALSE(flying.get());
    EXPECT_FALSE(idle.get());
    EXPECT_FALSE(f.sm->QskillPool.table);
    EXPECT_EQ(f.h.world.findObject("Pack/SkillPack")->transform.childCount(), 0);
}
