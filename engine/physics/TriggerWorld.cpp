#include "engine/physics/TriggerWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Colliders.h"

namespace eng {

Object* Collider::bodyObject() const {
    uint64_t epoch = Object::structureEpoch();
    if (bodyEpoch_ == epoch) return body_;
    body_ = nullptr;
    for (Object* o = &object(); o; o = o->parent())
        if (o->get<Body>()) {
            body_ = o;
            break;
        }
    bodyEpoch_ = epoch;
    return body_;
}

void TriggerWorld::add(Collider* c) { colliders_.push_back(c); }

namespace {

void deliver(Collider& self, Collider& other, int kind) {
    // Objects and components without a hook for this kind are skipped
    // without touching them: most contacts continue, and few listen to that.
    const uint8_t bit = uint8_t(1 << kind);
    auto send = [&](Object& o) {
        if (!(o.triggerHooks() & bit) || !o.activeInScene() || o.destroyed()) return;
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component& c = *o.components()[i];
            if (!(c.triggerHooks() & bit) || !c.enabled() || !c.created()) continue;
            if (kind == 0)
                c.onTriggerEnter(other);
            else if (kind == 1)
                c.onTriggerStay(other);
            else
                c.onTriggerExit(other);
        }
    };
    send(self.object());
    Object* body = self.bodyObject();
    if (body && body != &self.object()) send(*body);
}

}  // namespace

void TriggerWorld::remove(Collider* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    // A destroyed collider's contacts end now: the partner hears the exit
    // while the dying collider can still be passed to it.
    uint64_t s = c->serial();
    std::vector<Collider*> partners;
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [&](const Pair& p) {
                                    if (p.a != s && p.b != s) return false;
                                    partners.push_back(p.a == s ? p.cb : p.ca);
                                    return true;
                                }),
                 pairs_.end());
    for (Collider* other : partners)
        if (other != c) deliver(*other, *c, 2);
}

namespace {

// Inlined into the step, which reads the shape straight from registers.
[[gnu::always_inline]] inline TriggerWorld::Shape shapeOf(const Collider& c) {
    using Shape = TriggerWorld::Shape;
    // One walk up the parents gives the centre, rotation and scale together.
    Vec2 p = c.offset, scale{1, 1};
    float rot = 0;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (p.x != 0 || p.y != 0) p = rotate(p * t->localScale, t->localRotation);
        p += t->localPosition;
        rot += t->localRotation;
        scale = scale * t->localScale;
    }
    Shape s;
    s.center = p;
    if (c.kind() == Collider::Kind::Circle) {
        auto& circle = static_cast<const CircleCollider&>(c);
        s.circle = true;
        s.radius = circle.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
        s.minX = s.center.x - s.radius;
        s.maxX = s.center.x + s.radius;
        s.minY = s.center.y - s.radius;
        s.maxY = s.center.y + s.radius;
    } else {
        auto& box = static_cast<const BoxCollider&>(c);
        s.circle = false;
        s.half = {std::fabs(box.size.x * scale.x) * 0.5f, std::fabs(box.size.y * scale.y) * 0.5f};
        s.angle = rot;
        float cs, sn;
        eng::sinCos(rot * kDegToRad, sn, cs);
        s.axisX = {cs, sn};
        s.axisY = {-sn, cs};
        float ex = s.half.x * std::fabs(cs) + s.half.y * std::fabs(sn);
        float ey = s.half.x * std::fabs(sn) + s.half.y * std::fabs(cs);
        s.minX = s.center.x - ex;
        s.maxX = s.center.x + ex;
        s.minY = s.center.y - ey;
        s.maxY = s.center.y + ey;
    }
    return s;
}

}  // namespace

TriggerWorld::Shape TriggerWorld::worldShape(const Collider& c) { return shapeOf(c); }

