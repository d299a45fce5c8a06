/*
 * Turns a run into text and reads such text back: a summary line, counted kills and deaths, the
 * player record as JSON, and a folder of kept recordings. RunStats must begin before it observes,
 * since it works from changes between one observation and the next. The record's fields come from
 * two macro lists that writer and reader share, so both agree on names. Reading goes through range
 * checks into a scratch record, and the caller's data changes only when every field has passed.
 * Kept recordings carry time, sequence and score in their file names, so listing and pruning never
 * open a file.
 */
#include "game/bot/RunRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/platform/AppOptions.h"
#include "game/hud/UIManager.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

#ifndef TALVO_VERSION
// A version the build has already defined wins over this fallback.
#define TALVO_VERSION "dev"
#endif

namespace talvo {

using nlohmann::json;

const char* version() { return TALVO_VERSION; }

// ------------------------------------------------------------ summary

std::string summaryLine(const PlayerDatabase* db, int kills, double sim, double wall, bool withWall) {
    char line[160];
    // The returned length is where the wall time gets appended, over the terminating zero. Without
    // a database the stage, score and gold read 0.
    int n = std::snprintf(line, sizeof line, "summary: stage=%d score=%d gold=%d kills=%d sim_s=%.1f",
                          db ? db->StageClear : 0, db ? db->InGameScore : 0, db ? db->InGameGold : 0, kills, sim);
    if (withWall) std::snprintf(line + n, sizeof line - n, " wall_s=%.2f", wall);
    return line;
}

namespace {

// A name that is nothing but "(Clone)" stays whole, so the result is not emptied.
std::string templateName(const eng::Object& o) {
    std::string n = o.name;
    if (n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n.resize(n.size() - 7);
    return n;
}

// What touches the hero now: the hurting collider nearest to (or deepest
// into) his own.
std::string culprit(const eng::World& w) {
    // Gaps run from the hero's centre to a collider's edge and turn negative once the centre is
    // inside. His own radius is left out: it would shift every gap equally and not change which is
    // smallest.
    eng::Object* hero = w.objectWithTag("PLAYER");
    if (!hero) return "?";
    eng::Vec2 me = hero->transform.position();
    std::string best = "?";
    float bestGap = 1e9f;
    auto consider = [&](const eng::Object& o, const std::string& what) {
        // An object with no enabled collider keeps this gap, which is not below the starting best,
        // so it can't be named.
        float gap = 1e9f;
        if (auto* c = o.get<eng::CircleCollider>(); c && c->enabled())
            gap = eng::distance(me, o.transform.position()) - c->radius * std::abs(o.transform.lossyScale().x);
        else if (auto* b = o.get<eng::BoxCollider>(); b && b->enabled()) {
            // The box is treated as a segment along its own right axis with half its height as
            // thickness, so rotation is covered. With length 10 and height 0.5, a hero 3 along
            // from the start and 1 to the side projects to s = 3 and has a gap of 1 - 0.25 = 0.75.
            // Clamping s makes the ends count when he stands beyond them.
            eng::Vec2 axis = o.transform.right();
            eng::Vec2 scale = o.transform.lossyScale();
            float len = std::abs(b->size.x * scale.x);
            eng::Vec2 a = o.transform.transformPoint(b->offset) - axis * (len / 2);
            float s = std::clamp(eng::dot(me - a, axis), 0.f, len);
            gap = eng::distance(me, a + axis * s) - std::abs(b->size.y * scale.y) / 2;
        }
        if (gap < bestGap) {
            bestGap = gap;
            best = what;
        }
    };
    for (eng::Object* o : w.objectsWithTag("ENEMY"))
        if (auto* ec = o->get<EnemyCtrl>()) consider(*o, ec->Kind);
    for (const char* tag : {"PIMLASER", "BLADE"})
        for (eng::Object* o : w.objectsWithTag(tag)) {
            // A laser's hurting box is its child; name it by the laser.
            const eng::Object* named = o;
            // Climbs only while the object itself is no clone and its parent is, so it stops at
            // the first clone reached. An object with no clone above it keeps its own name.
            while (named->parent() && named->parent()->name.find("(Clone)") != std::string::npos &&
                   named->name.find("(Clone)") == std::string::npos)
                named = named->parent();
            consider(*o, templateName(*named));
        }
    return best;
}

}  // namespace

// Everything from an earlier run is dropped first, then the death counter's present value becomes
// the baseline. Deaths counted before this call would otherwise appear as kills on the first
// observation.
void RunStats::begin(const eng::World& w) {
    *this = RunStats();
    start_ = w.now();
    if (auto* db = w.find<PlayerDatabase>()) lastDeathCount_ = db->EnemyDeathCount;
}

void RunStats::observe(const eng::World& w) {
    auto* db = w.find<PlayerDatabase>();
    if (!db) return;
    // The shared death counter rises with every death and is reset by the
    // stage manager at each stage step.
    int c = db->EnemyDeathCount;
    // A counter going from 7 to 9 adds 2. One that falls from 7 to 1 was reset in between, so the
    // 1 is itself the number of new deaths.
    kills += c >= lastDeathCount_ ? c - lastDeathCount_ : c;
    lastDeathCount_ = c;
    for (eng::Object* o : w.objectsWithTag("ENEMY"))
        if (auto* ec = o->get<EnemyCtrl>(); ec && ec->Live == 0) kindsSeen.insert(ec->Kind);
    // Only the change from alive to dead adds an entry, however many frames the flag stays up. The
    // culprit is worked out at that moment because it depends on where things stand now, so
    // observe has to run close to the death.
    if (db->PlayerDeath && !dead_) deaths.push_back(culprit(w));
    dead_ = db->PlayerDeath;
}

std::string RunStats::json(const eng::World& w) const {
    // The full type name is needed here: inside the class, plain json means this method.
    nlohmann::json j = {{"kills", kills}, {"seconds", w.now() - start_}, {"kindsSeen", kindsSeen}, {"deaths", deaths}};
    return j.dump();
}

std::string RunStats::summary(const eng::World& w, bool withWall) const {
    // Wall time comes from the steady clock, so changes to the system time don't disturb it. The
    // simulated time beside it is the world's clock since begin.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    return summaryLine(w.find<PlayerDatabase>(), kills, w.now() - start_, wall, withWall);
}

// ------------------------------------------------------------ the record as JSON

namespace {

// Every field a run reads or writes, by its name in the record.
#define TALVO_RECORD_PERSISTED(X) \
    X(FirstPlayer) X(ItemSelect) X(SkillSelect) X(BGMvalue) X(SfxValue) X(Arrow) X(Symmetry) X(SkillLv) X(ItemBuy) \
    X(BestScore) X(EmblemLv) X(Gold) X(GoldPlusAd)
// These lists drive writing, checking and copying alike. A number or list added here also needs an
// entry in limitsOf, or only 0 or an empty list will be accepted. A new field also makes
// recordings without it unreadable, since applyRecordJson demands each one.
#define TALVO_RECORD_RUN(X)                                                                                     \
    X(EditMode) X(PlayerDeath) X(InGameScore) X(InGameGold) X(StaticStack) X(FrozenStack) X(CoolTime)           \
    X(SkillFiring) X(QHit) X(QskillAbil) X(RskillNowDamage) X(StageClear) X(NowStage) X(BossClear) \
    X(EnemyDeathCount)

json recordObject(const PlayerDatabase& db) {
    json persisted = json::object(), run = json::object();
// The field's own name becomes its key, so renaming a member changes the format.
#define PUT_P(f) persisted[#f] = db.f;
#define PUT_R(f) run[#f] = db.f;
    TALVO_RECORD_PERSISTED(PUT_P)
    TALVO_RECORD_RUN(PUT_R)
#undef PUT_P
#undef PUT_R
    return json{{"persisted", persisted}, {"run", run}};
}

}  // namespace

std::string recordJson(const PlayerDatabase& db) { return recordObject(db).dump(); }

namespace {

// What a recorded field may hold: a number within [lo, hi], and a list's
// length. A recording is data from outside: a value past these could index
// past a table or overflow the run's sums.
struct Limits {
    // For a list, lo and hi bound each element, and length is the exact size required, not a
    // maximum.
    double lo = 0, hi = 0;
    size_t length = 0;  // lists only
};

Limits limitsOf(std::string_view field) {
    constexpr double kInt = std::numeric_limits<int>::max();
    constexpr double kFloat = 1e9;
    struct Entry {
        std::string_view name;
        Limits limits;
    };
    // An entry such as {0, 4, 4} means exactly four elements, each from 0 to 4. Lists of booleans
    // need only the length, because the bool reader ignores the bounds.
    static const Entry table[] = {
        {"ItemSelect", {0, 7}},        {"SkillSelect", {0, 3}},         {"SkillLv", {0, 4, 4}},
        {"ItemBuy", {0, 0, 8}},        {"BestScore", {0, kInt}},        {"EmblemLv", {0, 9}},
        {"Gold", {0, kInt}},           {"InGameScore", {0, kInt}},      {"InGameGold", {0, kInt}},
        {"StaticStack", {0, kInt}},    {"CoolTime", {-kFloat, kFloat, 5}}, {"SkillFiring", {0, 0, 5}},
        {"QskillAbil", {-kFloat, kFloat}}, {"RskillNowDamage", {0, kInt}}, {"StageClear", {0, 9}},
        {"NowStage", {0, 8}},          {"EnemyDeathCount", {0, kInt}},
    };
    for (const Entry& e : table)
        if (e.name == field) return e.limits;
    // Fields not in the table get zero limits, which is enough for a boolean.
    return {};
}

// The field's type picks the overload, as a non-const reference allows no conversion. Booleans
// must be true or false in the JSON; 0 and 1 are refused.
bool take(const json& v, const Limits&, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}
bool take(const json& v, const Limits& l, int& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned values are read as such, so a huge one can't wrap to a negative before the range
    // check. The check comes before the cast to int, which is undefined for a value that doesn't
    // fit.
    double d = v.is_number_unsigned() ? double(v.get<uint64_t>()) : double(v.get<int64_t>());
    if (!(d >= l.lo && d <= l.hi)) return false;
    out = int(d);
    return true;
}
bool take(const json& v, const Limits& l, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d) || d < l.lo || d > l.hi) return false;
    out = float(d);
    return true;
}
template <class T>
bool take(const json& v, const Limits& l, std::vector<T>& out) {
    // The size is compared before anything is allocated, so the text can't choose how much memory
    // is used.
    if (!v.is_array() || v.size() != l.length) return false;
    std::vector<T> items(l.length);
    for (size_t i = 0; i < l.length; ++i) {
        // Each element is read into a local because std::vector<bool> has no real bool& to pass
        // on. The caller's list is replaced only after the last element passes.
        T item{};
        if (!take(v[i], l, item)) return false;
        items[i] = item;
    }
    out = std::move(items);
    return true;
}

}  // namespace

