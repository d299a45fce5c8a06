// Objects and components: lifecycle order, destruction and weak references,
// transforms and sibling order.
#include <gtest/gtest.h>

#include "Probes.h"

using namespace eng;
using probes::addProbe;
using probes::Journal;
using probes::Probe;

namespace {

// Journal shared by template copies (templates copy field values, so the
// pointer travels with the copy).
Journal gTemplateJournal;

// Notes the frame numbers of its creation, start and first update, so a test can check the
// distance between them.
struct FrameProbe : Behaviour<FrameProbe> {
    uint64_t createdAt = 0, startedAt = 0, firstUpdateAt = 0;
    int updates = 0;
    void onCreate() override { createdAt = Time::frameCount(); }
    void onStart() override { startedAt = Time::frameCount(); }
    void onUpdate() override {
        // The counter is raised on each update, but the frame is noted while it was still 0, so
        // later updates leave firstUpdateAt alone.
        if (updates++ == 0) firstUpdateAt = Time::frameCount();
    }
};

// Creates an object carrying a FrameProbe during its own update.
struct Spawner : Behaviour<Spawner> {
    Ref<FrameProbe> spawned;
    // Limits the spawning to one object. Without it spawned would point at a newer object after
    // each update.
    bool done = false;
    void onUpdate() override {
        if (done) return;
        done = true;
        spawned = &createObject("Spawned").add<FrameProbe>();
    }
};

// Plain values without hooks, to see whether copies carry them over and keep them apart from the
// source.
struct Valued : Behaviour<Valued> {
    int hp = 0;
    std::string label;
};

struct Finder : Behaviour<Finder> {
    std::string path;
    bool found = false;
    // The lookup happens in onCreate, so found tells whether the object at path existed at that
    // moment.
    void onCreate() override { found = findObject(path) != nullptr; }
};

struct Killer : Behaviour<Killer> {
    Ref<Object> target;
    bool sawMarked = false, refStillReadable = false, findSkipped = false;
    // Destroys its target in the middle of a frame and at once notes what the rest of that frame
    // can see: the mark, the reference and the lookup by name.
    void onUpdate() override {
        // target is empty until the test sets it, so earlier frames do nothing.
        if (!target) return;
        destroy(target.get());
        sawMarked = target->destroyed();
        refStillReadable = target.get() != nullptr;
        findSkipped = findObject(target->name) == nullptr;
        target.reset();
    }
};

struct ChainDestroyer : Behaviour<ChainDestroyer> {
    Ref<Object> also;
    // Runs while the world is already carrying out destructions, which is the case the chain test
    // needs.
    void onDestroy() override { destroy(also.get()); }
};

struct Ticker : Behaviour<Ticker> {
    int ticks = 0;
    // An endless routine: one tick inside startRoutine, then one per frame until it is stopped or
    // its object ends it.
    Routine tick() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
};

void registerTemplates() {
    // Templates and scenes are registered through static functions and several tests call this, so
    // the guard keeps the registration to one per process.
    static bool once = false;
    if (once) return;
    once = true;
    World::registerTemplate("ObjectTest.Pooled", [](World& w) -> Object& {
        auto& o = w.create("Pooled");
        // The probe is added without a journal, which is set afterwards. note() skips a null
        // journal, so hooks that run inside this add leave no entry.
        auto& p = o.add<Probe>();
        p.journal = &gTemplateJournal;
        p.id = "pool";
        p.logUpdates = false;
        // Left inactive, so that copies start inactive as well.
        o.setActive(false);
        return o;
    });
    // A parent and a child, each with a probe, show the hook order across a hierarchy. Valued on
    // the root shows whether a copy has its own state.
    World::registerTemplate("ObjectTest.Tree", [](World& w) -> Object& {
        auto& o = w.create("Tree");
        auto& p = o.add<Probe>();
        p.journal = &gTemplateJournal;
        p.id = "root";
        p.logUpdates = false;
        o.add<Valued>().hp = 7;
        auto& c = w.create("Leaf", &o);
        auto& cp = c.add<Probe>();
        cp.journal = &gTemplateJournal;
        cp.id = "leaf";
        cp.logUpdates = false;
        return o;
    });
    World::registerScene("ObjectTest.FinderScene", [](World& w) {
        // The Finder is added, and its path set, before Second and Inner exist. The lookup can
        // succeed only if onCreate waits until this function has built the whole scene.
        w.create("First").add<Finder>().path = "Second/Inner";
        auto& second = w.create("Second");
        w.create("Inner", &second);
    });
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

TEST(Lifecycle, CreateAndEnableAtOnceThenStartBeforeFirstUpdate) {
    Harness h;
    Journal j;
    auto& o = h.world.create("A");
    addProbe(o, j, "a");
    addProbe(o, j, "b");
    // No frame has run yet: create and enable run inside add, and the first component gets both
    // before the second is added.
    EXPECT_EQ(j, (Journal{"a:create", "a:enable", "b:create", "b:enable"}));
    j.clear();
    h.step();
    // Both components start before either one updates, so an update can rely on its neighbours
    // having started.
    EXPECT_EQ(j, (Journal{"a:start", "b:start", "a:update", "b:update"}));
    j.clear();
    h.step();
    EXPECT_EQ(j, (Journal{"a:update", "b:update"}));
}

TEST(Lifecycle, StartRunsOnTheFrameAfterCreation) {
    Harness h;
    auto& spawner = h.world.create("Spawner").add<Spawner>();
    h.step(3);
    FrameProbe* p = spawner.spawned.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->startedAt, p->createdAt + 1);
    // Start and first update share a frame; there is no idle frame between them.
    EXPECT_EQ(p->firstUpdateAt, p->startedAt);
    EXPECT_EQ(p->updates, 2);  // created in frame 1: updates in frames 2 and 3
}

TEST(Lifecycle, SceneObjectsAreCreatedOnceTheWholeSceneExists) {
    registerTemplates();
    Harness h;
    h.load("ObjectTest.FinderScene");
    auto* f = h.world.find<Finder>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->found) << "onCreate of the first object ran before later objects existed";
}

