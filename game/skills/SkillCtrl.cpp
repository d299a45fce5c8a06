/*
 * Flies and ends the hero's pooled projectiles, with SkillKind choosing what a hit does. A flight
 * ends at a wall, at an enemy (R flies on through those) or off the screen, and each way leads to
 * Live 1, the sign for SkillManager's sweep to take the copy back and call Default. R copies share
 * one damage value in the database, so a hit by one weakens the next hit of another.
 */
#include "game/skills/SkillCtrl.h"

#include "game/skills/Moving.h"
#include "game/sound/SoundManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {
// R's damage is one value for every R copy; a copy sets it back to the full
// damage of the R level when it starts and when it is given back.
int fullRDamage(const PlayerDatabase& db) {
    int lv = db.SkillLv.size() > 3 ? db.SkillLv[3] : 0;
    // A level outside the table falls back to its first entry, and an empty table gives 0.
    if (lv < 0 || size_t(lv) >= db.RskillDamage.size()) return db.RskillDamage.empty() ? 0 : db.RskillDamage[0];
    return db.RskillDamage[size_t(lv)];
}
}  // namespace

bool SkillCtrl::selvaneItem() const {
    auto* db = database.get();
    return SkillKind == "Q" && db && db->ItemBuy.size() > 3 && db->ItemBuy[3];
}

void SkillCtrl::resetRDamage() {
    if (auto* db = database.get()) db->RskillNowDamage = fullRDamage(*db);
}

void SkillCtrl::onStart() {
    database = eng::find<PlayerDatabase>();
    sm = eng::find<SoundManager>();
    sprite = object().child("Sprite");
    Explosion = object().child("Explosion");
    mv = object().get<Moving>();
    sp = sprite.get() ? sprite->get<eng::SpriteRenderer>() : nullptr;
    co = object().get<eng::Collider>();

    if (auto* e = Explosion.get()) e->setActive(false);
    SelVaneDamage = 0;
    if (selvaneItem()) {
        if (auto* s = object().child("Selvane")) s->setActive(false);
        SelVaneDamage = 100;
    } else if (SkillKind == "R") {
        resetRDamage();
    }
}

void SkillCtrl::onUpdate() {
    // Flying: not yet exploding (that switches the collider off) or done.
    auto* c = co.get();
    if (Live != 0 || !c || !c->enabled() || !offScreen(transform().position())) return;
    // Ends without a burst, off screen: still, unseen, given back next sweep.
    c->setEnabled(false);
    ColorCtrl(0);
    if (auto* m = mv.get()) m->MovingSpeed = 0;
    Live = 1;
}

void SkillCtrl::onTriggerEnter(eng::Collider& collision) {
    eng::Object& other = collision.object();
    if (other.tag == "WALL") startRoutine(ThisObjectDelet());
    if (other.tag != "ENEMY") return;
    auto* enemy = other.getInParents<EnemyCtrl>();
    if (!enemy) return;
    SoundManager* sound = sm.get();
    auto play = [sound](void (SoundManager::*op)()) {
        if (sound) (sound->*op)();
    };

    if (SkillKind == "A") {
        if (!enemy->hitW) {
            enemy->Ahit(false, 50);
            play(&SoundManager::NormalHitID);
        }
        if (enemy->hitW) {
            enemy->Ahit(true, 350);
            play(&SoundManager::WotherHitID);
        }
        startRoutine(ThisObjectDelet());
    } else if (SkillKind == "Q") {
        if (!enemy->hitW) {
            // The item's bonus adds to both cases: 100 becomes 200 here, and 400 becomes 500 on an
            // enemy with hitW set.
            enemy->Qhit(false, SelVaneDamage + 100);
            play(&SoundManager::QhitID);
        }
        if (enemy->hitW) {
            enemy->Qhit(true, SelVaneDamage + 400);
            play(&SoundManager::WotherHitID);
        }
        enemy->FrozenHit();
        enemy->StaticHit();
        enemy->HydraHit();
        startRoutine(ThisObjectDelet());
    } else if (SkillKind == "W") {
        play(&SoundManager::WhitID);
        enemy->Whit();
        startRoutine(ThisObjectDelet());
    } else if (SkillKind == "R") {
        // R starts no ending here, so one copy can strike several enemies. From a shared value of
        // 300, hits on enemies without hitW deal 300, 200, 100 and then 0; the 300 added for hitW
        // is outside this decay.
        auto* db = database.get();
        int now = db ? db->RskillNowDamage : 0;
        if (enemy->hitW) {
            play(&SoundManager::WotherHitID);
            enemy->Rhit(true, now + 300);
        } else {
            play(&SoundManager::RhitID);
            enemy->Rhit(false, now);
        }
        if (db) {
            db->RskillNowDamage -= 100;
            if (db->RskillNowDamage <= 0) db->RskillNowDamage = 0;
        }
    }
}

void SkillCtrl::ColorCtrl(int ColorAlpha) {
    if (auto* s = sp.get()) s->setAlpha(float(ColorAlpha));
}

eng::Routine SkillCtrl::ThisObjectDelet() {
    // The collider goes off first, so that onUpdate does not take the bursting copy for a flight
    // that left the screen.
    if (auto* c = co.get()) c->setEnabled(false);
    ColorCtrl(0);
    if (auto* m = mv.get()) m->MovingSpeed = 0;
    if (auto* e = Explosion.get()) e->setActive(true);
    // Asked once, so that the same answer shows the extra burst and hides it after the wait.
    bool selvane = selvaneItem();
    if (selvane)
        if (auto* s = object().child("Selvane")) s->setActive(true);

    co_await eng::wait(0.3);

    if (selvane)
        if (auto* s = object().child("Selvane")) s->setActive(false);
    if (auto* e = Explosion.get()) e->setActive(false);
    // Set last: a sweep that saw it earlier would take the copy back in mid-burst.
    Live = 1;
}

// Runs when the copy is given back. The collider is switched on again by the sweep, not here, and
// the position is set by the next take.
void SkillCtrl::Default() {
    if (SkillKind == "R") resetRDamage();
    if (auto* m = mv.get()) m->MovingSpeed = 15;
    ColorCtrl(1);
    Live = 0;
}

}  // namespace talvo
