/*
 * Turns a run into text and back: a one-line summary, statistics gathered while it plays, the
 * player record as JSON, a wider dump of the scene, and recordings kept in a folder. RunStats
 * needs begin first, to take its baselines; observe then adds up what changed since the call
 * before, and json and summary report the totals. One pair of field lists drives both the writing
 * and the reading of the record, so the two agree on its keys. ReplayShelf keeps no index: a
 * file's name carries its time, order and score, and store reads these back to choose what to
 * delete.
 */
#include "game/bot/RunRecord.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/hud/UIManager.h"
#include "game/skills/SkillManager.h"
#include "game/stage/EnemyCtrl.h"
#include "game/stage/StageManager.h"
#include "game/state/PlayerDatabase.h"

#ifndef TALVO_VERSION
#define TALVO_VERSION "dev"
#endif

namespace talvo {

using nlohmann::json;

const char* version() { return TALVO_VERSION; }

// ------------------------------------------------------------ summary

std::string summaryLine(const PlayerDatabase* db, int kills, double sim, double wall, bool withWall) {
    char line[160];
    // n is the length of this first part, so the wall time below is appended right where it ends.
    // Without a database the counts print as 0.
    int n = std::snprintf(line, sizeof line, "summary: stage=%d score=%d gold=%d kills=%d sim_s=%.1f",
                          db ? db->StageClear : 0, db ? db->InGameScore : 0, db ? db->InGameGold : 0, kills, sim);
    if (withWall) std::snprintf(line + n, sizeof line - n, " wall_s=%.2f", wall);
    return line;
}

namespace {

std::string templateName(const eng::Object& o) {
    std::string n = o.name;
    // "(Clone)" is 7 characters; a name that is nothing else stays whole, so the result is not
    // emptied.
    if (n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n.resize(n.size() - 7);
    return n;
}

// What touches the hero now: the hurting collider nearest to (or deepest
// into) his own.
std::string culprit(const eng::World& w) {
    eng::Object* hero = w.objectWithTag("PLAYER");
    if (!hero) return "?";
    eng::Vec2 me = hero->transform.position();
    std::string best = "?";
    float bestGap = 1e9f;
    // The gap runs from the hero's centre to the collider's edge and is negative inside it: a
    // circle of radius 0.5 at scale 2, 0.8 away, gives 0.8 - 1 = -0.2. The hero's own size is left
    // out.
    auto consider = [&](const eng::Object& o, const std::string& what) {
        float gap = 1e9f;
        if (auto* c = o.get<eng::CircleCollider>(); c && c->enabled())
            gap = eng::distance(me, o.transform.position()) - c->radius * std::abs(o.transform.lossyScale().x);
        else if (auto* b = o.get<eng::BoxCollider>(); b && b->enabled()) {
            // A box is measured as a line along its long axis with half its height as thickness.
            // For a 4 by 1 box centred on the origin and the hero at (1, 2), a is (-2, 0), s is 3,
            // the nearest point is (1, 0) and the gap is 2 - 0.5 = 1.5.
            eng::Vec2 axis = o.transform.right();
            eng::Vec2 scale = o.transform.lossyScale();
            float len = std::abs(b->size.x * scale.x);
            eng::Vec2 a = o.transform.transformPoint(b->offset) - axis * (len / 2);
            float s = std::clamp(eng::dot(me - a, axis), 0.f, len);
            gap = eng::distance(me, a + axis * s) - std::abs(b->size.y * scale.y) / 2;
        }
        // Strictly less: an object without an enabled collider stays at 1e9 and is not picked, and
        // on a tie the one considered first wins, so enemies come before lasers and blades.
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
            // Only the name comes from the parent; the gap is still measured on o, which has the
            // collider. The climb stops at the first name holding "(Clone)".
            while (named->parent() && named->parent()->name.find("(Clone)") != std::string::npos &&
                   named->name.find("(Clone)") == std::string::npos)
                named = named->parent();
            consider(*o, templateName(*named));
        }
    return best;
}

}  // namespace

void RunStats::begin(const eng::World& w) {
    *this = RunStats();
    start_ = w.now();
    // Deaths already on the counter belong to what came before and must not count as this run's
    // kills.
    if (auto* db = w.find<PlayerDatabase>()) lastDeathCount_ = db->EnemyDeathCount;
}

void RunStats::observe(const eng::World& w) {
    auto* db = w.find<PlayerDatabase>();
    if (!db) return;
    // The shared death counter rises with every death and is reset by the
    // stage manager at each stage step.
    int c = db->EnemyDeathCount;
    // From 5 to 8 adds 3. A drop means a reset in between, so from 8 to 2 adds the 2 deaths since
    // then. This needs frequent calls, as only the counter's value at each call is known.
    kills += c >= lastDeathCount_ ? c - lastDeathCount_ : c;
    lastDeathCount_ = c;
    for (eng::Object* o : w.objectsWithTag("ENEMY"))
        if (auto* ec = o->get<EnemyCtrl>(); ec && ec->Live == 0) kindsSeen.insert(ec->Kind);
    // Recorded only on the change from alive to dead, so a death that lasts many frames gives one
    // entry, and the culprit is looked up while the attack is still near the hero.
    if (db->PlayerDeath && !dead_) deaths.push_back(culprit(w));
    dead_ = db->PlayerDeath;
}

std::string RunStats::json(const eng::World& w) const {
    // The type is spelled out because inside this method the plain name json means the method
    // itself.
    nlohmann::json j = {{"kills", kills}, {"seconds", w.now() - start_}, {"kindsSeen", kindsSeen}, {"deaths", deaths}};
    return j.dump();
}

std::string RunStats::summary(const eng::World& w, bool withWall) const {
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    return summaryLine(w.find<PlayerDatabase>(), kills, w.now() - start_, wall, withWall);
}

// ------------------------------------------------------------ the record as JSON

namespace {

// Every field a run reads or writes, by its name in the record.
#define TALVO_RECORD_PERSISTED(X) \
    X(FirstPlayer) X(ItemSelect) X(SkillSelect) X(BGMvalue) X(SfxValue) X(Arrow) X(Symmetry) X(SkillLv) X(ItemBuy) \
    X(BestScore) X(EmblemLv) X(Gold) X(GoldPlusAd)
// Adding a field to a list covers writing, reading and copying at once. The field's name is its
// JSON key, so a rename or an addition makes records saved before it fail to load.
#define TALVO_RECORD_RUN(X)                                                                                     \
    X(EditMode) X(PlayerDeath) X(InGameScore) X(InGameGold) X(StaticStack) X(FrozenStack) X(CoolTime)           \
    X(SkillFiring) X(QHit) X(QskillAbil) X(RskillNowDamage) X(StageClear) X(NowStage) X(BossClear) \
    X(EnemyDeathCount)

json recordObject(const PlayerDatabase& db) {
    json persisted = json::object(), run = json::object();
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

bool applyRecordJson(const std::string& text, PlayerDatabase& db) {
    // With exceptions off, bad text gives a discarded value, which is not an object and so is
    // refused by the next line.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("persisted") || !j.contains("run")) return false;
    PlayerDatabase copy;  // read everything first: all or nothing
    try {
        const json& p = j.at("persisted");
        const json& r = j.at("run");
// A missing key or a value of the wrong type throws here, while only the copy has been touched, so
// db keeps its old values when the load fails. Extra keys are ignored.
#define GET_P(f) p.at(#f).get_to(copy.f);
#define GET_R(f) r.at(#f).get_to(copy.f);
        TALVO_RECORD_PERSISTED(GET_P)
        TALVO_RECORD_RUN(GET_R)
#undef GET_P
#undef GET_R
    } catch (const json::exception&) {
        return false;
    }
// Copies the listed fields only; others in db, such as the prices, stay as they are.
#define SET(f) db.f = copy.f;
    TALVO_RECORD_PERSISTED(SET)
    TALVO_RECORD_RUN(SET)
#undef SET
    return true;
}

std::string stateJson(const eng::World& w, const std::string& extraJson) {
    json out = json::object();
    auto* db = w.find<PlayerDatabase>();
    // This replaces the whole object, so it has to come before the other keys are added. It also
    // puts "persisted" and "run" at the top level, where applyRecordJson looks for them.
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
        // Not in the run list, so loading a record does not read it back. Without a database this
        // line creates "run" itself.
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
    // The text is already JSON; parsing it nests it as an object rather than as one quoted string.
    if (!extraJson.empty()) out["runStats"] = json::parse(extraJson, nullptr, false);
    return out.dump(2) + "\n";
}

// ------------------------------------------------------------ kept recordings

namespace {

namespace fs = std::filesystem;

struct Shelved {
    std::string name;
    int score;
};

// "run-YYYYMMDD-HHMMSS-NNN-sSCORE.txt": names sort by time.
bool readName(const std::string& name, Shelved& out) {
    int score = 0;
    char tail[8] = {};
    unsigned date = 0, time = 0, seq = 0;
    if (std::sscanf(name.c_str(), "run-%8u-%6u-%3u-s%d.%3s", &date, &time, &seq, &score, tail) != 5) return false;
    // The length check keeps the fixed offsets that store uses, up to character 23, inside the
    // name.
    if (std::string(tail) != "txt" || name.size() < 24) return false;
    out = {name, score};
    return true;
}

}  // namespace

std::vector<std::string> ReplayShelf::list(const std::string& dataDir) {
    std::vector<std::string> out;
    // With an error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(fs::path(dataDir) / "replays", ec)) {
        Shelved s;
        if (e.is_regular_file(ec) && readName(e.path().filename().string(), s)) out.push_back(s.name);
    }
    // Oldest first, which the pruning in store relies on.
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the path written, or an empty string if the folder or the file could not be made.
// Pruning comes after the write, so a failed write costs no older recording.
std::string ReplayShelf::store(const std::string& dataDir, const std::string& text, int score) {
    fs::path dir = fs::path(dataDir) / "replays";
    if (!eng::Storage::createDirectory(dir.string())) return {};
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // UTC, so a change of time zone or to summer time does not upset the order of the names.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::vector<std::string> before = list(dataDir);
    // Several runs within a second keep their order by a sequence number.
    unsigned seq = 0;
    // Characters 4 to 18 are the time stamp and 20 to 22 the sequence number: if this second
    // already has 007, the new run gets 008.
    for (const std::string& n : before)
        if (n.compare(4, 15, stamp) == 0) seq = std::max(seq, unsigned(std::stoul(n.substr(20, 3))) + 1);
    char name[64];
    // The cap keeps the number at three digits, which both the sorting and the offsets above need.
    // A negative score is written as 0.
    std::snprintf(name, sizeof name, "run-%s-%03u-s%d.txt", stamp, std::min(seq, 999u), std::max(score, 0));
    fs::path path = dir / name;
    if (!eng::Storage::writeText(path.string(), text)) return {};

    // Keep the newest ten and the best; ties on the best keep the newest.
    std::vector<Shelved> all;
    // Listed again so that the new file takes part in the choice.
    for (const std::string& n : list(dataDir)) {
        Shelved s;
        if (readName(n, s)) all.push_back(s);
    }
    size_t best = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].score >= all[best].score) best = i;
    // Adding kKeep to i, rather than subtracting it from the size, avoids unsigned wrap-around
    // when there are few files. With kKeep at ten and 12 files, i is 0 and 1; if 0 is the best,
    // only 1 goes and eleven remain.
    for (size_t i = 0; i + kKeep < all.size(); ++i) {
        if (i == best) continue;
        std::error_code ec;
        // A failed removal is ignored; the file is still among the oldest at the next store and is
        // tried again then.
        fs::remove(dir / all[i].name, ec);
    }
    return path.string();
}

}  // namespace talvo