TEST(Lifecycle, InactivePoolCopyIsCreatedAtItsFirstActivation) {
    registerTemplates();
    Harness h;
    // The journal is shared by the tests of this file, so entries of an earlier test must go
    // first.
    gTemplateJournal.clear();
    Object* copy = h.world.instantiate("ObjectTest.Pooled");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Pooled(Clone)");
    EXPECT_FALSE(copy->activeSelf());
    // Two frames pass without an entry: an inactive copy gets neither create nor start.
    h.step(2);
    EXPECT_TRUE(gTemplateJournal.empty());
    copy->setActive(true);
    // Both hooks run inside setActive, before any frame.
    EXPECT_EQ(gTemplateJournal, (Journal{"pool:create", "pool:enable"}));
    // This frame adds the start. Updates are not logged, because the copy took over logUpdates =
    // false.
    h.step();
    copy->setActive(false);
    copy->setActive(true);
    // Switching off and on again repeats disable and enable, while create and start stay at one
    // entry each.
    EXPECT_EQ(gTemplateJournal, (Journal{"pool:create", "pool:enable", "pool:start", "pool:disable", "pool:enable"}));
}

TEST(Lifecycle, InstantiateInactiveWaitsForActivationToo) {
    Harness h;
    Journal j;
    auto& proto = h.world.create("Proto");
    addProbe(proto, j, "p", false);
    // Drops the create and enable of the prototype itself.
    j.clear();
    Object& copy = h.world.instantiateInactive(proto);
    EXPECT_TRUE(j.empty());
    h.world.destroy(copy);
    h.step();
    // The copy has the same id and journal as the prototype, so its hooks would show here as "p:"
    // too. The single entry is the start of the prototype, which is active and sees its first
    // frame.
    EXPECT_EQ(j, (Journal{"p:start"})) << "a copy that never became active is never created, so never destroyed";
}

