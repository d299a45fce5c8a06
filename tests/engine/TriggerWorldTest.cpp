// Trigger contacts: enter / stay / exit, contacts ended by disabling,
// deactivating or destroying, bodies, rotated and scaled shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Probes.h"

using namespace eng;
using probes::Contacts;

namespace {

// Makes an object with a collider and a Contacts probe that records what it hears; events carry
// the other object's name, so the names matter. Neither this helper nor box sets isTrigger, so
// tests that don't set it rely on the collider's default.
Object& circle(Harness& h, const char* name, Vec2 at, float radius, Object* parent = nullptr) {
    auto& o = h.world.create(name, parent);
    o.transform.localPosition = at;
    o.add<CircleCollider>().radius = radius;
    o.add<Contacts>();
    return o;
}

Object& box(Harness& h, const char* name, Vec2 at, Vec2 size, float rotation = 0, Object* parent = nullptr) {
    auto& o = h.world.create(name, parent);
    o.transform.localPosition = at;
    o.transform.localRotation = rotation;
    o.add<BoxCollider>().size = size;
    o.add<Contacts>();
    return o;
}

// Takes the recorded events and empties the list, so each check sees only what came since the last
// one. The enter, stay and exit counters are left alone and keep the totals of the whole test. The
// object must have a Contacts, as the pointer is not checked.
std::vector<std::string> eventsOf(Object& o) {
    auto* c = o.get<Contacts>();
    auto e = c->events;
    c->events.clear();
    return e;
}

using Events = std::vector<std::string>;

// Goes back to its pool on the first hit, as a bullet does.
struct Deactivator : Behaviour<Deactivator> {
    // Switches the object off from inside the callback, while the world is still handing out this
    // step's contacts.
    void onTriggerEnter(Collider&) override { object().setActive(false); }
};

}  // namespace

TEST(TriggerContacts, EnterStayExitAsTheShapesMeetAndPart) {
    Harness h;
    auto& a = circle(h, "A", {3, 0}, 0.5f);
    auto& b = box(h, "B", {0, 0}, {1, 1});
    struct Step {
        float x;
        Events a;
    };
    // Circle radius and half the box add up to 1, so they touch while x lies between -1 and 1: 1.2
    // is clear, 0.9 enters, -2 has left, -0.95 enters again from the other side. Each row also
    // relies on eventsOf having emptied the list in the row before.
    const Step steps[] = {
        {3, {}}, {1.2f, {}}, {0.9f, {"enter:B"}}, {0.5f, {"stay:B"}}, {-0.5f, {"stay:B"}},
        {-2, {"exit:B"}}, {-3, {}}, {-0.95f, {"enter:B"}},
    };
    for (const Step& s : steps) {
        a.transform.localPosition = {s.x, 0};
        h.step();
        EXPECT_EQ(eventsOf(a), s.a) << "circle at x=" << s.x;
    }
    // The same run as B heard it: entered at 0.9 and -0.95, stayed at 0.5 and -0.5, left at -2.
    // These totals survive because B's counters are never cleared.
    EXPECT_EQ(b.get<Contacts>()->enter, 2);
    EXPECT_EQ(b.get<Contacts>()->stay, 2);
    EXPECT_EQ(b.get<Contacts>()->exit, 1);
    // The circle ends inside, and the contact counts once although both sides hear it.
    EXPECT_EQ(h.world.triggers().contactCount(), 1u);
}

TEST(TriggerContacts, PairNeedsAtLeastOneTrigger) {
    struct Case {
        bool aTrigger, bTrigger;
        int enters;
    };
    const Case cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const Case& c : cases) {
        Harness h;
        // The circles always overlap, 1 apart with radii adding up to 2, so only the trigger flags
        // decide the result.
        auto& a = circle(h, "A", {0, 0}, 1);
        auto& b = circle(h, "B", {1, 0}, 1);
        a.get<CircleCollider>()->isTrigger = c.aTrigger;
        b.get<CircleCollider>()->isTrigger = c.bTrigger;
        h.step();
        EXPECT_EQ(a.get<Contacts>()->enter, c.enters) << c.aTrigger << c.bTrigger;
        EXPECT_EQ(b.get<Contacts>()->enter, c.enters) << c.aTrigger << c.bTrigger;
    }
}

