/*
 * Suspends coroutines and resumes them against the world's clock and frame count. An awaiter
 * writes its wake condition into the RoutineRecord shared by the whole chain of sub-steps, and
 * resumeDue later compares it with the current time and frame. start takes over the coroutine
 * frame and runs it to its first wait. finish destroys that frame, but the record stays in
 * records_ until the sweep that ends resumeDue, so a stopped routine's record can still be read
 * within the pass.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto* r = h.promise().record;
    auto& w = World::current();
    r->waitNextFrame = false;
    r->resumeAt = w.now() + seconds;
    // resumeDue skips a record whose waitFrame is not below the current frame, so even a wait of 0
    // seconds lasts until the next frame.
    r->waitFrame = w.frameCount();
}

void WaitNextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto* r = h.promise().record;
    // With this flag set, resumeDue ignores resumeAt, which may still hold the time of an earlier
    // wait.
    r->waitNextFrame = true;
    r->waitFrame = World::current().frameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const noexcept {
    auto* r = h.promise().record;
    r->waitNextFrame = false;
    r->resumeAt = time;
    r->waitFrame = World::current().frameCount();
}

namespace {
// co_await stopped(): whether the routine was stopped, without suspending
// (a step may stop its own repetition).
struct Stopped {
    bool stopped = false;
    // Has to be false: await_suspend is the call that receives the handle, and it is skipped when
    // the awaiter is ready.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept {
        stopped = h.promise().record->cancelled;
        return false;
    }
    bool await_resume() const noexcept { return stopped; }
};
}  // namespace

Routine repeating(double delay, double period, std::function<void()> step) {
    // A period of 0 would never leave the catch-up loop.
    period = std::max(period, 1e-6);
    // Started at 10 with delay 0 and period 0.5, the first step runs at 10 and due becomes 10.5. A
    // frame at 11.1 then runs the steps for 10.5 and 11.0 and waits until 11.5.
    double due = World::current().now() + delay;
    if (delay <= 0) {
        step();
        due += period;
    }
    for (;;) {
        co_await waitUntil(due);
        // Every step that came due by now, each at its own time.
        do {
            step();
            due += period;
            if (co_await Stopped{}) co_return;
        } while (due <= World::current().now() + 1e-7);
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : records_)
        if (r->root) r->root.destroy();
}

uint64_t RoutineScheduler::start(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return 0;
    auto rec = std::make_unique<RoutineRecord>();
    rec->id = nextId_++;
    rec->owner = &owner;
    rec->root = h;
    rec->leaf = h;
    // Must be set before the first resume, because the awaiters reach the record through the
    // promise.
    h.promise().record = rec.get();
    RoutineRecord* r = rec.get();
    records_.push_back(std::move(rec));
    owner.routines_.push_back(r);
    // Runs at once up to its first co_await.
    r->running = true;
    r->resume();
    r->running = false;
    if (r->done || r->cancelled) finish(r);
    return r->id;
}

void RoutineScheduler::finish(RoutineRecord* r) {
    if (r->root) {
        r->root.destroy();
        r->root = {};
    }
    r->done = true;
    if (r->owner) {
        auto& v = r->owner->routines_;
        v.erase(std::remove(v.begin(), v.end(), r), v.end());
        r->owner = nullptr;
    }
}

void RoutineScheduler::stop(RoutineRecord* r) {
    if (!r || r->done) return;
    r->cancelled = true;
    // A routine that stops itself is freed once it has suspended.
    if (!r->running) finish(r);
}

void RoutineScheduler::resumeDue(double now, uint64_t frame) {
    // The count is fixed here: a routine started during the loop has already run its first part in
    // start. Records are held by pointer, so r stays valid when records_ grows.
    const size_t n = records_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord* r = records_[i].get();
        if (r->done || r->cancelled) continue;
        if (r->waitFrame >= frame) continue;  // waits last at least one frame
        if (!r->waitNextFrame && now + 1e-7 < r->resumeAt) continue;
        r->running = true;
        r->resume();
        r->running = false;
        if (r->done || r->cancelled) finish(r);
    }
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [](const std::unique_ptr<RoutineRecord>& r) { return r->done; }),
                   records_.end());
}

}  // namespace eng
