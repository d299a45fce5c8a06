// The benchmark program: every registered benchmark, then a summary of the
// goals from the measured figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Files the figures of finished runs under text keys while the benchmarks run, so that
// printSummary can afterwards set benchmarks against each other that were reported separately.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this as groups of runs finish, so it only adds to the maps. Aggregates
    // other than the median, such as the mean or the deviation, are not stored.
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const Run& r : runs) {
            // A failed run stores nothing of its own, so a goal that has no other run to draw on
            // reads -1 and not a misleading time.
            if (r.error_occurred) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            // Only the function name and the arguments make the key, as in
            // "BM_WindowRunSoftware/w:3200/h:1440". The library's full name also carries suffixes
            // such as iterations:1 or manual_time, and with those the lookups in printSummary
            // would miss.
            std::string key = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            // Once a median is stored, a single run of the same key must not replace it. Until
            // then each single run overwrites the one before.
            if (!median && medians_.count(key)) continue;
            if (median) medians_[key] = true;
            // The adjusted time is per iteration in the run's own unit. Dividing by the unit's
            // multiplier gives seconds, and 1e6 makes them microseconds: 2.5 ms / 1000 * 1e6 =
            // 2500.
            micros_[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
            for (auto& [name, c] : r.counters) counters_[key + ":" + name] = c.value;
        }
        // The base class still prints the usual console table, including the runs skipped above.
        ConsoleReporter::ReportRuns(runs);
    }

    // Must run after the benchmarks, since it only reads the maps. A filter may have left
    // benchmarks out, so each block tests its figures first; apart from the draw calls, a missing
    // figure prints no line.
    void printSummary() const {
        auto get = [&](const std::string& name) {
            auto it = micros_.find(name);
            return it == micros_.end() ? -1.0 : it->second;
        };
        // Absent figures read -1. Tests with >= 0 therefore let a measured zero through, which
        // matters where zero is the goal itself.
        auto counter = [&](const std::string& name) {
            auto it = counters_.find(name);
            return it == counters_.end() ? -1.0 : it->second;
        };
        auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        std::printf("\nGoals (each a ratio of figures taken in this run)\n");

        // The GPU path's batching, where the renderer counts its calls.
        const std::string gpu = "BM_DrawPeakGpu";
        if (double calls = counter(gpu + ":draw_calls"); calls >= 0)
            std::printf("  draw calls per peak frame, GPU path: %.0f (goal <= 40) %s\n", calls, verdict(calls <= 40));
        else
            std::printf("  draw calls per peak frame, GPU path: not measured (no GL renderer here)\n");
        // The goal is exactly zero, so the verdict can be stricter than the printed figure: 0.004
        // uploads a frame prints as 0.00 and still counts as MISSED.
        if (double up = counter(gpu + ":uploads"); up >= 0)
            std::printf("  texture uploads per frame after the first second, GPU path: %.2f (goal 0) %s\n", up,
                        verdict(up == 0));

        // The software path against the memory system, and on four workers.
        const std::string one = "BM_DrawPeakSoftware/w:1920/h:1080/workers:1";
        // get() returns microseconds, hence the division by 1000 for a line in milliseconds.
        if (double x = counter(one + ":x_floor"); x > 0)
            std::printf("  peak draw, software, one worker, 1920x1080 view: %.2f ms against a bandwidth floor of %.2f ms"
                        " (%.1f Mpx blended, %.1f Mpx filled, the present): %.1fx (goal <= 4x) %s\n",
                        get(one) / 1000, counter(one + ":floor_ms"), counter(one + ":blended_Mpx"),
                        counter(one + ":filled_Mpx"), x, verdict(x <= 4));
        const std::string turns = "BM_DrawPeakWorkers";
        if (double x = counter(turns + ":x_faster"); x > 0) {
            // A missing count reads -1 and so is treated as differing. Speed alone does not meet
            // this goal: the pixels must match as well.
            const double differ = counter(turns + ":frames_differing");
            std::printf("  peak draw, 1920x1080 view, 4 workers against 1 in turns: %.2f ms against %.2f ms, %.2fx faster,"
                        " %s (goal >= 3x) %s\n",
                        counter(turns + ":four_ms"), counter(turns + ":one_ms"), x,
                        differ == 0 ? "the same pixels" : "PIXELS DIFFER", verdict(x >= 3 && differ == 0));
        }
        // Carries no verdict: it is context for the line above, showing how far four threads scale
        // on this machine when they share nothing.
        if (double x = counter("BM_KernelsFourApart:x_throughput"); x > 0)
            std::printf("    the machine's own ceiling: four threads of the kernels sharing nothing, each its own frame,"
                        " against one alone: %.2fx the throughput\n",
                        x);

        // The keys are plain C strings here, so they are wrapped in std::string before the
        // counter's name can be appended.
        for (auto [key, size] : {std::pair{"BM_WindowRunSoftware/w:2400/h:1080", "2400x1080"},
                                 std::pair{"BM_WindowRunSoftware/w:3200/h:1440", "3200x1440"}})
            if (double late = counter(std::string(key) + ":late_pct"); late >= 0 && get(key) > 0)
                std::printf("  windowed bot run, software, %s: %.2f%% of frames later than 25 ms (goal <= 0.5%%) %s\n",
                            size, late, verdict(late <= 0.5));

        for (auto [key, what] : {std::pair{"BM_SteadyAllocsLobby", "lobby"}, std::pair{"BM_SteadyAllocsRun", "run"}})
            if (double a = counter(std::string(key) + ":allocs_per_frame"); a >= 0)
                std::printf("  heap allocations per steady frame, %s (logic and drawing): %.2f (goal 0) %s\n", what, a,
                            verdict(a == 0));

        const double rssBig = counter("BM_WindowRunSoftware/w:3200/h:1440:max_rss_MB"),
                     rssSmall = counter("BM_WindowRunSoftware/w:1280/h:720:max_rss_MB");
        // Both window sizes must have been run, as the small one is the divisor.
        if (rssBig > 0 && rssSmall > 0)
            std::printf("  peak resident memory, 3200x1440 window run against 1280x720: %.0f MB against %.0f MB, %.2fx"
                        " (goal <= 1.4x) %s\n",
                        rssBig, rssSmall, rssBig / rssSmall, verdict(rssBig / rssSmall <= 1.4));
        if (rssBig > 0 && rssSmall > 0) {
            // What the window's framebuffer (SDL's one copy of the frame, four
            // bytes a pixel) leaves: the game's own share of the growth.
            const double mb = 1024.0 * 1024.0, fbBig = 3200.0 * 1440 * 4 / mb, fbSmall = 1280.0 * 720 * 4 / mb;
            // Has no goal of its own. With 100 MB against 80 MB, the framebuffers of 17.6 MB and
            // 3.5 MB leave 82.4 against 76.5, so a growth of 1.25x becomes 1.08x.
            std::printf("    beside the window's framebuffer (%.1f MB and %.1f MB): %.1f MB against %.1f MB, %.2fx\n",
                        fbBig, fbSmall, rssBig - fbBig, rssSmall - fbSmall, (rssBig - fbBig) / (rssSmall - fbSmall));
        }

        if (double x = counter("BM_StartSoftware:x_bare_window"); x > 0)
            std::printf("  first lobby frame against a bare SDL window shown once (medians): %.1f ms against %.1f ms,"
                        " %.2fx (goal <= 1.5x) %s\n",
                        counter("BM_StartSoftware:game_ms"), counter("BM_StartSoftware:bare_window_ms"), x,
                        verdict(x <= 1.5));

        double ours400 = get("BM_TriggerStep/400"), ours4000 = get("BM_TriggerStep/4000");
        double box400 = get("BM_TriggerStepBox2D/400"), box4000 = get("BM_TriggerStepBox2D/4000");
        if (ours400 > 0 && box400 > 0)
            std::printf("  trigger step, 400 colliders, ours / Box2D: %.1f us / %.1f us = %.3f (goal <= 0.15) %s\n",
                        ours400, box400, ours400 / box400, verdict(ours400 / box400 <= 0.15));
        if (ours400 > 0 && ours4000 > 0 && box400 > 0 && box4000 > 0) {
            // Compares how the two scale, not how fast they are. If ours goes from 20 to 200 us
            // and Box2D from 200 to 2400 us, the growths are 10x and 12x, and 10 / 12 = 0.83 meets
            // the goal.
            const double growth = (ours4000 / ours400) / (box4000 / box400);
            std::printf("  trigger step growth 400 -> 4000, ours / Box2D's: %.1fx / %.1fx = %.2f (goal <= 0.9) %s\n",
                        ours4000 / ours400, box4000 / box400, growth, verdict(growth <= 0.9));
        }

        // The game's own logic against the frame it has.
        double frame = get("BM_Frame");
        // 16667 is a frame at 60 Hz in microseconds, the unit get() returns. One per cent is about
        // 167 us, so 150 us prints 0.90% and meets the goal.
        if (frame > 0)
            std::printf("  frame of 1000 updates and 500 routines: %.1f us, %.2f%% of 16.7 ms (goal < 1%%) %s\n",
                        frame, frame / 16667 * 100, verdict(frame / 16667 < 0.01));
        if (double peak = counter("BM_GamePeakFrame:us_per_frame"); peak > 0)
            std::printf("  peak frame of game logic and contacts: %.1f us, %.2f%% of 16.7 ms (goal <= 1%%) %s\n", peak,
                        peak / 16667 * 100, verdict(peak / 16667 <= 0.01));
        if (double bot = counter("BM_BotHeadlessRun:x_real_time"); bot > 0)
            std::printf("  bot's headless run: %.0fx real time (goal >= 1000x) %s\n", bot, verdict(bot >= 1000));
    }

private:
    // Real time per iteration in microseconds, whatever unit the benchmark reports in.
    std::map<std::string, double> micros_;
    // Keyed by run key, colon and counter name, for example "BM_StartSoftware:game_ms".
    std::map<std::string, double> counters_;
    // Used as a set: a key's presence means that its figures are medians.
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is a mistyped
    // option and ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    // A missed goal does not change the exit code; it shows only in the printed text.
    return 0;
}
