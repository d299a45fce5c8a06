#include <gtest/gtest.h>

#include "game/DeathFixture.h"

using namespace eng;
using herotest::StageRun;

namespace {
// A finger put on the stick's centre (frame 1) and moved to `to` (frame 2).
void dragTo(StageRun& run, Vec2 to) {
    Vec2 centre = run.stick()->StickFirstPos;
    run.h.down(centre);
    run.h.step();
    run.h.move(to);
    run.h.step();
}
}  // namespace

TEST(HeroStick, FirstFrameTakesTheRestPointAndTheRadius) {
    StageRun run;
    run.h.step();
    auto* s = run.stick();
    EXPECT_EQ(s->StickFirstPos, s->Stick->position());
    auto* rt = s->object().get<RectTransform>();
    EXPECT_FLOAT_EQ(s->Radius, rt->size.y / 2);  // the harness screen is 1080 high: scale 1
    EXPECT_FALSE(s->MoveFlag);

    // On a 720-high screen the radius shrinks with the HUD.
    Screen::width = 1280;
    Screen::height = 720;
    run.h.load("Stage");
    run.h.step();
    rt = run.stick()->object().get<RectTransform>();
    EXPECT_FLOAT_EQ(run.stick()->Radius, rt->size.y / 2 * 720.f / 1080.f);
    EXPECT_NEAR(run.stick()->StickFirstPos.x, run.h.centerOf(&run.stick()->object()).x, 1e-3);
    Screen::width = 1920;
    Screen::height = 1080;
}

