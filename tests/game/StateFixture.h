/*
 * Gives each test a fresh data folder and the means to check what was saved against what is in
 * memory. SetUp registers the game and points eng::Storage at the folder before the test body
 * runs, and TearDown deletes it. In between, a test can seed the save with writeSave and judge the
 * result with readSave and expectWellFormed, or reduce a PlayerDatabase to a Persisted value and
 * compare that.
 */
#pragma once
// A temporary data folder per test, and helpers to read and write the save
// file and to compare the persisted part of the record.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveManager.h"
#include "scenes/Game.h"
#include "ProcessTag.h"

namespace talvo::testing {

// The thirteen persisted fields of the record, comparable as one value.
struct Persisted {
    bool firstPlayer, bgm, sfx, arrow, symmetry, goldPlusAd;
    int itemSelect, skillSelect, bestScore, emblemLv, gold;
    std::vector<int> skillLv;
    std::vector<bool> itemBuy;
    // Compares member by member, so a new field joins in by itself; persisted() and the printer
    // below must be extended by hand.
    bool operator==(const Persisted&) const = default;
};

inline Persisted persisted(const PlayerDatabase& db) {
    // Filled by position: the order must follow the struct, as two swapped bools or ints would
    // still compile.
    return {db.FirstPlayer, db.BGMvalue,   db.SfxValue,    db.Arrow,     db.Symmetry, db.GoldPlusAd, db.ItemSelect,
            db.SkillSelect, db.BestScore,  db.EmblemLv,    db.Gold,      db.SkillLv,  db.ItemBuy};
}

inline std::ostream& operator<<(std::ostream& os, const Persisted& p) {
    os << "{first " << p.firstPlayer << " bgm " << p.bgm << " sfx " << p.sfx << " arrow " << p.arrow << " sym "
       << p.symmetry << " ad " << p.goldPlusAd << " item " << p.itemSelect << " skill " << p.skillSelect << " best "
       << p.bestScore << " emblem " << p.emblemLv << " gold " << p.gold << " lv [";
    for (int v : p.skillLv) os << v << ' ';
    os << "] buy [";
    for (bool v : p.itemBuy) os << v << ' ';
    return os << "]}";
}

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        talvo::registerGame();
        // One counter for the whole process numbers the folders 0, 1, 2 and so on; the process tag
        // keeps test programs running side by side apart.
        static std::atomic<int> n{0};
        dir = std::filesystem::temp_directory_path() /
              ("talvo-state-" + testtools::processTag() + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::Storage::setDataDir(dir.string());
    }
    void TearDown() override {
        eng::Storage::setDataDir("");
        std::filesystem::remove_all(dir);
    }

    // SetUp does not create this subfolder, so a test can begin with no save at all; writeSave
    // makes it when needed.
    std::string folder() const { return (dir / "JsonFolder").string(); }
    std::string savePath() const { return folder() + "/JsonSaveFile.txt"; }
    std::string badPath(int n = 1) const { return savePath() + ".bad." + std::to_string(n); }
    bool exists(const std::string& p) const { return std::filesystem::exists(p); }

    void writeSave(const std::string& text) const {
        std::filesystem::create_directories(folder());
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // the function returns.
        std::ofstream(savePath(), std::ios::binary) << text;
    }
    // A missing file reads as an empty string, just like an empty one; exists() tells them apart.
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string readSave() const { return readFile(savePath()); }

    // The file as our own format requires it: one object, the thirteen
    // members in order, lists of 4 and 8, one line without whitespace.
    void expectWellFormed(const std::string& text) const {
        // With exceptions off, bad JSON comes back as a discarded value. The ordered type keeps
        // the file's member order, which the key check needs.
        auto j = nlohmann::ordered_json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << text;
        ASSERT_TRUE(j.is_object());
        std::vector<std::string> keys;
        for (auto& [k, v] : j.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"firstPlayer", "itemSelect", "skillSelect", "bGMvalue", "sfxValue",
                                                  "arrow", "symmetry", "skillLv", "itemBuy", "bestScore", "emblemLv",
                                                  "gold", "goldPlusAd"}));
        EXPECT_EQ(j["skillLv"].size(), 4u);
        EXPECT_EQ(j["itemBuy"].size(), 8u);
        // Writing the parsed value out again gives the compact form, so even one extra space or a
        // final line break fails here.
        EXPECT_EQ(text, j.dump()) << "not in the compact one-line form";
    }

    std::filesystem::path dir;
};

}  // namespace talvo::testing
