// The benchmark program: every registered benchmark, then a summary of the
// engine's goals from the measured times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            std::string key = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (!median && medians_.count(key)) continue;
            if (median) medians_[key] = true;
            micros_[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const {
        auto get = [&](const char* name) {
            auto it = micros_.find(name);
            return it == micros_.end() ? -1.0 : it->second;
        };
        double ours400 = get("BM_TriggerStep/400"), ours4000 = get("BM_TriggerStep/4000");
        double box400 = get("BM_TriggerStepBox2D/400"), box4000 = get("BM_TriggerStepBox2D/4000");
        double frame = get("BM_Frame");
        std::printf("\nEngine goals\n");
        if (ours400 > 0 && box400 > 0)
            std::printf("  trigger step, 400 colliders: ours %.1f us, Box2D %.1f us, ratio %.2f (goal <= 0.50) %s\n",
                        ours400, box400, ours400 / box400, ours400 / box400 <= 0.5 ? "met" : "MISSED");
        if (ours4000 > 0 && box4000 > 0)
            std::printf("  trigger step, 4000 colliders: ours %.1f us, Box2D %.1f us, ratio %.2f\n", ours4000,
                        box4000, ours4000 / box4000);
        if (ours400 > 0 && ours4000 > 0)
            std::printf("  trigger step, 4000 vs 400: %.1fx (goal <= 12x) %s\n", ours4000 / ours400,
                        ours4000 / ours400 <= 12 ? "met" : "MISSED");
        if (frame > 0)
            std::printf("  frame of 1000 updates and 500 routines: %.1f us, %.2f%% of 16.7 ms (goal < 1%%) %s\n",
                        frame, frame / 16667 * 100, frame / 16667 < 0.01 ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> micros_;
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