bool applyRecordJson(const std::string& text, PlayerDatabase& db) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next check.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("persisted") || !j.contains("run")) return false;
    const json& p = j["persisted"];
    const json& r = j["run"];
    if (!p.is_object() || !r.is_object()) return false;
    PlayerDatabase copy;  // read everything first: all or nothing
    bool ok = true;
// The order of the tests matters: indexing a const json object by a missing key is undefined, so
// contains has to come first. After one failure ok short-circuits the remaining fields.
#define GET_P(f) ok = ok && p.contains(#f) && take(p[#f], limitsOf(#f), copy.f);
#define GET_R(f) ok = ok && r.contains(#f) && take(r[#f], limitsOf(#f), copy.f);
    TALVO_RECORD_PERSISTED(GET_P)
    TALVO_RECORD_RUN(GET_R)
#undef GET_P
#undef GET_R
    if (!ok) return false;
// Copies only the listed fields, so the rest of db, such as the price tables, keeps its values.
#define SET(f) db.f = copy.f;
    TALVO_RECORD_PERSISTED(SET)
    TALVO_RECORD_RUN(SET)
#undef SET
    return true;
}

std::string stateJson(const eng::World& w, const std::string& extraJson) {
    json out = json::object();
    auto* db = w.find<PlayerDatabase>();
    // This assignment replaces the whole object, so it has to come before RunWon is added under
    // "run" below.
    if (db) out = recordObject(*db);
    json pools = json::object();
    auto count = [&](const char* name, const MemoryPool& pool) { pools[name] = pool.activeItems().size(); };
    if (auto* sm = w.find<StageManager>()) {
        count("Minion", sm->MinionPool);
        count("Morvik", sm->MorvikPool);
        count("Daltor", sm->DaltorPool);
        count("Branok", sm->BranokPool);
        count("Skarn", sm->SkarnPool);
        count("Vespar", sm->VesparPool);
        count("Quorin", sm->QuorinPool);
        out["run"]["RunWon"] = sm->RunWon;
    }
    if (auto* s = w.find<SkillManager>()) {
        count("Qskill", s->QskillPool);
        count("Wskill", s->WskillPool);
        count("Eskill", s->EskillPool);
        count("Rskill", s->RskillPool);
        count("Askill", s->AskillPool);
        count("Frozen", s->FrozenPool);
        count("Hydra", s->HydraPool);
        count("Electric", s->ElectricPool);
        count("PimLaser", s->PimLaserPool);
        count("BrannokShadow", s->BrannokShadowPool);
        count("QuorinAttack", s->QuorinAttackPool);
        count("BossQuorinAttack", s->BossQuorinAttackPool);
        count("BossBrannokShadow", s->BossBrannokShadowPool);
        count("BossBrannokBall", s->BossBrannokBallPool);
        count("BossVesparAttack", s->BossVesparAttackPool);
        count("BossTalvoQ", s->BossTalvoQPool);
        count("BossTalvoR", s->BossTalvoRPool);
        out["cooldownsLeft"] = s->ViewTime;
    }
    if (auto* ui = w.find<UIManager>()) count("Gold", ui->goldPool);
    out["poolsOut"] = pools;
    // Who is in play and where: what a stuck run is stuck on.
    json enemies = json::array();
    // Enemies already dying are left out, though they may still hold a place in the pool counts
    // above.
    for (eng::Object* o : w.objectsWithTag("ENEMY"))
        if (auto* ec = o->get<EnemyCtrl>(); ec && ec->Live == 0 && !ec->DieBool) {
            eng::Vec2 p = o->transform.position();
            enemies.push_back({{"kind", ec->Kind}, {"x", p.x}, {"y", p.y}, {"hp", ec->hp}});
        }
    out["enemies"] = enemies;
    if (eng::Object* hero = w.objectWithTag("PLAYER"))
        out["hero"] = {hero->transform.position().x, hero->transform.position().y};
    out["scene"] = w.sceneName();
    if (db) out["prices"] = {{"ItemPrice", db->ItemPrice}, {"SkillPrice", db->SkillPrice}};
    if (!extraJson.empty()) out["runStats"] = json::parse(extraJson, nullptr, false);
    return out.dump(2) + "\n";
}

