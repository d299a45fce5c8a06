// The world: the order of the steps in a frame, time, lookups, tags, scene
// loads, app events and queued platform callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Probes.h"
#include "WebBuild.h"

using namespace eng;
using probes::addProbe;
using probes::Journal;

namespace {

// The scene builders capture nothing and are registered once per process, so what they log to must
// outlive each test's Harness. A test that compares the contents clears it first.
Journal gSceneJournal;

struct Valued : Behaviour<Valued> {
    int hp = 0;
};

// Logs every step of the frame it takes part in.
struct Stepper : Behaviour<Stepper> {
    // Not owned, and assigned by the test after add() has returned. Code reached from onCreate
    // must not touch it yet.
    Journal* j = nullptr;
    void onCreate() override { startRoutine(resume()); }
    Routine resume() {
        // The wait lets onCreate start the routine while j is still null. By the time the routine
        // resumes, inside the first step, the test has set j.
        co_await nextFrame();
        j->push_back("routine");
    }
    void onStart() override { j->push_back("start"); }
    void onTriggerEnter(Collider&) override { j->push_back("trigger"); }
    void onUpdate() override {
        // Both requests below are deferred: this method returns first, "gui" is still logged, and
        // then the child goes, followed by the scene. Because the load removes this object too, a
        // second update never happens.
        j->push_back("update");
        destroy(object().child("Victim"));
        loadScene("WorldTest.Empty");
    }
    void onGui() override { j->push_back("gui"); }
    void onDestroy() override { j->push_back("unloaded"); }
};

// Logs a different word from Stepper's own onDestroy, so the journal can tell an object destroyed
// by request from one removed by a scene load.
struct DestroyNote : Behaviour<DestroyNote> {
    Journal* j = nullptr;
    void onDestroy() override { j->push_back("destroy"); }
};

struct SceneSwitcher : Behaviour<SceneSwitcher> {
    std::string next;
    // Limits the component to one request, even if it lives on for more frames. An empty next
    // means no request at all.
    bool asked = false;
    void onUpdate() override {
        if (asked || next.empty()) return;
        asked = true;
        loadScene(next);
    }
};

struct DeltaLog : Behaviour<DeltaLog> {
    std::vector<float> deltas;
    void onUpdate() override { deltas.push_back(Time::delta()); }
};

struct Counter : Behaviour<Counter> {
    int updates = 0;
    void onUpdate() override { ++updates; }
};

void registerScenes() {
    // Several tests call this, and each must also work when run alone. Registration is static on
    // World rather than tied to one Harness, so the first call serves the whole process.
    static bool once = false;
    if (once) return;
    once = true;
    World::registerScene("WorldTest.Empty", [](World&) {});
    World::registerScene("WorldTest.One", [](World& w) {
        auto& keeper = w.create("Keeper");
        keeper.keepAcrossScenes();
        keeper.add<Counter>();
        // Only the parent is marked as kept. The child shows that a kept object takes its children
        // along to the next scene.
        w.create("KeeperChild", &keeper);
        auto& a = w.create("OneObj");
        auto& p = a.add<probes::Probe>();
        p.journal = &gSceneJournal;
        p.id = "one";
        // Keeps update entries out of the journal, so the expected lists hold just the lifecycle
        // steps.
        p.logUpdates = false;
        a.add<SceneSwitcher>().next = "WorldTest.Two";
    });
    World::registerScene("WorldTest.Two", [](World& w) {
        auto& b = w.create("TwoObj");
        auto& p = b.add<probes::Probe>();
        p.journal = &gSceneJournal;
        p.id = "two";
        p.logUpdates = false;
    });
}

}  // namespace

// -------------------------------------------------------------------- frame

