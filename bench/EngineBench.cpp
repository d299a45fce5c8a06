// Engine benchmarks: the trigger step on a moving field of circles and
// boxes (ours, and beside it the same field in Box2D with sensor fixtures),
// and one frame of updates and waiting routines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EngineBench.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

#ifdef TALVO_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

// Times three workloads under Google Benchmark: trigger contacts over a drifting field of shapes,
// the same field in Box2D when that library is built in, and whole frames of updates with waiting
// routines. Both contact benchmarks build their shapes from one seeded field, warm up untimed,
// clear their counts, then step in the timed loop and report rates per step. The engine's shapes
// are moved by hand before each trigger step, while Box2D moves its own bodies and gets the wall
// bounces from outside.
constexpr float kDt = 1.0f / 60.0f;

// The field: half circles, half boxes, each drifting and turning, bouncing
// off the walls of a square arena. The arena grows with the count so the
// crowding stays the same: about a third of the shapes touch something.
struct Field {
    struct Mover {
        eng::Vec2 pos, vel;
        float angle = 0, spin = 0;  // degrees, degrees per second
        bool box = false;
        float radius = 0;
        eng::Vec2 size;
    };
    std::vector<Mover> movers;
    float half = 0;

    // The fixed seed gives the same field for the same n, so both contact benchmarks start from
    // identical shapes. The half side follows from the area per shape: 400 shapes at 5 square
    // units need 2000, a side of about 44.7 and a half of about 22.4.
    explicit Field(int n) {
        eng::Random::seed(2024);
        half = std::sqrt(float(n) * bench::kAreaPerShape) / 2;
        movers.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            Mover& m = movers[size_t(i)];
            m.box = i % 2 == 1;
            m.pos = {eng::Random::range(-half, half), eng::Random::range(-half, half)};
            float speed = eng::Random::range(0.5f, 3.f), dir = eng::Random::range(0.f, 360.f);
            m.vel = eng::rotate({speed, 0}, dir);
            m.angle = eng::Random::range(0.f, 360.f);
            m.spin = m.box ? eng::Random::range(-90.f, 90.f) : 0;
            m.radius = eng::Random::range(0.2f, 0.6f);
            m.size = {eng::Random::range(0.4f, 1.2f), eng::Random::range(0.4f, 1.2f)};
        }
    }
    // Bounce on the current position, then move: the order a physics step
    // integrates in, so both worlds see the same motion.
    void bounce(Mover& m) const {
        // The velocity's sign is tested too: a shape still outside after a bounce is already
        // heading back, and flipping it again on position alone could trap it at the wall.
        if ((m.pos.x > half && m.vel.x > 0) || (m.pos.x < -half && m.vel.x < 0)) m.vel.x = -m.vel.x;
        if ((m.pos.y > half && m.vel.y > 0) || (m.pos.y < -half && m.vel.y < 0)) m.vel.y = -m.vel.y;
    }
    void advance() {
        for (Mover& m : movers) {
            bounce(m);
            m.pos += m.vel * kDt;
            m.angle += m.spin * kDt;
        }
    }
};

struct ContactCount : eng::Behaviour<ContactCount> {
    static inline long long enters = 0, exits = 0;
    int touches = 0;
    void onTriggerEnter(eng::Collider&) override {
        ++enters;
        ++touches;
    }
    void onTriggerExit(eng::Collider&) override {
        ++exits;
        --touches;
    }
};

void BM_TriggerStep(benchmark::State& state) {
    const int n = int(state.range(0));
    eng::Harness h;
    Field field(n);
    std::vector<eng::Object*> objs;
    std::vector<ContactCount*> counts;
    for (auto& m : field.movers) {
        auto& o = h.world.create(m.box ? "Box" : "Circle");
        o.transform.localPosition = m.pos;
        o.transform.localRotation = m.angle;
        if (m.box)
            o.add<eng::BoxCollider>().size = m.size;
        else
            o.add<eng::CircleCollider>().radius = m.radius;
        counts.push_back(&o.add<ContactCount>());
        objs.push_back(&o);
    }
    h.step();  // creation frame: the components start
    // Moving the field and copying its poses into the transforms is part of the timed step, as
    // Box2D's own step also includes motion. Objects and movers are matched by index.
    auto stepOnce = [&] {
        field.advance();
        for (size_t i = 0; i < objs.size(); ++i) {
            objs[i]->transform.localPosition = field.movers[i].pos;
            objs[i]->transform.localRotation = field.movers[i].angle;
        }
        h.world.triggers().step();
    };
    for (int i = 0; i < 30; ++i) stepOnce();
    // The totals are static and outlive one call of this function, so they are cleared for each
    // run, which also drops the warm-up's contacts. The per-object touches must stay, since
    // contacts opened in the warm-up may still be open.
    ContactCount::enters = ContactCount::exits = 0;
    long long touchingShapes = 0, steps = 0;
    for (auto _ : state) {
        stepOnce();
        ++steps;
    }
    for (auto* c : counts) touchingShapes += c->touches > 0;
    // Each pair's enter and exit reach both sides.
    state.counters["begin/step"] = double(ContactCount::enters) / 2 / double(steps);
    state.counters["end/step"] = double(ContactCount::exits) / 2 / double(steps);
    state.counters["pairs"] = double(h.world.triggers().contactCount());
    state.counters["touching"] = double(touchingShapes) / double(n);
}
BENCHMARK(BM_TriggerStep)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

