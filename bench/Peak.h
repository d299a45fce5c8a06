#pragma once
// The game at its peak: every enemy pool out (seventy enemies), a boss, and
// every enemy-attack and projectile pool out, in the real "Stage" scene.
// fill() restores the field between timed frames: finished copies are taken
// again and the enemies put back on a spread-out grid, so each frame sees
// the same crowd. The hero stands in the middle of it and stays alive: what
// would touch his hit circle is turned or moved off him after each fill.
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "engine/physics/TriggerWorld.h"
#include "game/player/PlayerCtrl.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace bench {

struct Peak {
    eng::Harness h;
    talvo::StageManager* sm = nullptr;
    talvo::SkillManager* sk = nullptr;
    talvo::PlayerDatabase* db = nullptr;
    eng::Object* hero = nullptr;
    eng::Ref<eng::Object> boss;
    eng::Object* firePoint = nullptr;

    explicit Peak(const char* scene = "Stage") {
        talvo::registerGame();
        h.load(scene);
        h.step(2);
        sm = h.world.find<talvo::StageManager>();
        sk = h.world.find<talvo::SkillManager>();
        db = h.world.find<talvo::PlayerDatabase>();
        hero = h.world.objectWithTag("PLAYER");
        // The stage's own waves and boss call stay out of the way.
        sm->WantEnemyCount = 1 << 30;
        sm->stopAllRoutines();
        firePoint = &h.world.create("BenchFirePoint");
        fill();
        h.step();
        fill();
    }

    bool heroAlive() const { return db && !db->PlayerDeath; }

    int enemies() const {
        int n = 0;
        for (auto* a : arrays())
            for (auto& s : *a) n += s.get() != nullptr;
        return n;
    }

    int activeColliders() const {
        int n = 0;
        for (auto& o : h.world.objects())
            if (o->activeInScene())
                for (auto& c : o->components())
                    if (auto* col = dynamic_cast<eng::Collider*>(c.get())) n += col->enabled();
        return n;
    }

    void fill() {
        for (int k = 0; k < 7; ++k)
            for (int i = 0; i < 10; ++i) sm->MakeStage(k);
        if (!boss.get()) boss = &h.world.instantiate(*sm->BossObject[4].get(), &sm->object());
        // Enemies on a grid over the arena, never dying.
        int i = 0;
        for (auto* a : arrays())
            for (auto& s : *a)
                if (auto* o = s.get()) {
                    o->transform.setPosition({-8.f + 1.6f * float(i % 11), -4.f + 1.3f * float(i / 11)});
                    if (auto* ec = o->get<talvo::EnemyCtrl>()) ec->hp = 1 << 30;
                    ++i;
                }
        if (auto* b = boss.get()) {
            b->transform.setPosition({0, 3});
            b->get<talvo::EnemyCtrl>()->hp = 1 << 30;
        }
        // Every attack and projectile pool out, spread over the arena too.
        int j = 0;
        auto at = [&]() -> eng::Object& {
            firePoint->transform.setPosition({-8.f + 0.9f * float(j % 19), -4.5f + 0.9f * float((j / 19) % 11)});
            firePoint->transform.setRotation(float((j * 37) % 360));
            ++j;
            return *firePoint;
        };
        for (int n = 0; n < 20; ++n) {
            sk->PimLaserFire(at());
            sk->QuorinFire(at());
            sk->BrannokShadowMake(at());
            sk->BossBrannokShadowMake(at());
            sk->BossVesparAttackMake(at());
            sk->BossQuorinFire(at());
            sk->BossTalvoQMake(at());
            sk->BossTalvoRMake(at());
        }
        for (int n = 0; n < 4; ++n) sk->BossBrannokBallMake(at(), at(), at(), at(), at());
        for (int n = 0; n < 5; ++n) {
            sk->MakePool(sk->SkillMaxPool, sk->QskillPool, sk->QskillArray, at());
            sk->MakePool(sk->SkillMaxPool, sk->WskillPool, sk->WskillArray, at());
            sk->MakePool(sk->SkillMaxPool, sk->EskillPool, sk->EskillArray, at());
            sk->MakePool(sk->SkillMaxPool, sk->RskillPool, sk->RskillArray, at());
            sk->MakePool(sk->SkillMaxPool, sk->AskillPool, sk->AskillArray, at());
            sk->MakeItemPool(sk->SkillMaxPool, sk->FrozenPool, sk->FrozenArray, at());
            sk->MakeItemPool(sk->SkillMaxPool, sk->HydraPool, sk->HydraArray, at());
            sk->MakeItemPool(sk->SkillMaxPool, sk->ElectricPool, sk->ElectricArray, at());
        }
        clearHero();
    }

private:
    std::vector<talvo::SlotArray*> arrays() const {
        return {&sm->MinionArray, &sm->MorvikArray, &sm->SkarnArray, &sm->DaltorArray,
                &sm->VesparArray, &sm->BranokArray, &sm->QuorinArray};
    }

    static bool hurts(const eng::Object& o) { return o.tag == "ENEMY" || o.tag == "BLADE" || o.tag == "PIMLASER"; }

    // Whatever would hurt the hero within the next frame (a margin for the
    // chasers' step) is turned a quarter (beams aimed at him) and moved
    // away from him until it is clear.
    void clearHero() {
        if (!hero) return;
        auto* hit = hero->get<eng::CircleCollider>();
        if (!hit) return;
        eng::TriggerWorld::Shape me = eng::TriggerWorld::worldShape(*hit);
        me.radius += 0.4f;
        me.minX -= 0.4f, me.minY -= 0.4f, me.maxX += 0.4f, me.maxY += 0.4f;
        for (auto& up : h.world.objects()) {
            eng::Object& o = *up;
            if (!o.activeInScene() || !hurts(o)) continue;
            auto* col = o.get<eng::Collider>();
            if (!col || !col->enabled()) continue;
            eng::Object* root = &o;
            bool turned = false;
            for (int tries = 0; tries < 40 && eng::TriggerWorld::overlap(me, eng::TriggerWorld::worldShape(*col));
                 ++tries) {
                if (!turned && col->kind() == eng::Collider::Kind::Box) {
                    root->transform.setRotation(root->transform.rotation() + 90);
                    turned = true;
                    continue;
                }
                eng::Vec2 d = root->transform.position() - me.center;
                if (d.lengthSq() < 1e-6f) d = {1, 0};
                root->transform.setPosition(root->transform.position() + d.normalized() * 0.5f);
            }
        }
    }
};

}  // namespace bench
