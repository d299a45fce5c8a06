// The game as a process: start-up (process start to the first lobby frame
// shown, beside a minimal SDL program that opens the same window and shows
// one frame) and windowed bot runs at several window sizes (frames later
// than 25 ms, peak resident memory). Each spawns an executable built beside
// this program, in a window of SDL's offscreen video driver (unless
// SDL_VIDEODRIVER says otherwise) with the dummy sound driver, and reads
// what its --timing flag prints.
#ifdef TALVO_HAVE_SDL
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string besideUs(const char* name) { return (fs::read_symlink("/proc/self/exe").parent_path() / name).string(); }

struct Child {
    double firstFrameMs = -1;  // from spawn to the line that says the first frame is shown
    double lateShare = -1;     // per cent of frames later than 25 ms
    double maxRssMb = -1;      // as the game reads it at its end (its own, not inherited from us)
    double cpuMs = -1;         // the whole process's CPU time (steadier than the clock on a busy machine)
    bool ok = false;
};

// Runs talvo (or with `minimal`, the bare window program) with `args`;
// `software` names the software renderer.
Child run(std::vector<std::string> args, bool software, const std::string& save = {}, bool minimal = false) {
    Child out;
    fs::path dir = fs::temp_directory_path() / ("talvo-bench-run-" + std::to_string(::getpid()));
    fs::create_directories(dir / "JsonFolder");
    if (!save.empty()) std::ofstream(dir / "JsonFolder" / "JsonSaveFile.txt", std::ios::binary) << save;
    std::string bin = besideUs(minimal ? "talvo_min_window" : "talvo");
    std::vector<std::string> all = {bin};
    if (!minimal) all.insert(all.end(), {"--timing", "--offline", "--data-dir", dir.string()});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("SDL_RENDER_DRIVER=", 0) == 0) continue;
        env.push_back(v);
    }
    if (!std::getenv("SDL_VIDEODRIVER")) env.push_back("SDL_VIDEODRIVER=offscreen");
    if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
    if (software) env.push_back("SDL_RENDER_DRIVER=software");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return out;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    auto t0 = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return out;
    }
    FILE* f = fdopen(fds[0], "r");
    char line[512];
    while (f && std::fgets(line, sizeof line, f)) {
        std::string l = line;
        if (out.firstFrameMs < 0 && l.rfind("first frame shown", 0) == 0)
            out.firstFrameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        double share = 0;
        long long n = 0, late = 0;
        if (std::sscanf(line, "frames: %lld, later than 25 ms: %lld (%lf%%)", &n, &late, &share) == 3)
            out.lateShare = share;
        double mb = 0;
        if (std::sscanf(line, "peak resident memory: %lf MB", &mb) == 1) out.maxRssMb = mb;
    }
    if (f) std::fclose(f);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    out.cpuMs = (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                 double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3);
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.firstFrameMs >= 0;
    fs::remove_all(dir);
    return out;
}

void startUp(benchmark::State& state, bool software) {
    for (auto _ : state) {
        Child c = run({"--frames", "1"}, software);
        if (!c.ok) {
            state.SkipWithError("the game did not show a frame");
            return;
        }
        state.SetIterationTime(c.firstFrameMs / 1000);
        state.counters["max_rss_MB"] = c.maxRssMb;
        state.counters["cpu_ms"] = c.cpuMs;
    }
}

// Everything bought, so the bot's run lasts and reaches the crowded stages.
const char* kRichSave =
    R"({"firstPlayer":false,"itemSelect":0,"skillSelect":0,"bGMvalue":true,"sfxValue":true,)"
    R"("arrow":true,"symmetry":false,"skillLv":[4,4,4,4],)"
    R"("itemBuy":[true,true,true,true,true,true,true,true],"bestScore":0,"emblemLv":0,"gold":0,)"
    R"("goldPlusAd":false})";

void windowRun(benchmark::State& state, bool software, int w, int h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Child c = run({"--scene", "Stage", "--bot", "--seed", "3", "--seconds", "30", "--window", size}, software,
                      kRichSave);
        if (!c.ok || c.lateShare < 0) {
            state.SkipWithError("the run did not finish");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.counters["late_pct"] = c.lateShare;
        state.counters["max_rss_MB"] = c.maxRssMb;
    }
}

// The game (software renderer) and the bare window start in turns, so
// that a busy spell of the machine falls on both; the medians are compared.
void BM_StartSoftware(benchmark::State& state) {
    std::vector<double> game, bare;
    for (auto _ : state) {
        Child b = run({}, true, {}, true), g = run({"--frames", "1"}, true);
        if (!b.ok || !g.ok) {
            state.SkipWithError("a program did not show a frame");
            return;
        }
        game.push_back(g.firstFrameMs);
        bare.push_back(b.firstFrameMs);
        state.SetIterationTime(g.firstFrameMs / 1000);
        state.counters["max_rss_MB"] = g.maxRssMb;
        state.counters["cpu_ms"] = g.cpuMs;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["game_ms"] = median(game);
    state.counters["bare_window_ms"] = median(bare);
    state.counters["x_bare_window"] = median(game) / median(bare);
}
void BM_StartDefault(benchmark::State& s) { startUp(s, false); }
void BM_WindowRunSoftware(benchmark::State& s) { windowRun(s, true, int(s.range(0)), int(s.range(1))); }
void BM_WindowRunDefault(benchmark::State& s) { windowRun(s, false, 1280, 720); }
BENCHMARK(BM_StartSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_StartDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_WindowRunSoftware)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({2400, 1080})
    ->Args({3200, 1440})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_WindowRunDefault)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
#endif