// ------------------------------------------------------------ a recording's start

bool readRecordingStart(const eng::InputScript& s, int plannedStages, RecordingStart& out, std::string& error) {
    // Filled locally and moved to out at the very end, so a refused recording leaves out as it
    // was.
    RecordingStart r;
    auto fail = [&](const char* name, const std::string& what) {
        int line = s.lineOf(name);
        error = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + name + " " + what;
        return false;
    };
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find_first_of(" \t", i);
            if (j == std::string::npos) j = text.size();
            // Runs of blanks yield no empty words: "1280  720" with two spaces still splits into
            // exactly two.
            if (j > i) out.push_back(text.substr(i, j - i));
            i = j + 1;
        }
        return out;
    };
    uint64_t whole = 0;
    // The seed is required, so there is no test for an empty value as with the optional settings
    // below, which keep their defaults when absent.
    if (!eng::parseWholeNumber(s.get("seed"), 0, UINT64_MAX, whole)) return fail("seed", "needs a whole number");
    r.seed = whole;
    if (std::string stage = s.get("start-stage"); !stage.empty()) {
        if (!eng::parseWholeNumber(stage, 1, uint64_t(plannedStages), whole))
            return fail("start-stage", "needs a stage from 1 to " + std::to_string(plannedStages));
        r.startStage = int(whole);
    }
    if (std::string screen = s.get("screen"); !screen.empty()) {
        auto w = words(screen);
        uint64_t sw = 0, sh = 0;
        if (w.size() != 2 || !eng::parseWholeNumber(w[0], 1, RecordingStart::kMaxScreen, sw) ||
            !eng::parseWholeNumber(w[1], 1, RecordingStart::kMaxScreen, sh))
            return fail("screen", "needs a width and height from 1 to " + std::to_string(RecordingStart::kMaxScreen));
        r.screenW = int(sw);
        r.screenH = int(sh);
    }
    if (std::string clock = s.get("clock"); !clock.empty()) {
        auto w = words(clock);
        // A process up for decades is still below this.
        constexpr double kMaxClock = 1e9;
        if (w.size() != 2 || !eng::readNumber(w[0], 0, kMaxClock, r.now) || !eng::readNumber(w[1], 0, kMaxClock, r.realNow))
            return fail("clock", "needs two times in seconds (0 to 1e9)");
        r.clockGiven = true;
    }
    r.state = s.get("state");
    // The state is tried on a throwaway record, so a bad one is reported here with its line. Only
    // the text is passed on.
    PlayerDatabase probe;
    if (!applyRecordJson(r.state, probe)) return fail("state", "is not a record of this version (a field is missing, "
                                                              "of the wrong kind or out of range)");
    out = std::move(r);
    return true;
}