TEST(Frame, StepsRunInTheDocumentedOrder) {
    registerScenes();
    Harness h;
    Journal j;
    auto& canvas = h.world.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();
    auto& pad = h.world.create("Pad", &canvas);
    // The press at {960, 540} has to land on this pad, or "pointer" would be missing from the
    // journal.
    pad.add<RectTransform>().size = {400, 400};
    pad.add<Image>();
    pad.add<PointerEvents>().add(PointerKind::Down, [&](const PointerData&) { j.push_back("pointer"); });

    auto& o = h.world.create("Stepper");
    // This object and "Other" both get a circle of radius 1 and neither is moved, so they overlap
    // from the start and the trigger fires in the first frame.
    o.add<CircleCollider>().radius = 1;
    o.add<Stepper>().j = &j;
    // Must be a child of the Stepper's object, because onUpdate looks it up with
    // object().child("Victim").
    h.world.create("Victim", &o).add<DestroyNote>().j = &j;
    h.world.create("Other").add<CircleCollider>().radius = 1;

    // The post and the press are both queued before the single step, so the whole journal comes
    // from one frame.
    h.world.post([&] { j.push_back("posted"); });
    h.down({960, 540});
    h.step();
    // "destroy" comes before "unloaded": objects marked during the frame are freed before the
    // requested scene replaces the old one.
    EXPECT_EQ(j, (Journal{"posted", "start", "pointer", "trigger", "update", "routine", "gui", "destroy", "unloaded"}));
    EXPECT_EQ(h.world.sceneName(), "WorldTest.Empty");
    EXPECT_EQ(h.world.findObject("Canvas"), nullptr) << "the scene load at the end of the frame removed the old objects";
}

namespace {
// A widget that takes its rest point at its start and reads it on a drag.
struct RestWidget : Behaviour<RestWidget> {
    Journal* j = nullptr;
    // {-1, -1} stands for "not started yet". onStart replaces it with the real position, and the
    // drag handler compares against it to see which came first.
    Vec2 rest{-1, -1};
    void onCreate() override {
        // The result of get is used unchecked, so PointerEvents must already be on the object when
        // this component is added. WidgetMaker adds the parts in that order.
        object().get<PointerEvents>()->add(PointerKind::Drag, [this](const PointerData& d) {
            j->push_back(rest == Vec2{-1, -1} ? "drag before start" : "drag");
            (void)d;
        });
    }
    void onStart() override {
        rest = object().get<RectTransform>()->position();
        j->push_back("start");
    }
};
struct WidgetMaker : Behaviour<WidgetMaker> {
    Object* canvas = nullptr;
    Journal* j = nullptr;
    // Without this flag each further update would create another pad.
    bool made = false;
    void onUpdate() override {
        if (made) return;
        made = true;
        auto& w = createObject("Pad", canvas);
        w.add<RectTransform>().size = {400, 400};
        w.add<Image>();
        w.add<PointerEvents>();
        w.add<RestWidget>().j = j;
    }
};
}  // namespace

TEST(Frame, AWidgetMadeInAFrameStartsBeforeItsFirstPointer) {
    Harness h;
    Journal j;
    auto& canvas = h.world.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();
    auto& maker = h.world.create("Maker").add<WidgetMaker>();
    maker.canvas = &canvas;
    maker.j = &j;
    h.step();  // the widget is made in this frame's updates
    // An empty journal shows that the widget's onStart has not run in the frame that made it, so
    // start and input now compete in the next one.
    ASSERT_TRUE(j.empty());
    // The finger lands and moves in the widget's first frame.
    h.down({960, 540});
    // Moving 40 units to the right with the finger down turns the press into a drag.
    h.move({1000, 540});
    h.step();
    // If input were delivered ahead of the starts, the first entry would read "drag before start".
    EXPECT_EQ(j, (Journal{"start", "drag"}));
}

namespace {
// A base class with the hooks and a derived copyable class without its own:
// the update and label steps must still find the inherited ones.
struct CountingBase : Component {
    // The hooks live here, and Inherits takes this class as its base through the second template
    // argument without overriding anything.
    int updates = 0, labels = 0;
    void onUpdate() override { ++updates; }
    void onGui() override { ++labels; }
};
struct Inherits : Behaviour<Inherits, CountingBase> {};
struct Quiet : Behaviour<Quiet> {};
}  // namespace

TEST(Frame, InheritedUpdateAndGuiHooksStillRun) {
    Harness h;
    auto& o = h.world.create("O");
    o.add<Quiet>();
    auto& c = o.add<Inherits>();
    // Inherits declares no hooks itself, so a nonzero value proves that the inherited ones were
    // found. Quiet has none to find and reports 0.
    EXPECT_EQ(c.frameHooks(), 3);
    EXPECT_EQ(o.get<Quiet>()->frameHooks(), 0);
    h.step(3);
    // onStart runs in the first frame, so updates and labels begin there.
    EXPECT_EQ(c.updates, 3);
    EXPECT_EQ(c.labels, 3);
    // Copying after three frames tells the failures apart. After two more steps, a copy that lost
    // its fields would show 2, one that lost its hooks would show 3, and a correct one shows 5.
    auto& copy = h.world.instantiate(o);
    h.step(2);
    // The copy carries the field values (3) and keeps the hooks it was made with.
    EXPECT_EQ(copy.get<Inherits>()->updates, 3 + 2);
}