TEST(TriggerContacts, EndsWhenAColliderIsDisabledDeactivatedOrDestroyed) {
    enum How { DisableCollider, DeactivateObject, DeactivateParent, DestroyObject, DestroyParent };
    struct Case {
        How how;
        const char* name;
        bool selfHearsExit;  // the side that went away hears the exit too
        bool canComeBack;
    };
    const Case cases[] = {
        {DisableCollider, "disable collider", true, true},
        {DeactivateObject, "deactivate object", false, true},
        {DeactivateParent, "deactivate parent", false, true},
        {DestroyObject, "destroy object", false, false},
        {DestroyParent, "destroy parent", false, false},
    };
    for (const Case& c : cases) {
        Harness h;
        auto& stay = circle(h, "Stay", {0, 0}, 1);
        auto& holder = h.world.create("Holder");
        auto& gone = circle(h, "Gone", {0.5f, 0}, 0.5f, &holder);
        // Two steps, so that the contact is an established one with enter and stay behind it when
        // it is cut off.
        h.step(2);
        ASSERT_EQ(eventsOf(stay), (Events{"enter:Gone", "stay:Gone"})) << c.name;
        // Throws away what Gone heard so far, leaving only the exit to be checked below.
        eventsOf(gone);
        switch (c.how) {
            case DisableCollider: gone.get<CircleCollider>()->setEnabled(false); break;
            case DeactivateObject: gone.setActive(false); break;
            case DeactivateParent: holder.setActive(false); break;
            case DestroyObject: h.world.destroy(gone); break;
            case DestroyParent: h.world.destroy(holder); break;
        }
        // The Ref turns false once its object is destroyed, so the plain reference gone is read
        // below only while the object is still there.
        Ref<Object> goneRef = &gone;
        // Three steps where one would show the exit: the contact must end once, with no second
        // exit and no stay after it.
        h.step(3);
        EXPECT_EQ(eventsOf(stay), (Events{"exit:Gone"})) << c.name;
        EXPECT_EQ(h.world.triggers().contactCount(), 0u) << c.name;
        if (goneRef) {
            // A disabled collider leaves its object active, so the probe on it still hears the
            // exit. On an inactive object the probe hears nothing.
            EXPECT_EQ(eventsOf(gone), c.selfHearsExit ? Events{"exit:Stay"} : Events{}) << c.name;
        }
        if (c.canComeBack) {
            // Switches on the collider, the parent and the object in every case, whichever of them
            // was off. Coming back at the same place has to count as a new enter, not as a stay.
            gone.get<CircleCollider>()->setEnabled(true);
            holder.setActive(true);
            gone.setActive(true);
            h.step();
            EXPECT_EQ(eventsOf(stay), (Events{"enter:Gone"})) << c.name;
        }
    }
}

TEST(TriggerContacts, DestroyingBothSidesInOneFrameIsQuiet) {
    Harness h;
    auto& a = circle(h, "A", {0, 0}, 1);
    auto& b = circle(h, "B", {0.5f, 0}, 1);
    // Makes the contact first, so that both objects are destroyed while it is still open.
    h.step();
    h.world.destroy(a);
    h.world.destroy(b);
    h.step(2);
    EXPECT_EQ(h.world.triggers().contactCount(), 0u);
    // The colliders must leave the world's lists too, not only the pair they formed.
    EXPECT_EQ(h.world.triggers().colliderCount(), 0u);
}

TEST(TriggerContacts, ACallbackThatDeactivatesItsObjectEndsTheContactNextStep) {
    Harness h;
    auto& bullet = circle(h, "Bullet", {5, 0}, 0.2f);
    bullet.add<Deactivator>();
    auto& target = circle(h, "Target", {0, 0}, 1);
    h.step();
    bullet.transform.localPosition = {0.5f, 0};
    // The bullet enters and switches itself off within this one step: 0.5 from the centre, with
    // radii adding up to 1.2. The target's exit is not due until the next step.
    h.step();
    EXPECT_FALSE(bullet.activeSelf());
    h.step();
    // The target hears a complete pair, enter and then exit, although the bullet was active for
    // only one step of contact.
    EXPECT_EQ(eventsOf(target), (Events{"enter:Bullet", "exit:Bullet"}));
    // Back from the pool somewhere else: no stale contact.
    bullet.transform.localPosition = {5, 0};
    bullet.setActive(true);
    // Now 5 away from the target, so an enter or a stay here could only come from a contact kept
    // over from before.
    h.step(2);
    EXPECT_TRUE(eventsOf(target).empty());
}

TEST(TriggerContacts, CollidersUnderOneBodyNeverMeetAndTheBodyHearsItsParts) {
    Harness h;
    auto& player = h.world.create("Player");
    player.add<Body>();
    player.add<Contacts>();
    auto& hull = circle(h, "Hull", {0, 0}, 1, &player);
    auto& shield = h.world.create("Shield", &hull);  // deeper under the same body
    // Shares its centre with the hull of radius 1, so the two overlap throughout. Only their
    // common body keeps them from meeting, and the search for it has to climb from the shield past
    // the hull.
    shield.add<CircleCollider>().radius = 1.5f;
    shield.add<Contacts>();
    h.step(2);
    EXPECT_TRUE(eventsOf(hull).empty());
    EXPECT_TRUE(eventsOf(shield).empty());
    EXPECT_TRUE(eventsOf(player).empty());

    // The near edge is at 2 - 0.6 = 1.4: inside the shield's 1.5 and beyond the hull's 1.
    circle(h, "Enemy", {2, 0}, 0.6f);  // reaches the shield only
    h.step();
    EXPECT_EQ(eventsOf(shield), (Events{"enter:Enemy"}));
    EXPECT_TRUE(eventsOf(hull).empty());
    EXPECT_EQ(eventsOf(player), (Events{"enter:Enemy"})) << "the body's object hears its colliders' contacts";
}

TEST(TriggerContacts, ABodyCarryingItsOwnColliderHearsEachContactOnce) {
    Harness h;
    auto& player = circle(h, "Player", {0, 0}, 1);
    // The object is now both the collider's own and the body's. Telling the two in turn without
    // comparing them would report the enemy twice.
    player.add<Body>();
    circle(h, "Enemy", {1, 0}, 0.5f);
    h.step();
    EXPECT_EQ(eventsOf(player), (Events{"enter:Enemy"}));
}

TEST(TriggerContacts, RotatedBoxAgainstCircle) {
    struct Case {
        Vec2 at;
        bool touching;
        const char* why;
    };
    // A 4 x 0.5 box turned 45 degrees; circles of radius 0.3.
    const Case cases[] = {
        {{1.2f, 1.2f}, true, "on the long axis"},
        {{1.2f, -1.2f}, false, "inside the bounding box, off the rotated shape"},
        {{1.8f, 0}, false, "where the unrotated box would be"},
        {{1.6f, 1.6f}, true, "just past the end, within the radius"},
        {{1.7f, 1.7f}, false, "past the end by more than the radius"},
        {{-0.35f, 0.35f}, true, "across the short side"},
        {{-0.55f, 0.55f}, false, "beyond the short side"},
    };
    // The 45 degrees come once from the box and once from its parent; the world shape must be the
    // same either way.
    for (bool viaParent : {false, true}) {
        for (const Case& c : cases) {
            Harness h;
            auto& pivot = h.world.create("Pivot");
            pivot.transform.localRotation = viaParent ? 45.f : 0.f;
            box(h, "Box", {0, 0}, {4, 0.5f}, viaParent ? 0.f : 45.f, &pivot);
            auto& ball = circle(h, "Ball", c.at, 0.3f);
            h.step();
            EXPECT_EQ(ball.get<Contacts>()->enter, c.touching ? 1 : 0) << c.why << (viaParent ? " (parent turned)" : "");
        }
    }
}

TEST(TriggerContacts, RotatedBoxesUseTheirTrueShapes) {
    struct Case {
        Vec2 at;
        float rotation;
        bool touching;
    };
    // A unit square at the origin against another unit square.
    const Case cases[] = {
        {{1.1f, 0}, 0, false}, {{1.1f, 0}, 45, true},    // the corner reaches out to 0.5 + 0.707
        {{1.25f, 0}, 45, false}, {{0.9f, 0.9f}, 0, true}, {{1.05f, 1.05f}, 0, false},
        {{0.95f, 0.95f}, 45, false},  // corner to corner only for the unrotated pair
    };
    for (const Case& c : cases) {
        Harness h;
        box(h, "A", {0, 0}, {1, 1});
        auto& b = box(h, "B", c.at, {1, 1}, c.rotation);
        h.step();
        EXPECT_EQ(b.get<Contacts>()->enter, c.touching ? 1 : 0)
            << "at " << c.at.x << "," << c.at.y << " turned " << c.rotation;
    }
}

TEST(TriggerContacts, AGrowingScaleReachesFurther) {
    struct Case {
        bool isBox;
        Vec2 axis;  // which scale axes grow
        float touchesAt;  // first scale that touches, or 0 for never
    };
    // The shape sits 2 units from a circle of radius 0.5 at the origin.
    const Case cases[] = {
        {false, {1, 1}, 3},  // radius 0.5 * s reaches 1.5 at s = 3
        {false, {0, 1}, 3},  // a circle grows with its larger axis
        {true, {1, 0}, 3},   // half width 0.5 * s
        {true, {0, 1}, 0},   // growing across never reaches
    };
    for (const Case& c : cases) {
        Harness h;
        circle(h, "Centre", {0, 0}, 0.5f);
        auto& grower = h.world.create("Grower");
        grower.transform.localPosition = {2, 0};
        if (c.isBox)
            box(h, "Shape", {0, 0}, {1, 1}, 0, &grower);
        else
            circle(h, "Shape", {0, 0}, 0.5f, &grower);
        // The helper made the shape as a child of grower, so it is looked up by name. The scale
        // sits on the parent and has to carry through to the collider.
        Object& shape = *grower.child("Shape");
        float touchedAt = 0;
        for (float s : {1.f, 1.5f, 2.f, 2.5f, 3.f, 3.5f, 4.f}) {
            // An axis of 1 gives the scale s and an axis of 0 stays at 1: for s = 3 the axis {0,
            // 1} gives {1, 3}.
            grower.transform.localScale = {1 + (s - 1) * c.axis.x, 1 + (s - 1) * c.axis.y};
            h.step();
            // Keeps the first scale that touched. Later, larger scales find touchedAt already set,
            // and 0 is left for a shape that never reaches.
            if (shape.get<Contacts>()->enter > 0 && touchedAt == 0) touchedAt = s;
        }
        EXPECT_EQ(touchedAt, c.touchesAt) << (c.isBox ? "box" : "circle") << " axis " << c.axis.x << "," << c.axis.y;
    }
}