// ------------------------------------------------------------ kept recordings

namespace {

namespace fs = std::filesystem;

struct Shelved {
    std::string name;
    int score;
};

// "run-YYYYMMDD-HHMMSS-NNN-sSCORE.txt", exactly as `store` writes it (the
// score without leading zeros): names sort by time. Anything else in the
// folder, "…-s1.txt.bak" or "…-s1.txt~" among them, is the player's own.
bool readName(const std::string& name, Shelved& out, unsigned* seq = nullptr) {
    // All parts before the score have fixed widths, so the score starts at index 25 and, with
    // ".txt" taken off, is size - 29 characters long. A 32-character name therefore has a
    // three-digit score.
    std::string_view n = name;
    auto digits = [&](size_t at, size_t count) {
        if (n.size() < at + count) return false;
        for (size_t i = at; i < at + count; ++i)
            if (n[i] < '0' || n[i] > '9') return false;
        return true;
    };
    if (n.size() < 29 || n.substr(0, 4) != "run-" || !digits(4, 8) || n[12] != '-' || !digits(13, 6) ||
        n[19] != '-' || !digits(20, 3) || n.substr(23, 2) != "-s" || n.substr(n.size() - 4) != ".txt")
        return false;
    std::string_view score = n.substr(25, n.size() - 29);
    if (score.empty() || score.size() > 10 || !digits(25, score.size()) || (score.size() > 1 && score[0] == '0'))
        return false;
    long long value = 0;  // ten digits at most: no overflow
    for (char c : score) value = value * 10 + (c - '0');
    // Ten digits can still exceed an int, as 9999999999 does; such a name is not taken as a
    // recording.
    if (value > std::numeric_limits<int>::max()) return false;
    out = {name, int(value)};
    if (seq) *seq = unsigned((n[20] - '0') * 100 + (n[21] - '0') * 10 + (n[22] - '0'));
    return true;
}

}  // namespace

