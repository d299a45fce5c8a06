#include "game/stage/EnemyCtrl.h"

#include <cmath>

#include "game/hud/UIManager.h"
#include "game/skills/SkillManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

void EnemyCtrl::onCreate() {
    database = eng::find<PlayerDatabase>();
    ui = eng::find<UIManager>();
    sm = eng::find<SkillManager>();
}

// First frame, per-frame chase, death and routines: see the stage issue.
void EnemyCtrl::onStart() {}
void EnemyCtrl::onUpdate() {}

void EnemyCtrl::TargetFind(eng::Object& look, eng::Object& target) {
    eng::Vec2 a = look.transform.position(), b = target.transform.position();
    look.transform.setRotation(std::atan2(b.y - a.y, b.x - a.x) * eng::kRadToDeg);
}

void EnemyCtrl::ColorCtrl(float ColorValue) {
    if (auto* s = sp.get()) s->color.a = ColorValue;
}

void EnemyCtrl::WhitCtrl(bool Bool) {
    hitW = Bool;
    if (auto* w = HitW.get()) w->setActive(Bool);
    if (auto* a = Wanimator.get()) a->setBool("idle", Bool);
}

void EnemyCtrl::hit(bool isHitW, int Damage) {
    if (ShieldBool) {
        startRoutine(ShieldDown());
        return;
    }
    hp -= Damage;
    if (isHitW) startRoutine(hitWDelatDelay());
}

void EnemyCtrl::Ahit(bool isHitW, int Damage) { hit(isHitW, Damage); }
void EnemyCtrl::Qhit(bool isHitW, int Damage) {
    if (auto* db = database.get()) db->QHit = true;
    hit(isHitW, Damage);
}
void EnemyCtrl::Ehit(bool isHitW, int Damage) { hit(isHitW, Damage); }
void EnemyCtrl::Rhit(bool isHitW, int Damage) { hit(isHitW, Damage); }

void EnemyCtrl::Whit() {
    if (ShieldBool) {
        startRoutine(ShieldDown());
        return;
    }
    hitW = true;
    if (auto* w = HitW.get()) w->setActive(true);
}

void EnemyCtrl::FrozenHit() {
    if (auto* s = sm.get()) s->FrozenMake(object());
}
void EnemyCtrl::HydraHit() {
    if (auto* s = sm.get()) s->HydraMake(object());
}
void EnemyCtrl::StaticHit() {
    if (auto* s = sm.get()) s->ElecMake(object());
}

eng::Routine EnemyCtrl::ShieldDown() {
    co_await eng::wait(0.045);
    ShieldBool = false;
}

eng::Routine EnemyCtrl::hitWDelatDelay() {
    WhitCtrl(true);
    co_await eng::wait(0.3);
    WhitCtrl(false);
}

}  // namespace talvo
