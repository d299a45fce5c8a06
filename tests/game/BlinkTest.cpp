/*
 * Places enemies by hand around an E arrow and checks which one it picks, what it damages and how
 * its flight ends. Tests of a single arrow go through ArrowWorld, whose constructor creates the
 * enemies, then the arrow, and steps until the search has run, so they begin with a target chosen
 * or refused. Damage is read as orHp minus hp. The last test casts through the skill manager
 * instead, to follow the arrow back into its pool.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "game/skills/EnemySearch.h"
#include "game/skills/EskillCtrl.h"

using namespace eng;
using skilltest::SkillWorld;

namespace {
// A nonzero live stands for an enemy already dying; marked is copied to hitW, which decides both
// the search's preference and the damage.
struct Foe {
    Vec2 at;
    bool marked = false;
    int live = 0;
};

// An E arrow at the origin with range 6 among the given enemies, after its
// first frame (the search).
struct ArrowWorld {
    SkillWorld f;
    std::vector<talvo::EnemyCtrl*> foes;
    Object* arrow = nullptr;
    talvo::EskillCtrl* ctrl = nullptr;

    explicit ArrowWorld(const std::vector<Foe>& list) {
        for (const Foe& e : list) {
            auto& ec = f.enemy(e.at);
            ec.hitW = e.marked;
            ec.Live = e.live;
            foes.push_back(&ec);
        }
        f.h.step();
        arrow = &f.h.world.instantiate(*f.h.world.templateObject("Eskill"));
        ctrl = arrow->get<talvo::EskillCtrl>();
        // Set before the arrow is first stepped, because the search runs in its first frame and
        // would otherwise use the template's range.
        ctrl->TargetRange = 6;
        f.h.step(2);  // start, then the first frame's search
    }
    int target() const {
        // Matches by object identity; an empty target equals none of the enemies and gives -1.
        for (size_t i = 0; i < foes.size(); ++i)
            if (ctrl->Target.get() == &foes[i]->object()) return int(i);
        return -1;
    }
};
}  // namespace

TEST(Blink, ArrowChoosesNearestPreferringTheMarked) {
    struct Case {
        const char* name;
        std::vector<Foe> foes;
        int expected;  // index into foes, -1 none
    };
    const std::vector<Case> cases = {
        {"nearest of two", {{{3, 0}}, {{0, 5}}}, 0},
        {"nearest listed second", {{{0, 5}}, {{3, 0}}}, 1},
        {"a marked one wins however far", {{{3, 0}}, {{0, 5}, true}}, 1},
        {"a marked one out of range is ignored", {{{0, -6.5f}, true}, {{5, 0}}}, 1},
        // 3.0001 and 3.0 round to the same distance: the scene's order decides.
        {"tie keeps the scene order", {{{3.0001f, 0}}, {{0, 3}}}, 0},
        {"a dying enemy is never chosen", {{{2, 0}, true, 1}, {{0, 4}}}, 1},
        {"nothing in range", {{{0, 6.2f}}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrowWorld w(c.foes);
        EXPECT_EQ(w.target(), c.expected);
        if (c.expected < 0) {
            // Finished at once, unseen and harmless.
            EXPECT_EQ(w.ctrl->Live, 1);
            EXPECT_FALSE(w.arrow->get<Collider>()->enabled());
            EXPECT_EQ(w.ctrl->movingSpeed, 0);
        } else {
            EXPECT_TRUE(w.ctrl->FirstTarget);
            EXPECT_EQ(w.ctrl->movingSpeed, 15);
            EXPECT_EQ(w.arrow->child("Sprite")->get<SpriteRenderer>()->color.a, 1);
        }
    }
}

TEST(Blink, RoundedDistanceRoundsHalvesToEven) {
    EXPECT_FLOAT_EQ(talvo::roundedDistance({0, 0}, {3.0004f, 0}), 3.0f);
    EXPECT_FLOAT_EQ(talvo::roundedDistance({0, 0}, {3, 4}), 5.0f);
    // 2.0006 is 2000.6 thousandths, which rounds to 2001, so 2.001.
    EXPECT_NEAR(talvo::roundedDistance({0, 0}, {0, 2.0006f}), 2.001f, 1e-6);
    // Exact halves of a thousandth: 62.5 goes down to 62, 187.5 up to 188.
    EXPECT_NEAR(talvo::roundedDistance({0, 0}, {0.0625f, 0}), 0.062f, 1e-7);
    // 0.0625 and 0.1875 are 1/16 and 3/16, which a float holds exactly, so these are true ties and
    // not values slightly off a half.
    EXPECT_NEAR(talvo::roundedDistance({0, 0}, {0.1875f, 0}), 0.188f, 1e-7);
}

TEST(Blink, ArrowHomesAndHitsByMark) {
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        ArrowWorld w({{{4, 3}, marked}});
        // At speed 15 the arrow can cover 9 units in 0.6 s, enough for the enemy 5 units away.
        w.f.h.stepSeconds(0.6);
        talvo::EnemyCtrl& e = *w.foes[0];
        EXPECT_EQ(e.orHp - e.hp, marked ? 400 : 100);
        EXPECT_EQ(w.f.plays(marked ? "newWQhit.mp3" : "newEhit.mp3"), 1);
        EXPECT_EQ(w.ctrl->Live, 1);
    }
}

TEST(Blink, ArrowHitsWhateverEnemyItTouchesFirst) {
    // The target is marked and far; an unmarked one stands in the way.
    ArrowWorld w({{{0, 5}, true}, {{0, 2}}});
    // Proves the arrow is aimed at the far enemy; otherwise hitting the near one would say nothing
    // about being intercepted.
    ASSERT_EQ(w.target(), 0);
    w.f.h.stepSeconds(0.6);
    EXPECT_EQ(w.foes[1]->orHp - w.foes[1]->hp, 100);
    EXPECT_EQ(w.foes[0]->orHp - w.foes[0]->hp, 0);
}

TEST(Blink, ShieldAbsorbsTheArrowSilently) {
    ArrowWorld w({{{0, 4}}});
    auto& shield = w.f.h.world.create("Shield");
    shield.tag = "SHIELD";
    // Halfway to the enemy at 4, and added after the search, so the target is already chosen when
    // the arrow meets it.
    shield.transform.localPosition = {0, 2};
    shield.add<CircleCollider>().radius = 0.5f;
    w.f.h.stepSeconds(0.6);
    EXPECT_EQ(w.ctrl->Live, 1);
    EXPECT_EQ(w.foes[0]->orHp - w.foes[0]->hp, 0);
    EXPECT_FALSE(w.arrow->child("Explosion")->activeSelf());
    EXPECT_EQ(w.f.h.audio().count("poolPlay"), 0);
}

TEST(Blink, ArrowVanishesWhenItsTargetDies) {
    ArrowWorld w({{{0, 5}}});
    w.f.h.step();
    // Only the collider goes off, with Live and hp left alone: that is enough for the arrow to
    // give up its target.
    w.foes[0]->object().get<CircleCollider>()->setEnabled(false);
    w.f.h.step();
    EXPECT_EQ(w.ctrl->Live, 1);
    EXPECT_FALSE(w.ctrl->FirstTarget);
    EXPECT_EQ(w.foes[0]->orHp - w.foes[0]->hp, 0);
}

TEST(Blink, ArrowComesBackAndSearchesAfreshOnItsNextFlight) {
    SkillWorld f;
    auto& near = f.enemy({3, 1});
    f.h.step();
    f.sm->EskillDistance = 0;
    f.sm->Ebutton();
    f.h.stepSeconds(0.6);
    EXPECT_EQ(near.orHp - near.hp, 100);
    f.h.step();
    EXPECT_FALSE(f.sm->EskillArray[0].get());
    // The slot above is empty by now, but the pool's table still holds the arrow, so its reset
    // state can be read there. An enabled collider and a cleared CheckingTarget let the next
    // flight hit and search again.
    Object* arrow = f.sm->EskillPool.table->at(0).gameObject.get();
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_TRUE(arrow->get<Collider>()->enabled());
    EXPECT_FALSE(arrow->get<talvo::EskillCtrl>()->CheckingTarget);
}