#ifdef TALVO_HAVE_BOX2D
// Box2D calls the listener once for a contact, not once for each side, so these totals are not
// halved as the engine's are.
struct Box2DCounter : b2ContactListener {
    long long begins = 0, ends = 0;
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
};

void BM_TriggerStepBox2D(benchmark::State& state) {
    const int n = int(state.range(0));
    Field field(n);
    b2World world(b2Vec2(0, 0));
    Box2DCounter counter;
    world.SetContactListener(&counter);
    std::vector<b2Body*> bodies;
    for (auto& m : field.movers) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;  // sensors meet only when a body is dynamic
        bd.position.Set(m.pos.x, m.pos.y);
        bd.angle = m.angle * eng::kDegToRad;
        bd.linearVelocity.Set(m.vel.x, m.vel.y);
        bd.angularVelocity = m.spin * eng::kDegToRad;
        bd.allowSleep = false;
        b2Body* b = world.CreateBody(&bd);
        b2FixtureDef fd;
        b2CircleShape circle;
        b2PolygonShape poly;
        if (m.box) {
            // SetAsBox takes half extents: a box 1.2 wide is passed as 0.6.
            poly.SetAsBox(m.size.x / 2, m.size.y / 2);
            fd.shape = &poly;
        } else {
            circle.m_radius = m.radius;
            fd.shape = &circle;
        }
        fd.isSensor = true;
        fd.density = 1;
        b->CreateFixture(&fd);
        bodies.push_back(b);
    }
    auto stepOnce = [&] {
        // The field's own bounce rule, applied to the bodies before the step that moves them. The
        // velocity is written back only when it changed.
        for (b2Body* b : bodies) {
            b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
            bool flip = false;
            if ((p.x > field.half && v.x > 0) || (p.x < -field.half && v.x < 0)) v.x = -v.x, flip = true;
            if ((p.y > field.half && v.y > 0) || (p.y < -field.half && v.y < 0)) v.y = -v.y, flip = true;
            if (flip) b->SetLinearVelocity(v);
        }
        world.Step(kDt, 8, 3);
    };
    for (int i = 0; i < 31; ++i) stepOnce();  // the creation frame and the same warm-up as ours
    counter.begins = counter.ends = 0;
    long long steps = 0;
    for (auto _ : state) {
        stepOnce();
        ++steps;
    }
    long long touching = 0;
    // The contact list also holds pairs whose bounding boxes overlap but whose shapes do not, so
    // only those that touch are counted.
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
    state.counters["begin/step"] = double(counter.begins) / double(steps);
    state.counters["end/step"] = double(counter.ends) / double(steps);
    state.counters["pairs"] = double(touching);
}
BENCHMARK(BM_TriggerStepBox2D)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);
#endif

// ------------------------------------------------------------------ frame

struct Drifter : eng::Behaviour<Drifter> {
    float speed = 1;
    void onUpdate() override {
        auto& p = transform().localPosition;
        p.x += speed * eng::Time::delta();
        // Wraps round a strip 20 units wide, so 10.02 comes back in at -9.98 and positions stay
        // bounded however long the benchmark runs.
        if (p.x > 10) p.x -= 20;
    }
};

struct Pulser : eng::Behaviour<Pulser> {
    int pulses = 0;
    double period = 0.1;
    bool everyFrame = false;
    eng::Routine pulse() {
        // The loop has no end, so a started routine stays alive for the whole run.
        for (;;) {
            if (everyFrame)
                co_await eng::nextFrame();
            else
                co_await eng::wait(period);
            ++pulses;
        }
    }
};

void BM_Frame(benchmark::State& state) {
    eng::Harness h;
    eng::Random::seed(5);
    for (int i = 0; i < 1000; ++i) {
        auto& o = h.world.create("Unit");
        o.add<Drifter>().speed = eng::Random::range(0.5f, 2.f);
        // Half the units get a routine: the multiples of four, 250 of them, resume every frame,
        // and the other 250 even ones wait 0.05 to 0.5 seconds between pulses. The fields are set
        // before the routine starts, since it reads them.
        if (i % 2 == 0) {
            auto& p = o.add<Pulser>();
            p.everyFrame = i % 4 == 0;
            p.period = eng::Random::range(0.05f, 0.5f);
            p.startRoutine(p.pulse());
        }
    }
    h.step(60);
    for (auto _ : state) h.world.frame(1.0 / 60);
    state.counters["routines"] = double(h.world.routines().size());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