TEST(Lifecycle, InstantiateRunsCreateAndEnableOfTheWholeCopyBeforeReturning) {
    registerTemplates();
    Harness h;
    gTemplateJournal.clear();
    Object* copy = h.world.instantiate("ObjectTest.Tree");
    ASSERT_NE(copy, nullptr);
    // The root gets create and enable before the leaf gets its create; the hooks are not grouped
    // by kind over the tree.
    EXPECT_EQ(gTemplateJournal, (Journal{"root:create", "root:enable", "leaf:create", "leaf:enable"}));
    EXPECT_EQ(copy->name, "Tree(Clone)");
    ASSERT_NE(copy->child("Leaf"), nullptr);
    EXPECT_EQ(copy->get<Valued>()->hp, 7);
    // Changes the copy, then reads the template again: it must still have 7.
    copy->get<Valued>()->hp = 1;
    EXPECT_EQ(loadTemplate("ObjectTest.Tree")->get<Valued>()->hp, 7) << "the copy shares state with its template";
    h.step();
    // Start waits for the next frame even though create already ran. The leaf comes after the
    // root, so its start is the last entry.
    EXPECT_EQ(gTemplateJournal.back(), "leaf:start");
}

TEST(Lifecycle, InstantiateUnderParentKeepsLocalValues) {
    Harness h;
    auto& parent = h.world.create("Parent");
    parent.transform.localPosition = {10, 0};
    auto& proto = h.world.create("Shot");
    proto.transform.localPosition = {1, 2};
    proto.add<Valued>().label = "x";
    Object& copy = h.world.instantiate(proto, &parent);
    EXPECT_EQ(copy.parent(), &parent);
    // The local position (1, 2) is kept and now counts from the parent at (10, 0), which gives
    // (11, 2). Keeping the world position would have left it at (1, 2).
    EXPECT_EQ(copy.transform.position(), (Vec2{11, 2}));
    EXPECT_EQ(copy.get<Valued>()->label, "x");
    EXPECT_EQ(copy.name, "Shot(Clone)");
}

TEST(Lifecycle, UnknownTemplateGivesNullAndALogLine) {
    Harness h;
    // An unknown name is an ordinary result that callers must check for; the log names the
    // template that was asked for.
    EXPECT_EQ(h.world.instantiate("ObjectTest.NoSuchThing"), nullptr);
    EXPECT_TRUE(h.log.containsSubstring("ObjectTest.NoSuchThing"));
}

TEST(Lifecycle, DisablingAComponentStopsOnlyItsUpdate) {
    Harness h;
    Journal j;
    auto& o = h.world.create("A");
    auto& a = addProbe(o, j, "a");
    addProbe(o, j, "b");
    auto& t = o.add<Ticker>();
    // The first tick happens inside this call and the second in the step below, so the count is
    // read afterwards as a baseline.
    t.startRoutine(t.tick());
    h.step();
    j.clear();
    int ticks = t.ticks;
    a.setEnabled(false);
    h.step(2);
    // a:disable comes from setEnabled itself; the two frames then update b alone.
    EXPECT_EQ(j, (Journal{"a:disable", "b:update", "b:update"}));
    EXPECT_EQ(t.ticks, ticks + 2) << "a routine of a disabled component goes on";
    j.clear();
    a.setEnabled(true);
    h.step();
    // No second start: a had its start in the first frame, and enabling again does not repeat it.
    EXPECT_EQ(j, (Journal{"a:enable", "a:update", "b:update"}));
}

TEST(Lifecycle, StartWaitsWhileTheComponentIsDisabled) {
    Harness h;
    Journal j;
    auto& o = h.world.create("A");
    auto& a = addProbe(o, j, "a");
    // Disabled before any frame has run, so the start is still owed.
    a.setEnabled(false);
    h.step(3);
    EXPECT_EQ(j, (Journal{"a:create", "a:enable", "a:disable"}));
    j.clear();
    a.setEnabled(true);
    h.step();
    // The owed start is not lost. It comes in the first frame that finds the component enabled,
    // right before its update.
    EXPECT_EQ(j, (Journal{"a:enable", "a:start", "a:update"}));
}

TEST(Lifecycle, DeactivatingAParentDisablesTheSubtree) {
    Harness h;
    Journal j;
    auto& parent = h.world.create("Parent");
    auto& child = h.world.create("Child", &parent);
    addProbe(parent, j, "p");
    addProbe(child, j, "c");
    h.step();
    j.clear();
    parent.setActive(false);
    // The child keeps its own flag and is off only through its parent. That is why activating the
    // parent alone brings it back.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInScene());
    h.step();
    EXPECT_EQ(j, (Journal{"p:disable", "c:disable"}));
    j.clear();
    parent.setActive(true);
    h.step();
    // Enable runs parent first and without a new start, since both components started in the first
    // step.
    EXPECT_EQ(j, (Journal{"p:enable", "c:enable", "p:update", "c:update"}));
}

TEST(Lifecycle, ReparentingUnderAnInactiveObjectDeactivates) {
    Harness h;
    Journal j;
    auto& off = h.world.create("Off");
    off.setActive(false);
    auto& o = h.world.create("O");
    addProbe(o, j, "o", false);
    j.clear();
    // The hook runs inside setParent, without a frame in between.
    o.transform.setParent(&off.transform);
    EXPECT_EQ(j, (Journal{"o:disable"}));
    // A null parent puts the object at the top level, where nothing holds it inactive any more.
    o.transform.setParent(nullptr);
    EXPECT_EQ(j, (Journal{"o:disable", "o:enable"}));
}

// --------------------------------------------------------------- destruction

TEST(Destroy, IsDeferredToTheEndOfTheFrameAndRefsReadNullAfterwards) {
    Harness h;
    Journal j;
    auto& target = h.world.create("Target");
    auto& leaf = h.world.create("Leaf", &target);
    // Updates of these two are not logged, which leaves their destruction hooks and the update of
    // After in the journal.
    addProbe(target, j, "t", false);
    addProbe(leaf, j, "l", false);
    auto& killer = h.world.create("Killer").add<Killer>();
    // Created after the Killer so that its update runs after the destroy call and proves that the
    // frame went on.
    auto& after = h.world.create("After");
    addProbe(after, j, "after");
    h.step();
    j.clear();

    Ref<Object> targetRef = &target;
    // A reference to a component of a child: it must turn null as well, though only the parent is
    // destroyed by name.
    Ref<Probe> leafProbe = leaf.get<Probe>();
    killer.target = &target;
    h.step();
    EXPECT_TRUE(killer.sawMarked);
    EXPECT_TRUE(killer.refStillReadable) << "a destroyed object stays readable for the rest of the frame";
    EXPECT_TRUE(killer.findSkipped) << "lookups skip marked objects";
    // The rest of the frame ran before the hooks of the destruction.
    EXPECT_EQ(j, (Journal{"after:update", "t:disable", "t:destroy", "l:disable", "l:destroy"}));
    EXPECT_EQ(targetRef.get(), nullptr);
    EXPECT_EQ(leafProbe.get(), nullptr);
    EXPECT_FALSE(targetRef);
    EXPECT_EQ(h.world.findObject("Leaf"), nullptr);
    EXPECT_NE(h.world.findObject("After"), nullptr);
}

TEST(Destroy, OnDestroyMayDestroyMoreInTheSameFrame) {
    Harness h;
    auto& a = h.world.create("A");
    auto& b = h.world.create("B");
    // A's onDestroy marks B while the destructions of that frame are being carried out. One step
    // must still be enough for both.
    a.add<ChainDestroyer>().also = &b;
    Ref<Object> ra = &a, rb = &b;
    h.world.destroy(a);
    h.world.destroy(a);  // twice is harmless
    h.step();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
}

TEST(Destroy, ObjectCreatedUnderAMarkedParentGoesWithIt) {
    Harness h;
    auto& parent = h.world.create("Parent");
    h.world.destroy(parent);
    // The parent is already marked but still there, so creating a child under it works. The same
    // step then removes both, and the world ends up empty.
    auto& late = h.world.create("Late", &parent);
    Ref<Object> r = &late;
    h.step();
    EXPECT_FALSE(r);
    EXPECT_EQ(h.world.objects().size(), 0u);
}

TEST(Destroy, ADestroyedComponentNeverStarts) {
    Harness h;
    Journal j;
    auto& o = h.world.create("A");
    addProbe(o, j, "a");
    // Marked before the first frame, so its start is still to come.
    h.world.destroy(o);
    h.step(2);
    // The component was created and enabled, so it gets the matching disable and destroy, but the
    // frame that removes it does not start it first.
    EXPECT_EQ(j, (Journal{"a:create", "a:enable", "a:disable", "a:destroy"}));
}

// ---------------------------------------------------------------- transforms

TEST(TransformTest, WorldValuesComposeParentRotationAndScale) {
    Harness h;
    auto& parent = h.world.create("Parent");
    parent.transform.localPosition = {10, 0};
    parent.transform.localRotation = 90;
    parent.transform.localScale = {2, 2};
    auto& child = h.world.create("Child", &parent);
    child.transform.localPosition = {1, 0};
    child.transform.localRotation = 30;
    child.transform.localScale = {0.5f, 3};
    // Scale, then rotation, then offset: (1, 0) doubled is (2, 0), turned by 90 degrees (0, 2),
    // and moved by the parent (10, 2).
    Vec2 p = child.transform.position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    // Rotations add, 90 + 30 = 120, and scales multiply per axis: 2 * 0.5 = 1 and 2 * 3 = 6.
    EXPECT_FLOAT_EQ(child.transform.rotation(), 120);
    EXPECT_EQ(child.transform.lossyScale(), (Vec2{1, 6}));
    // There and back through position, rotation and uneven scale must give the starting point.
    Vec2 back = child.transform.inverseTransformPoint(child.transform.transformPoint({0.25f, -1}));
    EXPECT_NEAR(back.x, 0.25f, 1e-4);
    EXPECT_NEAR(back.y, -1, 1e-4);
}

TEST(TransformTest, SetParentKeepsWorldValuesOrLocalOnes) {
    Harness h;
    auto& parent = h.world.create("Parent");
    parent.transform.localPosition = {5, 5};
    parent.transform.localRotation = 45;
    parent.transform.localScale = {2, 2};
    auto& a = h.world.create("A");
    a.transform.localPosition = {1, 1};
    // With true the world values stay: position (1, 1), rotation 0 and scale 1. The local values
    // have to change to cancel the parent's.
    a.transform.setParent(&parent.transform, true);
    EXPECT_NEAR(a.transform.position().x, 1, 1e-4);
    EXPECT_NEAR(a.transform.position().y, 1, 1e-4);
    EXPECT_NEAR(a.transform.rotation(), 0, 1e-4);
    EXPECT_NEAR(a.transform.lossyScale().x, 1, 1e-5);
    auto& b = h.world.create("B");
    b.transform.localPosition = {1, 0};
    // With false the local values stay and the object moves in the world: (1, 0) doubled and
    // turned by 45 degrees is (1.414, 1.414), so x becomes 5 + 1.414.
    b.transform.setParent(&parent.transform, false);
    EXPECT_EQ(b.transform.localPosition, (Vec2{1, 0}));
    EXPECT_NEAR(b.transform.position().x, 5 + std::sqrt(2.f), 1e-4);
}

