// Timed routines: frames per wait at 1/60 s, stopping, ending with their
// object, time scale 0, nesting and resume order.
#include <gtest/gtest.h>

#include <memory>

#include "Probes.h"

using namespace eng;

namespace {

// Sets a flag when the coroutine frame holding it is freed.
struct FrameGuard {
    // A null pointer makes the guard do nothing. The test keeps its own share of the flag, so it
    // can be read after the coroutine and even its object are gone.
    std::shared_ptr<bool> freed;
    ~FrameGuard() {
        // As a local, the guard dies when the frame is destroyed halfway and also when the body
        // runs to its end, so a true flag covers both ways out.
        if (freed) *freed = true;
    }
};

// Coroutine bodies for the tests to start. They are member functions, so each suspended frame
// keeps a pointer to its Runner and writes its trace into the fields below.
struct Runner : Behaviour<Runner> {
    std::vector<uint64_t> frames;  // frame count at each step
    // Not owned. named() uses it without a null check, so a test sets it before such a routine
    // resumes.
    std::vector<std::string>* order = nullptr;
    int steps = 0;

    Routine waitThenMark(double s) {
        co_await wait(s);
        frames.push_back(Time::frameCount());
    }
    // Waits after its last entry too, so the routine is still running in the frame of that entry
    // and ends one frame later: marks(3) records f0 to f0 + 2 and ends at f0 + 3.
    Routine marks(int n) {
        for (int i = 0; i < n; ++i) {
            frames.push_back(Time::frameCount());
            co_await nextFrame();
        }
    }
    // The guard comes before the first wait, so a stop at either wait destroys it. The value of
    // steps tells how far the body got: 1 in the first wait, 2 in the second, 3 at the end.
    Routine guarded(std::shared_ptr<bool> freed, double s) {
        FrameGuard g{freed};
        ++steps;
        co_await wait(s);
        ++steps;
        co_await wait(s);
        ++steps;
    }
    // The name is taken by value because the body reads it after the wait, when a temporary passed
    // by the caller would be gone; the coroutine frame keeps the copy.
    Routine named(std::string name, double s) {
        co_await wait(s);
        order->push_back(name);
    }
    Routine inner(std::shared_ptr<bool> freed) {
        FrameGuard g{freed};
        frames.push_back(Time::frameCount());
        co_await wait(2.0 / 60);
        frames.push_back(Time::frameCount());
        co_await nextFrame();
        frames.push_back(Time::frameCount());
    }
    Routine outer(std::shared_ptr<bool> freed) {
        frames.push_back(Time::frameCount());
        co_await inner(freed);
        frames.push_back(Time::frameCount());  // same frame as the inner end
        co_await wait(1.0 / 60);
        frames.push_back(Time::frameCount());
    }
    // The stop comes from inside the running body, so the frame has to outlive that call: control
    // goes on to the next co_await and is not resumed from there.
    Routine stopsItself() {
        ++steps;
        co_await nextFrame();
        ++steps;
        stopAllRoutines();
        co_await nextFrame();
        ++steps;  // never reached
    }
    Routine startsAnother() {
        co_await nextFrame();
        startRoutine(marks(2));
    }
    Routine atOnce() {
        ++steps;
        co_return;
    }
    // None of the awaited routines suspends, so the whole loop is one step of the parent and the
    // single frames entry is written only after the last of them.
    Routine manyAtOnce(int count) {
        for (int i = 0; i < count; ++i) co_await atOnce();
        frames.push_back(Time::frameCount());
    }
    // Counts on the way down only, depth + 1 in all, and the innermost level alone waits for a
    // frame. The levels above it just end once it resumes.
    Routine nestedAtOnce(int depth) {
        ++steps;
        if (depth > 0) co_await nestedAtOnce(depth - 1);
        else co_await nextFrame();
    }
};

// The step moves the whole world on, so a second call also advances the runners made earlier;
// tests make their runners before starting routines.
Runner& makeRunner(Harness& h, const char* name = "R") {
    auto& r = h.world.create(name).add<Runner>();
    h.step();  // past the creation frame
    return r;
}

}  // namespace

