/*
 * Turns changes in an enemy's fields into light. HitFlash compares hp, shield and death with the
 * frame before, whitens the sprite and asks BurstManager for a burst; DeathBurstCtrl animates that
 * burst and raises Live when done, and the manager then returns it to the pool.
 */
#include "game/stage/HitFeedback.h"

#include <algorithm>

#include "game/stage/EnemyCtrl.h"

namespace talvo {

// ------------------------------------------------------------ hit flash

void HitFlash::onStart() {
    ec = object().get<EnemyCtrl>();
    eng::Object* s = object().child("Sprite");
    sp = s ? s->get<eng::SpriteRenderer>() : nullptr;
    bursts = eng::find<BurstManager>();
    if (auto* e = ec.get()) {
        lastHp = e->hp;
        lastShield = e->ShieldBool;
    }
}

void HitFlash::onUpdate() {
    auto* e = ec.get();
    if (!e) return;
    // Lower hit points or a broken shield is a hit; higher is a recycled
    // enemy back at full health.
    if (e->hp < lastHp || (lastShield && !e->ShieldBool && !e->DieBool)) left = FlashTime;
    lastHp = e->hp;
    lastShield = e->ShieldBool;
    if (e->DieBool && !wasDead) burst();
    wasDead = e->DieBool;
    left = std::max(0.f, left - eng::Time::delta());
    // At full time 0.35 + 1 is capped to 1, halfway (0.06 of 0.12 s) it is 0.85, and at the end it
    // drops from about 0.35 to 0.
    if (auto* s = sp.get()) s->flash = left > 0 ? std::min(1.f, 0.35f + left / FlashTime) : 0.f;
}

void HitFlash::onDestroy() {
    // wasDead keeps a death that onUpdate has already shown from bursting twice.
    if (auto* e = ec.get(); e && e->DieBool && !wasDead) burst();
}

void HitFlash::burst() {
    wasDead = true;
    auto* b = bursts.get();
    auto* e = ec.get();
    if (!b || !e) return;
    eng::Color c = sp.get() ? sp->sprite.color * sp->color : eng::Color();
    // The scale counts as at least 0.5: at 0.3 the size is 1.6 * 0.5 = 0.8, while a boss at scale
    // 1 gets 2.56.
    float size = 1.6f * std::max(object().transform.lossyScale().x, 0.5f) * (e->IamBoss ? 1.6f : 1.f);
    // Alpha is set to 1 because DieDelay may already have made the sprite transparent.
    b->BurstMake(object().transform.position(), c.withAlpha(1), size);
}

// ---------------------------------------------------------------- bursts

void DeathBurstCtrl::onCreate() {
    ring = object().get<eng::SpriteRenderer>();
    eng::Object* g = object().child("Glow");
    glow = g ? g->get<eng::SpriteRenderer>() : nullptr;
}

void DeathBurstCtrl::onUpdate() {
    time += eng::Time::delta();
    float t = std::min(1.f, time / LifeTime);
    // Fast out, slow settle: the ring reaches most of its size early.
    float grow = 1 - (1 - t) * (1 - t);
    // Halfway through, grow is 0.75 and the ring stands at 0.825 of Size.
    object().transform.localScale = eng::Vec2{1, 1} * (Size * (0.3f + 0.7f * grow));
    if (auto* r = ring.get()) r->color.a = 1 - t;
    if (auto* g = glow.get()) g->color.a = (1 - t) * (1 - t);
    if (time >= LifeTime) Live = 1;
}

void DeathBurstCtrl::Default() {
    Live = 0;
    time = 0;
    if (auto* r = ring.get()) r->color.a = 1;
    if (auto* g = glow.get()) g->color.a = 1;
}

void BurstManager::onStart() {
    if (auto* t = burst.get()) burstPool.Create(*t, burstMaxPool, object());
    burstArray.assign(size_t(burstMaxPool), nullptr);
}

void BurstManager::onUpdate() { burstReaspawn(); }

void BurstManager::BurstMake(eng::Vec2 at, eng::Color colour, float size) {
    for (auto& slot : burstArray) {
        // A filled slot is a burst still showing; burstReaspawn empties it again.
        if (slot.get()) continue;
        eng::Object* o = burstPool.NewItem();
        if (!o) return;
        slot = o;
        o->transform.setPosition(at);
        auto* b = o->get<DeathBurstCtrl>();
        if (b) b->Size = size;
        if (auto* r = o->get<eng::SpriteRenderer>()) r->color = colour;
        if (eng::Object* g = o->child("Glow"))
            if (auto* r = g->get<eng::SpriteRenderer>()) r->color = eng::lerp(colour, eng::Color(1, 1, 1, 1), 0.5f);
        return;
    }
}

void BurstManager::burstReaspawn() {
    for (auto& slot : burstArray) {
        eng::Object* o = slot.get();
        if (!o) continue;
        auto* b = o->get<DeathBurstCtrl>();
        if (!b || b->Live != 1) continue;
        burstPool.RemoveItem(o);
        // Default clears Live and time, so the burst plays from the beginning when the pool hands
        // it out again.
        b->Default();
        slot = nullptr;
    }
}

}  // namespace talvo
