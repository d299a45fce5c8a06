#pragma once
// Trigger contacts between colliders.
//
// Each step: every participating collider's world shape is computed (circle:
// centre and radius scaled by the larger axis of the world scale; box:
// centre, half extents scaled per axis, world rotation), its bounding box is
// inserted into a sweep along x (sort and sweep; the order from the last
// step is nearly sorted, so the insertion sort is close to linear), candidate
// pairs whose boxes overlap are tested exactly, and the set of touching
// pairs (at least one trigger, not under the same Body) is compared with the
// last step's: new pairs get enter, continuing pairs stay, vanished pairs
// exit -- also when a collider was disabled or its object deactivated. A
// destroyed collider's exits are delivered when it is destroyed (end of
// frame), to the partner only. Callbacks run after the whole set is known, in pair order
// (by collider serial), so changes made by a callback take effect next step.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class Collider;
class Object;

class TriggerWorld {
public:
    void add(Collider* c);
    void remove(Collider* c);
    void step();

    // Shape tests, public for tests and tools.
    struct Shape {
        bool circle = true;
        Vec2 center;
        float radius = 0;      // circle
        Vec2 half;             // box half extents
        float angle = 0;       // box rotation, degrees
        float minX, minY, maxX, maxY;
    };
    static Shape worldShape(const Collider& c);
    static bool overlap(const Shape& a, const Shape& b);

    size_t contactCount() const { return pairs_.size(); }
    size_t colliderCount() const { return colliders_.size(); }

private:
    void deliverExit(Collider& self, Collider& other);
    struct Pair {
        uint64_t a, b;  // serials, a < b
        Ref<Collider> ca, cb;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct Entry {
        Collider* c;
        Object* body;
        Shape s;
    };
    std::vector<Collider*> colliders_;
    std::vector<Entry> entries_;
    std::vector<Pair> pairs_;     // touching at the last step, sorted
    std::vector<Pair> current_;   // scratch
    std::vector<int> order_;      // sweep order into entries_ (kept between steps)
};

}  // namespace eng
