#pragma once
// Scene objects, their transforms and their components.
//
// Ownership: the World owns every Object (in creation order); an Object owns
// its Components. Parent and child links are plain pointers kept in step by
// Transform::setParent and by destruction, which happens only at the end of a
// frame. Game code holds Ref<T> across frames, never raw pointers.
//
// Transform model: local position, rotation about z (degrees) and scale.
// World values compose as pos = parent.pos + rotate(parent.scale * local,
// parent.rot), rot = parent.rot + local.rot, scale = parent.scale * local.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class Object;
class World;
class Component;
struct RoutineRecord;
class Routine;

// ---------------------------------------------------------------- Transform

class Transform {
public:
    // Local values, read and written directly.
    Vec2 localPosition;
    float localRotation = 0;  // degrees about z
    Vec2 localScale{1, 1};

    Object& object() const { return *object_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Transform* childAt(int i) const;

    // Re-parents under p (null: a root). keepWorld keeps the world position,
    // rotation and scale; otherwise the local values are kept.
    void setParent(Transform* p, bool keepWorld = true);

    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    Vec2 position() const;
    void setPosition(Vec2 world);
    float rotation() const;
    void setRotation(float worldDegrees);
    Vec2 lossyScale() const;

    // Unit axes of the object in world space.
    Vec2 up() const { return rotate({0, 1}, rotation()); }
    Vec2 right() const { return rotate({1, 0}, rotation()); }

    // Moves by d expressed in the object's own (rotated) axes.
    void translate(Vec2 d) { moveBy(rotate(d, rotation())); }
    void translateWorld(Vec2 d) { moveBy(d); }

    // Motion since the last trigger step: the world displacement made by
    // translate / translateWorld. setPosition is a placement, not a motion,
    // and clears it (a swept collider is then tested where it was put, not
    // along the jump). A direct write of localPosition is not seen.
    Vec2 travel() const { return travelStep_ == motionStep_ ? travel_ : Vec2{}; }
    // Begins a new motion step (the trigger step calls it once it has read
    // every swept collider's travel).
    static void beginMotionStep() { ++motionStep_; }

    Vec2 transformPoint(Vec2 local) const;
    Vec2 inverseTransformPoint(Vec2 world) const;

private:
    friend class Object;
    friend class World;
    void moveBy(Vec2 d) {
        Vec2 t = travel() + d;
        setPosition(position() + d);
        travel_ = t;
        travelStep_ = motionStep_;
    }
    static inline uint64_t motionStep_ = 1;
    Object* object_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec2 travel_;
    uint64_t travelStep_ = 0;
};

// ---------------------------------------------------------------- Component

// Base of every behaviour. All hooks are optional; see engine/README.md for
// when each runs.
class Component : public Lifetime {
public:
    Component() = default;
    Component(const Component& o)
        : Lifetime(o), enabled_(o.enabled_), triggerHooks_(o.triggerHooks_), frameHooks_(o.frameHooks_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    Object& object() const { return *object_; }
    Transform& transform() const;
    // Object active in the scene and this component enabled.
    bool isActiveAndEnabled() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onGui() {}
    virtual void onTriggerEnter(class Collider&) {}
    virtual void onTriggerStay(class Collider&) {}
    virtual void onTriggerExit(class Collider&) {}
    virtual void onPause(bool /*paused*/) {}
    virtual void onQuit() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Timed routines owned by this component (see Routine.h).
    struct RoutineHandle {
        uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
    };
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();
    int runningRoutines() const { return int(routines_.size()); }

    virtual std::unique_ptr<Component> clone() const = 0;
    // A key unique to the component's own class (Behaviour supplies it), so
    // lookups by exact type need no dynamic_cast.
    virtual const void* typeKey() const { return nullptr; }

    // Engine bookkeeping.
    bool created() const { return created_; }
    bool started() const { return started_; }
    // Which trigger hooks the component's class overrides (enter 1, stay 2,
    // exit 4), so the trigger step can skip the rest. All, unless declared.
    uint8_t triggerHooks() const { return triggerHooks_; }
    // Likewise for the per-frame hooks (onUpdate 1, onGui 2): the frame's
    // update and label steps skip components that have neither.
    uint8_t frameHooks() const { return frameHooks_; }

protected:
    void declareTriggerHooks(uint8_t mask) { triggerHooks_ = mask; }
    void declareFrameHooks(uint8_t mask) { frameHooks_ = mask; }

private:
    friend class Object;
    friend class World;
    friend class RoutineScheduler;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableSent_ = false;
    uint64_t createdFrame_ = 0;
    uint8_t triggerHooks_ = 7;
    uint8_t frameHooks_ = 3;
    std::vector<RoutineRecord*> routines_;
};

// Components derive from Behaviour<Self> to be copyable by instantiate.
template <class Self, class Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    static const void* staticTypeKey() {
        static const char key = 0;
        return &key;
    }
    const void* typeKey() const override { return staticTypeKey(); }

private:
    // A hook is "not overridden" only when naming it finds Component's own;
    // anything else (an override, or one we may not name) counts as used.
    static constexpr uint8_t usedTriggerHooks() {
        using Hook = void (Component::*)(Collider&);
        constexpr bool enter = requires { requires std::is_same_v<decltype(&Self::onTriggerEnter), Hook>; };
        constexpr bool stay = requires { requires std::is_same_v<decltype(&Self::onTriggerStay), Hook>; };
        constexpr bool exit = requires { requires std::is_same_v<decltype(&Self::onTriggerExit), Hook>; };
        return uint8_t((enter ? 0 : 1) | (stay ? 0 : 2) | (exit ? 0 : 4));
    }
    static constexpr uint8_t usedFrameHooks() {
        using Hook = void (Component::*)();
        constexpr bool update = requires { requires std::is_same_v<decltype(&Self::onUpdate), Hook>; };
        constexpr bool gui = requires { requires std::is_same_v<decltype(&Self::onGui), Hook>; };
        return uint8_t((update ? 0 : 1) | (gui ? 0 : 2));
    }
    // Runs with every constructor, inherited ones included.
    bool hooksDeclared_ =
        (this->declareTriggerHooks(usedTriggerHooks()), this->declareFrameHooks(usedFrameHooks()), true);
};

// ------------------------------------------------------------------- Object

class Object : public Lifetime {
public:
    std::string name;
    std::string tag;
    Transform transform;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    uint64_t id() const { return id_; }
    World& world() const { return *world_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInScene() const { return activeInScene_; }
    void setActive(bool on);

    // Marked by destroy(); gone at the end of the frame.
    bool destroyed() const { return destroyed_; }
    // Survives scene loads (roots only).
    void keepAcrossScenes();
    bool kept() const { return kept_; }

    Object* parent() const { return transform.parent_ ? transform.parent_->object_ : nullptr; }
    // Walks children by name, "Sprite/Shield"; active or not.
    Object* child(std::string_view path) const;
    Object* childAt(int i) const;

    template <class T, class... A>
    T& add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // The first component of exactly type T, else the first one derived
    // from T. (The exact pass is a key compare: this runs many times a frame;
    // for a final class it is the only pass.)
    template <class T>
    T* get() const {
        if constexpr (requires { T::staticTypeKey(); }) {
            const void* key = T::staticTypeKey();
            for (auto& c : components_)
                if (c->typeKey() == key) return static_cast<T*>(c.get());
            // Nothing derives from a final class: the key was the whole answer.
            if constexpr (std::is_final_v<T>) return nullptr;
        }
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object, then its descendants depth-first (active or not).
    template <class T>
    T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto* ch : transform.children_)
            if (auto* t = ch->object_->getInChildren<T>()) return t;
        return nullptr;
    }
    // This object, then each ancestor.
    template <class T>
    T* getInParents() const {
        for (const Object* o = this; o; o = o->parent())
            if (auto* t = o->get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Union of the components' trigger hooks (see Component::triggerHooks).
    uint8_t triggerHooks() const { return triggerHooks_; }

    // Bumped whenever a parent link changes, a component is added or objects
    // are freed: lets caches of "which ancestor has what" know they are stale.
    static uint64_t structureEpoch() { return structureEpoch_; }
    static void structureChanged() { ++structureEpoch_; }

private:
    friend class World;
    friend class Transform;
    static inline uint64_t structureEpoch_ = 1;
    explicit Object(World& w) : world_(&w) { transform.object_ = this; }
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void collectActive(bool parentActive, std::vector<Object*>& changed);

    World* world_;
    uint64_t id_ = 0;
    bool activeSelf_ = true;
    bool activeInScene_ = false;
    bool destroyed_ = false;
    bool kept_ = false;
    bool inBuild_ = false;
    uint8_t triggerHooks_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng
