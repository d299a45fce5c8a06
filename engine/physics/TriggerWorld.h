#pragma once
// Trigger contacts between colliders.
//
// Each step: every participating collider's world shape is computed (circle:
// centre and radius scaled by the larger axis of the world scale; box:
// centre, half extents scaled per axis, world rotation). The broad phase cuts
// the world into rows (about one and a half times the shapes' median height)
// and sweeps along each row: its shapes, kept in order of their boxes' left
// edges, meet those whose left edges lie within their own span, and a pair
// counts only in the first row both are in, so none is found twice. The rows'
// order is kept from step to step and mended (shapes move little), and rows
// are plain numbers, so a world of any size costs the same. Shapes spanning
// very many rows skip them and are checked against every other shape's
// bounding box. Candidate pairs are tested exactly, and the set of touching
// pairs (at least one trigger, not under the same Body) is compared with the
// last step's: new pairs get enter, continuing pairs stay, vanished pairs
// exit -- also when a collider was disabled or its object deactivated. A
// destroyed collider's exits are delivered when it is destroyed (end of
// frame), to the partner only. Callbacks run after the whole set is known, in
// pair order (by collider serial), so changes made by a callback take effect
// next step.
//
// Swept colliders (fast movers) carry the path their objects moved by
// translate since the last step: their bounding box covers the whole path,
// and a pair with one is tested exactly along the relative motion (the
// swept hull of a box, the capsule of a circle), so a shot or a charging
// body meets a wall thinner than its step.
//
// Colliders are freed only at the end of a frame, after remove(), so the
// pair lists hold plain pointers.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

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
        Vec2 axisX{1, 0}, axisY{0, 1};  // box axes in world space
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    static Shape worldShape(const Collider& c);
    static bool overlap(const Shape& a, const Shape& b);
    // Whether `a`, moved to where it is along `motion` (from a.center -
    // motion), touched `b` on the way; `b` stands still.
    static bool sweptOverlap(const Shape& a, const Shape& b, Vec2 motion);

    size_t contactCount() const { return pairs_.size(); }
    size_t colliderCount() const { return colliders_.size(); }
    // Of the last step: shapes spanning too many rows (met with every other
    // shape's box instead) and the row height.
    size_t largeCount() const { return large_.size(); }
    float rowHeight() const { return 1 / inv_; }

private:
    struct Pair {
        uint64_t a, b;  // serials, a < b
        Collider *ca, *cb;
        bool stay;      // either side listens to the contact going on
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    // Per participating collider, in serial order, split by use: what the
    // exact test reads (one cache line each) apart from what only events
    // need, so that a large field's candidate tests stay in cache.
    struct Entry {
        Collider* c;
        uint64_t serial;
        uint8_t hooks;  // the trigger hooks of its object and body
    };
    struct Narrow {
        Vec2 center, half, axisX, axisY;
        float radius;
        float minX, minY, maxX, maxY;
        bool circle, trigger, moved;  // moved: a non-zero sweep in sweeps_
        Object* body;
        Shape shape() const;
    };
    // Per entry: the bounding box (a swept shape's covers its path) and
    // the rows it spans, kept small and apart from the shapes so that the
    // broad phase's working set stays in cache.
    struct Bounds {
        float minX, minY, maxX, maxY;
        int32_t r0, r1;
    };
    // A shape in one row, with its box inline so that a row's sweep reads
    // one run of memory.
    struct RowItem {
        float minX, maxX, minY, maxY;
        uint32_t entry;
        int32_t r0;   // the shape's first row
        int32_t row;  // the row of this item
        bool operator<(const RowItem& o) const { return row < o.row || (row == o.row && minX < o.minX); }
    };
    struct RowSpan {
        int32_t r0, r1;  // r1 < r0: in no row
    };
    struct Event {
        int kind;
        Collider *a, *b;
    };
    void updateRows();
    void findPairs();
    void sortFound();
    void testPair(uint32_t i, uint32_t j);

    std::vector<Collider*> colliders_;
    std::vector<Entry> entries_;
    std::vector<Narrow> narrow_;
    std::vector<Vec2> sweeps_;    // world motion since the last step (swept colliders)
    std::vector<uint32_t> perm_;  // scratch: serial order
    std::vector<Pair> pairs_;     // touching at the last step, sorted
    std::vector<Pair> current_;   // scratch
    std::vector<uint64_t> found_; // touching pairs as (index a << 32 | index b)
    std::vector<uint64_t> candidates_;  // scratch: pairs whose boxes meet, alike
    std::vector<Bounds> bounds_;
    // The shapes in each row they span, by row and then left edge, kept
    // from step to step: shapes move little, so the last step's order is
    // nearly this one's, and only a shape entering a row adds an item.
    std::vector<RowItem> items_;
    std::vector<RowItem> fresh_, merged_;  // scratch
    std::vector<uint64_t> lastSerials_;    // the last step's entries, in index order
    std::vector<RowSpan> lastRows_;        // and the rows each had items in
    std::vector<uint32_t> renumber_;       // scratch: last step's index -> this step's
    std::vector<RowSpan> had_;             // scratch: this step's entries' last rows
    std::vector<uint32_t> large_;
    std::vector<uint8_t> isLarge_;
    std::vector<float> heights_;      // scratch: for the median
    std::vector<uint32_t> pairStart_; // scratch: counting sort of found pairs
    std::vector<uint64_t> foundSorted_;
    std::vector<Event> events_;
    float inv_ = 1;               // 1 / row height of this step
    uint64_t steps_ = 0;
};

}  // namespace eng
