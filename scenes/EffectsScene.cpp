// The run's hit feedback: the pool of death bursts.
#include "engine/Engine.h"
#include "game/stage/HitFeedback.h"
#include "scenes/Artwork.h"
#include "scenes/Parts.h"

namespace talvo::scenes {

namespace {

// A ring of light and a soft glow, one unit across (the burst scales it);
// the manager tints both with the dying enemy's colour. Over the bodies,
// under the attacks.
eng::Object& buildBurst(eng::World& w) {
    auto& o = w.create("DeathBurst");
    auto& ring = art::sprite(o, eng::Shape::Ring, {1, 1}, eng::Color(1, 1, 1), 30, true);
    ring.sprite.thickness = 0.18f;
    art::spriteObject(w, "Glow", &o, {}, eng::Shape::Circle, {0.7f, 0.7f}, eng::Color(1, 1, 1, 0.6f), 29, true);
    o.add<DeathBurstCtrl>();
    return o;
}

}  // namespace

void addBurstManager(eng::World& w) {
    if (!eng::World::hasTemplate("DeathBurst")) eng::World::registerTemplate("DeathBurst", buildBurst);
    auto& o = w.create("BurstManager");
    auto& m = o.add<BurstManager>();
    m.burst = w.templateObject("DeathBurst");
    // A wave is five, and the R skill can kill a whole wave at once: two
    // waves' worth leaves room for a boss's burst among them.
    m.burstMaxPool = 12;
}

}  // namespace talvo::scenes
