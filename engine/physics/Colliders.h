#pragma once
// Trigger shapes. A collider takes part in the trigger step while it is
// enabled and its object is active; its shape follows the object's world
// position, rotation and scale every step.
#include <cstdint>

#include "engine/core/Object.h"

namespace eng {

class Collider : public Component {
public:
    enum class Kind : uint8_t { Circle, Box };

    Vec2 offset;          // in the object's local space
    bool isTrigger = true;
    // Fast movers: the shape is tested along the straight path that its
    // object (and its parents) moved by translate since the last step, so
    // it cannot pass a thin shape between two steps. A placement
    // (setPosition) or a step in which the collider did not take part
    // starts the path afresh.
    bool swept = false;

    explicit Collider(Kind k) : kind_(k), serial_(nextSerial()) {}
    Collider(const Collider& o)
        : Component(o),
          offset(o.offset),
          isTrigger(o.isTrigger),
          swept(o.swept),
          kind_(o.kind_),
          serial_(nextSerial()) {}

    Kind kind() const { return kind_; }
    // Stable creation number: the deterministic order of contacts.
    uint64_t serial() const { return serial_; }
    // Nearest ancestor-or-self object carrying a Body (null: none). Cached
    // until the object structure changes.
    Object* bodyObject() const;

private:
    friend class TriggerWorld;
    static uint64_t nextSerial() {
        static uint64_t n = 0;
        return ++n;
    }
    Kind kind_;
    uint64_t serial_;
    mutable Object* body_ = nullptr;
    mutable uint64_t bodyEpoch_ = 0;
    uint64_t steppedAt_ = 0;  // the last trigger step it took part in
};

class CircleCollider final : public Behaviour<CircleCollider, Collider> {
public:
    float radius = 0.5f;
    CircleCollider() : Behaviour(Kind::Circle) {}
    CircleCollider(const CircleCollider&) = default;
};

class BoxCollider final : public Behaviour<BoxCollider, Collider> {
public:
    Vec2 size{1, 1};
    BoxCollider() : Behaviour(Kind::Box) {}
    BoxCollider(const BoxCollider&) = default;
};

// Marks a rigid group: colliders under the same Body never meet each other,
// and contacts are also reported to the Body's object.
class Body final : public Behaviour<Body> {
public:
    bool kinematic = true;
};

}  // namespace eng
