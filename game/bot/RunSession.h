#pragma once
// The app's runs: each run in the "Stage" scene is recorded (or played back
// from a recording, or has an input script played on top), and ends with its
// summary line and its recording kept in the data folder.
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/platform/InputScript.h"
#include "game/bot/RunRecord.h"

namespace eng {
struct AppOptions;
}

namespace talvo {

class Bot;

// Created in the "Stage" scene right after the record and the save manager:
// at its creation the record holds the loaded save and no part of the run
// has read it yet, so the run starts here.
class RunStart : public eng::Behaviour<RunStart> {
public:
    void onCreate() override;
};

class RunSession {
public:
    // Reads --replay / --input / --dump-state and hooks the app's options.
    // Returns 0, or 2 with a message on stderr (a recording from another
    // version, a file that cannot be read).
    int configure(eng::AppOptions& options, std::shared_ptr<Bot> bot);

    // A run begins (from RunStart): the shared record is loaded, nothing of
    // the run has read it yet.
    void stageBuilding(eng::World& w);

    // Finished runs' recordings go to the data folder's shelf.
    bool keepRecordings = true;
    bool recording = true;
    bool printSummary = true;
    // The last finished run's recording and summary.
    std::string lastRecording, lastSummary, lastPath, lastStats_;

    static RunSession*& current();

private:
    void beforeFrame(eng::World& w);
    double frameStep(eng::World& w, double step);
    void lastFrame(eng::World& w);
    void afterRun(eng::World& w);
    void finish(eng::World& w);

    eng::AppOptions* options_ = nullptr;
    std::shared_ptr<Bot> bot_;
    bool inRun_ = false;
    int runs_ = 0;
    RunStats stats_;
    std::unique_ptr<eng::InputRecorder> recorder_;
    eng::SteadyStep steady_;
    eng::InputScript header_;
    std::optional<eng::InputScript> replay_;
    RecordingStart start_;
    std::optional<eng::InputScript> script_;
    std::unique_ptr<eng::InputPlayer> player_;
    std::string dumpState_, dumpText_;
    std::string scratchDir_;
    bool headless_ = false;
};

}  // namespace talvo
