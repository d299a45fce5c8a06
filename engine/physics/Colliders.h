#pragma once
// Trigger shapes. A collider takes part in the trigger step while it is
// enabled and its object is active; its shape follows the object's world
// position, rotation and scale every step.
#include <cstdint>

#include "engine/core/Object.h"

namespace eng {

class Collider : public Component {
public:
    Vec2 offset;          // in the object's local space
    bool isTrigger = true;

    Collider() : serial_(nextSerial()) {}
    Collider(const Collider& o) : Component(o), offset(o.offset), isTrigger(o.isTrigger), serial_(nextSerial()) {}

    // Stable creation number: the deterministic order of contacts.
    uint64_t serial() const { return serial_; }
    // Nearest ancestor-or-self object carrying a Body (null: none).
    Object* bodyObject() const;

private:
    static uint64_t nextSerial() {
        static uint64_t n = 0;
        return ++n;
    }
    uint64_t serial_;
};

class CircleCollider : public Behaviour<CircleCollider, Collider> {
public:
    float radius = 0.5f;
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
public:
    Vec2 size{1, 1};
};

// Marks a rigid group: colliders under the same Body never meet each other,
// and contacts are also reported to the Body's object.
class Body : public Behaviour<Body> {
public:
    bool kinematic = true;
};

}  // namespace eng
