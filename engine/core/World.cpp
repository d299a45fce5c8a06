/*
 * Owns the scene objects and drives them through creation, per-frame hooks and destruction.
 * Building or cloning first makes objects with inBuild_ set, which holds their hooks back; once
 * the tree is complete the flag is cleared and activateComponent sends onCreate and onEnable and
 * queues onStart. frame advances the clocks and then runs the steps in a fixed order. destroy only
 * marks a tree, and destroyMarked runs the final hooks and frees it, so pointers taken during a
 * frame normally last until its end. Cached component and tag lists are rebuilt when stamps show
 * that objects have changed.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/TriggerWorld.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {
World* gCurrent = nullptr;

// A function-local static is built on first use, so a registration made during static
// initialisation finds a ready map.
std::map<std::string, SceneBuilder>& sceneRegistry() {
    static std::map<std::string, SceneBuilder> r;
    return r;
}
// std::less<> allows lookup by string_view without building a std::string.
std::map<std::string, TemplateBuilder, std::less<>>& templateRegistry() {
    static std::map<std::string, TemplateBuilder, std::less<>> r;
    return r;
}
}  // namespace

World::World() : triggers_(std::make_unique<TriggerWorld>()) {
    // Worlds nest: the one that was current is remembered and becomes current again on
    // destruction, so they have to be destroyed in reverse order of construction.
    previous_ = gCurrent;
    gCurrent = this;
    ui::resetPointers();
}

World::~World() {
    // Tear down without hooks: the app has already had onQuit.
    objects_.clear();
    gCurrent = previous_;
}

World& World::current() {
    assert(gCurrent && "no World");
    return *gCurrent;
}
bool World::exists() { return gCurrent != nullptr; }

// ------------------------------------------------------------------ objects

Object& World::newObject(std::string name, Object* parent) {
    auto up = std::unique_ptr<Object>(new Object(*this));
    Object& o = *up;
    o.name = std::move(name);
    o.id_ = nextId_++;
    // While this is set, activateComponent, objectActivated and objectDeactivated return without
    // calling a hook. The caller has to clear it once the object is complete.
    o.inBuild_ = true;
    objects_.push_back(std::move(up));
    if (parent) {
        o.transform.parent_ = &parent->transform;
        parent->transform.children_.push_back(&o.transform);
        Object::structureChanged();
    }
    o.activeInScene_ = parent ? parent->activeInScene_ : true;
    return o;
}

Object& World::create(std::string name, Object* parent) {
    Object& o = newObject(std::move(name), parent);
    // Inside a builder the object is only queued and keeps inBuild_; buildScene or templateObject
    // clears the flag after the builder returns. Otherwise components added from here on are
    // activated at once.
    if (buildDepth_ > 0) {
        buildQueue_.push_back(&o);
    } else {
        o.inBuild_ = false;
    }
    return o;
}

Object& World::cloneTree(const Object& src, Object* parent) {
    Object& o = newObject(src.name, parent);
    o.tag = src.tag;
    o.activeSelf_ = src.activeSelf_;
    // Worked out afresh rather than copied, because a prototype is inactive in the scene through
    // its holder. A copy with activeSelf_ true and no parent comes out active.
    o.activeInScene_ = (parent ? parent->activeInScene_ : true) && o.activeSelf_;
    o.transform.localPosition = src.transform.localPosition;
    o.transform.localRotation = src.transform.localRotation;
    o.transform.localScale = src.transform.localScale;
    for (auto& c : src.components_) o.attach(c->clone());
    for (auto* ch : src.transform.children_) cloneTree(*ch->object_, &o);
    return o;
}

static void collectTree(Object& o, std::vector<Object*>& out) {
    out.push_back(&o);
    for (auto* ch : o.transform.children()) collectTree(ch->object(), out);
}

Object& World::instantiate(const Object& original, Object* parent) {
    Object& root = cloneTree(original, parent);
    root.name += "(Clone)";
    // The root and its descendants are listed before any hook runs, so objects that hooks add
    // under the root are not part of this list.
    std::vector<Object*> tree;
    collectTree(root, tree);
    if (buildDepth_ > 0) {
        buildQueue_.insert(buildQueue_.end(), tree.begin(), tree.end());
        return root;
    }
    // Cleared on the whole tree before the first hook, so a root's onCreate that activates or adds
    // to a child finds it out of build mode.
    for (Object* o : tree) o->inBuild_ = false;
    runCreation(root);
    return root;
}

Object& World::instantiateInactive(const Object& original, Object* parent) {
    Object& root = cloneTree(original, parent);
    root.name += "(Clone)";
    // Only the root's own flag is turned off. The descendants keep their activeSelf_ from the
    // original, while activeInScene_ is cleared on the whole tree below.
    root.activeSelf_ = false;
    std::vector<Object*> tree;
    collectTree(root, tree);
    for (Object* o : tree) {
        o->activeInScene_ = false;
        o->inBuild_ = false;
    }
    return root;
}

Object* World::instantiate(std::string_view templateName, Object* parent) {
    Object* proto = templateObject(templateName);
    if (!proto) {
        Log::line("template not found: " + std::string(templateName));
        return nullptr;
    }
    // Prototypes sit under an inactive holder; the copy takes the
    // prototype's own active flag.
    return &instantiate(*proto, parent);
}

void World::runCreation(Object& root) {
    std::vector<Object*> tree;
    collectTree(root, tree);
    // Each object is tested at its turn, since a hook on an earlier one may have deactivated or
    // destroyed it.
    for (Object* o : tree)
        if (o->activeInScene_ && !o->destroyed_) objectActivated(*o);
}

void World::componentAdded(Component& c) {
    // Moves the structure epoch on, which makes refreshHookLists list the components again.
    Object::structureChanged();
    // Colliders are registered whatever their object's active state, even during a build;
    // destroyNow takes them out again.
    if (auto* col = dynamic_cast<Collider*>(&c)) triggers_->add(col);
    if (!c.object_->inBuild_ && c.object_->activeInScene_) activateComponent(c);
}

// Can be called repeatedly: created_, enableSent_ and the two start flags let each stage through
// only when it is due. onCreate is sent once, onEnable again after each onDisable, and a component
// enters the start queue at most once at a time.
void World::activateComponent(Component& c) {
    Object& o = *c.object_;
    if (o.inBuild_ || !o.activeInScene_ || o.destroyed_) return;
    if (!c.created_) {
        c.created_ = true;
        c.createdFrame_ = frame_;
        c.onCreate();
        // onCreate may have deactivated or destroyed its own object, in which case onEnable must
        // not follow.
        if (!o.activeInScene_ || o.destroyed_) return;
    }
    if (c.enabled_ && !c.enableSent_) {
        c.enableSent_ = true;
        c.onEnable();
    }
    if (c.enabled_ && !c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
}

void World::deactivateComponent(Component& c, bool objectGoingInactive) {
    // onDisable is sent only to answer an earlier onEnable. Routines survive the disabling of a
    // single component and end only when the whole object goes inactive.
    if (c.enableSent_) {
        c.enableSent_ = false;
        c.onDisable();
    }
    if (objectGoingInactive) c.stopAllRoutines();
}

void World::objectActivated(Object& o) {
    if (o.inBuild_ || !o.activeInScene_) return;
    // Walked by index with the size read each time, because a hook may add components and so move
    // the vector's storage.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        activateComponent(*o.components_[i]);
        if (!o.activeInScene_) return;
    }
}

void World::objectDeactivated(Object& o) {
    if (o.inBuild_ || o.activeInScene_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) deactivateComponent(*o.components_[i], true);
}

void World::destroy(Object& o) {
    if (o.destroyed_) return;
    // The whole subtree is marked at once, so lookups and frame steps skip the children as well
    // from this moment. Hooks and freeing wait for destroyMarked.
    std::vector<Object*> tree;
    collectTree(o, tree);
    for (Object* t : tree) t->destroyed_ = true;
    anyMarked_ = true;
}

void World::destroyNow(Object& o) {
    for (auto& c : o.components_) {
        if (o.activeInScene_) deactivateComponent(*c, true);
        c->stopAllRoutines();
        // A component whose object was never active got no onCreate, so it gets no onDestroy
        // either.
        if (c->created_) c->onDestroy();
        if (c->startQueued_) {
            // The queue holds raw pointers, so the entry has to go before the component is freed.
            startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c.get()), startQueue_.end());
            c->startQueued_ = false;
        }
        if (auto* col = dynamic_cast<Collider*>(c.get())) triggers_->remove(col);
    }
}

void World::destroyMarked() {
    while (anyMarked_) {
        anyMarked_ = false;
        // Hooks first (onDestroy may mark more), then unlink and free.
        // Children made under a marked parent after the mark go with it.
        std::vector<Object*> tree;
        for (auto& o : objects_)
            if (o->destroyed_) collectTree(*o, tree);
        for (Object* t : tree) t->destroyed_ = true;
        std::vector<Object*> marked;
        for (auto& o : objects_)
            if (o->destroyed_) marked.push_back(o.get());
        for (Object* o : marked) destroyNow(*o);
        for (Object* o : marked) {
            Transform* p = o->transform.parent_;
            // Only a surviving parent needs its child list repaired; a marked parent is freed in
            // the same pass.
            if (p && !p->object_->destroyed_) {
                auto& v = p->children_;
                v.erase(std::find(v.begin(), v.end(), &o->transform));
            }
        }
        // The map keeps the name with a null prototype, and templateObject builds it again on the
        // next request.
        for (auto& [name, proto] : prototypes_)
            if (proto && proto->destroyed_) proto = nullptr;
        if (templateHolder_ && templateHolder_->destroyed_) templateHolder_ = nullptr;
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [](const std::unique_ptr<Object>& o) { return o->destroyed_; }),
                       objects_.end());
        // runUpdates and runGui compare this count after each hook to notice that their component
        // pointers may have been freed.
        ++frees_;
        Object::structureChanged();
    }
}

// ------------------------------------------------------------------ lookups

Object* World::findObject(std::string_view path) const {
    // For "Pack/SkillPack", first is "Pack" and rest starts as "SkillPack". The first name may
    // match an object at any depth, not just a root. If the walk below one match fails, the search
    // goes on with the next object of that name, but within a level only the first matching child
    // is followed.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& o : objects_) {
        if (o->destroyed_ || !o->activeInScene_ || o->name != first) continue;
        if (slash == std::string_view::npos) return o.get();
        // Walk active children by name.
        Object* cur = o.get();
        std::string_view rest = path.substr(slash + 1);
        while (cur && !rest.empty()) {
            size_t s2 = rest.find('/');
            std::string_view part = rest.substr(0, s2);
            Object* next = nullptr;
            for (auto* ch : cur->transform.children_)
                if (ch->object_->name == part && ch->object_->activeInScene_ && !ch->object_->destroyed_) {
                    next = ch->object_;
                    break;
                }
            cur = next;
            rest = s2 == std::string_view::npos ? std::string_view{} : rest.substr(s2 + 1);
        }
        if (cur) return cur;
    }
    return nullptr;
}

// Tagged objects, kept between lookups while no object was created or freed.
// Tags are set when an object is built (scene data), before it is first
// looked up; changing the tag of a live object later is not seen.
const std::vector<Object*>& World::taggedObjects() const {
    // nextId_ grows with each creation and the size shrinks when objects are freed. Making one
    // object and freeing another leaves the size equal but the id different, so both together
    // catch the change.
    if (!tagged_ || taggedStampId_ != nextId_ || taggedStampSize_ != objects_.size()) {
        auto list = std::make_shared<std::vector<Object*>>();
        for (auto& o : objects_)
            if (!o->tag.empty()) list->push_back(o.get());
        tagged_ = std::move(list);
        taggedStampId_ = nextId_;
        taggedStampSize_ = objects_.size();
    }
    return *tagged_;
}

// The shared list holds objects of every tag in their last known state, so tag, activity and
// destruction are checked here as the walk reaches each one.
void TaggedObjects::iterator::skip() {
    while (p_ != end_ && ((*p_)->destroyed() || !(*p_)->activeInScene() || (*p_)->tag != *tag_)) ++p_;
}

TaggedObjects World::objectsWithTag(std::string_view tag) const {
    // Called for its side effect: it brings tagged_ up to date before the view takes a share of
    // it.
    taggedObjects();
    return {tagged_, tag};
}

Object* World::objectWithTag(std::string_view tag) const {
    for (Object* o : taggedObjects())
        if (!o->destroyed_ && o->activeInScene_ && o->tag == tag) return o;
    return nullptr;
}

// ------------------------------------------------------------------- scenes

void World::registerScene(const std::string& name, SceneBuilder builder) {
    sceneRegistry()[name] = std::move(builder);
}
bool World::hasScene(const std::string& name) { return sceneRegistry().count(name) > 0; }

// A later request in the same frame replaces an earlier one, and an empty string means that none
// is waiting.
void World::loadScene(const std::string& name) { pendingScene_ = name; }

void World::loadSceneNow(const std::string& name) {
    pendingScene_.clear();
    // A bad name must not wipe the scene the player is in.
    if (!hasScene(name)) {
        Log::line("scene not found: " + name);
        return;
    }
    ui::resetPointers();
    // Everything not kept goes, with its hooks.
    for (auto& o : objects_)
        if (!o->kept_ && !o->parent()) destroy(*o);
    // The old scene is freed before the new one is built, so its last hooks cannot meet new
    // objects. Only roots are tested above, so a kept child of a root that is not kept goes with
    // it.
    destroyMarked();
    buildScene(name);
}

void World::buildScene(const std::string& name) {
    auto it = sceneRegistry().find(name);
    if (it == sceneRegistry().end()) {
        Log::line("scene not found: " + name);
        return;
    }
    sceneName_ = name;
    // Builds can nest, so each takes only its own tail of the queue. If a scene builder has queued
    // 5 objects and then asks for a template of 3, the template takes entries 5 to 7 and shrinks
    // the queue back to 5.
    size_t from = buildQueue_.size();
    ++buildDepth_;
    it->second(*this);
    --buildDepth_;
    std::vector<Object*> built(buildQueue_.begin() + long(from), buildQueue_.end());
    buildQueue_.resize(from);
    for (Object* o : built) o->inBuild_ = false;
    // Creation hooks in creation order, once the whole scene exists.
    for (Object* o : built)
        if (o->activeInScene_ && !o->destroyed_) objectActivated(*o);
}

// ---------------------------------------------------------------- templates

void World::registerTemplate(const std::string& name, TemplateBuilder builder) {
    templateRegistry()[name] = std::move(builder);
}
bool World::hasTemplate(const std::string& name) { return templateRegistry().count(name) > 0; }

Object* World::templateObject(std::string_view name) {
    // A null entry belongs to a prototype that was destroyed and counts as not built.
    if (auto it = prototypes_.find(name); it != prototypes_.end() && it->second) return it->second;
    auto reg = templateRegistry().find(name);
    if (reg == templateRegistry().end()) return nullptr;
    if (!templateHolder_) {
        // Made with newObject rather than create, so that during a scene build the holder stays
        // out of the queue and is not activated with the scene. kept_ carries it and its
        // prototypes across scene loads.
        Object& h = newObject("__templates", nullptr);
        h.inBuild_ = false;
        h.activeSelf_ = false;
        h.activeInScene_ = false;
        h.kept_ = true;
        templateHolder_ = &h;
    }
    size_t from = buildQueue_.size();
    ++buildDepth_;
    Object& proto = reg->second(*this);
    --buildDepth_;
    // Done while the new objects still have inBuild_ set, so a change of activity caused by the
    // move sends no hooks.
    proto.transform.setParent(&templateHolder_->transform, false);
    std::vector<Object*> built(buildQueue_.begin() + long(from), buildQueue_.end());
    buildQueue_.resize(from);
    for (Object* o : built) {
        o->inBuild_ = false;
        // activeSelf_ is left alone, because cloneTree copies it to decide whether an instance
        // starts active.
        o->activeInScene_ = false;
    }
    prototypes_[std::string(name)] = &proto;
    return &proto;
}

// -------------------------------------------------------------------- frame

void World::queuePause(bool paused) { appEvents_.push_back(paused ? 1 : 0); }
void World::queueQuit() { appEvents_.push_back(2); }
void World::post(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(callback));
}

void World::forEachComponent(const std::function<void(Component&)>& fn) {
    // Pass 0 visits the kept objects and pass 1 the rest. Indices are used because fn may create
    // objects or add components.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < objects_.size(); ++i) {
            Object* o = objects_[i].get();
            if (o->kept_ != (pass == 0) || o->destroyed_ || !o->activeInScene_) continue;
            for (size_t j = 0; j < o->components_.size(); ++j) {
                Component& c = *o->components_[j];
                if (c.created_) fn(c);
            }
        }
}

void World::sendQuit() {
    if (quitSent_) return;
    // Set before the hooks, so a quit requested from inside one of them does not run them again.
    quitSent_ = true;
    if (beforeQuit) beforeQuit(*this);
    forEachComponent([](Component& c) { c.onQuit(); });
}

void World::deliverAppEvents() {
    // Taken out first, so an event queued by a hook waits for the next frame instead of changing
    // the list being walked.
    auto events = std::move(appEvents_);
    appEvents_.clear();
    for (int e : events) {
        if (e == 2) {
            sendQuit();
            quitRequested_ = true;
        } else {
            bool paused = e == 1;
            forEachComponent([paused](Component& c) { c.onPause(paused); });
        }
    }
    {
        // The lock covers only the swap. Callbacks run outside it, since one that calls post would
        // otherwise block on the mutex its own thread holds. running_ was cleared last time, so
        // posted_ becomes empty.
        std::lock_guard<std::mutex> lock(postMutex_);
        running_.swap(posted_);
    }
    for (auto& cb : running_) cb();
    running_.clear();
}

void World::beginFrame(double realDelta) {
    ++frame_;
    // With maxDelta 0.1 and timeScale 0.5, a real delta of 0.5 gives an unscaled delta of 0.1 and
    // a delta of 0.05. realNow_ also advances by the clamped value. A negative delta counts as 0,
    // and maxDelta must not be negative.
    double d = std::clamp(realDelta, 0.0, maxDelta);
    unscaledDelta_ = float(d);
    delta_ = float(d * double(timeScale));
    now_ += double(delta_);
    realNow_ += d;
}

void World::runStarts() {
    if (startQueue_.empty()) return;
    // Walks a copy, because onStart may activate components and so append to startQueue_.
    startScratch_.assign(startQueue_.begin(), startQueue_.end());
    for (Component* c : startScratch_) {
        if (c->started_ || !c->startQueued_) continue;
        // A component created in frame 7 starts in frame 8 at the earliest.
        if (c->createdFrame_ >= frame_) continue;
        // A disabled or inactive component keeps its place in the queue and starts once it is
        // active again.
        if (!c->isActiveAndEnabled() || c->object_->destroyed_) continue;
        c->started_ = true;
        c->startQueued_ = false;
        c->onStart();
    }
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return !c->startQueued_; }),
                      startQueue_.end());
}

// The components with an update or label hook, in frame order (objects in
// creation order, components in the order added), listed again only when
// objects or components were made, moved or freed: the steps then walk
// only those instead of every object.
void World::refreshHookLists() {
    if (hookStampEpoch_ == Object::structureEpoch() && hookStampId_ == nextId_ && hookStampSize_ == objects_.size())
        return;
    updaters_.clear();
    labellers_.clear();
    for (auto& o : objects_)
        for (auto& c : o->components_) {
            // frameHooks_ is a bit mask, so a component with the value 3 goes into both lists.
            if (c->frameHooks_ & 1) updaters_.push_back(c.get());
            if (c->frameHooks_ & 2) labellers_.push_back(c.get());
        }
    hookStampEpoch_ = Object::structureEpoch();
    hookStampId_ = nextId_;
    hookStampSize_ = objects_.size();
}

void World::runUpdates() {
    refreshHookLists();
    // What is made during the loop has not started, so the list made before
    // it is the whole step. Only an immediate scene load frees objects in
    // between: then the old scene's rest does not run.
    const uint64_t frees = frees_;
    for (size_t i = 0; i < updaters_.size(); ++i) {
        Component* c = updaters_[i];
        const Object* o = c->object_;
        // Checked at each component's turn, since an earlier onUpdate may have disabled it or
        // destroyed its object.
        if (!o->activeInScene_ || o->destroyed_ || !c->enabled_ || !c->started_) continue;
        c->onUpdate();
        if (frees_ != frees) break;
    }
}

void World::runGui() {
    // Labels live for one frame; hooks that want theirs kept on screen add them again each time.
    gui_.clear();
    refreshHookLists();
    const uint64_t frees = frees_;
    for (size_t i = 0; i < labellers_.size(); ++i) {
        Component* c = labellers_[i];
        const Object* o = c->object_;
        if (!o->activeInScene_ || o->destroyed_ || !c->enabled_ || !c->started_) continue;
        c->onGui();
        if (frees_ != frees) break;
    }
}

void World::endOfFrame() {
    destroyMarked();
    if (!pendingScene_.empty()) {
        // Moved into a local because loadSceneNow clears pendingScene_ before it uses the name. A
        // load requested by a hook during this one then stays pending until the end of the next
        // frame.
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(name);
    }
}

void World::runSteps() {
    deliverAppEvents();
    // A new object starts before it hears a pointer: a widget made last frame
    // (a stick put on screen) has its rest state when the first touch lands.
    runStarts();
    ui::dispatchPointers(*this);
    ui::dispatchBackKey(*this);
    triggers_->step();
    runUpdates();
    // Runs after the updates, so routines see this frame's results. A routine that begins a wait
    // here records frame_ and cannot resume before the next frame.
    routines_.resumeDue(now_, frame_);
    runGui();
    endOfFrame();
    // Comes last, after the hooks and routines of this frame have had their chance to read the
    // input.
    input_.endFrame();
}

void World::frame(double realDelta) {
    // The frame number and clocks must advance first, because starts and routine waits are
    // compared with them.
    beginFrame(realDelta);
    runSteps();
}

}  // namespace eng