namespace {

bool circleBox(const TriggerWorld::Shape& c, const TriggerWorld::Shape& b) {
    Vec2 d = c.center - b.center;
    Vec2 local{dot(d, b.axisX), dot(d, b.axisY)};
    Vec2 nearest{std::clamp(local.x, -b.half.x, b.half.x), std::clamp(local.y, -b.half.y, b.half.y)};
    return (local - nearest).lengthSq() <= c.radius * c.radius;
}

bool boxBox(const TriggerWorld::Shape& a, const TriggerWorld::Shape& b) {
    // Separating axis test over the four face normals.
    const Vec2 axes[4] = {a.axisX, a.axisY, b.axisX, b.axisY};
    Vec2 d = b.center - a.center;
    for (Vec2 ax : axes) {
        float ra = a.half.x * std::fabs(dot(a.axisX, ax)) + a.half.y * std::fabs(dot(a.axisY, ax));
        float rb = b.half.x * std::fabs(dot(b.axisX, ax)) + b.half.y * std::fabs(dot(b.axisY, ax));
        if (std::fabs(dot(d, ax)) > ra + rb) return false;
    }
    return true;
}

bool boundsOverlap(const TriggerWorld::Shape& a, const TriggerWorld::Shape& b) {
    return !(a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY);
}

// ---- swept tests: exact for a straight relative motion

float segmentDistSq(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len = ab.lengthSq();
    float t = len > 0 ? std::clamp(dot(p - a, ab) / len, 0.f, 1.f) : 0.f;
    return (p - (a + ab * t)).lengthSq();
}

// Squared distance between the segment [p0, p1] and a box centred on the
// origin with half extents h (the box's own frame). Apart, the nearest
// points are an end of the segment or a corner of the box.
float segmentBoxDistSq(Vec2 p0, Vec2 p1, Vec2 h) {
    Vec2 d = p1 - p0;
    float t0 = 0, t1 = 1;
    bool crosses = true;
    for (int k = 0; k < 2 && crosses; ++k) {
        float p = k ? p0.y : p0.x, dk = k ? d.y : d.x, hk = k ? h.y : h.x;
        if (std::fabs(dk) < 1e-12f) {
            crosses = p >= -hk && p <= hk;
            continue;
        }
        float a = (-hk - p) / dk, b = (hk - p) / dk;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        crosses = t0 <= t1;
    }
    if (crosses) return 0;
    auto pointBox = [h](Vec2 p) {
        Vec2 n{std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y)};
        return (p - n).lengthSq();
    };
    float best = std::min(pointBox(p0), pointBox(p1));
    const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    for (Vec2 c : corners) best = std::min(best, segmentDistSq(c, p0, p1));
    return best;
}

Vec2 boxLocal(const TriggerWorld::Shape& box, Vec2 p) {
    Vec2 d = p - box.center;
    return {dot(d, box.axisX), dot(d, box.axisY)};
}

// Box a moved by m to where it is, against box b: separating axes of both
// boxes and the normal of the motion (the edges of a's swept hull).
bool sweptBoxBox(const TriggerWorld::Shape& a, const TriggerWorld::Shape& b, Vec2 m) {
    const Vec2 axes[5] = {a.axisX, a.axisY, b.axisX, b.axisY, {-m.y, m.x}};
    Vec2 d = b.center - a.center;
    for (Vec2 ax : axes) {
        float ra = a.half.x * std::fabs(dot(a.axisX, ax)) + a.half.y * std::fabs(dot(a.axisY, ax));
        float rb = b.half.x * std::fabs(dot(b.axisX, ax)) + b.half.y * std::fabs(dot(b.axisY, ax));
        float back = -dot(m, ax);  // where a's centre started, on this axis
        float lo = std::min(0.f, back) - ra, hi = std::max(0.f, back) + ra;
        float c = dot(d, ax);
        if (c + rb < lo || c - rb > hi) return false;
    }
    return true;
}

// Row numbers stay well inside int range whatever the positions, NaN
// included. A plain truncation with a fix-up: floor() is a library call on
// the base instruction set, and this runs twice per shape. Without branches:
// the signs of a large field's coordinates are past predicting.
int32_t rowOf(float v, float inv) {
    // The bound first: max(bound, NaN) is the bound, so no NaN gets through.
    float f = std::min(std::max(-1.0e9f, v * inv), 1.0e9f);
    int32_t c = int32_t(f);
    return c - int32_t(float(c) > f);
}

}  // namespace

bool TriggerWorld::overlap(const Shape& a, const Shape& b) {
    if (!boundsOverlap(a, b)) return false;
    if (a.circle && b.circle) {
        float r = a.radius + b.radius;
        return (a.center - b.center).lengthSq() <= r * r;
    }
    if (a.circle) return circleBox(a, b);
    if (b.circle) return circleBox(b, a);
    return boxBox(a, b);
}

bool TriggerWorld::sweptOverlap(const Shape& a, const Shape& b, Vec2 m) {
    if (m.x == 0 && m.y == 0) return overlap(a, b);
    if (a.circle && b.circle) {
        float r = a.radius + b.radius;
        return segmentDistSq(b.center, a.center - m, a.center) <= r * r;
    }
    if (a.circle) {
        float d = segmentBoxDistSq(boxLocal(b, a.center - m), boxLocal(b, a.center), b.half);
        return d <= a.radius * a.radius;
    }
    if (b.circle) {
        // The circle b, seen from the box a, moves the other way.
        float d = segmentBoxDistSq(boxLocal(a, b.center + m), boxLocal(a, b.center), a.half);
        return d <= b.radius * b.radius;
    }
    return sweptBoxBox(a, b, m);
}