TEST(RoutineTiming, WaitsLastTheirSecondsInFramesAtASixtiethOfASecond) {
    struct Case {
        double seconds;
        uint64_t frames;
    };
    // A wait of 0 still costs one frame, and a part of a frame rounds up: 0.02 s is 1.2 frames, so
    // 2. Whole multiples must stay exact: 0.3 s is 18 frames, not 19 through rounding in the
    // summed frame times.
    const Case cases[] = {{0, 1}, {1.0 / 60, 1}, {0.02, 2}, {0.05, 3}, {0.3, 18}, {0.5, 30}, {1.0, 60}, {2.5, 150}};
    for (const Case& c : cases) {
        Harness h;
        auto& r = makeRunner(h);
        uint64_t f0 = Time::frameCount();
        r.startRoutine(r.waitThenMark(c.seconds));
        // Three spare frames let a wait that ends a little late still leave its entry, so the
        // failure shows the wrong frame number and not just an empty list.
        h.step(int(c.frames) + 3);
        ASSERT_EQ(r.frames.size(), 1u) << c.seconds;
        EXPECT_EQ(r.frames[0] - f0, c.frames) << "wait(" << c.seconds << ")";
    }
}

TEST(RoutineTiming, RunsAtOnceUpToItsFirstWaitThenOncePerNextFrame) {
    Harness h;
    auto& r = makeRunner(h);
    uint64_t f0 = Time::frameCount();
    auto handle = r.startRoutine(r.marks(3));
    EXPECT_TRUE(handle);
    EXPECT_EQ(r.frames, (std::vector<uint64_t>{f0})) << "the first step runs inside startRoutine";
    h.step(5);
    EXPECT_EQ(r.frames, (std::vector<uint64_t>{f0, f0 + 1, f0 + 2}));
    EXPECT_EQ(r.runningRoutines(), 0);
}

TEST(RoutineTiming, TimeScaleZeroHoldsWaitsButNotNextFrame) {
    Harness h;
    auto& r = makeRunner(h);
    auto& ticks = h.world.create("T").add<Runner>();
    h.step();
    uint64_t f0 = Time::frameCount();
    r.startRoutine(r.waitThenMark(0.1));  // 6 frames of game time
    // More marks than the test has frames, so the ticking routine cannot run out and spoil the
    // count.
    ticks.startRoutine(ticks.marks(100));
    h.step(2);
    h.world.timeScale = 0;
    h.step(30);
    EXPECT_TRUE(r.frames.empty()) << "a wait cannot end while time stands still";
    // One entry at the start, 2 from the frames at normal speed and 30 from the frames at time
    // scale 0.
    EXPECT_EQ(ticks.frames.size(), 33u) << "nextFrame goes on at time scale 0";
    h.world.timeScale = 1;
    h.step(10);
    ASSERT_EQ(r.frames.size(), 1u);
    // Two of the six frames pass before the hold and four after it, with 30 held frames between: 2
    // + 30 + 4 = 36.
    EXPECT_EQ(r.frames[0], f0 + 36);
}

TEST(RoutineTiming, ResumeInTheOrderTheyWereStarted) {
    Harness h;
    std::vector<std::string> order;
    auto& early = h.world.create("Early").add<Runner>();
    auto& late = h.world.create("Late").add<Runner>();
    early.order = late.order = &order;
    h.step();
    // The later object starts first: start order wins over creation order.
    late.startRoutine(late.named("late-1", 0.1));
    // All three waits begin in the same frame with the same length, so they fall due together and
    // only the start order can separate them.
    early.startRoutine(early.named("early", 0.1));
    late.startRoutine(late.named("late-2", 0.1));
    h.step(10);
    EXPECT_EQ(order, (std::vector<std::string>{"late-1", "early", "late-2"}));
}

TEST(RoutineStop, StoppedRoutineNeverResumesAndIsFreedAtOnce) {
    Harness h;
    auto& r = makeRunner(h);
    auto freedA = std::make_shared<bool>(false), freedB = std::make_shared<bool>(false);
    auto a = r.startRoutine(r.guarded(freedA, 0.1));
    auto b = r.startRoutine(r.guarded(freedB, 0.1));
    EXPECT_EQ(r.runningRoutines(), 2);
    r.stopRoutine(a);
    EXPECT_TRUE(*freedA);
    EXPECT_FALSE(*freedB);
    h.step(30);
    EXPECT_EQ(r.steps, 1 + 3) << "a stopped after its first step, b ran all three";
    EXPECT_TRUE(*freedB) << "a finished routine is freed too";
    r.stopRoutine(a);  // stopping twice, or a finished one, is harmless
    r.stopRoutine(b);
}

TEST(RoutineStop, StopAllStopsEveryRoutineOfTheComponentOnly) {
    Harness h;
    auto& r = makeRunner(h, "R");
    auto& other = makeRunner(h, "Other");
    auto f1 = std::make_shared<bool>(false), f2 = std::make_shared<bool>(false), f3 = std::make_shared<bool>(false);
    r.startRoutine(r.guarded(f1, 1));
    r.startRoutine(r.guarded(f2, 1));
    // The waits last a whole second and no frame is stepped after the starts, so a set flag can
    // only come from the stop.
    other.startRoutine(other.guarded(f3, 1));
    r.stopAllRoutines();
    EXPECT_TRUE(*f1 && *f2);
    EXPECT_FALSE(*f3);
    EXPECT_EQ(r.runningRoutines(), 0);
    EXPECT_EQ(other.runningRoutines(), 1);
}

