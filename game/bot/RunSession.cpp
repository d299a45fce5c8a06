/*
 * Drives a run from setup to teardown, for play, replay and scripted input alike. configure loads
 * the files and installs the per-frame hooks, and stageBuilding then fixes the run's starting
 * state and creates the player or recorder. Each frame goes through beforeFrame for the
 * statistics, then frameStep, where played input is applied before it is captured. finish closes a
 * run on a restart, on leaving the scene or when the app ends, with inRun_ guarding against
 * closing it twice. afterRun comes last, since it deletes the scratch folder and unregisters the
 * session.
 */
#include "game/bot/RunSession.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Chars.h"
#include "engine/platform/AppOptions.h"
#include "game/bot/Bot.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

namespace talvo {

namespace {

std::string exact(double v) {
    char buf[40];
    auto r = eng::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

int refuse(const std::string& msg) {
    std::fprintf(stderr, "talvo: %s\n", msg.c_str());
    return 2;
}

bool readScript(const std::string& path, eng::InputScript& out, std::string& error) {
    auto text = eng::Storage::readText(path);
    if (!text) {
        error = "cannot read " + path;
        return false;
    }
    if (!eng::InputScript::parse(*text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

// Without a configured session current() is null, and the stage builds with no run tracking.
void RunStart::onCreate() {
    if (auto* s = RunSession::current()) s->stageBuilding(object().world());
}

// Returns a reference to the static pointer, so configure and afterRun can assign through it.
RunSession*& RunSession::current() {
    static RunSession* s = nullptr;
    return s;
}

int RunSession::configure(eng::AppOptions& o, std::shared_ptr<Bot> bot) {
    bot_ = std::move(bot);
    headless_ = o.headless;
    dumpState_ = o.dumpState;
    std::string error;
    if (!o.replay.empty()) {
        if (bot_) return refuse("--replay plays the recorded input; it takes no --bot");
        eng::InputScript s;
        if (!readScript(o.replay, s, error)) return refuse(error);
        // This also refuses a file with no version header, since get then gives an empty string.
        if (s.get("version") != version())
            return refuse(o.replay + " was recorded by version " + (s.get("version").empty() ? "(none)" : s.get("version")) +
                          "; this is version " + version() + ": it cannot be replayed");
        if (s.frames < 0 || s.get("seed").empty() || s.get("state").empty())
            return refuse(o.replay + " is an input script, not a recording (it needs seed, state and end)");
        // The header counts stages from 1 and FirstStage from 0, so 3 becomes 2. Missing or
        // non-numeric text reads as 0, which starts at the first stage.
        int stage = std::atoi(s.get("start-stage").c_str());
        if (stage < 0 || stage > StageManager::PlannedStages()) return refuse(o.replay + ": start-stage out of range");
        StageManager::FirstStage = stage > 0 ? stage - 1 : 0;
        o.scene = "Stage";
        o.seconds = -1;
        o.frames = s.frames + 1;  // the replay ends itself after its last frame
        // The replay never reads or writes the player's own save file.
        if (o.dataDir.empty()) {
            // scratchDir_ is set only for a folder made here, so afterRun never deletes a data
            // folder the caller named.
            std::error_code ec;
            auto base = std::filesystem::temp_directory_path(ec);
            char tmpl[512];
            std::snprintf(tmpl, sizeof tmpl, "%s/talvo-replay-XXXXXX", base.string().c_str());
            if (!mkdtemp(tmpl)) return refuse("no scratch folder for the replay");
            scratchDir_ = tmpl;
            o.dataDir = scratchDir_;
        }
        // Besides stopping the recorder, this flag lets frameStep quit at the end of the input and
        // finish compare the results.
        recording = false;
        replay_ = std::move(s);
    }
    if (!o.input.empty()) {
        eng::InputScript s;
        if (!readScript(o.input, s, error)) return refuse(error);
        script_ = std::move(s);
    }
    // The options are kept by pointer, so they must outlive the session's use of them, up to
    // afterRun.
    options_ = &o;
    // The hook already installed is taken out first and called from the new one, after the session
    // has observed the frame.
    auto botFrame = std::move(o.beforeFrame);
    o.beforeFrame = [this, botFrame](eng::World& w) {
        beforeFrame(w);
        if (botFrame) botFrame(w);
    };
    o.frameStep = [this](eng::World& w, double step) { return frameStep(w, step); };
    o.afterRun = [this](eng::World& w) { afterRun(w); };
    current() = this;
    return 0;
}

void RunSession::stageBuilding(eng::World& w) {
    if (inRun_) finish(w);  // a restart: the last run ends here
    auto* db = w.find<PlayerDatabase>();
    if (!db) return;
    ++runs_;
    if (replay_) {
        // The record, seed and clock must be restored before any part of the run reads them, or
        // the replay would diverge from its first frame.
        const eng::InputScript& s = *replay_;
        applyRecordJson(s.get("state"), *db);
        eng::Random::seed(std::strtoull(s.get("seed").c_str(), nullptr, 10));
        double now = 0, real = 0;
        if (std::sscanf(s.get("clock").c_str(), "%lf %lf", &now, &real) == 2) w.restoreClock(now, real);
        int sw = 0, sh = 0;
        // Only a headless replay takes the recorded screen size, and only when both numbers parse
        // and are positive.
        if (headless_ && std::sscanf(s.get("screen").c_str(), "%d %d", &sw, &sh) == 2 && sw > 0 && sh > 0) {
            eng::Screen::width = sw;
            eng::Screen::height = sh;
        }
        player_ = std::make_unique<eng::InputPlayer>(s, true);
        replay_.reset();  // one run
    } else if (recording) {
        // The first run of the process keeps the process's seed; later runs
        // draw theirs, so each recording starts from a seed of its own.
        uint64_t seed = (w.frameCount() == 0 && runs_ == 1 && options_) ? options_->seed : eng::Random::next();
        // Seeding again even with a drawn value makes the run start from exactly the seed written
        // in the header.
        eng::Random::seed(seed);
        header_ = eng::InputScript();
        header_.set("version", version());
        header_.set("seed", std::to_string(seed));
        header_.set("screen", std::to_string(eng::Screen::width) + " " + std::to_string(eng::Screen::height));
        header_.set("clock", exact(w.now()) + " " + exact(w.realNow()));
        header_.set("start-stage", std::to_string(StageManager::FirstStage + 1));
        // The record is captured now because play changes it, and a replay needs its values from
        // the start.
        header_.set("state", recordJson(*db));
        recorder_ = std::make_unique<eng::InputRecorder>(w);
    }
    if (script_) {
        player_ = std::make_unique<eng::InputPlayer>(*script_, false);
        script_.reset();
    }
    stats_.begin(w);
    inRun_ = true;
}

void RunSession::beforeFrame(eng::World& w) {
    // finish does its own last observe and clears inRun_, so the next line does not observe again.
    if (inRun_ && w.sceneName() != "Stage") finish(w);
    if (inRun_) stats_.observe(w);
}

double RunSession::frameStep(eng::World& w, double step) {
    if (!inRun_) return step;
    if (player_) {
        // A script laid over a recorded run does not quit the app when its input ends; the run
        // simply goes on.
        bool exclusive = recorder_ == nullptr && !recording;
        step = player_->apply(w, step);
        if (exclusive && player_->atEnd()) w.requestQuit();
    }
    if (recorder_) recorder_->capture(w, step);
    return step;
}

void RunSession::finish(eng::World& w) {
    inRun_ = false;
    stats_.observe(w);
    lastStats_ = stats_.json(w);
    // The comparable summary leaves out wall time, which differs between two otherwise identical
    // runs.
    lastSummary = stats_.summary(w, false);
    if (printSummary) {
        std::printf("%s\n", stats_.summary(w, true).c_str());
        std::fflush(stdout);
    }
    if (player_ && !recording) {
        // A replay: say so when the run came out otherwise than recorded.
        std::string want = player_->script().get("result");
        if (!want.empty() && want != lastSummary)
            std::fprintf(stderr, "talvo: the replay differs from its recording, which ended with\n%s\n", want.c_str());
    }
    if (recorder_) {
        eng::InputScript s = std::move(recorder_->script);
        recorder_.reset();
        header_.set("result", lastSummary);
        s.header = header_.header;
        lastRecording = s.text();
        auto* db = w.find<PlayerDatabase>();
        if (keepRecordings) {
            // Its own folder: a failure here never reaches the save file.
            lastPath = ReplayShelf::store(eng::Storage::dataDir(), lastRecording, db ? db->InGameScore : 0);
            if (lastPath.empty()) eng::Log::line("replay not kept: " + eng::Storage::dataDir() + "/replays");
        }
    }
    player_.reset();
}

void RunSession::afterRun(eng::World& w) {
    if (bot_) bot_->observe(w);
    if (inRun_) finish(w);
    // The dump needs lastStats_, which finish fills, so it follows the closing of the run.
    if (!dumpState_.empty() && !eng::Storage::writeText(dumpState_, stateJson(w, lastStats_)))
        std::fprintf(stderr, "talvo: could not write %s\n", dumpState_.c_str());
    if (!scratchDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir_, ec);
        eng::Storage::setDataDir("");
    }
    if (current() == this) current() = nullptr;
    options_ = nullptr;
}

}  // namespace talvo