TriggerWorld::Shape TriggerWorld::Narrow::shape() const {
    Shape s;
    s.circle = circle;
    s.center = center;
    s.radius = radius;
    s.half = half;
    s.axisX = axisX;
    s.axisY = axisY;
    s.minX = minX;
    s.minY = minY;
    s.maxX = maxX;
    s.maxY = maxY;
    return s;
}

// Exact test of a candidate pair (entry indices, i < j).
void TriggerWorld::testPair(uint32_t i, uint32_t j) {
    const Narrow& na = narrow_[i];
    const Narrow& nb = narrow_[j];
    if (!na.trigger && !nb.trigger) return;
    if (na.body && na.body == nb.body) return;
    Vec2 m = (na.moved ? sweeps_[i] : Vec2{}) - (nb.moved ? sweeps_[j] : Vec2{});
    const Shape a = na.shape(), b = nb.shape();
    if (m.x != 0 || m.y != 0 ? !sweptOverlap(a, b, m) : !overlap(a, b)) return;
    found_.push_back(uint64_t(i) << 32 | j);
}

// Brings items_ to this step: the last step's items renumbered for this
// step's entries (both steps' entries are in serial order, so one merge
// matches them), those of rows a shape left dropped, those of rows it
// entered added, all sorted again by row and left edge. Shapes move little
// between steps, so an insertion sort has little to do; when it would have
// much (a crowd placed anew) a full sort takes over.
void TriggerWorld::updateRows() {
    const uint32_t n = uint32_t(entries_.size());
    const size_t last = lastSerials_.size();
    // Mostly the same colliders take part as last step: their numbers stand.
    bool same = last == n;
    for (uint32_t k = 0; k < n && same; ++k) same = lastSerials_[k] == entries_[k].serial;
    if (!same) {
        renumber_.resize(last);
        had_.resize(n);
        size_t i = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t s = entries_[k].serial;
            while (i < last && lastSerials_[i] < s) renumber_[i++] = UINT32_MAX;
            if (i < last && lastSerials_[i] == s) {
                had_[k] = lastRows_[i];
                renumber_[i++] = k;
            } else {
                had_[k] = {0, -1};
            }
        }
        while (i < last) renumber_[i++] = UINT32_MAX;
    }

    // The items still in their rows, renewed, then sorted again.
    size_t kept = 0;
    for (const RowItem& it : items_) {
        const uint32_t k = same ? it.entry : renumber_[it.entry];
        if (k == UINT32_MAX) continue;
        const Bounds& b = bounds_[k];
        if (it.row < b.r0 || it.row > b.r1) continue;
        items_[kept++] = {b.minX, b.maxX, b.minY, b.maxY, k, b.r0, it.row};
    }
    items_.resize(kept);
    bool sorted = true;
    size_t budget = kept * 4 + 64;  // moves before a full sort is cheaper
    for (size_t k = 1; k < kept && sorted; ++k) {
        if (!(items_[k] < items_[k - 1])) continue;
        const RowItem e = items_[k];
        size_t at = k;
        while (at > 0 && e < items_[at - 1]) {
            items_[at] = items_[at - 1];
            --at;
        }
        items_[at] = e;
        if (k - at > budget) sorted = false;
        budget -= std::min(budget, k - at);
    }
    if (!sorted) std::sort(items_.begin(), items_.end());

    // The items of rows a shape has entered.
    fresh_.clear();
    lastRows_.resize(n);
    lastSerials_.resize(n);
    const RowSpan* had = same ? lastRows_.data() : had_.data();
    for (uint32_t k = 0; k < n; ++k) {
        const Bounds& b = bounds_[k];
        const RowSpan h = had[k];
        if (h.r0 != b.r0 || h.r1 != b.r1)  // most shapes stay in their rows
            for (int32_t r = b.r0; r <= b.r1; ++r)
                if (r < h.r0 || r > h.r1) fresh_.push_back({b.minX, b.maxX, b.minY, b.maxY, k, b.r0, r});
        lastRows_[k] = {b.r0, b.r1};
        lastSerials_[k] = entries_[k].serial;
    }
    if (!fresh_.empty()) {
        std::sort(fresh_.begin(), fresh_.end(), [](const RowItem& a, const RowItem& b) {
            return a < b || (!(b < a) && a.entry < b.entry);
        });
        merged_.resize(items_.size() + fresh_.size());
        std::merge(items_.begin(), items_.end(), fresh_.begin(), fresh_.end(), merged_.begin());
        items_.swap(merged_);
    }
}

