#pragma once
// The World: every live scene object, the loaded scene, the frame loop's
// steps, lookups, templates and time.
//
// Frame order (World::frame):
//   1. app events (pause / resume / quit) and queued platform callbacks
//   2. onStart of components that have not started
//   3. UI pointer dispatch
//   4. trigger step
//   5. onUpdate of active, enabled components, in creation order
//   6. routines whose wait has ended, in the order they were started
//   7. onGui
//   8. end of frame: marked objects destroyed, requested scene load
// The backend renders after step 8.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/platform/Input.h"

namespace eng {

class TriggerWorld;
class Collider;

using SceneBuilder = std::function<void(World&)>;
using TemplateBuilder = std::function<Object&(World&)>;

// The objects with one tag, filtered while walked (see World::objectsWithTag).
class TaggedObjects {
public:
    class iterator {
    public:
        Object* operator*() const { return *p_; }
        iterator& operator++() {
            ++p_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return p_ == o.p_; }
        bool operator!=(const iterator& o) const { return p_ != o.p_; }

    private:
        friend class TaggedObjects;
        iterator(Object* const* p, Object* const* end, const std::string* tag) : p_(p), end_(end), tag_(tag) { skip(); }
        void skip();
        Object* const* p_;
        Object* const* end_;
        const std::string* tag_;
    };
    TaggedObjects(std::shared_ptr<const std::vector<Object*>> list, std::string_view tag)
        : list_(std::move(list)), tag_(tag) {}
    iterator begin() const { return {list_->data(), list_->data() + list_->size(), &tag_}; }
    iterator end() const { return {list_->data() + list_->size(), list_->data() + list_->size(), &tag_}; }
    bool empty() const { return begin() == end(); }
    size_t size() const {
        size_t n = 0;
        for (auto it = begin(); it != end(); ++it) ++n;
        return n;
    }

private:
    std::shared_ptr<const std::vector<Object*>> list_;
    std::string tag_;  // tags are short: kept inline
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that the free functions below and Time act on: the one most
    // recently constructed and still alive.
    static World& current();
    static bool exists();

    // ---------------------------------------------------------- objects
    // Creates an active object (under parent when given). Its components'
    // onCreate runs as each is added, unless a scene is being built, in which
    // case every object's creation hooks run once the builder returns.
    Object& create(std::string name, Object* parent = nullptr);
    // Copies the tree of `original` with every component's field values. The
    // copy is named "<name>(Clone)". With a parent it keeps the original's
    // local values under that parent. An active copy's onCreate / onEnable
    // have run when this returns.
    Object& instantiate(const Object& original, Object* parent = nullptr);
    // The same, but the copy starts inactive: its onCreate waits for its
    // first activation (pool copies).
    Object& instantiateInactive(const Object& original, Object* parent = nullptr);
    // Copies the registered template of that name; null when unknown.
    Object* instantiate(std::string_view templateName, Object* parent = nullptr);
    void destroy(Object& o);
    void destroy(Object* o) {
        if (o) destroy(*o);
    }

    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }

    // ---------------------------------------------------------- lookups
    // First component of type T on an active object not marked for
    // destruction: kept objects first, then the scene in creation order.
    template <class T>
    T* find() const {
        for (int pass = 0; pass < 2; ++pass)
            for (auto& o : objects_) {
                if (o->destroyed_ || !o->activeInScene_ || o->kept_ != (pass == 0)) continue;
                if (auto* t = o->get<T>()) return t;
            }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (o->destroyed_ || !o->activeInScene_) continue;
            for (auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // "Canvas" or "Pack/SkillPack": the first active object with the first
    // name, then active children by name.
    Object* findObject(std::string_view path) const;
    // Active objects with that tag, in creation order: a view read as it is
    // walked, over the tagged objects as they were when the walk began (so
    // an object made inside the loop is not met, one destroyed or
    // deactivated before its turn is skipped). No allocation per call.
    TaggedObjects objectsWithTag(std::string_view tag) const;
    Object* objectWithTag(std::string_view tag) const;
    // Tags are read when the object is built: set them before its first
    // lookup (as scene data does), not on a live object.

    // ---------------------------------------------------------- scenes
    static void registerScene(const std::string& name, SceneBuilder builder);
    static bool hasScene(const std::string& name);
    // Deferred to the end of the frame.
    void loadScene(const std::string& name);
    // At once (start-up, tests).
    void loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    bool building() const { return buildDepth_ > 0; }

    // ---------------------------------------------------------- templates
    static void registerTemplate(const std::string& name, TemplateBuilder builder);
    static bool hasTemplate(const std::string& name);
    // The prototype of a template, built on first use under a hidden,
    // inactive holder; null when unknown.
    Object* templateObject(std::string_view name);

    // ---------------------------------------------------------- frame
    // One whole frame (steps 1..8) with the real time of the frame.
    void frame(double realDelta);
    // Time advance only (first part of frame); exposed for the harness.
    void beginFrame(double realDelta);
    void runSteps();

    // App events and platform callbacks, delivered at step 1.
    void queuePause(bool paused);
    void queueQuit();
    // Queued app events not yet delivered (1 pause, 0 resume, 2 quit).
    const std::vector<int>& queuedAppEvents() const { return appEvents_; }
    // Safe from any thread: the ad and game-services clients raise their
    // callbacks on threads of their own. Runs on the main thread at step 1
    // of the next frame; a callback posted while they run waits a frame.
    void post(std::function<void()> callback);
    // Runs onQuit on every component at once (used when the process ends).
    void sendQuit();
    // Called once, right before the first onQuit: the world as play left
    // it, before the quit empties the pools.
    std::function<void(World&)> beforeQuit;
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    Input& input() { return input_; }
    TriggerWorld& triggers() { return *triggers_; }

    // ---------------------------------------------------------- time
    float timeScale = 1.0f;
    double maxDelta = 0.1;
    float delta() const { return delta_; }
    float unscaledDelta() const { return unscaledDelta_; }
    double now() const { return now_; }
    double realNow() const { return realNow_; }
    uint64_t frameCount() const { return frame_; }
    // Sets both clocks (a replayed run starts where its recording did, so
    // every wait lands on the same frame).
    void restoreClock(double now, double realNow) {
        now_ = now;
        realNow_ = realNow;
    }

    // Immediate labels gathered in step 7 (drawn by the backend).
    struct GuiLabel {
        float x, y, w, h;  // screen pixels, origin top-left as labels are laid out
        std::string text;
        int size;
        uint32_t rgba;
        uint8_t align = 0;  // an eng::Align; TopLeft
    };
    std::vector<GuiLabel>& guiLabels() { return gui_; }

    // Engine internals used by Component / Object.
    void componentAdded(Component& c);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c, bool objectGoingInactive);
    void objectActivated(Object& o);
    void objectDeactivated(Object& o);
    RoutineScheduler& routines() { return routines_; }

private:
    friend class Object;
    Object& newObject(std::string name, Object* parent);
    Object& cloneTree(const Object& src, Object* parent);
    void runCreation(Object& root);
    void runStarts();
    void runUpdates();
    void runGui();
    void refreshHookLists();
    void endOfFrame();
    void destroyNow(Object& o);
    void destroyMarked();
    void deliverAppEvents();
    void buildScene(const std::string& name);
    void forEachComponent(const std::function<void(Component&)>& fn);

    std::vector<std::unique_ptr<Object>> objects_;
    const std::vector<Object*>& taggedObjects() const;
    // Rebuilt (as a new list) when objects were made or freed; views hold
    // the list they started on.
    mutable std::shared_ptr<const std::vector<Object*>> tagged_;
    std::vector<Component*> updaters_, labellers_;
    uint64_t hookStampEpoch_ = 0, hookStampId_ = 0;
    size_t hookStampSize_ = 0;
    uint64_t frees_ = 0;  // object frees so far
    mutable uint64_t taggedStampId_ = 0;
    mutable size_t taggedStampSize_ = 0;
    uint64_t nextId_ = 1;
    int buildDepth_ = 0;
    bool quitSent_ = false;
    std::vector<Object*> buildQueue_;
    std::vector<Component*> startQueue_;
    std::vector<Component*> startScratch_;  // kept, so a frame's starts allocate nothing
    // Per nesting level of activation changes (hooks may activate more),
    // kept so taking a pooled copy allocates nothing once warmed up.
    std::vector<std::unique_ptr<std::vector<Object*>>> activeScratch_;
    size_t activeDepth_ = 0;
    std::string sceneName_;
    std::string pendingScene_;
    Object* templateHolder_ = nullptr;
    std::map<std::string, Object*, std::less<>> prototypes_;
    bool anyMarked_ = false;

    std::mutex postMutex_;  // guards posted_ only
    std::vector<std::function<void()>> posted_;
    // The callbacks being run, swapped with posted_ so that a frame with
    // nothing posted allocates nothing (main thread only).
    std::vector<std::function<void()>> running_;
    std::vector<int> appEvents_;  // 1 pause, 0 resume, 2 quit
    bool quitRequested_ = false;

    Input input_;
    std::unique_ptr<TriggerWorld> triggers_;
    RoutineScheduler routines_;
    std::vector<GuiLabel> gui_;

    float delta_ = 0, unscaledDelta_ = 0;
    double now_ = 0, realNow_ = 0;
    uint64_t frame_ = 0;
    World* previous_ = nullptr;
};

// ------------------------------------------------------ free functions
// Shorthands on the current world, as game code reads best.
template <class T>
T* find() {
    return World::current().find<T>();
}
inline Object* findObject(std::string_view path) { return World::current().findObject(path); }
inline TaggedObjects objectsWithTag(std::string_view tag) { return World::current().objectsWithTag(tag); }
inline Object& createObject(std::string name, Object* parent = nullptr) {
    return World::current().create(std::move(name), parent);
}
inline Object& instantiate(const Object& original, Object* parent = nullptr) {
    return World::current().instantiate(original, parent);
}
inline Object* instantiate(std::string_view templateName, Object* parent = nullptr) {
    return World::current().instantiate(templateName, parent);
}
inline Object* loadTemplate(std::string_view name) { return World::current().templateObject(name); }
inline void destroy(Object* o) { World::current().destroy(o); }
inline void destroy(Object& o) { World::current().destroy(o); }
inline void loadScene(const std::string& name) { World::current().loadScene(name); }

// Frame time of the current world.
struct Time {
    static float delta() { return World::current().delta(); }
    static float unscaledDelta() { return World::current().unscaledDelta(); }
    static double now() { return World::current().now(); }
    static uint64_t frameCount() { return World::current().frameCount(); }
    static float scale() { return World::current().timeScale; }
    static void setScale(float s) { World::current().timeScale = s; }
};

}  // namespace eng
