#include "game/state/SaveManager.h"

#include "game/state/PlayerDatabase.h"

namespace talvo {
namespace {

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

}  // namespace

void SaveManager::onCreate() {
    bool copy = instance.get() && instance.get() != this;
    if (copy) {
        eng::destroy(object());
    } else {
        object().keepAcrossScenes();
        instance = eng::Ref<SaveManager>(this);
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
    if (!copy) Load();
}

void SaveManager::Save() {
    database = eng::find<PlayerDatabase>();
    auto* db = database.get();
    if (!db) {
        // Writing the defaults would wipe the player's progress.
        eng::Log::line("save skipped: no PlayerDatabase");
        return;
    }
    saveData = fromDatabase(*db);
    const std::string path = savePath();
    if (keepAside_) {
        if (!eng::Storage::writeText(path + ".bad", unreadableText_)) {
            eng::Log::line("save skipped: could not keep the unreadable file aside as " + path + ".bad");
            return;
        }
        eng::Log::line("unreadable save file kept as " + path + ".bad");
        keepAside_ = false;
        unreadableText_.clear();
        unreadableText_.shrink_to_fit();
    }
    if (!eng::Storage::writeText(path, toJson(saveData))) {
        eng::Log::line("save failed: " + path);
        return;
    }
    eng::Log::line("저장 완료");
}

void SaveManager::Load() {
    const std::string path = savePath();
    if (!eng::Storage::exists(path)) {
        eng::Log::line("파일 없음");
        return;
    }
    auto text = eng::Storage::readText(path);
    if (!text) {
        eng::Log::line("save file could not be read: " + path);
        return;
    }
    database = eng::find<PlayerDatabase>();
    auto* db = database.get();
    // Whatever the file lacks or gets wrong keeps the record's own value.
    SaveData read = db ? fromDatabase(*db) : saveData;
    std::vector<std::string> ignored;
    SaveRead result = readJson(*text, read, ignored);
    if (result == SaveRead::Unreadable) {
        eng::Log::line("save file unreadable, nothing loaded: " + path);
        keepAside_ = true;
        unreadableText_ = std::move(*text);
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