void TriggerWorld::findPairs() {
    found_.clear();
    candidates_.clear();
    large_.clear();
    const uint32_t n = uint32_t(entries_.size());
    // Rows of about one and a half times the median shape height keep each
    // shape in one or two rows. (Not the mean: a few long beams would make
    // every row tall and crowded.) A strided sample gives the median for a
    // fraction of the work. The height decides only the cost, never which
    // pairs are found, so it changes only when the shapes' sizes have
    // drifted well away from it (every shape then enters new rows).
    if (n > 0) {
        heights_.clear();
        const uint32_t stride = n / 64 + 1;
        for (uint32_t i = 0; i < n; i += stride) heights_.push_back(bounds_[i].maxY - bounds_[i].minY);
        const size_t mid = heights_.size() / 2;
        std::nth_element(heights_.begin(), heights_.begin() + ptrdiff_t(mid), heights_.end());
        const float ideal = std::max(heights_[mid] * 1.5f, 1e-4f);
        if (!(ideal * inv_ > 2.f / 3 && ideal * inv_ < 1.5f)) inv_ = 1 / ideal;
    }
    constexpr int64_t kMaxRows = 64;
    for (uint32_t i = 0; i < n; ++i) {
        Bounds& b = bounds_[i];
        b.r0 = rowOf(b.minY, inv_);
        b.r1 = rowOf(b.maxY, inv_);
        if (int64_t(b.r1) - b.r0 + 1 > kMaxRows) {
            large_.push_back(i);
            b.r1 = b.r0 - 1;  // in no row
        }
    }
    updateRows();

    // A sweep along each row: a shape meets the ones whose left edges lie
    // within its own span. A pair counts only in the first row both are in
    // (floor is monotonic, so that is the later first row), so none is found
    // twice.
    const size_t count = items_.size();
    for (size_t p = 0; p + 1 < count; ++p) {
        const RowItem& u = items_[p];
        for (size_t q = p + 1; q < count && items_[q].minX <= u.maxX && items_[q].row == u.row; ++q) {
            const RowItem& v = items_[q];
            if (u.maxY < v.minY || v.maxY < u.minY || std::max(u.r0, v.r0) != u.row) continue;
            candidates_.push_back(uint64_t(std::min(u.entry, v.entry)) << 32 | std::max(u.entry, v.entry));
        }
    }
    // The exact tests read two shapes from anywhere in the field: fetched a
    // few candidates ahead, their misses overlap.
    constexpr size_t kAhead = 16;
    for (size_t k = 0; k < candidates_.size(); ++k) {
        if (k + kAhead < candidates_.size()) {
            uint64_t ahead = candidates_[k + kAhead];
            __builtin_prefetch(&narrow_[size_t(ahead >> 32)]);
            __builtin_prefetch(&narrow_[size_t(ahead & 0xffffffffu)]);
        }
        testPair(uint32_t(candidates_[k] >> 32), uint32_t(candidates_[k]));
    }

    // Large shapes meet every other shape, and each other once.
    if (!large_.empty()) {
        isLarge_.assign(n, 0);
        for (uint32_t l : large_) isLarge_[l] = 1;
        for (uint32_t l : large_) {
            const Bounds& bl = bounds_[l];
            for (uint32_t k = 0; k < n; ++k) {
                if (k == l || (isLarge_[k] && k < l)) continue;
                const Bounds& bk = bounds_[k];
                if (bl.maxX < bk.minX || bk.maxX < bl.minX || bl.maxY < bk.minY || bk.maxY < bl.minY) continue;
                testPair(std::min(l, k), std::max(l, k));
            }
        }
    }
}

// Found pairs in (first, second) order: a counting sort on the first index,
// then each first's few partners in order.
void TriggerWorld::sortFound() {
    const size_t n = entries_.size();
    if (found_.size() < 64) {
        std::sort(found_.begin(), found_.end());
        return;
    }
    pairStart_.assign(n + 1, 0);
    for (uint64_t key : found_) ++pairStart_[size_t(key >> 32) + 1];
    for (size_t i = 0; i < n; ++i) pairStart_[i + 1] += pairStart_[i];
    foundSorted_.resize(found_.size());
    for (uint64_t key : found_) foundSorted_[pairStart_[size_t(key >> 32)]++] = key;
    // Each start now holds the next one's; the runs are short.
    uint32_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t to = pairStart_[i];
        for (uint32_t a = from + 1; a < to; ++a)
            for (uint32_t b = a; b > from && foundSorted_[b - 1] > foundSorted_[b]; --b)
                std::swap(foundSorted_[b - 1], foundSorted_[b]);
        from = to;
    }
    found_.swap(foundSorted_);
}

