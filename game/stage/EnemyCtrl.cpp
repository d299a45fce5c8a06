/*
 * Runs an enemy from spawn to death: each frame it turns toward the hero, steps along its facing,
 * keeps the routine of its Kind going and checks whether hp has run out. The routines steer it
 * through shared flags: MovingBool true holds it in place, rotationBool true holds its aim. Hits
 * only lower hp or start short timers; DieCtrl, last in the frame, turns hp at or below zero into
 * a death.
 */
#include "game/stage/EnemyCtrl.h"

#include <cmath>

#include "game/hud/UIManager.h"
#include "game/skills/SkillManager.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

void EnemyCtrl::onCreate() {
    database = eng::find<PlayerDatabase>();
    ui = eng::find<UIManager>();
    sm = eng::find<SkillManager>();
}

void EnemyCtrl::onStart() {
    eng::Object* spriteObj = object().child("Sprite");
    sp = spriteObj ? spriteObj->get<eng::SpriteRenderer>() : nullptr;
    animator = spriteObj && spriteObj->get<eng::Animator>() ? spriteObj->get<eng::Animator>()
                                                           : object().get<eng::Animator>();
    co = object().getInChildren<eng::CircleCollider>();
    HitW = object().child("hitW");
    Wanimator = HitW.get() ? HitW->get<eng::Animator>() : nullptr;
    Target = eng::World::current().objectWithTag("PLAYER");
    // Saved before Default runs, because Default copies both back into hp and MovingSpeed.
    orHp = hp;
    orSpeed = MovingSpeed;
    Default();
}

void EnemyCtrl::onUpdate() {
    if (!rotationBool)
        if (auto* t = Target.get()) TargetFind(object(), *t);
    SameUpdate();
}

void EnemyCtrl::Default() {
    Live = 0;
    if (auto* c = co.get()) c->setEnabled(true);
    ColorCtrl(1);
    if (auto* a = animator.get()) a->speed = 1;
    hp = orHp;
    MovingSpeed = orSpeed;
    WhitCtrl(false);
    DieBool = false;
    // With this false, the next SameUpdate under a living hero starts the Kind's routine from its
    // first step.
    CorutineRunning = false;
    MovingBool = false;
    hitW = false;
    if (Kind == "Vespar" || Kind == "BossVespar") {
        ShieldBool = true;
        if (auto* c = co.get()) c->radius = Kind == "Vespar" ? 0.6f : 0.45f;
    }
    rotationBool = Kind == "BossQuorin";
}

void EnemyCtrl::SameUpdate() {
    auto* db = database.get();
    auto* c = co.get();
    bool dead = db && db->PlayerDeath;
    if (!dead) {
        if (!MovingBool) {
            if (auto* a = animator.get()) a->speed = 1;
            transform().translate({MovingSpeed * eng::Time::delta(), 0});
        }
        if (!CorutineRunning) {
            CorutineRunning = true;
            EnemyCorutine(Kind);
        }
    } else if (c && c->enabled()) {
        if (auto* a = animator.get()) a->speed = 0;
        // A dying enemy has its collider off and never gets here, so CorutineRunning stays true
        // and its attack routine is not started again when the hero returns. Only EnemyRoutine is
        // stopped; hit and shield timers run on.
        if (CorutineRunning) {
            CorutineRunning = false;
            stopRoutine(EnemyRoutine);
        }
    }
    if (Kind == "Vespar" || Kind == "BossVespar") {
        bool boss = Kind == "BossVespar";
        eng::Object* shield = object().child("Sprite/Shield");
        // A plain Vespar in its death delay has its collider off, so the shield is hidden even if
        // it was still up.
        if (!boss && c && !c->enabled()) {
            if (shield) shield->setActive(false);
            ShieldBool = false;
        } else {
            if (shield) shield->setActive(ShieldBool);
            if (c) c->radius = ShieldBool ? (boss ? 0.45f : 0.6f) : (boss ? 0.25f : 0.4f);
        }
    }
    DieCtrl();
}

