/*
 * Tests what a projectile does to what it touches: damage, sound, marks, piercing and the
 * explosion afterwards. Some tests place a copy of a template by hand, which isolates a single
 * hit, while others cast through the buttons because pool return or cooldowns are part of the
 * result. Damage is read as the drop from orHp to hp, and sounds are counted by file name.
 */
#include <gtest/gtest.h>

#include "SkillFixture.h"
#include "game/skills/Moving.h"
#include "game/skills/SkillCtrl.h"

using namespace eng;
using skilltest::SkillWorld;

namespace {
// A live copy of a projectile template at `at`, facing up.
Object& shoot(SkillWorld& f, const char* name, Vec2 at) {
    // Made straight from the template and not taken from a pool, so no slot array holds it and its
    // Live flag can be read after the explosion ends.
    Object& p = f.h.world.instantiate(*f.h.world.templateObject(name));
    p.transform.localPosition = at;
    return p;
}
}  // namespace

// The amounts add up: a Q does 100, the item adds 100 and a mark adds 300, so all together give
// 500. The basic shot goes from 50 to 350 with a mark, and W does no damage in either case.
TEST(Projectile, DamageAndSoundByKindAndMark) {
    struct Case {
        const char* tmpl;
        bool marked;
        bool qItem;
        int damage;
        const char* sound;
    };
    const Case cases[] = {
        {"Askill", false, false, 50, "normalHit.mp3"}, {"Askill", true, false, 350, "newWQhit.mp3"},
        {"Qskill", false, false, 100, "newQhit.mp3"},  {"Qskill", false, true, 200, "newQhit.mp3"},
        {"Qskill", true, false, 400, "newWQhit.mp3"},  {"Qskill", true, true, 500, "newWQhit.mp3"},
        {"Wskill", false, false, 0, "newWhit.mp3"},    {"Wskill", true, false, 0, "newWhit.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpl) + (c.marked ? " marked" : "") + (c.qItem ? " item" : ""));
        // A new world for each case keeps damage, marks and sound counts from carrying over.
        SkillWorld f;
        f.db->ItemBuy[3] = c.qItem;
        auto& enemy = f.enemy({0, 0.3f});
        enemy.hitW = c.marked;
        f.h.step();
        Object& shot = shoot(f, c.tmpl, {0, 0});
        f.h.step();
        EXPECT_EQ(enemy.orHp - enemy.hp, c.damage);
        EXPECT_EQ(f.plays(c.sound), 1);
        EXPECT_EQ(f.h.audio().count("poolPlay"), 1);  // exactly one hit sound
        if (std::string(c.tmpl) == "Wskill") {
            EXPECT_TRUE(enemy.hitW);  // marks, never damages
        }
        // It explodes where it hit: still, transparent, no collider.
        auto* ctrl = shot.get<talvo::SkillCtrl>();
        EXPECT_FALSE(shot.get<Collider>()->enabled());
        EXPECT_EQ(shot.get<talvo::Moving>()->MovingSpeed, 0);
        EXPECT_EQ(shot.child("Sprite")->get<SpriteRenderer>()->color.a, 0);
        EXPECT_TRUE(shot.child("Explosion")->activeSelf());
        // Some templates have no such child, so it is checked only where present, and there it
        // shows exactly when the item is owned.
        if (Object* selvane = shot.child("Selvane")) {
            EXPECT_EQ(selvane->activeSelf(), c.qItem);
        }
        // Brackets the length of the explosion: still running after 0.25 s, finished 0.1 s later,
        // when Live becomes 1 and the explosion is hidden.
        f.h.stepSeconds(0.25);
        EXPECT_EQ(ctrl->Live, 0);
        f.h.stepSeconds(0.1);
        EXPECT_EQ(ctrl->Live, 1);
        EXPECT_FALSE(shot.child("Explosion")->activeSelf());
    }
}

// The damage starts at 500 and drops by 100 with each enemy hit, never below 0, while a mark adds
// 300 on top. A marked second enemy takes 400 + 300 = 700 and the third takes 300; a marked
// seventh takes 0 + 300.
TEST(Projectile, RPiercesWithFallingSharedDamage) {
    struct Case {
        const char* name;
        int enemies;
        int marked;  // index of the marked enemy, -1 none
        std::vector<int> damage;
    };
    const Case cases[] = {
        {"four unmarked", 4, -1, {500, 400, 300, 200}},
        {"marked second", 3, 1, {500, 700, 300}},
        {"down to the floor", 7, 6, {500, 400, 300, 200, 100, 0, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkillWorld f;
        std::vector<talvo::EnemyCtrl*> line;
        // Enemies stand at y = 2, 4, 6 and so on, so the arrow meets them in index order and the
        // last one is at twice their number.
        for (int i = 0; i < c.enemies; ++i) line.push_back(&f.enemy({0, 2.f + 2.f * float(i)}));
        if (c.marked >= 0) line[size_t(c.marked)]->hitW = true;
        f.h.step();
        Object& r = shoot(f, "Rskill", {0, 0});
        // The flight time grows with the line so that the arrow gets past the last enemy.
        f.h.stepSeconds(1.2 + 0.15 * c.enemies);
        std::vector<int> dealt;
        for (auto* e : line) dealt.push_back(e->orHp - e->hp);
        EXPECT_EQ(dealt, c.damage);
        EXPECT_EQ(f.plays("newWQhit.mp3"), c.marked >= 0 ? 1 : 0);
        EXPECT_EQ(f.plays("newRhit.mp3"), c.enemies - (c.marked >= 0 ? 1 : 0));
        // It never stopped for an enemy.
        EXPECT_TRUE(r.get<Collider>()->enabled());
        EXPECT_GT(r.transform.position().y, 2.f * float(c.enemies));
    }
}

// The falling damage is kept in the database and not in the arrow, so it must not reset while the
// copy still explodes. Two hits take it from 700 to 500, and it is 700 again after the copy's
// return.
TEST(Projectile, RDamageIsFullAgainOnlyOnceACopyComesBack) {
    SkillWorld f;
    f.db->SkillLv[3] = 2;  // 700
    f.enemy({0, 2});
    f.enemy({0, 4});
    f.wall({0, 9}, {20, 1});
    f.h.step();
    f.sm->Rbutton();
    f.h.stepSeconds(1.0);
    EXPECT_EQ(f.db->RskillNowDamage, 500);
    f.h.stepSeconds(0.5);
    Object* r = f.sm->RskillArray[0].get();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->get<Collider>()->enabled());  // exploding on the wall
    EXPECT_EQ(f.db->RskillNowDamage, 500);
    f.h.stepSeconds(0.4);
    EXPECT_FALSE(f.sm->RskillArray[0].get());
    EXPECT_EQ(f.db->RskillNowDamage, 700);
}

// The circle overlaps the arrow from the start, so contact is certain; with neither a wall nor an
// enemy tag it must cause no explosion, slowdown or sound.
TEST(Projectile, IgnoresWhatIsNeitherWallNorEnemy) {
    SkillWorld f;
    f.h.step();
    auto& other = f.h.world.create("Shield");
    other.tag = "SHIELD";
    other.add<CircleCollider>().radius = 1;
    Object& shot = shoot(f, "Askill", {0, 0});
    f.h.step(3);
    EXPECT_TRUE(shot.get<Collider>()->enabled());
    EXPECT_FLOAT_EQ(shot.get<talvo::Moving>()->MovingSpeed, 15);
    EXPECT_EQ(f.h.audio().count("poolPlay"), 0);
}

// Both enemies are hit in the same step, and each takes full damage and plays its sound, but the
// cooldown refund of 1 s is granted once. A second refund would leave 5 and 3 s instead of 6 and
// 4, less one step.
TEST(Projectile, QArrowHittingTwoEnemiesAtOnceRefundsOnce) {
    SkillWorld f;
    auto& a = f.enemy({0, 0.8f});
    auto& b = f.enemy({0.15f, 0.9f});
    f.h.step();
    // W is cast first so that its cooldown is running when the Q hit shortens both.
    f.sm->Wbutton();
    f.sm->Qbutton();
    float dt = float(f.h.stepLength());
    f.h.step();
    EXPECT_EQ(a.orHp - a.hp, 100);
    EXPECT_EQ(b.orHp - b.hp, 100);
    EXPECT_EQ(f.plays("newQhit.mp3"), 2);
    EXPECT_NEAR(f.sm->ViewTime[1], 7 - 1 - dt, 1e-4);
    EXPECT_NEAR(f.sm->ViewTime[0], 5 - 1 - dt, 1e-4);
}
