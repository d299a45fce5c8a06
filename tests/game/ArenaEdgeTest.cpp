// The edges of the arena in the real "Stage" scene: the hero stays inside the
// walls, every attack cast at an edge spawns and comes back to its pool, a
// flight that leaves the screen ends, and no enemy enters within a hit of
// him.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/HeroFixture.h"
#include "game/skills/SkillCtrl.h"
#include "game/stage/StageManager.h"

using namespace eng;
using herotest::StageRun;

namespace {

// A finger on the stick held towards `dir` for `seconds`.
void walk(StageRun& run, Vec2 dir, double seconds) {
    Vec2 rest = run.stick()->StickFirstPos;
    run.h.down(rest);
    run.h.step();
    run.h.move(rest + dir * 100);
    run.h.stepSeconds(seconds);
    run.h.up(rest + dir * 100);
    run.h.step();
}

// A quiet arena: no waves, no boss.
void quiet(StageRun& run) {
    run.h.step();
    run.h.world.find<talvo::StageManager>()->stopAllRoutines();
}

// The walls' middle lines, from the scene's "WALL" boxes.
struct WallLines {
    float left = 0, right = 0, down = 0, top = 0;
};
WallLines wallLines(World& w) {
    WallLines l;
    for (Object* o : w.objectsWithTag("WALL")) {
        auto s = TriggerWorld::worldShape(*o->get<BoxCollider>());
        bool lying = s.maxX - s.minX > s.maxY - s.minY;
        if (lying) (s.center.y > 0 ? l.top : l.down) = s.center.y;
        else (s.center.x > 0 ? l.right : l.left) = s.center.x;
    }
    return l;
}

struct Attack {
    const char* name;
    Key key;
    talvo::MemoryPool talvo::SkillManager::*pool;
    talvo::SlotArray talvo::SkillManager::*slots;
};
const Attack kAttacks[] = {
    {"A", Key::A, &talvo::SkillManager::AskillPool, &talvo::SkillManager::AskillArray},
    {"Q", Key::Q, &talvo::SkillManager::QskillPool, &talvo::SkillManager::QskillArray},
    {"W", Key::W, &talvo::SkillManager::WskillPool, &talvo::SkillManager::WskillArray},
    {"E", Key::E, &talvo::SkillManager::EskillPool, &talvo::SkillManager::EskillArray},
    {"R", Key::R, &talvo::SkillManager::RskillPool, &talvo::SkillManager::RskillArray},
};

// Counts the copies taken from each attack's pool, frame by frame: a take
// fills a slot for at least the frame it happens in.
struct Takes {
    std::map<const char*, int> count;
    std::map<const char*, std::vector<Object*>> last;
    void look(talvo::SkillManager& sm) {
        for (const Attack& a : kAttacks) {
            auto& slots = sm.*a.slots;
            auto& before = last[a.name];
            before.resize(slots.size(), nullptr);
            for (size_t i = 0; i < slots.size(); ++i) {
                Object* now = slots[i].get();
                if (now && now != before[i]) ++count[a.name];
                before[i] = now;
            }
        }
    }
};

}  // namespace