namespace {
// Motion of a collider's shape since the last step: its object's and every
// parent's.
Vec2 travelOf(const Transform& t) {
    Vec2 m;
    for (const Transform* p = &t; p; p = p->parent()) m += p->travel();
    return m;
}
}  // namespace

void TriggerWorld::step() {
    entries_.clear();
    narrow_.clear();
    sweeps_.clear();
    bounds_.clear();
    ++steps_;
    bool ordered = true;
    uint64_t last = 0;
    for (Collider* c : colliders_) {
        const Object& o = c->object();
        if (!c->enabled() || !o.activeInScene() || o.destroyed()) continue;
        if (c->serial() < last) ordered = false;
        last = c->serial();
        // A path only from where it took part last step.
        Vec2 sweep = c->swept && c->steppedAt_ + 1 == steps_ ? travelOf(c->transform()) : Vec2{};
        c->steppedAt_ = steps_;
        Object* body = c->bodyObject();
        uint8_t hooks = uint8_t(o.triggerHooks() | (body ? body->triggerHooks() : 0));
        const Shape s = shapeOf(*c);
        // A swept shape's box covers its whole path, which runs back from
        // where the shape is by the sweep.
        Bounds b{s.minX, s.minY, s.maxX, s.maxY, 0, 0};
        (sweep.x < 0 ? b.maxX : b.minX) -= sweep.x;
        (sweep.y < 0 ? b.maxY : b.minY) -= sweep.y;
        // A shape at no real place (an infinite or NaN position or size)
        // meets nothing: its contacts end, and the rows never see it.
        if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY))
            continue;
        entries_.push_back({c, c->serial(), hooks});
        narrow_.push_back({s.center, s.half, s.axisX, s.axisY, s.radius, s.minX, s.minY, s.maxX, s.maxY,
                           s.circle, c->isTrigger, sweep.x != 0 || sweep.y != 0, body});
        sweeps_.push_back(sweep);
        bounds_.push_back(b);
    }
    // Moves from here on belong to the next step's paths.
    Transform::beginMotionStep();
    // Entry order is serial order, so index order below is pair order.
    if (!ordered) {
        perm_.resize(entries_.size());
        for (uint32_t k = 0; k < perm_.size(); ++k) perm_[k] = k;
        std::sort(perm_.begin(), perm_.end(),
                  [&](uint32_t a, uint32_t b) { return entries_[a].serial < entries_[b].serial; });
        auto apply = [&](auto& v) {
            auto copy = v;
            for (size_t k = 0; k < perm_.size(); ++k) v[k] = copy[perm_[k]];
        };
        apply(entries_);
        apply(narrow_);
        apply(sweeps_);
        apply(bounds_);
    }
    findPairs();
    sortFound();

    current_.clear();
    current_.reserve(found_.size());
    // Whether anyone hears a contact going on is known from the hooks: a
    // pair nobody listens to the stay of makes no event while it lasts.
    const uint8_t stayBit = 1 << 1;
    for (uint64_t key : found_) {
        const Entry& a = entries_[size_t(key >> 32)];
        const Entry& b = entries_[size_t(key & 0xffffffffu)];
        current_.push_back({a.serial, b.serial, a.c, b.c, ((a.hooks | b.hooks) & stayBit) != 0});
    }

    // Merge old and new sets: enter, stay, exit.
    events_.clear();
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < current_.size()) {
        if (j == current_.size() || (i < pairs_.size() && pairs_[i] < current_[j])) {
            events_.push_back({2, pairs_[i].ca, pairs_[i].cb});
            ++i;
        } else if (i == pairs_.size() || current_[j] < pairs_[i]) {
            events_.push_back({0, current_[j].ca, current_[j].cb});
            ++j;
        } else {
            if (current_[j].stay) events_.push_back({1, current_[j].ca, current_[j].cb});
            ++i;
            ++j;
        }
    }
    pairs_.swap(current_);

    // A callback may start a new step's worth of work (instantiate, mark for
    // destruction) but frees nothing, so the pointers stay good throughout.
    const size_t count = events_.size();
    for (size_t k = 0; k < count; ++k) {
        Event e = events_[k];
        deliver(*e.a, *e.b, e.kind);
        deliver(*e.b, *e.a, e.kind);
    }
}

}  // namespace eng