TEST(TransformTest, SetParentRefusesACycle) {
    Harness h;
    auto& a = h.world.create("A");
    auto& b = h.world.create("B", &a);
    // Putting A under its own child would close a loop. The call changes nothing, so both parent
    // links stay as they were.
    a.transform.setParent(&b.transform);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(TransformTest, AxesAndTranslateFollowTheRotation) {
    Harness h;
    auto& o = h.world.create("O");
    o.transform.localRotation = 90;
    // Angles turn counterclockwise: at 90 degrees up points to -x and right points to +y.
    EXPECT_NEAR(o.transform.up().x, -1, 1e-5);
    EXPECT_NEAR(o.transform.up().y, 0, 1e-5);
    EXPECT_NEAR(o.transform.right().x, 0, 1e-5);
    EXPECT_NEAR(o.transform.right().y, 1, 1e-5);
    // The offset is in the object's own axes, so two units along its up end at (-2, 0).
    // translateWorld below ignores the rotation and adds 2 to y.
    o.transform.translate({0, 2});  // "forward" two units
    EXPECT_NEAR(o.transform.position().x, -2, 1e-5);
    EXPECT_NEAR(o.transform.position().y, 0, 1e-5);
    o.transform.translateWorld({0, 2});
    EXPECT_NEAR(o.transform.position().y, 2, 1e-5);
}

TEST(TransformTest, SiblingOrder) {
    struct Case {
        const char* moved;
        int op;  // 0 first, 1 last, 2 index
        int index;
        const char* expected;
    };
    // An index counts among the other siblings: A to 2 takes A out, leaves BCD and inserts after
    // C, giving BCAD. Indexes out of range are clamped, so 99 means last and -5 means first.
    const Case cases[] = {
        {"C", 0, 0, "CABD"}, {"A", 1, 0, "BCDA"}, {"D", 2, 1, "ADBC"},
        {"A", 2, 2, "BCAD"}, {"B", 2, 99, "ACDB"}, {"C", 2, -5, "CABD"},
    };
    for (const Case& c : cases) {
        // A new world for each case, so every move starts from ABCD.
        Harness h;
        auto& parent = h.world.create("P");
        for (const char* n : {"A", "B", "C", "D"}) h.world.create(n, &parent);
        Transform& t = parent.child(c.moved)->transform;
        if (c.op == 0)
            t.setAsFirstSibling();
        else if (c.op == 1)
            t.setAsLastSibling();
        else
            t.setSiblingIndex(c.index);
        std::string order;
        for (int i = 0; i < parent.transform.childCount(); ++i) order += parent.childAt(i)->name;
        EXPECT_EQ(order, c.expected) << c.moved << " op " << c.op << " index " << c.index;
        // Names are one letter long, so the position in the string is the sibling index.
        EXPECT_EQ(t.siblingIndex(), int(order.find(c.moved)));
    }
}

TEST(TransformTest, ChildPathWalksInactiveChildrenButFindObjectDoesNot) {
    Harness h;
    auto& root = h.world.create("Root");
    auto& sprite = h.world.create("Sprite", &root);
    h.world.create("Shield", &sprite);
    // Shield keeps its own active flag and is off in the scene through Sprite alone.
    sprite.setActive(false);
    ASSERT_NE(root.child("Sprite/Shield"), nullptr);
    EXPECT_EQ(root.child("Sprite/Shield")->name, "Shield");
    EXPECT_EQ(root.child("Sprite/Nothing"), nullptr);
    // Root is active, but the path leads through an inactive object, so the lookup fails. The bare
    // name fails for the same reason.
    EXPECT_EQ(h.world.findObject("Root/Sprite/Shield"), nullptr);
    EXPECT_EQ(h.world.findObject("Shield"), nullptr);
    sprite.setActive(true);
    EXPECT_NE(h.world.findObject("Root/Sprite/Shield"), nullptr);
}