TEST(Frame, TimeIsTheCappedRealDeltaTimesTheScale) {
    Harness h;
    auto& d = h.world.create("D").add<DeltaLog>();
    h.step();  // start frame
    // Drops the start frame's entry so that deltas[0] to deltas[3] match the four frames below.
    d.deltas.clear();
    double t0 = h.world.now();
    h.world.frame(1.0 / 60);
    h.world.timeScale = 0.5f;
    h.world.frame(1.0 / 60);
    h.world.timeScale = 1;
    // The scale is back at 1, so only the cap acts here: 0.5 s becomes 0.1 s.
    h.world.frame(0.5);  // a long hitch is capped
    h.world.timeScale = 0;
    h.world.frame(1.0 / 60);
    ASSERT_EQ(d.deltas.size(), 4u);
    EXPECT_FLOAT_EQ(d.deltas[0], 1.0f / 60);
    EXPECT_FLOAT_EQ(d.deltas[1], 1.0f / 120);
    EXPECT_FLOAT_EQ(d.deltas[2], 0.1f);
    EXPECT_EQ(d.deltas[3], 0.0f) << "updates still run at time scale 0, with delta 0";
    // The last frame ran at scale 0, yet its unscaled delta is still the real 1/60.
    EXPECT_FLOAT_EQ(h.world.unscaledDelta(), 1.0f / 60);
    // World time adds up the scaled, capped deltas: 1/60 + 1/120 + 0.1 + 0 = 0.125 s. The frame at
    // scale 0 adds nothing.
    EXPECT_NEAR(h.world.now() - t0, 1.0 / 60 + 1.0 / 120 + 0.1, 1e-6);
    // One step plus four direct frames. The frame count goes up even when time stands still.
    EXPECT_EQ(Time::frameCount(), 5u);
}

// ------------------------------------------------------------------ lookups

TEST(Lookup, FindPrefersKeptObjectsThenCreationOrder) {
    Harness h;
    auto& scene1 = h.world.create("Scene1");
    scene1.add<Valued>().hp = 1;
    auto& scene2 = h.world.create("Scene2");
    scene2.add<Valued>().hp = 2;
    auto& kept = h.world.create("Kept");
    kept.add<Valued>().hp = 3;
    // Created last but found first, which separates the rule for kept objects from plain creation
    // order.
    kept.keepAcrossScenes();
    ASSERT_NE(h.world.find<Valued>(), nullptr);
    EXPECT_EQ(h.world.find<Valued>()->hp, 3);
    kept.setActive(false);
    // With the kept object inactive, the search falls back to scene objects, oldest first. The
    // free find() gives the same view as the world's own.
    EXPECT_EQ(find<Valued>()->hp, 1);
    // No step follows, so the object is only marked and not yet freed when the next lookup runs.
    h.world.destroy(scene1);
    EXPECT_EQ(find<Valued>()->hp, 2) << "marked objects are skipped at once";
    scene2.setActive(false);
    EXPECT_EQ(find<Valued>(), nullptr);
}

TEST(Lookup, FindObjectWalksActiveChildrenByName) {
    Harness h;
    auto& first = h.world.create("Pack");
    // The first "Pack" has a child, but not the one wanted, so the path lookup below has to go on
    // to the second "Pack".
    h.world.create("Other", &first);
    auto& second = h.world.create("Pack");
    auto& skill = h.world.create("SkillPack", &second);
    EXPECT_EQ(h.world.findObject("Pack"), &first);
    EXPECT_EQ(h.world.findObject("Pack/SkillPack"), &skill) << "a path tries every object with the first name";
    EXPECT_EQ(h.world.findObject("Pack/Missing"), nullptr);
    first.setActive(false);
    EXPECT_EQ(findObject("Pack"), &second);
    skill.setActive(false);
    EXPECT_EQ(findObject("Pack/SkillPack"), nullptr);
    EXPECT_EQ(findObject("SkillPack"), nullptr);
}