TEST(TriggerContacts, ShapesFollowTheParentAndTheOffset) {
    Harness h;
    auto& target = circle(h, "Target", {0, 0}, 1);
    auto& arm = h.world.create("Arm");
    arm.transform.localPosition = {-3, 0};
    auto& hand = h.world.create("Hand", &arm);
    hand.transform.localPosition = {1, 0};
    auto& col = hand.add<CircleCollider>();
    col.radius = 0.25f;
    col.offset = {0, 2};  // the shape sits 2 units "up" from the hand
    h.step();  // hand at (-2, 0), its shape at (-2, 2)
    EXPECT_TRUE(eventsOf(target).empty());
    // Turned -90 degrees the hand sits below the arm and the offset points
    // along +x: hand (-1, 0), shape (1, 0).
    arm.transform.localRotation = -90;
    // The radii add up to 1.25. From the target's centre the shape was 2.83 away at first, is 1
    // away now and will be 3.61 away after the next turn, which gives nothing, then enter, then
    // exit.
    arm.transform.localPosition = {-1, 1};
    h.step();
    EXPECT_EQ(eventsOf(target), (Events{"enter:Hand"}));
    arm.transform.localRotation = 90;  // hand (-1, 2), shape (-3, 2)
    h.step();
    EXPECT_EQ(eventsOf(target), (Events{"exit:Hand"}));
}

TEST(TriggerContacts, CallbacksComeInColliderCreationOrder) {
    Harness h;
    auto& first = circle(h, "First", {-0.5f, 0}, 0.5f);
    auto& second = circle(h, "Second", {0.5f, 0}, 0.5f);
    // Starts out of reach, so that both contacts begin in the same step and later end in the same
    // step. Only then does the order within a step show.
    auto& hub = circle(h, "Hub", {20, 0}, 0.6f);
    (void)first;
    (void)second;
    h.step();
    hub.transform.localPosition = {0, 0};
    h.step();
    EXPECT_EQ(eventsOf(hub), (Events{"enter:First", "enter:Second"}));
    hub.transform.localPosition = {20, 0};
    h.step();
    // The exits keep the creation order as well; they are not undone in reverse.
    EXPECT_EQ(eventsOf(hub), (Events{"exit:First", "exit:Second"}));
}

