/*
 * Maintains the scene tree and its active state. World position, rotation and scale are not stored
 * but composed by walking the parent links on each query, whereas the active flag is cached per
 * object and refreshed when a switch or a parent changes. setParent and setActive both end in
 * refreshActive, which updates a subtree and reports each change to the World. Components reach
 * the World through the object that attach gives them.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/World.h"

namespace eng {

// ---------------------------------------------------------------- Transform

Transform* Transform::childAt(int i) const {
    return i >= 0 && i < int(children_.size()) ? children_[size_t(i)] : nullptr;
}

Vec2 Transform::position() const {
    if (!parent_) return localPosition;
    return parent_->transformPoint(localPosition);
}

void Transform::setPosition(Vec2 world) {
    localPosition = parent_ ? parent_->inverseTransformPoint(world) : world;
    // Step 0 never matches motionStep_, which starts at 1, so travel() reads zero. moveBy
    // therefore records its travel after calling this.
    travelStep_ = 0;
}

float Transform::rotation() const {
    float r = localRotation;
    // The sum is not wrapped: 270 under a parent at 180 gives 450.
    for (Transform* p = parent_; p; p = p->parent_) r += p->localRotation;
    return r;
}

void Transform::setRotation(float worldDegrees) {
    localRotation = parent_ ? worldDegrees - parent_->rotation() : worldDegrees;
}

Vec2 Transform::lossyScale() const {
    Vec2 s = localScale;
    for (Transform* p = parent_; p; p = p->parent_) s = s * p->localScale;
    return s;
}

Vec2 Transform::transformPoint(Vec2 local) const {
    // Scale, then rotate, then offset: local (1, 0) with scale 2, rotation 90 and position (5, 0)
    // becomes (2, 0), (0, 2), then (5, 2).
    Vec2 p = localPosition + rotate(local * localScale, localRotation);
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint from the outermost parent inwards, each level in reverse order. An axis
// with zero scale cannot be inverted and yields 0.
Vec2 Transform::inverseTransformPoint(Vec2 world) const {
    Vec2 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec2 d = rotate(p - localPosition, -localRotation);
    return {localScale.x != 0 ? d.x / localScale.x : 0, localScale.y != 0 ? d.y / localScale.y : 0};
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::find(v.begin(), v.end(), this));
    // Clamped after the erase, so the upper bound is the last place. With three children
    // setAsLastSibling passes 3, which becomes 2.
    index = std::clamp(index, 0, int(v.size()));
    v.insert(v.begin() + index, this);
}

void Transform::setAsLastSibling() {
    if (parent_) setSiblingIndex(int(parent_->children_.size()));
}

void Transform::setParent(Transform* p, bool keepWorld) {
    if (p == parent_ || p == this) return;
    for (Transform* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // Read before the links change, because these values depend on the old parent chain.
    Vec2 wp = position();
    float wr = rotation();
    Vec2 ws = lossyScale();
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    Object::structureChanged();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec2 ps = p ? p->lossyScale() : Vec2{1, 1};
        // World scale 2 under a parent of scale 4 becomes local 0.5. A zero parent scale would
        // divide by zero, so that axis keeps the world value.
        localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
    }
    // Comes last so that hooks run with the new parent and placement in force. A root counts as
    // having an active parent.
    object_->refreshActive(p ? p->object_->activeInScene_ : true);
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform; }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInScene(); }

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // Before attachment only the flag is recorded.
    if (!object_) return;
    if (on)
        object_->world().activateComponent(*this);
    else
        object_->world().deactivateComponent(*this, false);
}

Component::RoutineHandle Component::startRoutine(Routine routine) {
    // Refusal returns id 0, which tests false and which stopRoutine ignores.
    if (!object_ || !object_->activeInScene() || object_->destroyed()) return {};
    return {object_->world().routines().start(*this, std::move(routine))};
}

void Component::stopRoutine(RoutineHandle h) {
    if (!h) return;
    // Only this component's own routines are searched, so another component's handle does nothing.
    for (auto* r : routines_)
        if (r->id == h.id) {
            object_->world().routines().stop(r);
            return;
        }
}

void Component::stopAllRoutines() {
    // Iterates a copy so that stopping a routine may alter routines_.
    auto copy = routines_;
    for (auto* r : copy) object_->world().routines().stop(r);
}

// ------------------------------------------------------------------- Object

Object::~Object() = default;

void Object::attach(std::unique_ptr<Component> c) {
    // The owner and hook mask are set before componentAdded, so the World receives a fully linked
    // component.
    c->object_ = this;
    triggerHooks_ |= c->triggerHooks();
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->componentAdded(ref);
}

void Object::keepAcrossScenes() {
    if (parent()) transform.setParent(nullptr);
    kept_ = true;
}

// Takes the first live match at each level and does not backtrack to a later sibling of the same
// name. An empty path returns this object.
Object* Object::child(std::string_view path) const {
    const Object* o = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto* ch : o->transform.children_)
            if (ch->object_->name == part && !ch->object_->destroyed_) {
                next = ch->object_;
                break;
            }
        if (!next) return nullptr;
        o = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(o);
}

Object* Object::childAt(int i) const {
    Transform* t = transform.childAt(i);
    return t ? t->object_ : nullptr;
}

void Object::setActive(bool on) {
    if (on == activeSelf_) return;
    activeSelf_ = on;
    Object* p = parent();
    // Under an inactive parent the computed state stays false, so switching activeSelf_ triggers
    // no hooks.
    refreshActive(p ? p->activeInScene_ : true);
}

// Recomputes the cached "active in scene" for this subtree, then runs the
// hooks of every object whose state changed, parents before children. All
// flags are updated before any hook runs, so a hook sees the whole subtree
// in its new state.
void Object::refreshActive(bool parentActive) {
    World& w = *world_;
    // Each nesting depth has its own reusable list, so a refresh started by a hook leaves the
    // outer one intact. The unique_ptr keeps the outer reference valid when activeScratch_ grows.
    if (w.activeScratch_.size() <= w.activeDepth_) w.activeScratch_.push_back(std::make_unique<std::vector<Object*>>());
    std::vector<Object*>& changed = *w.activeScratch_[w.activeDepth_];
    changed.clear();
    ++w.activeDepth_;
    collectActive(parentActive, changed);
    // By index: a hook may activate more, one level deeper.
    for (size_t i = 0; i < changed.size(); ++i) {
        Object* o = changed[i];
        if (o->activeInScene_)
            w.objectActivated(*o);
        else
            w.objectDeactivated(*o);
    }
    changed.clear();
    --w.activeDepth_;
}

void Object::collectActive(bool parentActive, std::vector<Object*>& changed) {
    bool now = parentActive && activeSelf_;
    if (now != activeInScene_) {
        activeInScene_ = now;
        changed.push_back(this);
    }
    // Children are visited even if this object did not change; adding itself first puts parents
    // ahead of children.
    for (auto* ch : transform.children_) ch->object_->collectActive(activeInScene_, changed);
}

}  // namespace eng
