#include "game/state/SaveManager.h"

#include "game/state/PlayerDatabase.h"
#include "game/state/SaveNotice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace talvo {

SaveData fromDatabase(const PlayerDatabase& db) {
    SaveData d;
    d.firstPlayer = db.FirstPlayer;
    d.goldPlusAd = db.GoldPlusAd;
    d.bestScore = db.BestScore;
    d.emblemLv = db.EmblemLv;
    d.gold = db.Gold;
    d.itemSelect = db.ItemSelect;
    d.skillSelect = db.SkillSelect;
    d.bGMvalue = db.BGMvalue;
    d.sfxValue = db.SfxValue;
    d.arrow = db.Arrow;
    d.symmetry = db.Symmetry;
    d.skillLv.assign(db.SkillLv.begin(), db.SkillLv.end());
    d.itemBuy.assign(db.ItemBuy.begin(), db.ItemBuy.end());
    return d;
}

namespace {

void toDatabase(const SaveData& d, PlayerDatabase& db) {
    db.FirstPlayer = d.firstPlayer;
    db.GoldPlusAd = d.goldPlusAd;
    db.BestScore = d.bestScore;
    db.EmblemLv = d.emblemLv;
    db.Gold = d.gold;
    db.ItemSelect = d.itemSelect;
    db.SkillSelect = d.skillSelect;
    db.BGMvalue = d.bGMvalue;
    db.SfxValue = d.sfxValue;
    db.Arrow = d.arrow;
    db.Symmetry = d.symmetry;
    // The record's list lengths decide how many entries are taken.
    for (size_t i = 0; i < db.SkillLv.size() && i < d.skillLv.size(); ++i) db.SkillLv[i] = d.skillLv[i];
    for (size_t i = 0; i < db.ItemBuy.size() && i < d.itemBuy.size(); ++i) db.ItemBuy[i] = d.itemBuy[i];
}

// The numbered copies <name>.bad.N of unreadable files, by N (any number
// that fits 18 digits; one past that is never a name we gave).
std::vector<std::pair<uint64_t, std::string>> keptCopies(const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    std::vector<std::pair<uint64_t, std::string>> out;
    const std::string prefix = name + ".bad.";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string f = it->path().filename().string();
        if (f.size() <= prefix.size() || f.compare(0, prefix.size(), prefix) != 0 || f.size() > prefix.size() + 18)
            continue;
        uint64_t n = 0;
        bool digits = true;
        for (size_t i = prefix.size(); i < f.size(); ++i) {
            digits = digits && f[i] >= '0' && f[i] <= '9';
            n = n * 10 + uint64_t(f[i] - '0');
        }
        if (digits) out.push_back({n, it->path().string()});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Temporary files left by a game killed in the middle of a save. One game
// runs on a data folder, so any found at start are no one's.
void removeLeftovers(const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string prefix = name + ".tmp";
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0) stale.push_back(it->path());
    for (auto& p : stale) fs::remove(p, ec);
}

const char* errorText(int e) { return e ? std::strerror(e) : "unknown error"; }

}  // namespace

void SaveManager::onCreate() {
    bool copy = instance.get() && instance.get() != this;
    if (copy) {
        eng::destroy(object());
        // The surviving notice counts scenes by the copies they bring along.
        if (auto* n = instance->object().get<SaveNotice>()) n->newScene();
    } else {
        object().keepAcrossScenes();
        instance = eng::Ref<SaveManager>(this);
        if (!object().get<SaveNotice>()) object().add<SaveNotice>();
    }
    database = eng::find<PlayerDatabase>();
    if (auto* db = database.get()) {
        for (int v : db->SkillLv) saveData.skillLv.push_back(v);
        for (bool v : db->ItemBuy) saveData.itemBuy.push_back(v);
    }
    saveDirectory = eng::Storage::dataDir() + "/JsonFolder";
    saveFilename = "/JsonSaveFile.txt";
    if (!eng::Storage::createDirectory(saveDirectory)) eng::Log::line("save folder could not be created: " + saveDirectory);
    // A copy on its way out does not reload: the surviving instance already
    // holds the state, and a save that failed before the scene change would
    // otherwise be undone by the older file.
    if (!copy) {
        removeLeftovers(saveDirectory, saveFilename.substr(1));
        Load();
    }
}

