/*
 * Plays the item effects that a pool lends out, and keeps one visual spinning. An effect begins on
 * its first onUpdate after being lent, and a flag (FirstBool or CheckingTarget) stops later frames
 * from starting it again. Its routine finishes by setting Live to 1, which tells the pool's owner
 * to take the copy back. Default then clears the flag and Live, so that the next loan plays from
 * the beginning.
 */
#include "game/skills/ItemEffects.h"

#include <cmath>
#include <string>

#include "game/skills/EnemySearch.h"
#include "game/sound/SoundManager.h"
#include "game/stage/EnemyCtrl.h"

namespace talvo {

// ------------------------------------------------------------ frost field

void FrozenCtrl::onStart() {
    FrozenSp = object().get<eng::SpriteRenderer>();
    auto* circle = object().child("Circle");
    CircleSp = circle ? circle->get<eng::SpriteRenderer>() : nullptr;
    co = object().get<eng::Collider>();
    Default();
}

void FrozenCtrl::ColorCtrl(eng::SpriteRenderer* sp, float ColorAlpha) {
    if (sp) sp->setAlpha(ColorAlpha);
}

void FrozenCtrl::Default() {
    FirstBool = false;
    ColorCtrl(FrozenSp.get(), 0);
    ColorCtrl(CircleSp.get(), 0.4f);
    Live = 0;
}

void FrozenCtrl::onUpdate() {
    if (FirstBool) return;
    FirstBool = true;
    startRoutine(ColorFadeIn(FrozenSp));
}

eng::Routine FrozenCtrl::ColorFadeIn(eng::Ref<eng::SpriteRenderer> sp) {
    float t = 0;
    while (true) {
        // t counts seconds, so with FrozenfadeValue 0.6 the alpha is 0.3 at t 0.5, and the loop
        // ends once t reaches 1.
        float alpha = eng::lerp(0.f, FrozenfadeValue, t);
        if (alpha >= FrozenfadeValue) break;
        ColorCtrl(sp.get(), alpha);
        t += eng::Time::delta();
        co_await eng::nextFrame();
    }
    ColorCtrl(sp.get(), FrozenfadeValue);
    startRoutine(ColorFadeOut(sp));
}

eng::Routine FrozenCtrl::ColorFadeOut(eng::Ref<eng::SpriteRenderer> sp) {
    co_await eng::wait(1.5);
    float t = 0;
    while (true) {
        t += eng::Time::delta();
        float alpha = eng::lerp(FrozenfadeValue, 0.f, t);
        ColorCtrl(sp.get(), alpha);
        co_await eng::nextFrame();
        // Starting from 0.6, the alpha falls to 0.1 at about t 0.83, so the circle goes out a
        // little before the field itself.
        if (alpha <= 0.1f) ColorCtrl(CircleSp.get(), 0);
        if (alpha <= 0) {
            ColorCtrl(sp.get(), 0);
            if (auto* c = co.get()) c->setEnabled(false);
            Live = 1;
            co_return;
        }
    }
}

// ------------------------------------------------------------ hydra splash

void HydraCtrl::onStart() { co = object().get<eng::Collider>(); }

void HydraCtrl::onUpdate() {
    if (FirstBool) return;
    FirstBool = true;
    startRoutine(ScaleUp());
    startRoutine(Delay());
}

eng::Routine HydraCtrl::ScaleUp() {
    transform().localScale = {StartScale, StartScale};
    // Growth is 0.1 per frame, not per second: from 0.3 it takes about 28 frames to pass 3. Delay
    // ends the ring after 0.5 s at whatever size it has, so at 30 frames a second it gets to about
    // 1.8.
    while (transform().localScale.x <= 3) {
        eng::Vec2 s = transform().localScale;
        transform().localScale = {s.x + 0.1f, s.y + 0.1f};
        co_await eng::nextFrame();
    }
}

eng::Routine HydraCtrl::Delay() {
    co_await eng::wait(DelatTime);
    if (auto* c = co.get()) c->setEnabled(false);
    Live = 1;
}

void HydraCtrl::onTriggerEnter(eng::Collider& collision) {
    if (collision.object().tag != "ENEMY") return;
    auto* enemy = collision.object().getInParents<EnemyCtrl>();
    if (!enemy) return;
    enemy->hp -= 50;
    if (enemy->hp <= 0) {
        eng::Log::line("d");
        if (auto* w = enemy->HitW.get()) w->setActive(false);
    }
}

void HydraCtrl::Default() {
    // ScaleUp may still be growing the ring when Delay sets Live; left running, it would enlarge
    // the ring again after this reset.
    stopAllRoutines();
    transform().localScale = {StartScale, StartScale};
    FirstBool = false;
    Live = 0;
}

// ---------------------------------------------------------- chain lightning

void ElectricCtrl::onStart() {
    sm = eng::find<SoundManager>();
    sprite = object().child("Sprite");
    sp = sprite.get() ? sprite->get<eng::SpriteRenderer>() : nullptr;
    co = object().get<eng::Collider>();
    ColorCtrl(0);
    // The bolts are the children named "Elec0", "Elec1", ... in order.
    Elec.clear();
    // The search stops at the first missing number: with Elec0, Elec1 and Elec3 present, just the
    // first two are kept.
    for (int k = 0;; ++k) {
        eng::Object* bolt = object().child("Elec" + std::to_string(k));
        if (!bolt) break;
        Elec.push_back(bolt);
    }
    for (auto& b : Elec)
        if (auto* o = b.get()) o->setActive(false);
    ElecScale = 0.5f;
}

void ElectricCtrl::onUpdate() {
    if (CheckingTarget) return;
    CheckingTarget = true;
    startRoutine(Delay());
    ElectricAttack();
}

eng::Routine ElectricCtrl::Delay() {
    // Damage comes from the range search in ElectricAttack, so no contact is needed. giveBack in
    // SkillManager switches the collider on again.
    if (auto* c = co.get()) c->setEnabled(false);
    co_await eng::wait(0.3);
    Live = 1;
}

void ElectricCtrl::ColorCtrl(int ColorAlpha) {
    if (auto* s = sp.get()) s->setAlpha(float(ColorAlpha));
}

void ElectricCtrl::TargetFind(eng::Object& look, eng::Object& target) {
    eng::Vec2 a = look.transform.position(), b = target.transform.position();
    // Positions are in world space and the angle is in degrees: a target straight above gives 90 -
    // 7 = 83.
    look.transform.localRotation = eng::atan2(b.y - a.y, b.x - a.x) * eng::kRadToDeg - 7;
}

void ElectricCtrl::ElectricAttack() {
    std::vector<eng::Object*> candidates = enemiesInRange(transform().position(), TargetRange);
    for (auto& b : Elec)
        if (auto* o = b.get()) o->setActive(false);
    // A chain needs two enemies; with fewer there is no sound, bolt or damage. With three, two
    // bolts join 0-1 and 1-2, and all three lose 100 hp. The damage does not depend on a bolt
    // object being there.
    if (candidates.size() < 2) return;
    if (auto* s = sm.get()) s->StaticSound();
    size_t n = candidates.size();
    for (size_t k = 0; k < 4 && k + 1 < n; ++k) {
        eng::Object* bolt = k < Elec.size() ? Elec[k].get() : nullptr;
        if (!bolt) continue;
        bolt->setActive(true);
        ElecScaleCtrl(*bolt, *candidates[k], *candidates[k + 1]);
    }
    for (size_t l = 0; l < 4 && l < n; ++l) {
        auto* enemy = candidates[l]->getInParents<EnemyCtrl>();
        if (!enemy) continue;
        enemy->hp -= 100;
        if (enemy->hp <= 0)
            if (auto* w = enemy->HitW.get()) w->setActive(false);
    }
}

void ElectricCtrl::ElecScaleCtrl(eng::Object& bolt, eng::Object& hitObject, eng::Object& target) {
    eng::Vec2 a = hitObject.transform.position(), b = target.transform.position();
    bolt.transform.setPosition({(b.x + a.x) / 2, (b.y + a.y) / 2});
    // The bolt has to be moved to the midpoint first, because its angle is measured from its own
    // position. Enemies at (0,0) and (4,0) put it at (2,0) with an x scale of 4 * 0.5 = 2.
    TargetFind(bolt, target);
    bolt.transform.localScale = {eng::distance(b, a) * ElecScale, 0.5f};
}

void ElectricCtrl::Default() {
    CheckingTarget = false;
    ColorCtrl(0);
    Live = 0;
}

// ------------------------------------------------------------------ spinner

void AngelRotation::onEnable() { clickOn(); }
void AngelRotation::onDisable() { clickOff(); }

void AngelRotation::clickOn() {
    // Ends a spin that is already running, so two calls in a row do not double the speed.
    clickOff();
    spinning_ = startRoutine(eng::repeating(0, 0.0167, [this] { rotate(); }));
}

void AngelRotation::clickOff() {
    if (spinning_) stopRoutine(spinning_);
    spinning_ = {};
}

// Only the rotation about z shows in a flat scene; x and y are kept for the
// artwork's values.
void AngelRotation::rotate() { transform().localRotation += zRotation; }

}  // namespace talvo