TEST(TriggerContacts, ManyMovingCollidersMatchAnAllPairsCheck) {
    // The broad phase must find exactly the pairs an all-pairs check finds,
    // on a crowded arena, on clusters far apart (a sparse world) and with
    // long beams crossing the crowd.
    struct Layout {
        const char* name;
        float spread;      // half size of each cluster
        float clusterGap;  // distance between the two clusters (0: one)
        int beams;
        bool fast = false;  // every third shape swept, stepping up to 2 units
    };
    // The fields after the name are spread, gap and beams. The beams are 60 long, more than the
    // width of the crowd they lie in, so each spans many places at once.
    const Layout layouts[] = {{"crowd", 20, 0, 0},       {"far clusters", 8, 5000, 0}, {"beams", 15, 0, 6},
                              {"tiny and huge", 3, 0, 2}, {"fast movers", 15, 0, 3, true}};
    for (const Layout& L : layouts) {
        Harness h(1.0 / 60, 7);
        std::vector<Object*> objs;
        for (int i = 0; i < 300; ++i) {
            bool isBox = i % 2 == 0;
            float shift = L.clusterGap > 0 && i % 3 == 0 ? L.clusterGap : 0;
            auto& o = h.world.create("C" + std::to_string(i));
            o.transform.localPosition = {Random::range(-L.spread, L.spread) + shift, Random::range(-L.spread, L.spread)};
            o.transform.localRotation = Random::range(0.f, 360.f);
            if (i < L.beams)
                o.add<BoxCollider>().size = {60, 0.4f};
            else if (isBox)
                o.add<BoxCollider>().size = {Random::range(0.3f, 2.5f), Random::range(0.3f, 2.5f)};
            else
                o.add<CircleCollider>().radius = Random::range(0.05f, 1.2f);
            // Every third collider is no trigger, so the count also depends on leaving out pairs
            // without any trigger.
            o.get<Collider>()->isTrigger = i % 3 != 0;
            o.get<Collider>()->swept = L.fast && i % 3 == 1;
            objs.push_back(&o);
        }
        // Gives each swept shape a place to start its path from before the first move.
        h.step();
        // Only the entries of swept shapes are ever filled; the others stay zero, so the
        // difference of two entries is the pair's relative motion, whichever of them is swept.
        std::vector<Vec2> moves(objs.size());
        for (int frame = 0; frame < 10; ++frame) {
            for (size_t i = 0; i < objs.size(); ++i) {
                Object* o = objs[i];
                o->transform.localRotation += 7;
                if (o->get<Collider>()->swept) {
                    moves[i] = {Random::range(-2.f, 2.f), Random::range(-2.f, 2.f)};
                    // Moved with translateWorld so that the step counts as a path. moves must hold
                    // this same vector, since the check below sweeps along it.
                    o->transform.translateWorld(moves[i]);
                } else {
                    o->transform.localPosition += Vec2{Random::range(-0.4f, 0.4f), Random::range(-0.4f, 0.4f)};
                }
            }
            h.step();
            size_t expected = 0;
            for (size_t i = 0; i < objs.size(); ++i)
                for (size_t j = i + 1; j < objs.size(); ++j) {
                    auto* a = objs[i]->get<Collider>();
                    auto* b = objs[j]->get<Collider>();
                    // The same rule that PairNeedsAtLeastOneTrigger fixes; without it the check
                    // would count pairs that the world leaves out.
                    if (!a->isTrigger && !b->isTrigger) continue;
                    // Asks the exact shape test about each of the 44850 pairs, with no broad phase
                    // before it. It runs after the step on the current places, so the motion is
                    // the one that led up to them.
                    if (TriggerWorld::sweptOverlap(TriggerWorld::worldShape(*a), TriggerWorld::worldShape(*b),
                                                   moves[i] - moves[j]))
                        ++expected;
                }
            // Compares the number of open contacts: a pair missed by the broad phase makes it too
            // small, a contact not ended makes it too large. It stops at the first wrong frame, as
            // later ones would only repeat the difference.
            ASSERT_EQ(h.world.triggers().contactCount(), expected) << L.name << ", frame " << frame;
            if (frame == 0) {
                // Guards against a layout with no contacts, where 0 would equal 0 and prove
                // nothing.
                EXPECT_GT(expected, 0u) << L.name;
            }
        }
    }
}

// Between steps the broad phase keeps what it learned of the field; every
// way the field changes must leave the contacts exactly an all-pairs
// check's: colliders turned off and on, objects deactivated, destroyed and
// made, the crowd thrown across the arena at once (most along their rows), every shape grown or shrunk
// threefold, and long beams turning (so that some span too many rows).
TEST(TriggerContacts, ContactsStayExactWhileTheFieldChanges) {
    struct Partners : Behaviour<Partners> {
        std::set<const Collider*> touching;
        void onTriggerEnter(Collider& c) override { EXPECT_TRUE(touching.insert(&c).second); }
        void onTriggerExit(Collider& c) override { EXPECT_EQ(touching.erase(&c), 1u); }
    };
    Harness h(1.0 / 60, 11);
    std::vector<Object*> objs, away;
    int made = 0;
    auto make = [&] {
        auto& o = h.world.create("C" + std::to_string(made));
        o.transform.localPosition = {Random::range(-18.f, 18.f), Random::range(-18.f, 18.f)};
        o.transform.localRotation = Random::range(0.f, 360.f);
        if (made < 3)
            o.add<BoxCollider>().size = {made == 0 ? 400.f : 50.f, 0.3f};
        else if (made % 2)
            o.add<BoxCollider>().size = {Random::range(0.3f, 2.f), Random::range(0.3f, 2.f)};
        else
            o.add<CircleCollider>().radius = Random::range(0.1f, 1.f);
        o.get<Collider>()->isTrigger = made % 4 != 0;
        o.add<Partners>();
        objs.push_back(&o);
        ++made;
    };
    for (int i = 0; i < 200; ++i) make();
    auto pick = [&] { return objs[size_t(Random::range(0, int(objs.size())))]; };
    auto takesPart = [](Object* o) { return o->activeInScene() && o->get<Collider>()->enabled(); };
    float scale = 1;
    size_t large = 0;
    for (int frame = 0; frame < 40; ++frame) {
        for (Object* o : objs) {
            o->transform.localPosition += Vec2{Random::range(-0.3f, 0.3f), Random::range(-0.3f, 0.3f)};
            o->transform.localRotation += o->get<Collider>()->kind() == Collider::Kind::Box ? 9.f : 0.f;
        }
        switch (frame % 6) {
            case 1:
                for (int k = 0; k < 20; ++k) {
                    Collider* c = pick()->get<Collider>();
                    c->setEnabled(!c->enabled());
                }
                break;
            case 2:
                for (Object* o : away) o->setActive(true);
                away.clear();
                for (int k = 0; k < 10; ++k) {
                    Object* o = pick();
                    if (!o->activeSelf()) continue;
                    // Away it hears nothing, so it forgets its contacts.
                    o->get<Partners>()->touching.clear();
                    o->setActive(false);
                    away.push_back(o);
                }
                break;
            case 3:
                for (int k = 0; k < 8; ++k) {
                    Object* o = pick();
                    h.world.destroy(*o);
                    objs.erase(std::find(objs.begin(), objs.end(), o));
                    away.erase(std::remove(away.begin(), away.end(), o), away.end());
                }
                for (int k = 0; k < 12; ++k) make();
                break;
            case 4:
                // Most thrown sideways only: the order along the rows is lost.
                for (Object* o : objs) {
                    Vec2& p = o->transform.localPosition;
                    p = {Random::range(-18.f, 18.f), Random::range(0.f, 1.f) < 0.7f ? p.y : Random::range(-18.f, 18.f)};
                }
                break;
            case 5:
                scale = scale == 1 ? 3 : 1;
                for (Object* o : objs) o->transform.localScale = {scale, scale};
                break;
        }
        h.step();
        size_t expected = 0;
        for (Object* a : objs) {
            if (!takesPart(a)) {
                if (a->activeInScene()) EXPECT_TRUE(a->get<Partners>()->touching.empty()) << "frame " << frame;
                continue;
            }
            std::set<const Collider*> partners;
            for (Object* b : objs) {
                if (b == a || !takesPart(b)) continue;
                const Collider *ca = a->get<Collider>(), *cb = b->get<Collider>();
                if (!ca->isTrigger && !cb->isTrigger) continue;
                if (TriggerWorld::overlap(TriggerWorld::worldShape(*ca), TriggerWorld::worldShape(*cb)))
                    partners.insert(cb);
            }
            expected += partners.size();
            ASSERT_EQ(a->get<Partners>()->touching, partners) << a->name << ", frame " << frame;
        }
        ASSERT_EQ(h.world.triggers().contactCount() * 2, expected) << "frame " << frame;
        large = std::max(large, h.world.triggers().largeCount());
    }
    EXPECT_GT(large, 0u);  // the long beam, turned upright
}