TEST(Lookup, TagsComeInCreationOrderAndSkipInactiveAndMarked) {
    Harness h;
    std::vector<Object*> made;
    for (const char* n : {"E1", "X", "E2", "E3", "E4"}) {
        auto& o = h.world.create(n);
        o.tag = std::string(n) == "X" ? "PLAYER" : "ENEMY";
        made.push_back(&o);
    }
    // A child created later still comes after earlier roots.
    auto& child = h.world.create("E5", made[0]);
    child.tag = "ENEMY";
    // made follows the name list, so index 3 is E3 and index 4 is E4. One is hidden by being
    // inactive, the other by being marked.
    made[3]->setActive(false);
    h.world.destroy(made[4]);
    std::vector<std::string> names;
    for (Object* o : objectsWithTag("ENEMY")) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"E1", "E2", "E5"}));
    EXPECT_EQ(h.world.objectWithTag("PLAYER"), made[1]);
    EXPECT_TRUE(objectsWithTag("NONE").empty());

    // Lookups between creations and frees stay current.
    auto& late = h.world.create("E6");
    late.tag = "ENEMY";
    h.step();  // frees E4
    names.clear();
    for (Object* o : objectsWithTag("ENEMY")) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"E1", "E2", "E5", "E6"}));
    h.world.destroy(late);
    h.step();
    // E1, E2 and E5 remain. E3 is still inactive, and E4 and E6 have been freed.
    EXPECT_EQ(objectsWithTag("ENEMY").size(), 3u);
}

// A tag walk with a loop body that builds, looks up and destroys: what is
// made inside is met by the next walk only, what is destroyed before its
// turn is skipped, and the walk itself survives the lookups' rebuild.
TEST(Lookup, ATagWalkSurvivesWhatItsLoopBodyDoes) {
    Harness h;
    for (const char* n : {"E1", "E2", "E3"}) h.world.create(n).tag = "ENEMY";
    std::vector<std::string> met;
    for (Object* o : h.world.objectsWithTag("ENEMY")) {
        met.push_back(o->name);
        if (o->name == "E1") {
            for (int i = 0; i < 40; ++i) h.world.create("New").tag = "ENEMY";  // the tagged list is rebuilt
            // A lookup nested inside the running walk. It must not disturb the list the outer loop
            // is going through.
            EXPECT_NE(h.world.objectWithTag("ENEMY"), nullptr);
            h.world.destroy(*h.world.findObject("E2"));
        }
    }
    EXPECT_EQ(met, (std::vector<std::string>{"E1", "E3"}));
    // E1, E3 and the 40 new objects make 42. E2 is marked and no longer counts, though no frame
    // has run to free it.
    EXPECT_EQ(h.world.objectsWithTag("ENEMY").size(), 42u);
}

// ------------------------------------------------------------------- scenes

TEST(Scene, LoadHappensAtTheEndOfTheFrameAndKeepsKeptObjects) {
    registerScenes();
    Harness h;
    gSceneJournal.clear();
    h.load("WorldTest.One");
    // Loading creates and enables the objects but starts none of them. "one:start" has to wait for
    // the first step.
    EXPECT_EQ(gSceneJournal, (Journal{"one:create", "one:enable"}));
    auto* keeper = h.world.findObject("Keeper");
    ASSERT_NE(keeper, nullptr);
    // A Ref turns false once its object is gone, so it can be tested after the scene change, where
    // a raw pointer could not.
    Ref<Object> runtimeObj = &h.world.create("MadeAtRunTime");
    h.step();  // OneObj asks for scene Two during its update
    EXPECT_EQ(h.world.sceneName(), "WorldTest.Two");
    // The old scene's objects are disabled and destroyed before the new ones are created.
    // "two:start" is absent because the load comes after this frame's starts.
    EXPECT_EQ(gSceneJournal,
              (Journal{"one:create", "one:enable", "one:start", "one:disable", "one:destroy", "two:create", "two:enable"}));
    EXPECT_EQ(h.world.findObject("OneObj"), nullptr);
    EXPECT_FALSE(runtimeObj) << "objects made at run time go with their scene";
    EXPECT_EQ(h.world.findObject("Keeper"), keeper);
    EXPECT_NE(h.world.findObject("Keeper/KeeperChild"), nullptr);
    EXPECT_EQ(keeper->get<Counter>()->updates, 1);
    h.step();
    EXPECT_EQ(keeper->get<Counter>()->updates, 2) << "a kept object goes on with its state";
    EXPECT_EQ(gSceneJournal.back(), "two:start");
}

TEST(Scene, UnknownSceneIsLoggedAndTheCurrentSceneStays) {
    registerScenes();
    Harness h;
    // Gives the world a current scene first, so there is something the failed load could wrongly
    // remove.
    h.load("WorldTest.Two");
    h.world.loadScene("WorldTest.Nowhere");
    h.step();
    EXPECT_TRUE(h.log.containsSubstring("WorldTest.Nowhere"));
    EXPECT_EQ(h.world.sceneName(), "WorldTest.Two");
    EXPECT_NE(h.world.findObject("TwoObj"), nullptr);
}

