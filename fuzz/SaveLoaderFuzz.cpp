// Fuzz target for the save loader: each input is put in place as the save
// file and read by the real SaveManager at creation, then saved and read
// back. Checks: no crash (the sanitizers watch memory and undefined
// behaviour), the file after the save is a valid thirteen-member file, a
// reload gives the same record, and an unreadable input is kept aside byte
// for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "fuzz/FuzzFolder.h"
#include "game/state/PlayerDatabase.h"
#include "game/state/SaveData.h"
#include "game/state/SaveManager.h"

namespace fs = std::filesystem;
using namespace talvo;

namespace {

// Set once in LLVMFuzzerInitialize, then shared by every input; each run wipes and refills the
// JsonFolder beneath it.
std::string gDir;

// The database is made first, with four skill levels and eight items in place, so it already
// exists when the SaveManager is created and reads the file.
void buildScene(eng::World& w) {
    auto& db = w.create("PlayerDatabase").add<PlayerDatabase>();
    db.SkillLv = {0, 0, 0, 0};
    db.ItemBuy = std::vector<bool>(8, false);
    w.create("SaveManager").add<SaveManager>();
}

// Binary mode keeps the bytes as they are, which the comparison with the raw input needs. A file
// that cannot be opened reads as empty.
std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Aborting is what makes libFuzzer report the current input as a crash.
[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz-save: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

SaveData record(eng::World& w) {
    auto* db = w.find<PlayerDatabase>();
    if (!db) fail("no PlayerDatabase");
    return fromDatabase(*db);
}

// One object, the thirteen members in order with the right kinds, in the
// compact one-line form.
void checkWellFormed(const std::string& text) {
    // With exceptions off, a parse error comes back as a discarded value. The ordered type keeps
    // members as written; the order check and the final dump both depend on that.
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) fail("saved file is not a JSON object", text);
    static const char* names[] = {"firstPlayer", "itemSelect", "skillSelect", "bGMvalue", "sfxValue",
                                  "arrow",       "symmetry",   "skillLv",     "itemBuy",  "bestScore",
                                  "emblemLv",    "gold",       "goldPlusAd"};
    // Checked before the loop, since it keeps i at 12 or below and so names[i] inside the table.
    if (j.size() != 13) fail("saved file does not have thirteen members", text);
    size_t i = 0;
    for (auto& [k, v] : j.items()) {
        if (k != names[i]) fail("member out of order", k);
        bool isBool = k == "firstPlayer" || k == "bGMvalue" || k == "sfxValue" || k == "arrow" || k == "symmetry" ||
                      k == "goldPlusAd";
        if (isBool && !v.is_boolean()) fail("not a boolean", k);
        if (k == "skillLv" && !(v.is_array() && v.size() == 4)) fail("skillLv is not four entries", text);
        if (k == "itemBuy" && !(v.is_array() && v.size() == 8)) fail("itemBuy is not eight entries", text);
        ++i;
    }
    // The loop has proved this key present; on a missing one, operator[] would insert a null.
    for (auto& e : j["skillLv"])
        if (!e.is_number_integer() || e.get<int>() < 0 || e.get<int>() > 4) fail("skill level out of range", text);
    for (auto& e : j["itemBuy"])
        if (!e.is_boolean()) fail("itemBuy entry is not a boolean", text);
    // Dumping without an indent adds no whitespace, so a file holding {"gold": 5} would differ
    // from its dump {"gold":5}.
    if (j.dump() != text) fail("saved file is not in the compact form", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDir = talvo::fuzz::makeFolder("save");
    if (gDir.empty()) fail("no temporary folder");
    eng::Storage::setDataDir(gDir);
    eng::Log::setStderr(false);
    eng::World::registerScene("FuzzSave", buildScene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string folder = gDir + "/JsonFolder";
    const std::string path = folder + "/JsonSaveFile.txt";
    std::error_code ec;
    // Also clears a .bad.1 left by an earlier input, which would otherwise fail the next readable
    // one.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the whole input is written
    // before any world loads it.
    std::ofstream(path, std::ios::binary) << input;

    SaveData expected;
    bool unreadable = false;
    {
        // Sized like the database in buildScene, so this direct read starts from the same shape as
        // the SaveManager's.
        SaveData probe;
        probe.skillLv.assign(4, 0);
        probe.itemBuy.assign(8, false);
        std::vector<std::string> ignored;
        unreadable = readJson(input, probe, ignored) == SaveRead::Unreadable;
    }
    {
        // Opened before the scene loads, because the message about an unreadable file is looked
        // for in what loading logs.
        eng::LogCapture log;
        eng::World w;
        w.loadSceneNow("FuzzSave");
        auto* saver = w.find<SaveManager>();
        if (!saver) fail("no SaveManager");
        if (!saver->Save()) fail("save failed");
        checkWellFormed(readFile(path));
        // Copied out before the world goes at the end of this block; the reload below is compared
        // with it.
        expected = record(w);
        // Fails both ways: an unreadable input without the message, or a readable one with it.
        if (unreadable != log.containsSubstring("save file unreadable")) fail("unreadable input not told apart");
    }
    const std::string bad = path + ".bad.1";
    if (unreadable) {
        if (readFile(bad) != input) fail("unreadable input not kept byte for byte");
    } else if (fs::exists(bad)) {
        fail("a readable input was kept aside");
    }
    {
        // A new world shares no objects with the first, so its record has to come from the file
        // just saved.
        eng::World w;
        w.loadSceneNow("FuzzSave");
        SaveData again = record(w);
        if (toJson(again) != toJson(expected)) fail("reload differs", toJson(again) + " vs " + toJson(expected));
    }
    return 0;
}
