// The benchmark program: every registered benchmark, then a summary of the
// goals from the measured figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Prints the usual console table while keeping each benchmark's time and counters, then compares
// them with fixed goals once the runs are over. ReportRuns fills maps keyed by name and argument;
// printSummary looks the figures up there and leaves out a goal whose figures are absent, so a
// filtered run still gives a summary. main therefore runs the benchmarks with this reporter first
// and asks it for the summary afterwards.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            // Only the function name and arguments form the key, as in BM_TriggerStep/400;
            // settings such as a fixed iteration count stay out, so the lookups in the summary
            // need not know them.
            std::string key = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            // Once a median is stored, later single runs must not overwrite it; without a median,
            // the last run reported wins.
            if (!median && medians_.count(key)) continue;
            if (median) medians_[key] = true;
            // The adjusted time is in the benchmark's own unit, so it is brought to microseconds:
            // 2.5 ms becomes 2.5 / 1e3 * 1e6 = 2500.
            micros_[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
            for (auto& [name, c] : r.counters) counters_[key + ":" + name] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const {
        // -1 marks a missing figure, which the checks for a value above zero turn into a skipped
        // line.
        auto get = [&](const std::string& name) {
            auto it = micros_.find(name);
            return it == micros_.end() ? -1.0 : it->second;
        };
        auto counter = [&](const std::string& name) {
            auto it = counters_.find(name);
            return it == counters_.end() ? -1.0 : it->second;
        };
        auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        double ours400 = get("BM_TriggerStep/400"), ours4000 = get("BM_TriggerStep/4000");
        double box400 = get("BM_TriggerStepBox2D/400"), box4000 = get("BM_TriggerStepBox2D/4000");
        double frame = get("BM_Frame");
        std::printf("\nGoals\n");
        if (ours400 > 0 && box400 > 0)
            std::printf("  trigger step, 400 colliders: ours %.1f us, Box2D %.1f us, ratio %.2f (goal <= 0.20) %s\n",
                        ours400, box400, ours400 / box400, verdict(ours400 / box400 <= 0.2));
        if (ours4000 > 0 && box4000 > 0)
            std::printf("  trigger step, 4000 colliders: ours %.1f us, Box2D %.1f us, ratio %.2f\n", ours4000,
                        box4000, ours4000 / box4000);
        if (ours400 > 0 && ours4000 > 0)
            std::printf("  trigger step, 4000 vs 400: %.1fx (goal <= 12x) %s\n", ours4000 / ours400,
                        verdict(ours4000 / ours400 <= 12));
        if (frame > 0)
            std::printf("  frame of 1000 updates and 500 routines: %.1f us, %.2f%% of 16.7 ms (goal < 1%%) %s\n",
                        frame, frame / 16667 * 100, verdict(frame / 16667 < 0.01));
        // 16667 is the frame in microseconds: a peak of 150 us is 0.90% of it and meets the goal.
        if (double peak = counter("BM_GamePeakFrame:us_per_frame"); peak > 0)
            std::printf("  peak frame of game logic and contacts: %.1f us, %.2f%% of 16.7 ms (goal <= 1%%) %s\n", peak,
                        peak / 16667 * 100, verdict(peak / 16667 <= 0.01));
        if (double bot = counter("BM_BotHeadlessRun:x_real_time"); bot > 0)
            std::printf("  bot's headless run: %.0fx real time (goal >= 1000x) %s\n", bot, verdict(bot >= 1000));
        auto ms = [&](const char* key, const char* what, double goal) {
            double us = get(key);
            if (us > 0)
                std::printf("  %s: %.2f ms (goal <= %.0f ms) %s\n", what, us / 1000, goal, verdict(us / 1000 <= goal));
        };
        ms("BM_DrawPeakSoftware", "drawing the peak, software renderer, 1280x720", 8);
        ms("BM_DrawPeakDefault", "drawing the peak, default renderer", 8);
        ms("BM_DrawLobbySoftware", "drawing the lobby, software renderer", 4);
        ms("BM_StartSoftware", "process start to the first lobby frame shown, software renderer", 300);
        ms("BM_StartDefault", "process start to the first lobby frame shown, default renderer", 300);
        for (const char* r : {"Default", "Software"}) {
            std::string key = std::string("BM_WindowRun") + r;
            // Zero late frames is a valid result, so the test is for at least 0, which still
            // rejects the -1 of a missing counter.
            if (double late = counter(key + ":late_pct"); late >= 0 && get(key) > 0)
                std::printf("  windowed bot run, %s renderer: %.2f%% of frames later than 25 ms (goal <= 0.5%%) %s\n",
                            r[0] == 'D' ? "default" : "software", late, verdict(late <= 0.5));
            if (double mb = counter(key + ":max_rss_MB"); mb > 0 && get(key) > 0)
                std::printf("  peak resident memory of a window run, %s renderer: %.0f MB (goal <= 80 MB) %s\n",
                            r[0] == 'D' ? "default" : "software", mb, verdict(mb <= 80));
        }
    }

private:
    std::map<std::string, double> micros_;
    std::map<std::string, double> counters_;
    // Only the presence of a key matters here: it marks a benchmark whose stored figures come from
    // a median.
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever is left over is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