TEST(HeroStick, DragTurnsTheHeroToTheDragDirection) {
    struct Case {
        Vec2 dir;
        float angle;
    };
    const Case cases[] = {{{1, 0}, -90}, {{0, 1}, 0}, {{-1, 0}, 90}, {{0, -1}, 180}, {{1, 1}, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        StageRun run;
        run.h.step();
        Vec2 centre = run.stick()->StickFirstPos;
        dragTo(run, centre + c.dir * 60);
        EXPECT_NEAR(std::fabs(wrapDegrees(run.heroAngle() - c.angle)), 0, 1e-3);
        // Inside the circle the knob sits under the finger.
        EXPECT_NEAR(distance(run.knob(), centre + c.dir * 60), 0, 1e-3);
        EXPECT_TRUE(run.animator()->getBool("run"));
        // His up axis now points along the drag, and he walks that way.
        Vec2 before = run.heroPos();
        run.h.step(30);
        Vec2 moved = run.heroPos() - before;
        EXPECT_GT(dot(moved.normalized(), c.dir.normalized()), 0.999f);
    }
}

TEST(HeroStick, KnobStopsOnTheRim) {
    for (float k : {1.0f, 3.0f}) {
        SCOPED_TRACE(k);
        StageRun run;
        run.h.step();
        auto* s = run.stick();
        Vec2 centre = s->StickFirstPos;
        dragTo(run, centre + Vec2{0, 1} * (s->Radius * k));
        EXPECT_NEAR(distance(run.knob(), centre), s->Radius, 1e-3);
        EXPECT_NEAR(run.knob().x, centre.x, 1e-3);
        EXPECT_GT(run.knob().y, centre.y);
    }
}

TEST(HeroStick, HoldingStillKeepsWalkingAtTheSpeedAndReleaseStops) {
    for (bool boots : {false, true}) {
        SCOPED_TRACE(boots);
        StageRun run([&](talvo::PlayerDatabase& db) { db.ItemBuy[0] = boots; });
        run.h.step();
        Vec2 centre = run.stick()->StickFirstPos;
        dragTo(run, centre + Vec2{-20, 0});  // a small pull walks as fast as a full one
        Vec2 start = run.heroPos();
        run.h.step(60);
        float speed = boots ? 2.5f : 2.0f;
        EXPECT_NEAR(start.x - run.heroPos().x, speed, 1e-3);
        EXPECT_NEAR(run.heroPos().y, start.y, 1e-4);

        run.h.up(centre + Vec2{-20, 0});
        run.h.step();
        auto* s = run.stick();
        EXPECT_FALSE(s->MoveFlag);
        EXPECT_EQ(s->JoyVec, Vec2());
        EXPECT_EQ(run.knob(), centre);
        EXPECT_FALSE(run.animator()->getBool("run"));
        Vec2 stopped = run.heroPos();
        float facing = run.heroAngle();
        run.h.step(30);
        EXPECT_EQ(run.heroPos(), stopped);
        EXPECT_FLOAT_EQ(run.heroAngle(), facing);  // he keeps facing where he went
    }
}

TEST(HeroStick, FiringLockStopsTheWalkButNotTheCharge) {
    StageRun run;
    run.h.step();
    run.db->StaticStack = 50;
    dragTo(run, run.stick()->StickFirstPos + Vec2{100, 0});
    Vec2 held = run.heroPos();
    run.db->SkillFiring[1] = true;
    run.h.stepSeconds(1.1);
    EXPECT_EQ(run.heroPos(), held);
    EXPECT_EQ(run.db->StaticStack, 65);
    run.db->SkillFiring[1] = false;
    run.h.step(10);
    EXPECT_GT(run.heroPos().x, held.x);
}

TEST(HeroStick, StaticCharge) {
    // 95 + 15 is capped at 100; each full second of holding adds 15.
    {
        StageRun run;
        run.h.step();
        run.db->StaticStack = 95;
        dragTo(run, run.stick()->StickFirstPos + Vec2{0, 100});
        run.h.stepSeconds(1.05);
        EXPECT_EQ(run.db->StaticStack, 100);
        run.db->StaticStack = 10;
        run.h.stepSeconds(2.05);
        EXPECT_EQ(run.db->StaticStack, 40);
    }
    // Lifting the finger throws away the part-second: two 0.6 s holds give nothing.
    {
        StageRun run;
        run.h.step();
        run.db->StaticStack = 20;
        Vec2 to = run.stick()->StickFirstPos + Vec2{0, 100};
        for (int i = 0; i < 2; ++i) {
            dragTo(run, to);
            run.h.stepSeconds(0.6);
            run.h.up(to);
            run.h.step();
        }
        EXPECT_EQ(run.db->StaticStack, 20);
        EXPECT_EQ(run.stick()->staticTime, 0);
    }
}

TEST(HeroStick, ArrowKeysDriveTheStickLikeAFingerOnTheRim) {
    StageRun run;
    run.h.step();
    auto* s = run.stick();
    Vec2 centre = s->StickFirstPos;
    run.h.input().keyDown(Key::Right);
    run.h.step();
    EXPECT_NEAR(wrapDegrees(run.heroAngle() + 90), 0, 1e-3);
    EXPECT_NEAR(distance(run.knob(), centre + Vec2{s->Radius, 0}), 0, 1e-3);
    Vec2 start = run.heroPos();
    run.h.step(60);
    EXPECT_NEAR(run.heroPos().x - start.x, 2.0f, 0.05f);

    // Two keys: the diagonal.
    run.h.input().keyDown(Key::Up);
    run.h.step();
    EXPECT_NEAR(wrapDegrees(run.heroAngle() + 45), 0, 1e-3);

    run.h.input().keyUp(Key::Right);
    run.h.input().keyUp(Key::Up);
    run.h.step();
    EXPECT_FALSE(s->MoveFlag);
    EXPECT_EQ(run.knob(), centre);
    Vec2 stopped = run.heroPos();
    run.h.step(10);
    EXPECT_EQ(run.heroPos(), stopped);

    // A gamepad stick past its dead zone does the same; a slight tilt does nothing.
    run.h.input().axis = {0, -0.1f};
    run.h.step(5);
    EXPECT_FALSE(s->MoveFlag);
    run.h.input().axis = {0, -0.8f};
    run.h.step();
    EXPECT_NEAR(std::fabs(run.heroAngle()), 180, 1e-3);
    run.h.input().axis = {};
    run.h.step();
    EXPECT_FALSE(s->MoveFlag);
}

TEST(HeroStick, KeysLeaveAFingerAlone) {
    StageRun run;
    run.h.step();
    Vec2 to = run.stick()->StickFirstPos + Vec2{0, 100};
    dragTo(run, to);
    run.h.step(10);
    // No key held: the finger's drag goes on.
    EXPECT_TRUE(run.stick()->MoveFlag);
}

TEST(HeroStick, TheHeroCannotLeaveTheScreen) {
    StageRun run;
    run.h.step();
    dragTo(run, run.stick()->StickFirstPos + Vec2{100, 0});
    run.h.stepSeconds(8);  // 16 units to the right, the view is 17.8 wide
    auto* cam = Camera::main();
    Vec2 v = cam->worldToViewport(run.heroPos());
    // He stops at the right wall, inside the view.
    EXPECT_GT(v.x, 0.9f);
    EXPECT_LT(v.x, 1);
    EXPECT_NEAR(v.y, 0.5f, 1e-3);
    Vec2 stopped = run.heroPos();
    run.h.step(30);
    EXPECT_NEAR(distance(run.heroPos(), stopped), 0, 1e-4) << "still held, he goes no further";
}

// A finger that lands on a new stick and drags left in the stick's very
// first frame: the run's first frame, and the frame in which the revival
// puts the stick back. The stick has its rest point by then, so the hero
// walks left.
TEST(HeroStick, AFingerInTheStickFirstFrameDragsFromItsRestPoint) {
    auto dragLeftAtOnce = [](StageRun& run) {
        Vec2 rest = run.stick()->Stick->position();  // the knob is still at rest
        run.h.down(rest);
        run.h.move(rest + Vec2{-100, 0});
        run.h.step();
        EXPECT_EQ(run.stick()->StickFirstPos, rest);
        EXPECT_NEAR(distance(run.knob(), rest + Vec2{-100, 0}), 0, 1e-3);
        Vec2 from = run.heroPos();
        run.h.step(30);
        Vec2 moved = run.heroPos() - from;
        EXPECT_GT(moved.length(), 0.9f);
        EXPECT_GT(dot(moved.normalized(), Vec2{-1, 0}), 0.999f);
    };
    {
        SCOPED_TRACE("first frame of the run");
        StageRun run;
        dragLeftAtOnce(run);
    }
    {
        SCOPED_TRACE("frame of the revival");
        deathtest::DeathRun r([](talvo::PlayerDatabase& db) { db.ItemBuy[7] = true; });
        r.h().step(5);
        r.touch("ENEMY");
        while (!r.stickLive()) r.h().step();
        dragLeftAtOnce(r.run);
    }
}

// The window is resized in the middle of a run: the stick's rest point and
// radius follow the canvas, so a drag to the right still walks right and the
// knob stops on the rim it is drawn with.
TEST(HeroStick, AResizedWindowKeepsTheStickTrue) {
    struct ScreenSize {
        ~ScreenSize() {
            Screen::width = 1920;
            Screen::height = 1080;
        }
    } restore;
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "stick on the right" : "stick on the left");
        StageRun run([&](talvo::PlayerDatabase& db) { db.Symmetry = !right; });
        run.h.step(5);
        Screen::width = 1280;
        Screen::height = 720;
        run.h.step();
        auto* s = run.stick();
        auto* rt = s->object().get<RectTransform>();
        Vec2 centre = run.h.centerOf(&s->object());
        EXPECT_NEAR(distance(s->StickFirstPos, centre), 0, 1e-3);
        EXPECT_FLOAT_EQ(s->Radius, rt->size.y / 2 * 720.f / 1080.f);
        for (Vec2 dir : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}}) {
            SCOPED_TRACE(testing::Message() << "drag " << dir.x << ", " << dir.y);
            run.h.down(centre);
            run.h.step();
            run.h.move(centre + dir * 400);
            run.h.step();
            EXPECT_NEAR(distance(run.knob(), centre), s->Radius, 1e-3) << "on the rim as drawn";
            Vec2 from = run.heroPos();
            run.h.step(20);
            EXPECT_GT(dot((run.heroPos() - from).normalized(), dir), 0.999f);
            run.h.up(centre + dir * 400);
            run.h.step();
            EXPECT_NEAR(distance(run.knob(), centre), 0, 1e-3);
        }
        Screen::width = 1920;
        Screen::height = 1080;
    }
}
