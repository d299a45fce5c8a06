#pragma once
// A run as data: its summary line, the shared record as JSON, and the
// recordings of finished runs kept in the data folder.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/platform/InputScript.h"

namespace talvo {

class PlayerDatabase;

// The build's version; a recording from another one is refused.
const char* version();

// Counts a run's kills and times it, for its summary line. Observe once
// before every frame of the run and once after its last.
class RunStats {
public:
    void begin(const eng::World& w);
    void observe(const eng::World& w);
    // "summary: stage=N score=N gold=N kills=N sim_s=S[ wall_s=S]"; sim_s
    // counts from the run's start.
    std::string summary(const eng::World& w, bool withWall = true) const;
    int kills = 0;
    // Every enemy kind seen in play, and what touched the hero at each
    // fatal hit (an enemy kind or an attack object's template), in order.
    std::set<std::string> kindsSeen;
    std::vector<std::string> deaths;
    // kills, kindsSeen, deaths and the run's seconds, as a JSON object.
    std::string json(const eng::World& w) const;

private:
    double start_ = 0;
    int lastDeathCount_ = 0;
    bool dead_ = false;
    std::chrono::steady_clock::time_point wallStart_ = std::chrono::steady_clock::now();
};
std::string summaryLine(const PlayerDatabase* db, int kills, double simSeconds, double wallSeconds, bool withWall);

// The record's persisted fields and run fields (what a run starts from).
std::string recordJson(const PlayerDatabase& db);
// Sets the fields `recordJson` wrote; false (and nothing set) when the text
// is not such a record.
bool applyRecordJson(const std::string& text, PlayerDatabase& db);
// The record plus what is out of every pool and the skill cooldowns left,
// pretty-printed, for checking a run from outside.
std::string stateJson(const eng::World& w, const std::string& extraJson = {});

// What a recording's header says its run starts from, each value read
// strictly (a recording is a file from anywhere).
struct RecordingStart {
    static constexpr uint64_t kMaxScreen = 16384;  // as --window
    uint64_t seed = 0;
    int startStage = 1;       // 1-based
    int screenW = 0, screenH = 0;  // 0: not given
    bool clockGiven = false;
    double now = 0, realNow = 0;
    std::string state;        // the record, as applyRecordJson takes it
};
// False with "line N: NAME what" in `error` for the first header that is
// missing, malformed or out of range.
bool readRecordingStart(const eng::InputScript& s, int plannedStages, RecordingStart& out, std::string& error);

// The recordings of finished runs under `<data folder>/replays/`: the last
// `kKeep` and the best-scoring one stay, older ones go.
struct ReplayShelf {
    static constexpr int kKeep = 10;
    // Writes `text` as a new recording scored `score`; returns the path, or
    // empty when it could not be written (nothing else is touched then).
    static std::string store(const std::string& dataDir, const std::string& text, int score);
    static std::vector<std::string> list(const std::string& dataDir);
};

}  // namespace talvo
