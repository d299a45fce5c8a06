/*
 * Steps a small world and checks the order and timing of what its components are told: lifecycle
 * calls, routine waits, trigger contacts and button clicks. Probe, Waiter and Toucher only record
 * what happens to them, and the tests compare those records after a given number of steps.
 * Expected values therefore depend on how many steps came before, and an extra one changes them.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

using namespace eng;

namespace {
std::vector<std::string> gLog;
struct Probe : Behaviour<Probe> {
    // Points at the shared gLog by default, so the probe can log its create and enable, which
    // happen inside add() before a test could set anything.
    std::vector<std::string>* log = &gLog;
    std::string id = "a";
    void onCreate() override { log->push_back(id + ":create"); }
    void onEnable() override { log->push_back(id + ":enable"); }
    void onStart() override { log->push_back(id + ":start"); }
    void onUpdate() override { log->push_back(id + ":update"); }
    void onDisable() override { log->push_back(id + ":disable"); }
    void onDestroy() override { log->push_back(id + ":destroy"); }
};

// Notes the frame number after each wait, so the list shows on which frame the routine went on.
struct Waiter : Behaviour<Waiter> {
    std::vector<uint64_t> frames;
    Routine run() {
        co_await wait(0.3);
        frames.push_back(Time::frameCount());
        co_await nextFrame();
        frames.push_back(Time::frameCount());
        co_await sub();
        frames.push_back(Time::frameCount());
    }
    Routine sub() {
        // One frame's length at 60 frames a second.
        co_await wait(1.0 / 60.0);
        frames.push_back(Time::frameCount());
    }
};

struct Toucher : Behaviour<Toucher> {
    int enter = 0, stay = 0, exit = 0;
    void onTriggerEnter(Collider&) override { ++enter; }
    void onTriggerStay(Collider&) override { ++stay; }
    void onTriggerExit(Collider&) override { ++exit; }
};
}  // namespace

TEST(CoreSmoke, LifecycleAndRoutinesAndTriggers) {
    Harness h;
    auto& log = gLog;
    log.clear();
    auto& o = h.world.create("A");
    o.add<Probe>();
    // Create and enable have run by the time add() returns; start waits for the first step and
    // comes just before the first update.
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
    h.step();
    EXPECT_EQ(log.back(), "a:update");
    EXPECT_EQ(log[2], "a:start");

    auto& wobj = h.world.create("W");
    auto& w = wobj.add<Waiter>();
    uint64_t f0 = Time::frameCount();
    w.startRoutine(w.run());
    h.step(25);
    // 0.3 s is 18 frames; the sub-step's wait ends a frame later and the
    // parent goes on in that same frame.
    EXPECT_EQ(w.frames, (std::vector<uint64_t>{f0 + 18, f0 + 19, f0 + 20, f0 + 20}));

    auto& a = h.world.create("C1");
    a.add<CircleCollider>().radius = 1;
    auto& ta = a.add<Toucher>();
    auto& b = h.world.create("C2");
    b.transform.localPosition = {1.5f, 0};
    b.add<BoxCollider>().size = {1, 1};
    h.step();
    EXPECT_EQ(ta.enter, 1);
    h.step();
    // The step that reports the enter adds no stay, so the count is 1 after the second step.
    EXPECT_EQ(ta.stay, 1);
    // Switching an object off ends its contacts like moving away: the other side hears an exit on
    // the next step. Destroying it does the same below.
    b.setActive(false);
    h.step();
    EXPECT_EQ(ta.exit, 1);
    b.setActive(true);
    h.step();
    EXPECT_EQ(ta.enter, 2);
    h.world.destroy(b);
    h.step();
    EXPECT_EQ(ta.exit, 2);
}

TEST(CoreSmoke, ButtonClickNeedsDownAndUpOnIt) {
    Harness h;
    auto& canvas = h.world.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();
    auto& btn = h.world.create("Button", &canvas);
    btn.add<RectTransform>().size = {200, 100};
    btn.add<Image>();
    int clicks = 0;
    btn.add<Button>().addListener([&] { ++clicks; });
    h.step();
    h.tap({960, 540});
    EXPECT_EQ(clicks, 1);
    // Pressed on the button but released far outside it, so the count must stay at 1.
    h.down({960, 540});
    h.step();
    h.move({100, 100});
    h.step();
    h.up({100, 100});
    h.step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fmt::N0(1234567.5), "1,234,568");
    // In binary 0.95 is slightly below its decimal value, so rounding the stored number would give
    // 0.9; the expected text follows the decimal digits.
    EXPECT_EQ(fmt::N1(0.95), "1.0");
    EXPECT_EQ(fmt::general(1.2f), "1.2");
}