// A shape sent to no real place (a NaN or infinite position, as a bad
// number in a script once made of the hero) or very far away: the step
// neither reads outside its grid nor loses the ordinary contacts; a shape at
// no place meets nothing, and its contact ends.
TEST(TriggerContacts, ShapesAtNaNInfinityOrVeryFarAwayLeaveTheRestAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Vec2 places[] = {{nan, 0}, {0, nan}, {nan, nan}, {inf, 0}, {-inf, inf}, {1e30f, -1e30f}, {3e38f, 3e38f}};
    for (Vec2 at : places) {
        for (bool asBox : {false, true}) {
            Harness h;
            auto& a = circle(h, "A", {0, 0}, 1);
            auto& b = box(h, "B", {1, 0}, {1, 1});
            std::vector<Object*> crowd;
            for (int i = 0; i < 40; ++i) crowd.push_back(&circle(h, "C", {float(i % 8) * 3 + 10, float(i / 8) * 3}, 0.5f));
            auto& odd = asBox ? box(h, "Odd", {0.5f, 0}, {1, 1}) : circle(h, "Odd", {0.5f, 0}, 1);
            h.step();
            EXPECT_EQ(eventsOf(odd), (Events{"enter:A", "enter:B"}));
            eventsOf(a);
            odd.transform.localPosition = at;
            h.step();
            const bool nowhere = !std::isfinite(at.x) || !std::isfinite(at.y);
            EXPECT_EQ(eventsOf(odd), (Events{"exit:A", "exit:B"})) << at.x << "," << at.y;
            EXPECT_EQ(eventsOf(a), (Events{"stay:B", "exit:Odd"}));
            // Two far shapes in one place still meet each other.
            auto& twin = asBox ? box(h, "Twin", at, {1, 1}) : circle(h, "Twin", at, 1);
            h.step();
            EXPECT_EQ(eventsOf(twin), nowhere ? Events{} : Events{"enter:Odd"}) << at.x << "," << at.y;
            EXPECT_EQ(eventsOf(a), (Events{"stay:B"}));
        }
    }
}

// --------------------------------------------------------- swept contacts

