/*
 * Flies a homing shot that starts hidden and at rest. The first onUpdate runs CheckTarget, which
 * picks an enemy and sets the speed; later updates turn toward it and move. The flight ends
 * through Delay, with an explosion, on a wall or an enemy; through vanish on a shield, off screen
 * or when no enemy is in range; and through Default when the target is lost. Each of these endings
 * sets Live to 1.
 */
#include "game/skills/EskillCtrl.h"

#include <cmath>

#include "game/skills/EnemySearch.h"
#include "game/skills/Moving.h"
#include "game/sound/SoundManager.h"
#include "game/stage/EnemyCtrl.h"

namespace talvo {

void EskillCtrl::onStart() {
    sm = eng::find<SoundManager>();
    co = object().get<eng::Collider>();
    auto* s = object().child("Sprite");
    sp = s ? s->get<eng::SpriteRenderer>() : nullptr;
    Explosion = object().child("Explosion");
    Default();
}

void EskillCtrl::ColorCtrl(int ColorAlpha) {
    if (auto* s = sp.get()) s->setAlpha(float(ColorAlpha));
}

void EskillCtrl::TargetFind(eng::Object& look, eng::Object& target) {
    eng::Vec2 a = look.transform.position(), b = target.transform.position();
    look.transform.setRotation(eng::atan2(b.y - a.y, b.x - a.x) * eng::kRadToDeg);
}

// Sets Live back to 0, so a caller that ends the flight has to set it to 1 afterwards, not before.
void EskillCtrl::Default() {
    Live = 0;
    if (auto* e = Explosion.get()) e->setActive(false);
    ColorCtrl(0);
    movingSpeed = 0;
    Target = nullptr;
    CheckingTarget = false;
    FirstTarget = false;
}

// Finished without effect: invisible, still, no collider.
void EskillCtrl::vanish() {
    if (auto* c = co.get()) c->setEnabled(false);
    ColorCtrl(0);
    movingSpeed = 0;
    if (auto* e = Explosion.get()) e->setActive(false);
    Live = 1;
}

void EskillCtrl::onUpdate() {
    if (!CheckingTarget) {
        CheckingTarget = true;
        CheckTarget();
    }
    if (!FirstTarget) return;
    eng::Object* target = Target.get();
    // A target that is gone (a boss is destroyed, an enemy recycled) ends
    // the flight like one whose collider went off at its death.
    auto* body = target ? target->get<eng::CircleCollider>() : nullptr;
    if (!target || !target->activeInScene()) {
        Default();
        Live = 1;
        return;
    }
    TargetFind(object(), *target);
    // Local x is the facing just set, so the order matters: turned after the move, the shot would
    // step along the last frame's heading.
    transform().translate({movingSpeed * eng::Time::delta(), 0});
    if (body && !body->enabled()) {
        Default();
        Live = 1;
        return;
    }
    // Off the screen it has passed the walls: the flight ends there.
    auto* c = co.get();
    // Delay switches the collider off, so this test leaves an exploding shot alone; vanish would
    // hide the explosion early.
    if (Live == 0 && c && c->enabled() && offScreen(transform().position())) vanish();
}

void EskillCtrl::CheckTarget() {
    std::vector<eng::Object*> candidates = enemiesInRange(transform().position(), TargetRange);
    if (candidates.empty()) {
        vanish();
        return;
    }
    FirstTarget = true;
    Target = candidates.front();
    ColorCtrl(1);
    movingSpeed = 15;
    // The nearest enemy is the default, but the nearest one with hitW set goes first: at distances
    // 2, 4 and 6 with hitW on the last two, the one at 4 is chosen.
    for (eng::Object* c : candidates) {
        auto* ec = c->getInParents<EnemyCtrl>();
        if (ec && ec->hitW) {
            Target = c;
            break;
        }
    }
}

void EskillCtrl::onTriggerEnter(eng::Collider& collision) {
    eng::Object& other = collision.object();
    if (other.tag == "WALL") startRoutine(Delay());
    if (other.tag == "ENEMY") {
        if (auto* enemy = other.getInParents<EnemyCtrl>()) {
            auto* sound = sm.get();
            if (enemy->hitW) {
                if (sound) sound->WotherHitID();
                enemy->Ehit(true, 400);
            } else {
                if (sound) sound->EhitID();
                enemy->Ehit(false, 100);
            }
        }
        startRoutine(Delay());
    }
    if (other.tag == "SHIELD") vanish();
}

eng::Routine EskillCtrl::Delay() {
    if (auto* c = co.get()) c->setEnabled(false);
    ColorCtrl(0);
    movingSpeed = 0;
    if (auto* e = Explosion.get()) e->setActive(true);
    co_await eng::wait(0.3);
    if (auto* e = Explosion.get()) e->setActive(false);
    Live = 1;
}

void EskillCtrl::HitEnemy() { startRoutine(Delay()); }

}  // namespace talvo
