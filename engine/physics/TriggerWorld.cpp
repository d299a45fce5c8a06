#include "engine/physics/TriggerWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Colliders.h"

namespace eng {

Object* Collider::bodyObject() const {
    for (Object* o = &object(); o; o = o->parent())
        if (o->get<Body>()) return o;
    return nullptr;
}

void TriggerWorld::add(Collider* c) { colliders_.push_back(c); }

void TriggerWorld::remove(Collider* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    // A destroyed collider's contacts end now: the partner hears the exit
    // while the dying collider can still be passed to it.
    uint64_t s = c->serial();
    std::vector<Pair> ended;
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [&](const Pair& p) {
                                    if (p.a != s && p.b != s) return false;
                                    ended.push_back(p);
                                    return true;
                                }),
                 pairs_.end());
    for (auto& p : ended) {
        Collider* other = p.a == s ? p.cb.get() : p.ca.get();
        if (other && other != c) deliverExit(*other, *c);
    }
}

TriggerWorld::Shape TriggerWorld::worldShape(const Collider& c) {
    Shape s;
    const Transform& t = c.transform();
    Vec2 scale = t.lossyScale();
    float rot = t.rotation();
    s.center = t.transformPoint(c.offset);
    if (auto* circle = dynamic_cast<const CircleCollider*>(&c)) {
        s.circle = true;
        s.radius = circle->radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
        s.minX = s.center.x - s.radius;
        s.maxX = s.center.x + s.radius;
        s.minY = s.center.y - s.radius;
        s.maxY = s.center.y + s.radius;
    } else {
        auto& box = static_cast<const BoxCollider&>(c);
        s.circle = false;
        s.half = {std::fabs(box.size.x * scale.x) * 0.5f, std::fabs(box.size.y * scale.y) * 0.5f};
        s.angle = rot;
        float r = rot * kDegToRad, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        float ex = s.half.x * cs + s.half.y * sn, ey = s.half.x * sn + s.half.y * cs;
        s.minX = s.center.x - ex;
        s.maxX = s.center.x + ex;
        s.minY = s.center.y - ey;
        s.maxY = s.center.y + ey;
    }
    return s;
}

static bool circleBox(const TriggerWorld::Shape& c, const TriggerWorld::Shape& b) {
    Vec2 local = rotate(c.center - b.center, -b.angle);
    Vec2 nearest{std::clamp(local.x, -b.half.x, b.half.x), std::clamp(local.y, -b.half.y, b.half.y)};
    return (local - nearest).lengthSq() <= c.radius * c.radius;
}

static bool boxBox(const TriggerWorld::Shape& a, const TriggerWorld::Shape& b) {
    // Separating axis test over the four face normals.
    Vec2 axes[4] = {rotate({1, 0}, a.angle), rotate({0, 1}, a.angle), rotate({1, 0}, b.angle),
                    rotate({0, 1}, b.angle)};
    Vec2 d = b.center - a.center;
    for (Vec2 ax : axes) {
        float ra = a.half.x * std::fabs(dot(rotate({1, 0}, a.angle), ax)) +
                   a.half.y * std::fabs(dot(rotate({0, 1}, a.angle), ax));
        float rb = b.half.x * std::fabs(dot(rotate({1, 0}, b.angle), ax)) +
                   b.half.y * std::fabs(dot(rotate({0, 1}, b.angle), ax));
        if (std::fabs(dot(d, ax)) > ra + rb) return false;
    }
    return true;
}

bool TriggerWorld::overlap(const Shape& a, const Shape& b) {
    if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) return false;
    if (a.circle && b.circle) {
        float r = a.radius + b.radius;
        return (a.center - b.center).lengthSq() <= r * r;
    }
    if (a.circle) return circleBox(a, b);
    if (b.circle) return circleBox(b, a);
    return boxBox(a, b);
}

static void deliver(Collider& self, Object* body, Collider& other, int kind) {
    auto send = [&](Object& o) {
        if (!o.activeInScene() || o.destroyed()) return;
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component& c = *o.components()[i];
            if (!c.enabled() || !c.created()) continue;
            if (kind == 0)
                c.onTriggerEnter(other);
            else if (kind == 1)
                c.onTriggerStay(other);
            else
                c.onTriggerExit(other);
        }
    };
    send(self.object());
    if (body && body != &self.object()) send(*body);
}

void TriggerWorld::deliverExit(Collider& self, Collider& other) { deliver(self, self.bodyObject(), other, 2); }

void TriggerWorld::step() {
    entries_.clear();
    for (Collider* c : colliders_) {
        if (!c->enabled() || !c->object().activeInScene() || c->object().destroyed()) continue;
        entries_.push_back({c, c->bodyObject(), worldShape(*c)});
    }
    // Sort by serial so the sweep order indices are stable between steps,
    // then sweep along x.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.c->serial() < b.c->serial(); });
    order_.resize(entries_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    std::sort(order_.begin(), order_.end(),
              [&](int a, int b) { return entries_[size_t(a)].s.minX < entries_[size_t(b)].s.minX; });

    current_.clear();
    for (size_t i = 0; i < order_.size(); ++i) {
        const Entry& ea = entries_[size_t(order_[i])];
        for (size_t j = i + 1; j < order_.size(); ++j) {
            const Entry& eb = entries_[size_t(order_[j])];
            if (eb.s.minX > ea.s.maxX) break;
            if (!ea.c->isTrigger && !eb.c->isTrigger) continue;
            if (ea.body && ea.body == eb.body) continue;
            if (!overlap(ea.s, eb.s)) continue;
            Collider* a = ea.c;
            Collider* b = eb.c;
            if (a->serial() > b->serial()) std::swap(a, b);
            current_.push_back({a->serial(), b->serial(), Ref<Collider>(a), Ref<Collider>(b)});
        }
    }
    std::sort(current_.begin(), current_.end());

    // Merge old and new sets: enter, stay, exit.
    struct Event {
        int kind;
        Ref<Collider> a, b;
        uint64_t sa, sb;
    };
    std::vector<Event> events;
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < current_.size()) {
        if (j == current_.size() || (i < pairs_.size() && pairs_[i] < current_[j])) {
            events.push_back({2, pairs_[i].ca, pairs_[i].cb, pairs_[i].a, pairs_[i].b});
            ++i;
        } else if (i == pairs_.size() || current_[j] < pairs_[i]) {
            events.push_back({0, current_[j].ca, current_[j].cb, current_[j].a, current_[j].b});
            ++j;
        } else {
            events.push_back({1, current_[j].ca, current_[j].cb, current_[j].a, current_[j].b});
            ++i;
            ++j;
        }
    }
    pairs_.swap(current_);

    for (auto& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        deliver(*a, a->bodyObject(), *b, e.kind);
        if (e.a.get() && e.b.get()) deliver(*b, b->bodyObject(), *a, e.kind);
    }
}

}  // namespace eng