void SaveManager::failed() {
    if (auto* n = object().get<SaveNotice>()) n->failed();
}

// Gives the unreadable file the next free .bad.N name (a link, so even an
// over-size file costs nothing), then drops all but the last few.
bool SaveManager::keepAsideNow() {
    const std::string path = savePath();
    const std::string name = saveFilename.substr(saveFilename.find_last_of('/') + 1);
    auto kept = keptCopies(saveDirectory, name);
    uint64_t next = kept.empty() ? 1 : kept.back().first + 1;
    // A name already taken (by the player, or past what is counted) is
    // never written over.
    std::string dest;
    for (int tries = 0; tries < 1000 && (dest.empty() || eng::Storage::exists(dest)); ++tries)
        dest = path + ".bad." + std::to_string(next++);
    bool ok = !eng::Storage::exists(dest) && eng::Storage::linkAs(path, dest);
    // Where links are not possible: a small file is written out again from
    // memory, a large one moved.
    if (!ok && !eng::Storage::exists(dest)) {
        if (!asideTooLarge_) ok = eng::Storage::writeText(dest, unreadableText_);
        else ok = std::rename(path.c_str(), dest.c_str()) == 0;
    }
    if (!ok) {
        eng::Log::line("save skipped: could not keep the unreadable file aside as " + dest);
        return false;
    }
    eng::Log::line("unreadable save file kept as " + dest);
    for (size_t i = 0; i + kKeptBad < kept.size() + 1; ++i) std::remove(kept[i].second.c_str());
    keepAside_ = false;
    asideTooLarge_ = false;
    unreadableText_.clear();
    unreadableText_.shrink_to_fit();
    return true;
}

bool SaveManager::Save() {
    database = eng::find<PlayerDatabase>();
    auto* db = database.get();
    if (!db) {
        // Writing the defaults would wipe the player's progress.
        eng::Log::line("save skipped: no PlayerDatabase");
        return false;
    }
    saveData = fromDatabase(*db);
    if (heldBack_) {
        failed();
        return false;
    }
    if (keepAside_ && !keepAsideNow()) {
        failed();
        return false;
    }
    const std::string path = savePath();
    if (!eng::Storage::writeText(path, toJson(saveData))) {
        eng::Log::line("save failed: " + path);
        failed();
        return false;
    }
    eng::Log::line("저장 완료");
    if (auto* n = object().get<SaveNotice>()) n->cleared();
    return true;
}

void SaveManager::Load() {
    const std::string path = savePath();
    eng::Storage::ReadResult file = eng::Storage::readFile(path, maxSaveBytes());
    switch (file.status) {
        case eng::Storage::ReadStatus::Missing: eng::Log::line("파일 없음"); return;
        case eng::Storage::ReadStatus::Failed:
            eng::Log::line(std::string("save file could not be read (") + errorText(file.error) +
                           "), saving held back: " + path);
            heldBack_ = true;
            failed();
            return;
        case eng::Storage::ReadStatus::TooLarge:
            eng::Log::line("save file too large, nothing loaded: " + path);
            keepAside_ = true;
            asideTooLarge_ = true;
            return;
        case eng::Storage::ReadStatus::Ok: break;
    }
    database = eng::find<PlayerDatabase>();
    auto* db = database.get();
    // Whatever the file lacks or gets wrong keeps the record's own value.
    SaveData read = db ? fromDatabase(*db) : saveData;
    std::vector<std::string> ignored;
    SaveRead result = readJson(file.text, read, ignored);
    if (result == SaveRead::Unreadable) {
        eng::Log::line("save file unreadable, nothing loaded: " + path);
        keepAside_ = true;
        unreadableText_ = std::move(file.text);
        return;
    }
    saveData = std::move(read);
    if (db) toDatabase(saveData, *db);
    if (result == SaveRead::Partial) {
        std::string names;
        for (auto& n : ignored) names += (names.empty() ? "" : ", ") + n;
        eng::Log::line("save file: kept own values for " + names);
        return;
    }
    eng::Log::line("로드 완벽하게 성공");
}

void SaveManager::onPause(bool paused) {
    if (paused) {
        bPaused = true;
        Save();
        eng::Log::line("홈 누름");
    } else if (bPaused) {
        bPaused = false;
        eng::Log::line("돌아ㅗㅁ");
    }
}

void SaveManager::onQuit() { Save(); }

}  // namespace talvo
