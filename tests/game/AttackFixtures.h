#pragma once
// Small stand-ins shared by the attack and behaviour tests: a hero that only
// records what touches it, walls, and a pool-style give-back.
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

namespace talvo::testing {

// Records every contact the hero's trigger area sees, by the other's tag.
struct HeroProbe : eng::Behaviour<HeroProbe> {
    struct Contact {
        double at;
        std::string tag;
    };
    std::vector<Contact> enters, exits;
    int touching = 0;  // hurting colliders overlapping now
    static bool hurts(const std::string& t) { return t == "PIMLASER" || t == "BLADE" || t == "ENEMY"; }
    void onTriggerEnter(eng::Collider& c) override {
        enters.push_back({eng::Time::now(), c.object().tag});
        if (hurts(c.object().tag)) ++touching;
    }
    void onTriggerExit(eng::Collider& c) override {
        exits.push_back({eng::Time::now(), c.object().tag});
        if (hurts(c.object().tag)) --touching;
    }
};

inline eng::Object& makeHero(eng::World& w, eng::Vec2 at, float radius = 0.3f) {
    auto& o = w.create("Player");
    o.tag = "PLAYER";
    o.transform.localPosition = at;
    o.add<eng::CircleCollider>().radius = radius;
    o.add<HeroProbe>();
    return o;
}

inline eng::Object& makeBox(eng::World& w, const std::string& tag, eng::Vec2 at, eng::Vec2 size) {
    auto& o = w.create(tag);
    o.tag = tag;
    o.transform.localPosition = at;
    o.add<eng::BoxCollider>().size = size;
    return o;
}

// Steps until `done` holds; returns the seconds stepped, or -1 past `limit`.
inline double stepUntil(eng::Harness& h, const std::function<bool()>& done, double limit = 20) {
    double start = h.world.now();
    while (!done()) {
        if (h.world.now() - start > limit) return -1;
        h.step();
    }
    return h.world.now() - start;
}

// What the skill manager's sweep does with a finished copy, then the next
// take: deactivate, reset, reactivate at a point.
template <class C>
void giveBackAndTake(eng::Object& copy, eng::Vec2 at, float rotation) {
    copy.setActive(false);
    copy.get<C>()->Default();
    copy.setActive(true);
    copy.transform.setPosition(at);
    copy.transform.setRotation(rotation);
}

}  // namespace talvo::testing
