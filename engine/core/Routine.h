#pragma once
// Timed routines: C++20 coroutines that wait seconds of game time or one
// frame between their steps.
//
//   Routine Blink() {
//       Player->transform.translate({0, distance});
//       co_await wait(0.05);
//       spawnArrow();
//   }
//   startRoutine(Blink());
//
// A routine starts at once and runs up to its first co_await. It belongs to
// the component that started it and ends when that component's object
// becomes inactive or is destroyed, or when it is stopped; a stopped routine
// never resumes and its frame is freed at once. A routine may co_await
// another Routine, which then runs as a sub-step of it.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"

namespace eng {

class Component;
class Routine;

struct RoutineRecord {
    uint64_t id = 0;
    Component* owner = nullptr;
    coro::coroutine_handle<> root;  // owned: destroyed with the record
    coro::coroutine_handle<> leaf;  // the innermost running step
    double resumeAt = 0;
    uint64_t waitFrame = 0;
    bool waitNextFrame = false;
    bool done = false;
    bool cancelled = false;
    bool running = false;
    // A step began or ended: the new leaf runs on in the same resumption.
    bool resumeLeaf = false;

    // Runs the routine until it next waits. Steps hand over through this
    // loop rather than by resuming each other directly, which would need
    // tail calls that some WebAssembly engines refuse.
    void resume() {
        do {
            resumeLeaf = false;
            leaf.resume();
        } while (resumeLeaf);
    }
};

class Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        coro::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    p.record->leaf = p.continuation;
                    p.record->resumeLeaf = true;
                    return;
                }
                p.record->done = true;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // co_await sub(): run `sub` to its end as a step of the awaiting routine.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    void await_suspend(Handle parent) noexcept {
        auto* r = parent.promise().record;
        h_.promise().record = r;
        h_.promise().continuation = parent;
        r->leaf = h_;
        r->resumeLeaf = true;
    }
    void await_resume() const noexcept {}

    Handle release() {
        auto h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

// co_await wait(s): resumes on the first later frame whose Time::now() has
// reached the start of the wait plus s.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return {seconds}; }

// co_await nextFrame(): resumes in the next frame's routine step, also while
// the time scale is 0.
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() { return {}; }

// co_await waitUntil(t): resumes on the first later frame whose Time::now()
// has reached t (at once in the next frame if t has passed).
struct WaitUntil {
    double time;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(double time) { return {time}; }

// Repeated invocation: `step` runs `delay` seconds of game time after the
// start (at once for 0) and then every `period` seconds. The due times are
// counted from the start, not from each resumption, so a period a little
// over one frame still runs once a frame instead of every other frame; a
// frame longer than the period runs every step that came due in it. Start
// it like any routine; stopping it ends the repetition.
//
//   spin = startRoutine(repeating(0, 0.0167, [this] { rotate(); }));
Routine repeating(double delay, double period, std::function<void()> step);

// Owns every running routine, in start order.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    uint64_t start(Component& owner, Routine routine);
    void stop(RoutineRecord* r);
    // Step 6 of the frame.
    void resumeDue(double now, uint64_t frame);
    size_t size() const { return records_.size(); }

private:
    void finish(RoutineRecord* r);
    std::vector<std::unique_ptr<RoutineRecord>> records_;
    uint64_t nextId_ = 1;
    bool compacting_ = false;
};

}  // namespace eng
