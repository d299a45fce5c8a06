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
    r->waitFrame = w.frameCount();
}

void WaitNextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto* r = h.promise().record;
    r->waitNextFrame = true;
    r->waitFrame = World::current().frameCount();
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
    h.promise().record = rec.get();
    RoutineRecord* r = rec.get();
    records_.push_back(std::move(rec));
    owner.routines_.push_back(r);
    // Runs at once up to its first co_await.
    r->running = true;
    h.resume();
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
    const size_t n = records_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord* r = records_[i].get();
        if (r->done || r->cancelled) continue;
        if (r->waitFrame >= frame) continue;  // waits last at least one frame
        if (!r->waitNextFrame && now + 1e-7 < r->resumeAt) continue;
        r->running = true;
        r->leaf.resume();
        r->running = false;
        if (r->done || r->cancelled) finish(r);
    }
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [](const std::unique_ptr<RoutineRecord>& r) { return r->done; }),
                   records_.end());
}

}  // namespace eng
