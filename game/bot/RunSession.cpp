#include "game/bot/RunSession.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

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
    // Capped before anything is read: a huge file costs no memory.
    eng::Storage::ReadResult file = eng::Storage::readFile(path, eng::InputScript::kMaxBytes);
    switch (file.status) {
        case eng::Storage::ReadStatus::Ok: break;
        case eng::Storage::ReadStatus::TooLarge:
            error = path + " is larger than " + std::to_string(eng::InputScript::kMaxBytes >> 20) +
                    " MB: not a script or recording";
            return false;
        case eng::Storage::ReadStatus::Missing: error = "cannot read " + path + ": no such file"; return false;
        default:
            error = "cannot read " + path + (file.error ? std::string(": ") + std::strerror(file.error) : std::string());
            return false;
    }
    if (!eng::InputScript::parse(file.text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

constexpr const char* kScratchPrefix = "talvo-replay-";

// A replay's scratch folder is "talvo-replay-PID-XXXXXX" in the temporary
// folder. One whose process is gone (it crashed, or a second signal ended it
// at once) is removed by the next replay; only our own folders, by that
// exact name, and never through a link.
void sweepScratch(const std::filesystem::path& base) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(base, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        std::string_view rest = std::string_view(name).substr(std::strlen(kScratchPrefix));
        size_t dash = rest.find('-');
        uint64_t pid = 0;
        if (dash == std::string_view::npos || rest.size() - dash - 1 != 6 ||
            !eng::parseWholeNumber(rest.substr(0, dash), 1, INT32_MAX, pid))
            continue;
        struct stat st{};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
        fs::remove_all(e.path(), ec);
    }
}

}  // namespace

void RunStart::onCreate() {
    if (auto* s = RunSession::current()) s->stageBuilding(object().world());
}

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
        // A replay is the recorded run as it was: what would change it is
        // refused rather than silently dropped.
        std::string ignored;
        auto given = [&](bool set, const char* flag) {
            if (set) ignored += std::string(ignored.empty() ? "" : ", ") + flag;
        };
        given(bot_ != nullptr, "--bot");
        given(!o.input.empty(), "--input");
        given(o.seedSet, "--seed");
        given(o.frames >= 0, "--frames");
        given(o.seconds >= 0, "--seconds");
        given(o.startStage > 0, "--start-stage");
        given(!o.scene.empty() && o.startStage == 0, "--scene");
        if (!ignored.empty()) return refuse("--replay plays the recording as it was recorded; it takes no " + ignored);
        eng::InputScript s;
        if (!readScript(o.replay, s, error)) return refuse(error);
        if (s.get("version") != version())
            return refuse(o.replay + " was recorded by version " + (s.get("version").empty() ? "(none)" : s.get("version")) +
                          "; this is version " + version() + ": it cannot be replayed");
        if (s.frames < 0 || s.get("seed").empty() || s.get("state").empty())
            return refuse(o.replay + " is an input script, not a recording (it needs seed, state and end)");
        RecordingStart start;
        if (!readRecordingStart(s, StageManager::PlannedStages(), start, error)) return refuse(o.replay + ": " + error);
        StageManager::FirstStage = start.startStage - 1;
        o.scene = "Stage";
        o.seconds = -1;
        o.frames = s.frames + 1;  // the replay ends itself after its last frame
        // The replay never reads or writes a save: it runs on a scratch
        // folder of its own, whatever folder it was given.
        if (!o.dataDir.empty())
            std::fprintf(stderr, "talvo: a replay runs on a scratch folder; %s is not read or written\n",
                         o.dataDir.c_str());
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        sweepScratch(base);
        std::string tmpl = (base / (kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) return refuse("no scratch folder for the replay in " + base.string());
        scratchDir_ = tmpl;
        o.dataDir = scratchDir_;
        recording = false;
        start_ = std::move(start);
        replay_ = std::move(s);
    }
    if (!o.input.empty()) {
        eng::InputScript s;
        if (!readScript(o.input, s, error)) return refuse(error);
        script_ = std::move(s);
    }
    options_ = &o;
    auto botFrame = std::move(o.beforeFrame);
    o.beforeFrame = [this, botFrame](eng::World& w) {
        beforeFrame(w);
        if (botFrame) botFrame(w);
    };
    o.frameStep = [this](eng::World& w, double step) { return frameStep(w, step); };
    o.beforeQuit = [this](eng::World& w) { lastFrame(w); };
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
        // Checked when the recording was read.
        applyRecordJson(start_.state, *db);
        eng::Random::seed(start_.seed);
        if (start_.clockGiven) w.restoreClock(start_.now, start_.realNow);
        if (headless_ && start_.screenW > 0) {
            eng::Screen::width = start_.screenW;
            eng::Screen::height = start_.screenH;
        }
        player_ = std::make_unique<eng::InputPlayer>(*replay_, true);
        replay_.reset();  // one run
    } else if (recording) {
        // The first run of the process keeps the process's seed; later runs
        // draw theirs, so each recording starts from a seed of its own.
        uint64_t seed = (w.frameCount() == 0 && runs_ == 1 && options_) ? options_->seed : eng::Random::next();
        eng::Random::seed(seed);
        header_ = eng::InputScript();
        header_.set("version", version());
        header_.set("seed", std::to_string(seed));
        header_.set("screen", std::to_string(eng::Screen::width) + " " + std::to_string(eng::Screen::height));
        header_.set("clock", exact(w.now()) + " " + exact(w.realNow()));
        header_.set("start-stage", std::to_string(StageManager::FirstStage + 1));
        header_.set("state", recordJson(*db));
        recorder_ = std::make_unique<eng::InputRecorder>(w);
        steady_ = eng::SteadyStep();
    }
    if (script_) {
        player_ = std::make_unique<eng::InputPlayer>(*script_, false);
        script_.reset();
    }
    stats_.begin(w);
    inRun_ = true;
}

void RunSession::beforeFrame(eng::World& w) {
    if (inRun_ && w.sceneName() != "Stage") finish(w);
    if (inRun_) stats_.observe(w);
}

double RunSession::frameStep(eng::World& w, double step) {
    if (!inRun_) return step;
    // A recorded run takes steady steps, so its recording stays small.
    if (recorder_) step = steady_.next(step, w.timeScale == 0, w.maxDelta);
    if (player_) {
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
        for (auto& [name, value] : header_.headers()) s.set(name, value);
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

// The dump is taken here, before the quit gives every pooled copy back.
void RunSession::lastFrame(eng::World& w) {
    if (dumpState_.empty()) return;
    if (inRun_) stats_.observe(w);
    dumpText_ = stateJson(w, inRun_ ? stats_.json(w) : lastStats_);
}

void RunSession::afterRun(eng::World& w) {
    if (bot_) bot_->observe(w);
    if (inRun_) finish(w);
    if (!dumpState_.empty()) {
        if (dumpText_.empty()) dumpText_ = stateJson(w, lastStats_);
        if (!eng::Storage::writeOut(dumpState_, dumpText_)) {
            std::fprintf(stderr, "talvo: could not write %s: %s\n", dumpState_.c_str(), std::strerror(errno));
            if (options_) options_->exitStatus = 1;
        }
    }
    if (!scratchDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir_, ec);
        eng::Storage::setDataDir("");
    }
    if (current() == this) current() = nullptr;
    options_ = nullptr;
}

}  // namespace talvo