TEST(RoutineStop, ARoutineMayStopItself) {
    Harness h;
    auto& r = makeRunner(h);
    r.startRoutine(r.stopsItself());
    h.step(5);
    EXPECT_EQ(r.steps, 2);
    EXPECT_EQ(r.runningRoutines(), 0);
}

TEST(RoutineStop, EndsWhenItsObjectIsDeactivatedOrDestroyed) {
    struct Case {
        const char* how;
        bool parent;  // act on the parent of the routine's object
    };
    const Case cases[] = {{"deactivate", false}, {"deactivate", true}, {"destroy", false}, {"destroy", true}};
    for (const Case& c : cases) {
        Harness h;
        auto& parent = h.world.create("Parent");
        auto& o = h.world.create("O", &parent);
        auto& r = o.add<Runner>();
        h.step();
        auto freed = std::make_shared<bool>(false);
        r.startRoutine(r.guarded(freed, 0.1));
        // Two frames into a wait of six, so the routine is suspended with steps at 1 when its
        // object is acted on.
        h.step(2);
        Object& target = c.parent ? parent : o;
        if (std::string(c.how) == "deactivate") {
            target.setActive(false);
            // Deactivation has to free the frame inside setActive, before any further step;
            // destruction is checked only after the next one.
            EXPECT_TRUE(*freed) << c.how << " parent=" << c.parent;
            EXPECT_EQ(r.runningRoutines(), 0);
            // Twenty frames inactive and twenty active again: either stretch alone outlasts the
            // four frames left of the wait, so a routine that was merely held would show up in
            // steps.
            h.step(20);
            target.setActive(true);
            h.step(20);
            EXPECT_EQ(r.steps, 1) << "a routine ended by deactivation does not come back";
        } else {
            h.world.destroy(target);
            // After this the runner may no longer exist, so only the shared flag is read, not r.
            h.step();
            EXPECT_TRUE(*freed) << c.how << " parent=" << c.parent;
        }
    }
}

TEST(RoutineStop, CannotStartOnAnInactiveObject) {
    Harness h;
    auto& r = makeRunner(h);
    r.object().setActive(false);
    // marks(3) is called before startRoutine can refuse it, so the empty list below also shows
    // that creating a routine runs none of its body.
    auto handle = r.startRoutine(r.marks(3));
    EXPECT_FALSE(handle);
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(h.world.routines().size(), 0u);
}

TEST(RoutineNesting, AnAwaitedRoutineRunsAsAStepOfItsParent) {
    Harness h;
    auto& r = makeRunner(h);
    uint64_t f0 = Time::frameCount();
    auto freed = std::make_shared<bool>(false);
    r.startRoutine(r.outer(freed));
    h.step(10);
    // outer, inner, inner after 2 frames, inner next frame, outer at once,
    // outer one frame later.
    EXPECT_EQ(r.frames, (std::vector<uint64_t>{f0, f0, f0 + 2, f0 + 3, f0 + 3, f0 + 4}));
    EXPECT_TRUE(*freed);
}

TEST(RoutineNesting, StoppingTheParentFreesTheAwaitedRoutine) {
    Harness h;
    auto& r = makeRunner(h);
    auto freed = std::make_shared<bool>(false);
    auto handle = r.startRoutine(r.outer(freed));
    // One frame leaves inner in its two-frame wait and outer suspended on inner, so the stop has
    // to reach through the parent to the child's frame.
    h.step();
    EXPECT_FALSE(*freed);
    r.stopRoutine(handle);
    EXPECT_TRUE(*freed);
    size_t seen = r.frames.size();
    // Long enough for the four entries the pair would still have written.
    h.step(10);
    EXPECT_EQ(r.frames.size(), seen);
}

TEST(RoutineNesting, ARoutineMayStartAnother) {
    Harness h;
    auto& r = makeRunner(h);
    uint64_t f0 = Time::frameCount();
    r.startRoutine(r.startsAnother());
    h.step(5);
    // f0 is missing because the starter waits a frame first; the new routine then makes its first
    // entry in the frame that starts it.
    EXPECT_EQ(r.frames, (std::vector<uint64_t>{f0 + 1, f0 + 2}));
}

