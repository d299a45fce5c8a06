// The game at its peak: every enemy pool out (seventy enemies), a boss, and
// every enemy-attack and projectile pool out, in the real "Stage" scene.
// One iteration is one whole frame of game logic and trigger contacts
// (headless: no drawing). Between frames, untimed, the field is restored to
// the peak: finished copies are taken again and the enemies put back on a
// spread-out grid, so each timed frame sees the same crowd.
//
// Also: the bot playing the game headless, reported as simulated seconds per
// wall-clock second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "engine/physics/TriggerWorld.h"
#include "game/bot/Bot.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"
#include "scenes/Game.h"

namespace {

using talvo::SkillManager;
using talvo::StageManager;

struct Peak {
    eng::Harness h;
    StageManager* sm = nullptr;
    SkillManager* sk = nullptr;
    eng::Ref<eng::Object> boss;
    eng::Object* firePoint = nullptr;

    Peak() {
        talvo::registerGame();
        h.load("Stage");
        h.step(2);
        sm = h.world.find<StageManager>();
        sk = h.world.find<SkillManager>();
        // The stage's own waves and boss call stay out of the way.
        sm->WantEnemyCount = 1 << 30;
        sm->stopAllRoutines();
        firePoint = &h.world.create("BenchFirePoint");
        fill();
        h.step();
        fill();
    }

    int enemies() const {
        int n = 0;
        for (auto* a : {&sm->MinionArray, &sm->MorvikArray, &sm->SkarnArray, &sm->DaltorArray, &sm->VesparArray,
                        &sm->BranokArray, &sm->QuorinArray})
            for (auto& s : *a) n += s.get() != nullptr;
        return n;
    }

    void fill() {
        for (int k = 0; k < 7; ++k)
            for (int i = 0; i < 10; ++i) sm->MakeStage(k);
        if (!boss.get()) boss = &h.world.instantiate(*sm->BossObject[4].get(), &sm->object());
        // Enemies on a grid over the arena, never dying.
        int i = 0;
        for (auto* a : {&sm->MinionArray, &sm->MorvikArray, &sm->SkarnArray, &sm->DaltorArray, &sm->VesparArray,
                        &sm->BranokArray, &sm->QuorinArray})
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
    }
};

// Share of a 16.7 ms frame, in per cent, from the mean time of the timed part.
void reportShare(benchmark::State& state, double seconds) {
    state.counters["us_per_frame"] = seconds / double(state.iterations()) * 1e6;
    state.counters["pct_of_16.7ms"] = seconds / double(state.iterations()) / 0.0167 * 100;
}

void BM_GamePeakFrame(benchmark::State& state) {
    Peak p;
    double timed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        p.h.step();
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        p.fill();
        state.ResumeTiming();
    }
    reportShare(state, timed);
    state.counters["enemies"] = p.enemies();
    state.counters["active_colliders"] = [&] {
        int n = 0;
        for (auto& o : p.h.world.objects())
            if (o->activeInScene())
                for (auto& c : o->components())
                    if (auto* col = dynamic_cast<eng::Collider*>(c.get())) n += col->enabled();
        return n;
    }();
}
BENCHMARK(BM_GamePeakFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The trigger step alone on the same field (contacts and the game's contact
// reactions), to split the frame into contacts and the rest.
void BM_GamePeakContacts(benchmark::State& state) {
    Peak p;
    double timed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        p.h.world.triggers().step();
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        p.h.step();
        p.fill();
        state.ResumeTiming();
    }
    reportShare(state, timed);
}
BENCHMARK(BM_GamePeakContacts)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The bot's headless run: simulated time over wall time. The bot plays with
// every item and skill level bought, so the run goes through the stages (the
// later ones carry the most enemies and attacks) until it is won or lost.
void BM_BotHeadlessRun(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("talvo-bench-bot-" + std::to_string(::getpid()));
    fs::create_directories(dir / "JsonFolder");
    eng::Storage::setDataDir(dir.string());
    double sim = 0, wall = 0;
    for (auto _ : state) {
        std::ofstream(dir / "JsonFolder" / "JsonSaveFile.txt", std::ios::binary)
            << R"({"firstPlayer":false,"itemSelect":0,"skillSelect":0,"bGMvalue":true,"sfxValue":true,)"
               R"("arrow":true,"symmetry":false,"skillLv":[4,4,4,4],)"
               R"("itemBuy":[true,true,true,true,true,true,true,true],"bestScore":0,"emblemLv":0,"gold":0,)"
               R"("goldPlusAd":false})";
        eng::Harness h(1.0 / 60.0, 5);
        talvo::registerGame();
        h.load("Stage");
        talvo::Bot bot;
        auto t0 = std::chrono::steady_clock::now();
        while (h.world.now() < 2500 && !h.world.quitRequested()) {
            bot.beforeFrame(h.world);
            h.step();
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sim += h.world.now();
        bot.observe(h.world);
        state.counters["stage"] = h.world.find<talvo::PlayerDatabase>()->StageClear;
        state.counters["kills"] = bot.kills;
    }
    state.counters["x_real_time"] = sim / wall;
    state.counters["sim_s"] = sim / double(state.iterations());
    eng::Storage::setDataDir("");
    fs::remove_all(dir);
}
BENCHMARK(BM_BotHeadlessRun)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