std::vector<std::string> ReplayShelf::list(const std::string& dataDir) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty range instead of an exception,
    // so the list is simply empty.
    for (auto& e : fs::directory_iterator(fs::path(dataDir) / "replays", ec)) {
        Shelved s;
        if (e.is_regular_file(ec) && readName(e.path().filename().string(), s)) out.push_back(s.name);
    }
    // Sorting gives oldest first, because date, time and sequence have fixed widths and come
    // before the score. The pruning in store relies on this order.
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the path of the new file, or an empty string when nothing could be stored. Pruning
// happens only after the write succeeded, so a failed write costs no older recording.
std::string ReplayShelf::store(const std::string& dataDir, const std::string& text, int score) {
    fs::path dir = fs::path(dataDir) / "replays";
    if (!eng::Storage::createDirectory(dir.string())) return {};
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // UTC keeps names in order when local time shifts for daylight saving.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::vector<std::string> before = list(dataDir);
    // Several runs within a second keep their order by a sequence number.
    unsigned seq = 0;
    for (const std::string& n : before) {
        Shelved s;
        unsigned at = 0;
        // The 15 characters after "run-" are the stamp. Taking the highest number plus one, not a
        // count, keeps the order even where pruning left gaps: with only 004 left, the next is
        // 005.
        if (readName(n, s, &at) && n.compare(4, 15, stamp) == 0) seq = std::max(seq, at + 1);
    }
    if (seq > 999) return {};  // a thousand in one second: never over one kept
    char name[64];
    // A negative score is written as 0, since readName accepts digits only and a minus sign would
    // hide the file from list.
    std::snprintf(name, sizeof name, "run-%s-%03u-s%d.txt", stamp, seq, std::max(score, 0));
    fs::path path = dir / name;
    if (!eng::Storage::writeText(path.string(), text)) return {};

    // Keep the newest ten and the best; ties on the best keep the newest.
    std::vector<Shelved> all;
    // The folder is listed again so that the new file takes part in the pruning.
    for (const std::string& n : list(dataDir)) {
        Shelved s;
        if (readName(n, s)) all.push_back(s);
    }
    size_t best = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].score >= all[best].score) best = i;
    // Adding kKeep to i avoids the unsigned wrap that size - kKeep would give with fewer files.
    // With twelve files, indexes 0 and 1 are up for removal; if 1 is the best, only 0 goes and
    // eleven remain.
    for (size_t i = 0; i + kKeep < all.size(); ++i) {
        if (i == best) continue;
        std::error_code ec;
        // A file that can't be removed is left for a later call, and the new recording still
        // counts as stored.
        fs::remove(dir / all[i].name, ec);
    }
    return path.string();
}

}  // namespace talvo