TEST(SweptContacts, AFastMoverMeetsAWallThinnerThanItsStep) {
    // A 0.3-thick wall at x = 0 and a mover stepping 1.5 units a step (15
    // units/s at a 0.1 s step) or 4 (a charge): between two steps it is on
    // either side of the wall, never in it.
    struct Case {
        bool isBox;
        float rotation, stepLength;
        bool swept;
        int enters;
    };
    // From -2.2, steps of 1.5 lead to -0.7, 0.8, 2.3 and 3.8, and a step of 4 leads to 1.8 at
    // once. The wall covers only -0.15 to 0.15, so none of these places touches it. The unswept
    // rows show that, and the swept ones must find it in between.
    const Case cases[] = {
        {false, 0, 1.5f, true, 1}, {true, 0, 1.5f, true, 1},  {true, 30, 4, true, 1},
        {false, 0, 4, true, 1},    {false, 0, 1.5f, false, 0}, {true, 30, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isBox ? "box" : "circle") << " stepping " << c.stepLength
                                        << (c.swept ? ", swept" : ", not swept"));
        Harness h;
        auto& wall = box(h, "Wall", {0, 0}, {0.3f, 10});
        auto& mover = c.isBox ? box(h, "Mover", {-2.2f, 0.5f}, {0.24f, 0.8f}, c.rotation)
                              : circle(h, "Mover", {-2.2f, 0.5f}, 0.16f);
        // Only the mover is swept; the wall keeps its default, so one swept side must be enough.
        mover.get<Collider>()->swept = c.swept;
        // Settles the mover at its starting place, from which the first path is measured.
        h.step();
        for (int i = 0; i < 4; ++i) {
            mover.transform.translateWorld({c.stepLength, 0});
            h.step();
        }
        // Without this the rows that expect 0 enters would also pass for a mover that stopped
        // short of the wall.
        ASSERT_GT(mover.transform.position().x, 2) << "it went past the wall";
        EXPECT_EQ(mover.get<Contacts>()->enter, c.enters);
        EXPECT_EQ(wall.get<Contacts>()->enter, c.enters);
        EXPECT_EQ(mover.get<Contacts>()->exit, c.enters) << "the contact ends the step after";
    }
}

TEST(SweptContacts, APathStartsAfreshAfterAPlacementOrAStepAway) {
    Harness h;
    auto& wall = box(h, "Wall", {0, 0}, {0.3f, 10});
    auto& shot = circle(h, "Shot", {-3, 0}, 0.16f);
    shot.get<Collider>()->swept = true;
    h.step();
    // A placement across the wall is a jump, not a flight.
    shot.transform.setPosition({3, 0});
    // Taken as a path, -3 to 3 would lead straight through the wall at 0 and give an enter. The
    // wall's counter is never cleared, so the two checks further down cover all the steps up to
    // them.
    h.step();
    EXPECT_EQ(wall.get<Contacts>()->enter, 0);
    // Moved back across while its collider was off (a pool copy between
    // uses): its path starts where it is switched on again.
    shot.get<Collider>()->setEnabled(false);
    h.step();
    // translateWorld, unlike setPosition, makes a path that is swept, so here only the time
    // switched off keeps the shot from hitting the wall on its way from 3 to -3. The step before
    // this move is what lets the world notice the absence.
    shot.transform.translateWorld({-6, 0});
    shot.get<Collider>()->setEnabled(true);
    h.step();
    EXPECT_EQ(wall.get<Contacts>()->enter, 0);
    // A move then a placement in one frame: only from the placement on.
    shot.transform.translateWorld({1, 0});
    // The shot goes from -3 to -2 and is then placed at 3. Were the earlier start kept, the path
    // would cross the wall; the placement has to drop the move made before it in the same frame.
    shot.transform.setPosition({3, 0});
    h.step();
    EXPECT_EQ(wall.get<Contacts>()->enter, 0);

    // A sensor carried by its moving parent sweeps with it.
    auto& charger = h.world.create("Charger");
    charger.transform.localPosition = {-3, 2};
    auto& front = box(h, "Front", {0.38f, 0}, {0.12f, 0.4f}, 0, &charger);
    front.get<Collider>()->swept = true;
    h.step();
    // The sensor itself is not touched: its world place goes from -2.62 to 2.38, through the wall,
    // only because its parent moved. The wall is 10 high and so reaches y = 2.
    charger.transform.translate({5, 0});
    h.step();
    EXPECT_EQ(eventsOf(front), (Events{"enter:Wall"}));
}

