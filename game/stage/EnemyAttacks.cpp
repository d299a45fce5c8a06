/*
 * Runs the enemies' attack objects through one use after another, and holds the small trigger
 * components that sit on enemies. An attack starts with Live at 0, moves or times itself, and sets
 * Live to 1 when it can be taken back; Default() then undoes what the use changed, so the same
 * copy can serve again. The lasers and the ring start their routine from the first update of a
 * use, guarded by a flag that Default() clears. The components on enemies act on the enemy's
 * controller or leave a signal for its routine.
 */
#include "game/stage/EnemyAttacks.h"

#include "game/skills/Moving.h"
#include "game/stage/EnemyCtrl.h"

namespace talvo {

namespace {
bool tagged(const eng::Collider& c, const char* tag) { return c.object().tag == tag; }
}  // namespace

// ------------------------------------------------------- warning rise

void WarnRise::bind(eng::SpriteRenderer* warn, eng::SpriteRenderer* beam) {
    // With no warning renderer, bound stays false and both step and reset leave the line alone.
    if (!warn) return;
    restWidth = warn->sprite.size.y;
    restAlpha = warn->sprite.color.a;
    beamWidth = beam ? beam->sprite.size.y : restWidth;
    bound = true;
}

void WarnRise::step(eng::SpriteRenderer* warn, float delay, float dt) {
    if (!warn || !bound) return;
    clock += dt;
    // A delay of zero counts as finished, which avoids the division; the clamp holds the line at
    // its end value if the beam comes a little late.
    float t = delay > 0 ? eng::clamp01(clock / delay) : 1;
    // Slow at first, fastest at the end: the last moment is the loudest.
    float k = t * t;
    warn->sprite.size.y = restWidth + (beamWidth * 0.75f - restWidth) * k;
    warn->sprite.color.a = restAlpha + (1 - restAlpha) * k;
}

void WarnRise::reset(eng::SpriteRenderer* warn) {
    clock = 0;
    if (!warn || !bound) return;
    warn->sprite.size.y = restWidth;
    warn->sprite.color.a = restAlpha;
}

// ------------------------------------------------------------ stage laser

void PimLaserCtrl::onCreate() {
    // The beam has to be the first child of the template, since it is found by position and not by
    // name.
    HitLaser = object().childAt(0);
    Parentsp = object().get<eng::SpriteRenderer>();
    Childsp = HitLaser.get() ? HitLaser->get<eng::SpriteRenderer>() : nullptr;
    rise.bind(Parentsp.get(), Childsp.get());
    ColorCtrl(Parentsp.get(), 1);
    if (auto* beam = HitLaser.get()) beam->setActive(false);
}

void PimLaserCtrl::onUpdate() {
    // onCreate runs once per copy but a pooled copy is used many times, so the routine starts
    // here, once after each Default().
    if (!ShotBool) {
        ShotBool = true;
        startRoutine(LaserFireC());
    }
    if (auto* beam = HitLaser.get(); beam && !beam->activeSelf()) rise.step(Parentsp.get(), FireDelay, eng::Time::delta());
}

void PimLaserCtrl::ColorCtrl(eng::SpriteRenderer* target, float ColorInt) {
    if (target) target->color.a = ColorInt;
}

// With a FireDelay of 1 the beam appears at 1 s, stays full until 1.5 s, fades until about 2.5 s,
// and Live rises at about 2.6 s.
eng::Routine PimLaserCtrl::LaserFireC() {
    ColorCtrl(Parentsp.get(), 1);
    co_await eng::wait(FireDelay);
    ColorCtrl(Parentsp.get(), 0);
    if (auto* beam = HitLaser.get()) beam->setActive(true);
    ColorCtrl(Childsp.get(), 1);
    co_await eng::wait(0.5);
    // The beam fades but keeps its collider until the copy is given back.
    float clock = 0;
    for (;;) {
        clock += eng::Time::delta();
        float alpha = eng::lerp(1.f, 0.f, clock);
        ColorCtrl(Childsp.get(), alpha);
        if (alpha <= 0) break;
        co_await eng::nextFrame();
    }
    ColorCtrl(Childsp.get(), 0);
    co_await eng::wait(0.1);
    Live = 1;
}

void PimLaserCtrl::Default() {
    // Stopped first, or a routine left from the last use could switch the beam on or raise Live
    // during the next one.
    stopAllRoutines();
    transform().setRotation(0);
    ShotBool = false;
    rise.reset(Parentsp.get());
    ColorCtrl(Parentsp.get(), 1);
    ColorCtrl(Childsp.get(), 0);
    if (auto* beam = HitLaser.get()) beam->setActive(false);
    Live = 0;
}

// ------------------------------------------------- caster and boss lasers

void QuorinAttackCtrl::onCreate() {
    HitLaser = object().childAt(0);
    Parentsp = object().get<eng::SpriteRenderer>();
    hitLaserCo = object().getInChildren<eng::BoxCollider>();
    rise.bind(Parentsp.get(), HitLaser.get() ? HitLaser->get<eng::SpriteRenderer>() : nullptr);
    ColorCtrl(Parentsp.get(), 0.3f);
    if (auto* beam = HitLaser.get()) beam->setActive(false);
}

void QuorinAttackCtrl::onUpdate() {
    if (!ShotBool) {
        ShotBool = true;
        startRoutine(LaserFireC());
    }
    if (auto* beam = HitLaser.get(); beam && !beam->activeSelf()) rise.step(Parentsp.get(), FireDelay, eng::Time::delta());
}

void QuorinAttackCtrl::ColorCtrl(eng::SpriteRenderer* target, float ColorInt) {
    if (target) target->color.a = ColorInt;
}

// With the default times the beam appears at 1 s, its collider goes off at 1.45 s, and Live rises
// at 1.5 s.
eng::Routine QuorinAttackCtrl::LaserFireC() {
    ColorCtrl(Parentsp.get(), 0.3f);
    co_await eng::wait(FireDelay);
    ColorCtrl(Parentsp.get(), 0);
    if (auto* beam = HitLaser.get()) beam->setActive(true);
    co_await eng::wait(DisapearHitLaser - 0.05);
    // Harmless for its last moment, so a hero touching the fading beam lives.
    if (auto* c = hitLaserCo.get()) c->setEnabled(false);
    co_await eng::wait(0.05);
    Live = 1;
}

void QuorinAttackCtrl::Default() {
    stopAllRoutines();
    // The routine ends with the collider off; without this, the copy's next beam would hit
    // nothing.
    if (auto* c = hitLaserCo.get()) c->setEnabled(true);
    transform().setRotation(0);
    ShotBool = false;
    rise.reset(Parentsp.get());
    ColorCtrl(Parentsp.get(), 0.3f);
    if (auto* beam = HitLaser.get()) beam->setActive(false);
    Live = 0;
}

// ------------------------------------------------------------ blink shadow

void BrannokShadowCtrl::onCreate() { time = 0; }

void BrannokShadowCtrl::onUpdate() {
    time += eng::Time::delta();
    if (time >= 0.5f) Live = 1;
}

// The time must go back to zero too, or the next use would be over at its first update.
void BrannokShadowCtrl::Default() {
    Live = 0;
    time = 0;
}

// ---------------------------------------------------------------- boss ball

void BossBranokBallCtrl::onUpdate() { transform().translate({MovingSpeed * eng::Time::delta(), 0}); }

void BossBranokBallCtrl::onTriggerEnter(eng::Collider& other) {
    if (tagged(other, "WALL")) Live = 1;
}

void BossBranokBallCtrl::Default() { Live = 0; }

// ---------------------------------------------------------------- boss ring

void BossVespraAttackCtrl::onUpdate() {
    if (!FirstBool) {
        startRoutine(delat());
        FirstBool = true;
    }
    // Walls do not stop it: only its life time does.
    transform().translate({5 * eng::Time::delta(), 0});
}

// At 5 units a second for 5 seconds, a ring covers about 25 units before it is done.
eng::Routine BossVespraAttackCtrl::delat() {
    co_await eng::wait(5);
    Live = 1;
}

void BossVespraAttackCtrl::Default() {
    Live = 0;
    FirstBool = false;
}

// --------------------------------------------------------------- boss shots

void BossTalvoAttack::onCreate() {
    sprite = object().child("Sprite");
    Explosion = object().child("Explosion");
    mv = object().get<Moving>();
    sp = sprite.get() ? sprite->get<eng::SpriteRenderer>() : nullptr;
    co = object().get<eng::Collider>();
    if (auto* e = Explosion.get()) e->setActive(false);
}

void BossTalvoAttack::onTriggerEnter(eng::Collider& other) {
    if (tagged(other, "WALL")) startRoutine(ThisObjectDelet());
    // Only the Q shot bursts on bodies; the R shot goes through them.
    else if (tagged(other, "ENEMY") && SkillKind == "Q")
        startRoutine(ThisObjectDelet());
}

void BossTalvoAttack::ColorCtrl(float ColorAlpha) {
    if (auto* s = sp.get()) s->color.a = ColorAlpha;
}

// The collider goes off first so that no further contact starts a second burst during the 0.3 s
// wait. The speed drops to 0 so that the explosion stays where the shot hit.
eng::Routine BossTalvoAttack::ThisObjectDelet() {
    if (auto* c = co.get()) c->setEnabled(false);
    ColorCtrl(0);
    if (auto* m = mv.get()) m->MovingSpeed = 0;
    if (auto* e = Explosion.get()) e->setActive(true);
    co_await eng::wait(0.3);
    if (auto* e = Explosion.get()) e->setActive(false);
    Live = 1;
}

void BossTalvoAttack::Default() {
    // A burst leaves the shot still, transparent and without a collider; unless all three are
    // undone, a reused copy would hang unseen and touch nothing. The speed comes back as this
    // fixed 15, not as the template's value.
    if (auto* m = mv.get()) m->MovingSpeed = 15;
    ColorCtrl(1);
    if (auto* c = co.get()) c->setEnabled(true);
    Live = 0;
}

// ------------------------------------------------- components on enemies

void BossDaltorCtrl::onTriggerEnter(eng::Collider& other) {
    // Here Live is a signal and not a give-back: BossDaltorC reads it, moves and re-aims the boss,
    // holds for half a second and clears it.
    if (tagged(other, "WALL")) Live = 1;
}

void skarnColor::onStart() { ec = object().getInParents<EnemyCtrl>(); }

void skarnColor::onTriggerEnter(eng::Collider& other) {
    if (!tagged(other, "PLAYER")) return;
    // The reveal lasts only until SkarnC next writes the alpha, which it does every frame outside
    // its one-second waits.
    if (auto* e = ec.get()) e->ColorCtrl(1);
}

void EnemyFrozen::onStart() { ec = object().getInParents<EnemyCtrl>(); }

// Slowed in every step it overlaps the field, its first one included.
void EnemyFrozen::onTriggerEnter(eng::Collider& other) { onTriggerStay(other); }

void EnemyFrozen::onTriggerStay(eng::Collider& other) {
    if (!tagged(other, "FROZEN") || FrozenStop) return;
    // Always relative to the base speed, never compounding.
    if (auto* e = ec.get()) e->MovingSpeed = e->orSpeed + e->orSpeed * (-70) / 100;
}

void EnemyFrozen::onTriggerExit(eng::Collider& other) {
    // While BossSkarnC pounces it sets FrozenStop, so leaving a field must not cut the raised
    // speed; the routine itself puts orSpeed back afterwards.
    if (!tagged(other, "FROZEN") || FrozenStop) return;
    if (auto* e = ec.get()) e->MovingSpeed = e->orSpeed;
}

}  // namespace talvo
