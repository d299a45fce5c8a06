// Trigger contacts: enter / stay / exit, contacts ended by disabling,
// deactivating or destroying, bodies, rotated and scaled shapes.
#include <gtest/gtest.h>

#include "Probes.h"

using namespace eng;
using probes::Contacts;

namespace {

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

std::vector<std::string> eventsOf(Object& o) {
    auto* c = o.get<Contacts>();
    auto e = c->events;
    c->events.clear();
    return e;
}

using Events = std::vector<std::string>;

// Goes back to its pool on the first hit, as a bullet does.
struct Deactivator : Behaviour<Deactivator> {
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
    const Step steps[] = {
        {3, {}}, {1.2f, {}}, {0.9f, {"enter:B"}}, {0.5f, {"stay:B"}}, {-0.5f, {"stay:B"}},
        {-2, {"exit:B"}}, {-3, {}}, {-0.95f, {"enter:B"}},
    };
    for (const Step& s : steps) {
        a.transform.localPosition = {s.x, 0};
        h.step();
        EXPECT_EQ(eventsOf(a), s.a) << "circle at x=" << s.x;
    }
    EXPECT_EQ(b.get<Contacts>()->enter, 2);
    EXPECT_EQ(b.get<Contacts>()->stay, 2);
    EXPECT_EQ(b.get<Contacts>()->exit, 1);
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
        h.step(2);
        ASSERT_EQ(eventsOf(stay), (Events{"enter:Gone", "stay:Gone"})) << c.name;
        eventsOf(gone);
        switch (c.how) {
            case DisableCollider: gone.get<CircleCollider>()->setEnabled(false); break;
            case DeactivateObject: gone.setActive(false); break;
            case DeactivateParent: holder.setActive(false); break;
            case DestroyObject: h.world.destroy(gone); break;
            case DestroyParent: h.world.destroy(holder); break;
        }
        Ref<Object> goneRef = &gone;
        h.step(3);
        EXPECT_EQ(eventsOf(stay), (Events{"exit:Gone"})) << c.name;
        EXPECT_EQ(h.world.triggers().contactCount(), 0u) << c.name;
        if (goneRef) {
            EXPECT_EQ(eventsOf(gone), c.selfHearsExit ? Events{"exit:Stay"} : Events{}) << c.name;
        }
        if (c.canComeBack) {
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
    h.step();
    h.world.destroy(a);
    h.world.destroy(b);
    h.step(2);
    EXPECT_EQ(h.world.triggers().contactCount(), 0u);
    EXPECT_EQ(h.world.triggers().colliderCount(), 0u);
}

TEST(TriggerContacts, ACallbackThatDeactivatesItsObjectEndsTheContactNextStep) {
    Harness h;
    auto& bullet = circle(h, "Bullet", {5, 0}, 0.2f);
    bullet.add<Deactivator>();
    auto& target = circle(h, "Target", {0, 0}, 1);
    h.step();
    bullet.transform.localPosition = {0.5f, 0};
    h.step();
    EXPECT_FALSE(bullet.activeSelf());
    h.step();
    EXPECT_EQ(eventsOf(target), (Events{"enter:Bullet", "exit:Bullet"}));
    // Back from the pool somewhere else: no stale contact.
    bullet.transform.localPosition = {5, 0};
    bullet.setActive(true);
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
    shield.add<CircleCollider>().radius = 1.5f;
    shield.add<Contacts>();
    h.step(2);
    EXPECT_TRUE(eventsOf(hull).empty());
    EXPECT_TRUE(eventsOf(shield).empty());
    EXPECT_TRUE(eventsOf(player).empty());

    circle(h, "Enemy", {2, 0}, 0.6f);  // reaches the shield only
    h.step();
    EXPECT_EQ(eventsOf(shield), (Events{"enter:Enemy"}));
    EXPECT_TRUE(eventsOf(hull).empty());
    EXPECT_EQ(eventsOf(player), (Events{"enter:Enemy"})) << "the body's object hears its colliders' contacts";
}

TEST(TriggerContacts, ABodyCarryingItsOwnColliderHearsEachContactOnce) {
    Harness h;
    auto& player = circle(h, "Player", {0, 0}, 1);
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
        Object& shape = *grower.child("Shape");
        float touchedAt = 0;
        for (float s : {1.f, 1.5f, 2.f, 2.5f, 3.f, 3.5f, 4.f}) {
            grower.transform.localScale = {1 + (s - 1) * c.axis.x, 1 + (s - 1) * c.axis.y};
            h.step();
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
    auto& hub = circle(h, "Hub", {20, 0}, 0.6f);
    (void)first;
    (void)second;
    h.step();
    hub.transform.localPosition = {0, 0};
    h.step();
    EXPECT_EQ(eventsOf(hub), (Events{"enter:First", "enter:Second"}));
    hub.transform.localPosition = {20, 0};
    h.step();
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
    };
    const Layout layouts[] = {
        {"crowd", 20, 0, 0}, {"far clusters", 8, 5000, 0}, {"beams", 15, 0, 6}, {"tiny and huge", 3, 0, 2}};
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
            o.get<Collider>()->isTrigger = i % 3 != 0;
            objs.push_back(&o);
        }
        for (int frame = 0; frame < 10; ++frame) {
            for (Object* o : objs) {
                o->transform.localPosition += Vec2{Random::range(-0.4f, 0.4f), Random::range(-0.4f, 0.4f)};
                o->transform.localRotation += 7;
            }
            h.step();
            size_t expected = 0;
            for (size_t i = 0; i < objs.size(); ++i)
                for (size_t j = i + 1; j < objs.size(); ++j) {
                    auto* a = objs[i]->get<Collider>();
                    auto* b = objs[j]->get<Collider>();
                    if (!a->isTrigger && !b->isTrigger) continue;
                    if (TriggerWorld::overlap(TriggerWorld::worldShape(*a), TriggerWorld::worldShape(*b))) ++expected;
                }
            ASSERT_EQ(h.world.triggers().contactCount(), expected) << L.name << ", frame " << frame;
            if (frame == 0) {
                EXPECT_GT(expected, 0u) << L.name;
            }
        }
    }
}
