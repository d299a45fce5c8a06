#pragma once
// The real "Stage" scene on the headless harness, with handles on the
// stage's state and helpers to find and kill enemies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace talvo::testing {

// Whether p is an enemy entry point: half a unit outside one of the four
// edge markers, at a whole-number offset along it.
inline bool onEnemyEdge(eng::Vec2 p) {
    EdgeMarkers m = EdgeMarkers::find();
    auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    for (int side = 0; side < 4; ++side) {
        if (!m.side[side]) continue;
        eng::Vec2 at = m.side[side]->transform.position();
        eng::Vec2 d = p - at;
        if (side == 0 && near(d.y, 0.5f) && whole(d.x)) return true;
        if (side == 1 && near(d.y, -0.5f) && whole(d.x)) return true;
        if (side == 2 && near(d.x, 0.5f) && whole(d.y)) return true;
        if (side == 3 && near(d.x, -0.5f) && whole(d.y)) return true;
    }
    return false;
}

struct StageFixture {
    eng::Harness h;
    PlayerDatabase* db = nullptr;
    StageManager* sm = nullptr;

    // `setup` runs after the scene is built and before its first frame
    // (edit-mode starts, table values).
    explicit StageFixture(std::function<void(PlayerDatabase&)> setup = {}, uint64_t seed = 1)
        : h(1.0 / 60.0, seed) {
        registerGame();
        h.load("Stage");
        db = h.world.find<PlayerDatabase>();
        sm = h.world.find<StageManager>();
        if (setup) setup(*db);
        // The hero reads the edit mode at his creation, before `setup` ran:
        // give him the unhittable start that edit mode means.
        if (db->EditMode)
            if (auto* hero = h.world.findObject("Player"))
                if (auto* hit = hero->get<eng::CircleCollider>()) hit->setEnabled(false);
    }

    double now() const { return h.world.now(); }
    void stepUntil(double t) {
        while (h.world.now() < t - 1e-9) h.step();
    }
    // Enemies in play (pool copies and bosses), in scene order.
    std::vector<EnemyCtrl*> enemies() const {
        std::vector<EnemyCtrl*> out;
        for (auto* ec : h.world.findAll<EnemyCtrl>())
            if (!ec->object().destroyed()) out.push_back(ec);
        return out;
    }
    std::vector<EnemyCtrl*> ordinary() const {
        std::vector<EnemyCtrl*> out;
        for (auto* ec : enemies())
            if (!ec->IamBoss) out.push_back(ec);
        return out;
    }
    std::vector<EnemyCtrl*> bosses() const {
        std::vector<EnemyCtrl*> out;
        for (auto* ec : enemies())
            if (ec->IamBoss) out.push_back(ec);
        return out;
    }
    // Every living ordinary enemy takes a fatal normal attack.
    int killAll() {
        int n = 0;
        for (auto* ec : ordinary())
            if (!ec->DieBool && ec->started()) {
                ec->Ahit(false, 1000000);
                ++n;
            }
        return n;
    }
    // Steps frames until pred holds or `seconds` pass; returns whether it held.
    bool stepWhile(const std::function<bool()>& until, double seconds) {
        double end = now() + seconds;
        while (now() < end) {
            if (until()) return true;
            h.step();
        }
        return until();
    }
};

}  // namespace talvo::testing