// Steps that end without waiting hand over to their parent in a loop, not
// by calling each other: neither a long row of them nor a deep nest grows
// the stack (a hundred thousand frames deep would overflow it).
TEST(RoutineNesting, StepsThatEndAtOnceHandOverWithoutGrowingTheStack) {
    Harness h;
    auto& r = makeRunner(h);
    uint64_t f0 = Time::frameCount();
    r.startRoutine(r.manyAtOnce(200000));
    EXPECT_EQ(r.steps, 200000);
    EXPECT_EQ(r.frames, std::vector<uint64_t>{f0}) << "all in the frame it started in";
    r.steps = 0;
    r.startRoutine(r.nestedAtOnce(100000));
    // Depths 100000 down to 0 give 100001 levels, all entered inside startRoutine.
    EXPECT_EQ(r.steps, 100001);
    h.step(2);  // the innermost resumes, and every level ends in that frame
    EXPECT_EQ(r.steps, 100001);
}

// ------------------------------------------------------------ repetition

namespace {
// Logs the game time of each repetition. The callback captures this, so the repetition must not
// outlive the component.
struct Ticker : Behaviour<Ticker> {
    std::vector<double> at;  // Time::now() at each step
    RoutineHandle spin;
    // The default of -1 matches no size, so the repetition runs until it is stopped from outside.
    int stopAfter = -1;
    void begin(double delay, double period) {
        spin = startRoutine(repeating(delay, period, [this] {
            at.push_back(Time::now());
            // With a delay of 0 the first step runs inside startRoutine, before spin is assigned,
            // so a stopAfter meant to act there has to be at least 2.
            if (int(at.size()) == stopAfter) stopRoutine(spin);
        }));
    }
};
}  // namespace

TEST(RoutineRepeat, DueTimesCountFromTheStartWhateverTheFrameLength) {
    struct Case {
        double frame, delay, period;
        int frames;
        size_t steps;
    };
    // A period a hair over 1/60 s still steps once a frame (a wait measured
    // from each resumption would need two); long frames catch up.
    const Case cases[] = {
        {1.0 / 60, 0, 0.0167, 60, 60},
        {1.0 / 60, 0, 0.0167, 600, 599},
        {1.0 / 30, 0, 0.0167, 30, 60},
        {0.1, 0, 0.0167, 10, 60},
        {1.0 / 60, 0.5, 0.25, 60, 3},
    };
    // The expected counts are the due times that fit, with step 0 included. Ten seconds hold 598.8
    // periods of 0.0167 s, so steps 0 to 598 make 599, one fewer than the frames. In the last case
    // steps fall due at 0.5, 0.75 and 1.0 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " s frames, " << c.frames << " of them, period " << c.period);
        Harness h(c.frame);
        auto& t = h.world.create("T").add<Ticker>();
        h.step();
        const double start = h.world.now();
        t.begin(c.delay, c.period);
        h.step(c.frames);
        ASSERT_EQ(t.at.size(), c.steps);
        // Step k runs in the first frame that reaches its due time (several
        // in one frame when the frame is longer than the period).
        for (size_t k = 0; k < t.at.size(); ++k) {
            // Multiplied out from the start, not added up from the previous step, so any drift in
            // the repetition shows up in the later steps.
            double due = start + c.delay + double(k) * c.period;
            // The small allowance is for rounding: the clock may be a hair short of the due time
            // in the frame that reaches it.
            EXPECT_GE(t.at[k], due - 1e-7) << k;
            EXPECT_LT(t.at[k], due + c.frame) << k;
        }
    }
}

TEST(RoutineRepeat, StopsWhenStoppedOrPausedEvenFromItsOwnStep) {
    Harness h;
    auto& t = h.world.create("T").add<Ticker>();
    h.step();
    t.begin(0, 1.0 / 60);
    h.step(10);
    // One step at the start and one for each of the ten frames.
    EXPECT_EQ(t.at.size(), 11u);
    h.world.timeScale = 0;
    h.step(10);
    EXPECT_EQ(t.at.size(), 11u) << "no game time passes at time scale 0";
    h.world.timeScale = 1;
    h.step();
    // Just one more: the ten frames at time scale 0 leave nothing to catch up.
    EXPECT_EQ(t.at.size(), 12u);
    t.stopRoutine(t.spin);
    h.step(10);
    EXPECT_EQ(t.at.size(), 12u);

    // A step that stops its own repetition inside a catch-up is the last.
    Harness slow(0.1);
    auto& s = slow.world.create("S").add<Ticker>();
    slow.step();
    s.stopAfter = 3;
    // Ten periods fit in a frame. Step 0 runs at the start and steps 1 and 2 in the first frame's
    // catch-up; the third entry stops it while more steps are already due in that frame.
    s.begin(0, 0.01);
    slow.step(3);
    EXPECT_EQ(s.at.size(), 3u);
    EXPECT_EQ(s.runningRoutines(), 0);
}