// Names must match exactly, including the differing spellings "Brannok" and "BossBranok"; an
// unmatched one gets the idle loop and just chases. The handle is kept so SameUpdate can stop this
// routine alone.
void EnemyCtrl::EnemyCorutine(const std::string& kind) {
    if (kind == "Brannok") EnemyRoutine = startRoutine(BranokC());
    else if (kind == "Skarn") EnemyRoutine = startRoutine(SkarnC());
    else if (kind == "Quorin") EnemyRoutine = startRoutine(QuorinC());
    else if (kind == "BossSkarn") EnemyRoutine = startRoutine(BossSkarnC());
    else if (kind == "BossMorvik") EnemyRoutine = startRoutine(BossMorvikC());
    else if (kind == "BossBranok") EnemyRoutine = startRoutine(BossBranokC());
    else if (kind == "BossQuorin") EnemyRoutine = startRoutine(BossQuorinC());
    else if (kind == "BossDaltor") EnemyRoutine = startRoutine(BossDaltorC());
    else if (kind == "BossVespar") EnemyRoutine = startRoutine(BossVesparC());
    else if (kind == "BossTalvo") EnemyRoutine = startRoutine(BossTalvoC());
    else EnemyRoutine = startRoutine(NormalC());  // "Vespar", "BossMinion" and the plain chasers
}

void EnemyCtrl::DieCtrl() {
    // DieBool makes a death count and pay once, however far below zero hp falls.
    if (hp > 0 || DieBool) return;
    auto* db = database.get();
    if (db) db->EnemyDeathCount += 1;
    DieBool = true;
    // Must come before DieDelay is started, or it would stop that too.
    stopAllRoutines();
    if (!IamBoss) {
        startRoutine(DieDelay());
        return;
    }
    if (db) {
        int stage = db->NowStage;
        if (auto* u = ui.get()) {
            if (stage >= 0 && stage < int(db->BossScoreValue.size())) u->InGameScore(db->BossScoreValue[stage]);
            if (stage >= 0 && stage < int(db->BossGoldValue.size())) u->InGameGold(object(), db->BossGoldValue[stage]);
        }
    }
    eng::destroy(object());
    if (db) db->BossClear = true;
}

eng::Routine EnemyCtrl::DieDelay() {
    if (auto* db = database.get()) {
        int stage = db->NowStage;
        if (auto* u = ui.get()) {
            if (stage >= 0 && stage < int(db->ScoreValue.size())) u->InGameScore(db->ScoreValue[stage]);
            if (stage >= 0 && stage < int(db->GoldValue.size())) u->InGameGold(object(), db->GoldValue[stage]);
        }
    }
    // Default undoes all of this from the saved values. Until Live turns 1, the enemy stays in
    // place, unseen and without a collider.
    MovingSpeed = 0;
    MovingBool = true;
    rotationBool = true;
    ColorCtrl(0);
    if (auto* c = co.get()) c->setEnabled(false);
    co_await eng::wait(1);
    Live = 1;
}

// Moves only the position, to one of the sides 0 to 3; BossDaltorC aims again right after.
void EnemyCtrl::RandomPos(eng::Transform& myPos) {
    EdgeMarkers markers = EdgeMarkers::find();
    int side = eng::Random::range(0, 4);
    myPos.setPosition(edgePoint(markers, side, false));
}

// Points the x axis of look at target: from (1, 1) to (1, 3) the angle is atan2(2, 0), 90 degrees.
void EnemyCtrl::TargetFind(eng::Object& look, eng::Object& target) {
    eng::Vec2 a = look.transform.position(), b = target.transform.position();
    look.transform.setRotation(eng::atan2(b.y - a.y, b.x - a.x) * eng::kRadToDeg);
}

void EnemyCtrl::ColorCtrl(float ColorValue) {
    if (auto* s = sp.get()) s->color.a = ColorValue;
}

void EnemyCtrl::WhitCtrl(bool Bool) {
    hitW = Bool;
    if (auto* w = HitW.get()) w->setActive(Bool);
    if (auto* a = Wanimator.get()) a->setBool("idle", Bool);
}

// A raised shield swallows the whole hit, damage and mark alike, and only starts to drop.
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
    // Set before the shield check, so a blocked Q still counts as a hit.
    if (auto* db = database.get()) db->QHit = true;
    hit(isHitW, Damage);
}
void EnemyCtrl::Ehit(bool isHitW, int Damage) { hit(isHitW, Damage); }
void EnemyCtrl::Rhit(bool isHitW, int Damage) { hit(isHitW, Damage); }

// Deals no damage and sets no timer: the mark stays until a hit with isHitW clears it after 0.3 s,
// or Default does.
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

// The shield still blocks during these 0.045 s, so hits landing almost together are all absorbed.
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