// ----------------------------------------------------- app events, callbacks

TEST(AppEvents, PauseResumeAndQuitReachEveryComponentAtStepOne) {
    Harness h;
    Journal j;
    addProbe(h.world.create("A"), j, "a", false);
    auto& inactive = h.world.create("B");
    addProbe(inactive, j, "b", false);
    // Gets both components started while active, so their start entries are cleared away below and
    // cannot mix with the app events.
    h.step();
    inactive.setActive(false);
    j.clear();
    h.world.queuePause(true);
    h.world.queuePause(false);
    // Queueing alone calls nobody. The events wait for the next step, where both are delivered in
    // the order they were queued.
    EXPECT_TRUE(j.empty());
    h.step();
    // b logs nothing: a component on an inactive object does not receive app events.
    EXPECT_EQ(j, (Journal{"a:pause", "a:resume"}));
    j.clear();
    h.world.queueQuit();
    h.step();
    EXPECT_EQ(j, (Journal{"a:quit"}));
    EXPECT_TRUE(h.world.quitRequested());
    // The queued quit has already been delivered, so this direct call must not send it again and
    // the journal stays at one entry.
    h.world.sendQuit();  // once only
    EXPECT_EQ(j.size(), 1u);
}

TEST(AppEvents, AppQuitAsksTheLoopToEnd) {
    Harness h;
    EXPECT_FALSE(h.world.quitRequested());
    App::quit();
    // The request shows at once, without a step in between.
    EXPECT_TRUE(h.world.quitRequested());
}

TEST(AppEvents, PlatformCallbacksRunAtTheNextFramesFirstStep) {
    Harness h;
    Journal j;
    // Its entry marks where the updates fall, which proves that the callbacks ran earlier in the
    // same frame.
    struct Upd : Behaviour<Upd> {
        Journal* j = nullptr;
        void onUpdate() override { j->push_back("update"); }
    };
    h.world.create("U").add<Upd>().j = &j;
    h.step();
    j.clear();

    ScriptedGameServices gs;
    gs.signIn([&](bool ok) { j.push_back(ok ? "signed-in" : "refused"); });
    gs.postScore(1200, "board", [&](bool ok) { j.push_back(ok ? "posted" : "not-posted"); });
    EXPECT_TRUE(j.empty()) << "callbacks never run inside the call";
    h.step();
    EXPECT_EQ(j, (Journal{"signed-in", "posted", "update"}));
    EXPECT_EQ(gs.posted, (std::vector<std::pair<std::string, int64_t>>{{"board", 1200}}));

    j.clear();
    ScriptedAds ads;
    auto& video = ads.rewardedVideo();
    int kept = video.subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { j.push_back("loaded"); });
    int dropped = video.subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { j.push_back("dropped"); });
    video.load("unit");
    // Removed after load() has queued the event but before the step delivers it, so delivery must
    // go by the handlers subscribed at that moment.
    video.unsubscribe(dropped);
    h.step();
    EXPECT_EQ(j, (Journal{"loaded", "update"})) << "a handler removed before delivery is not called";
    video.unsubscribe(kept);
}

TEST(WorldPost, CallbacksFromAnotherThreadAllArriveOnTheMainThreadInOrder) {
    SKIP_IN_WEB_BUILD("threads");
    Harness h;
    const int kPosts = 50000;
    const auto mainThread = std::this_thread::get_id();
    // got and allOnMain need no lock, because the posted callbacks run inside step() on the main
    // thread. Only done is touched directly by both threads.
    std::vector<int> got;
    bool allOnMain = true;
    std::atomic<bool> done{false};
    // As an ad client does: callbacks raised on its own thread while the
    // frames go on.
    std::thread client([&] {
        // i is captured by value, since the loop moves on before the callback runs. The rest is
        // captured by reference and outlives the callbacks.
        for (int i = 0; i < kPosts; ++i)
            h.world.post([&, i] {
                got.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
        // Set after the last post, so once the main loop sees it, nothing more will be queued.
        done = true;
    });
    while (!done) h.step();
    client.join();
    // Posts that arrived too late for the loop's last step are still waiting, and this extra frame
    // delivers them.
    h.step();
    // ASSERT rather than EXPECT, because the loop below indexes got up to kPosts - 1 and must not
    // run on a shorter list.
    ASSERT_EQ(got.size(), size_t(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(got[size_t(i)], i);
    EXPECT_TRUE(allOnMain);
}