TEST(SweptContacts, TwoMoversMeetByTheirRelativeMotion) {
    struct Case {
        const char* name;
        Vec2 aFrom, aStep, bFrom, bStep;
        bool meet;
    };
    // The radii add up to 0.4. Head-on, the circles are 2 apart both before and after the step and
    // meet halfway. In "crossing late", b passes a's line after an eighth of the step and a passes
    // b's after half of it, so they never come closer than about 0.73, although the two paths
    // cross.
    const Case cases[] = {
        // Head-on, swapping places within one step.
        {"head-on", {-1, 0}, {2, 0}, {1, 0}, {-2, 0}, true},
        // Side by side at the same speed: each path crosses the other's
        // bounds, but they are 0.6 apart all the way.
        {"abreast", {-1, 0}, {3, 0}, {-1, 0.6f}, {3, 0}, false},
        // Crossing paths one after the other: b passes a's path before a
        // gets there.
        {"crossing late", {-1, -1}, {2, 0}, {0, -2}, {0, 8}, false},
        {"crossing at once", {-1, 0}, {2, 0}, {0, -1}, {0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto& a = circle(h, "A", c.aFrom, 0.2f);
        auto& b = circle(h, "B", c.bFrom, 0.2f);
        a.get<Collider>()->swept = true;
        b.get<Collider>()->swept = true;
        // Fixes both starting places. In each row the circles are clear of each other here, so an
        // enter can only come from the step that follows.
        h.step();
        a.transform.translateWorld(c.aStep);
        b.transform.translateWorld(c.bStep);
        h.step();
        EXPECT_EQ(a.get<Contacts>()->enter, c.meet ? 1 : 0);
    }
}

TEST(SweptContacts, TheSweptTestMatchesAFineSamplingOfThePath) {
    // Random shapes and motions: a touch at any sample of the path is found,
    // and a touch found is within a hair of some sample.
    Random::seed(11);
    // Builds the shape by hand instead of from a collider, so the bounds have to be worked out
    // here to match the centre, size and turn.
    auto randomShape = [](bool isBox) {
        TriggerWorld::Shape s;
        s.circle = !isBox;
        s.center = {Random::range(-2.f, 2.f), Random::range(-2.f, 2.f)};
        if (isBox) {
            s.half = {Random::range(0.05f, 1.f), Random::range(0.05f, 1.f)};
            float r = Random::range(0.f, 360.f) * kDegToRad;
            s.axisX = {std::cos(r), std::sin(r)};
            s.axisY = {-std::sin(r), std::cos(r)};
            // Half the width of the turned box: what each half side adds along x. Half sides of 1
            // and 0.5 turned by 90 degrees give 0.5 here and 1 for ey.
            float ex = s.half.x * std::fabs(s.axisX.x) + s.half.y * std::fabs(s.axisY.x);
            float ey = s.half.x * std::fabs(s.axisX.y) + s.half.y * std::fabs(s.axisY.y);
            s.minX = s.center.x - ex, s.maxX = s.center.x + ex, s.minY = s.center.y - ey, s.maxY = s.center.y + ey;
        } else {
            s.radius = Random::range(0.05f, 1.f);
            s.minX = s.center.x - s.radius, s.maxX = s.center.x + s.radius;
            s.minY = s.center.y - s.radius, s.maxY = s.center.y + s.radius;
        }
        return s;
    };
    // Shifts a copy of the shape and its bounds by d and widens it by grow on every side. Bounds
    // left behind would no longer enclose the shape.
    auto moved = [](TriggerWorld::Shape s, Vec2 d, float grow) {
        s.center += d;
        s.minX += d.x - grow, s.maxX += d.x + grow, s.minY += d.y - grow, s.maxY += d.y + grow;
        s.radius += grow;
        s.half += Vec2{grow, grow};
        return s;
    };
    int touching = 0;
    for (int i = 0; i < 4000; ++i) {
        // The two conditions run through all four pairings in turn: box and box, circle and box,
        // box and circle, circle and circle, 1000 of each.
        TriggerWorld::Shape a = randomShape(i % 2 == 0), b = randomShape(i % 4 < 2);
        Vec2 m{Random::range(-4.f, 4.f), Random::range(-4.f, 4.f)};
        bool swept = TriggerWorld::sweptOverlap(a, b, m);
        bool sampled = false, near = false;
        const int n = 1000;  // at most 0.006 apart along the path
        for (int k = 0; k <= n && !sampled; ++k) {
            // a is given at the end of its motion, as in the swept test: k = 0 puts it back by the
            // whole of m and k = n leaves it in place.
            Vec2 back = m * (-1.f + float(k) / n);
            sampled = TriggerWorld::overlap(moved(a, back, 0), b);
            // The longest motion is 5.66, so any point of the path lies within 0.0029 of a sample.
            // Growing a by 0.004 covers that, and a brief graze between two samples still counts
            // as near.
            near = near || TriggerWorld::overlap(moved(a, back, 0.004f), b);
        }
        // The two checks allow for different misses: a touch at a sample must be found by the
        // swept test, while a touch found by it need only be near a sample. Stopping the loop at
        // the first touch is enough, as near is worked out in the same round.
        ASSERT_TRUE(!sampled || swept) << "missed a touch, case " << i;
        ASSERT_TRUE(!swept || near) << "a touch that no sample comes near, case " << i;
        touching += swept;
    }
    // Between a tenth and nine tenths of the 4000 cases must touch, so both answers of the swept
    // test are really tried.
    EXPECT_GT(touching, 400);
    EXPECT_LT(touching, 3600);
}
