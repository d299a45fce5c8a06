// The game at its peak (Peak.h). One iteration is one whole frame of game
// logic and trigger contacts (headless: no drawing); between frames,
// untimed, the field is restored to the peak.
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
#include "Peak.h"
#include "game/bot/Bot.h"

namespace {

using bench::Peak;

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
    state.counters["active_colliders"] = p.activeColliders();
    if (!p.heroAlive()) state.SkipWithError("the hero died: not the frame this benchmark is for");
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
        state.counters["large_shapes"] = double(p.h.world.triggers().largeCount());
        state.counters["row"] = p.h.world.triggers().rowHeight();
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