TEST(ArenaEdge, TheHeroStopsWithHisFirePointOnTheWalls) {
    StageRun run;
    quiet(run);
    WallLines walls = wallLines(run.h.world);
    ASSERT_GT(walls.top, 4);
    Object* fire = run.player()->child("FirePos");
    const Vec2 dirs[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (Vec2 d : dirs) {
        SCOPED_TRACE(testing::Message() << "walking " << d.x << ", " << d.y);
        walk(run, d.normalized(), 9);  // long enough to cross the arena
        Vec2 p = run.heroPos(), f = fire->transform.position();
        // Pressed to the wall he faces...
        if (d.y == 0) {
            EXPECT_NEAR(f.x, d.x > 0 ? walls.right : walls.left, 1e-3f);
        }
        if (d.x == 0) {
            EXPECT_NEAR(f.y, d.y > 0 ? walls.top : walls.down, 1e-3f);
        }
        // ...and, turned any way, his fire point stays within the walls' middle lines.
        for (float a = 0; a < 360; a += 15) {
            Vec2 any = p + rotate({0, fire->transform.localPosition.length()}, a);
            EXPECT_LE(any.x, walls.right + 1e-3f);
            EXPECT_GE(any.x, walls.left - 1e-3f);
            EXPECT_LE(any.y, walls.top + 1e-3f);
            EXPECT_GE(any.y, walls.down - 1e-3f);
        }
    }
    // A blink towards the wall stops where the walk did.
    run.skills()->EskillDistance = 3;
    Vec2 before = run.heroPos();
    run.h.key(Key::E);
    run.h.step(5);
    EXPECT_NEAR(distance(run.heroPos(), before), 0, 1e-3);
}

TEST(ArenaEdge, EveryAttackCastAtEachEdgeSpawnsAndComesBack) {
    StageRun run;
    quiet(run);
    auto& sm = *run.skills();
    sm.coolTime.assign(5, 0.05f);  // cast as fast as the test asks
    const struct {
        const char* name;
        Vec2 dir;
    } edges[] = {{"top", {0, 1}}, {"right", {1, 0}}, {"bottom", {0, -1}}, {"left", {-1, 0}}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.name);
        walk(run, edge.dir, 6);
        Takes takes;
        takes.look(sm);
        for (int round = 0; round < 6; ++round) {
            for (const Attack& a : kAttacks) run.h.key(a.key);
            for (int f = 0; f < 60; ++f) {
                run.h.step();
                takes.look(sm);
            }
        }
        for (int f = 0; f < 180; ++f) {
            run.h.step();
            takes.look(sm);
        }
        for (const Attack& a : kAttacks) {
            SCOPED_TRACE(a.name);
            EXPECT_EQ(takes.count[a.name], 6) << "every cast spawns";
            EXPECT_TRUE((sm.*a.pool).activeItems().empty()) << "none stuck 3 s later";
            for (auto& slot : sm.*a.slots) EXPECT_EQ(slot.get(), nullptr);
        }
    }
}

TEST(ArenaEdge, AFlightThatLeavesTheScreenEnds) {
    // Shots fired from beyond the walls, outwards (a point that a hero
    // kept inside never reaches): they meet no wall, and end off screen.
    StageRun run;
    quiet(run);
    auto& sm = *run.skills();
    auto& from = run.h.world.create("OutsidePoint");
    from.transform.localPosition = {0, 5.6f};
    // An enemy further out for the E arrow to home on.
    Object* target = run.h.world.find<talvo::StageManager>()->MinionPool.NewItem();
    ASSERT_NE(target, nullptr);
    target->transform.setPosition({0, 9});
    for (const Attack& a : kAttacks) {
        SCOPED_TRACE(a.name);
        sm.MakePool(sm.SkillMaxPool, sm.*a.pool, sm.*a.slots, from);
        ASSERT_EQ((sm.*a.pool).activeItems().size(), 1u);
        run.h.step(20);
        EXPECT_TRUE((sm.*a.pool).activeItems().empty()) << "back in its pool";
    }
}

TEST(ArenaEdge, NoEnemyEntersWithinAHitOfTheHero) {
    StageRun run;
    quiet(run);
    // The box he can reach: the four corners.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec2 d : {Vec2{1, 1}, Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}}) {
        walk(run, d.normalized(), 12);
        lo = {std::min(lo.x, run.heroPos().x), std::min(lo.y, run.heroPos().y)};
        hi = {std::max(hi.x, run.heroPos().x), std::max(hi.y, run.heroPos().y)};
    }
    // One hit: his hit circle and the largest body of any enemy or boss.
    float reach = TriggerWorld::worldShape(*run.player()->get<CircleCollider>()).radius;
    auto* stage = run.h.world.find<talvo::StageManager>();
    std::vector<Object*> kinds{stage->Minion.get(), stage->Morvik.get(), stage->Daltor.get(), stage->Vespar.get(),
                               stage->Skarn.get(),  stage->Branok.get(), stage->Quorin.get()};
    for (auto& b : stage->BossObject) kinds.push_back(b.get());
    float body = 0;
    for (Object* k : kinds) {
        ASSERT_NE(k, nullptr);
        body = std::max(body, TriggerWorld::worldShape(*k->get<CircleCollider>()).radius);
    }
    EXPECT_GT(body, 0.8f) << "the bosses are the big ones";
    talvo::EdgeMarkers markers = talvo::EdgeMarkers::find();
    float nearest = 1e9f;
    for (int side = 0; side < 4; ++side)
        for (int draw = 0; draw < 400; ++draw) {
            Vec2 p = talvo::edgePoint(markers, side, false);
            Vec2 inBox{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
            nearest = std::min(nearest, distance(p, inBox));
        }
    EXPECT_GT(nearest, reach + body);
}
