#include "game/state/SaveData.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace talvo {
namespace {

// Our own files are a few hundred bytes; anything this large is not one.
constexpr size_t kMaxSaveBytes = 1 << 20;

using Json = nlohmann::json;

bool readInt(const Json& v, int lo, int hi, int& out) {
    int64_t n = 0;
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        n = int64_t(u);
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else {
        return false;
    }
    if (n < lo || n > hi) return false;
    out = int(n);
    return true;
}

bool readBool(const Json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

}  // namespace

std::string toJson(const SaveData& d) {
    nlohmann::ordered_json j;
    j["firstPlayer"] = d.firstPlayer;
    j["itemSelect"] = d.itemSelect;
    j["skillSelect"] = d.skillSelect;
    j["bGMvalue"] = d.bGMvalue;
    j["sfxValue"] = d.sfxValue;
    j["arrow"] = d.arrow;
    j["symmetry"] = d.symmetry;
    j["skillLv"] = nlohmann::ordered_json::array();
    for (int v : d.skillLv) j["skillLv"].push_back(v);
    j["itemBuy"] = nlohmann::ordered_json::array();
    for (bool v : d.itemBuy) j["itemBuy"].push_back(v);
    j["bestScore"] = d.bestScore;
    j["emblemLv"] = d.emblemLv;
    j["gold"] = d.gold;
    j["goldPlusAd"] = d.goldPlusAd;
    return j.dump();
}

SaveRead readJson(const std::string& text, SaveData& into, std::vector<std::string>& ignored) {
    ignored.clear();
    if (text.size() > kMaxSaveBytes) return SaveRead::Unreadable;
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return SaveRead::Unreadable;

    const int intMax = std::numeric_limits<int>::max();
    auto member = [&](const char* name) -> const Json* {
        auto it = j.find(name);
        if (it == j.end()) {
            ignored.push_back(name);
            return nullptr;
        }
        return &*it;
    };
    auto boolean = [&](const char* name, bool& field) {
        if (const Json* v = member(name); v && !readBool(*v, field)) ignored.push_back(name);
    };
    auto integer = [&](const char* name, int lo, int hi, int& field) {
        if (const Json* v = member(name); v && !readInt(*v, lo, hi, field)) ignored.push_back(name);
    };
    // Entry by entry: a bad or missing entry keeps the record's value.
    auto list = [&](const char* name, auto& field, auto readEntry) {
        const Json* v = member(name);
        if (!v) return;
        if (!v->is_array()) {
            ignored.push_back(name);
            return;
        }
        for (size_t i = 0; i < field.size(); ++i) {
            bool ok = false;
            if (i < v->size()) ok = readEntry((*v)[i], i);
            if (!ok) ignored.push_back(std::string(name) + "[" + std::to_string(i) + "]");
        }
    };

    boolean("firstPlayer", into.firstPlayer);
    integer("itemSelect", 0, 7, into.itemSelect);
    integer("skillSelect", 0, 3, into.skillSelect);
    boolean("bGMvalue", into.bGMvalue);
    boolean("sfxValue", into.sfxValue);
    boolean("arrow", into.arrow);
    boolean("symmetry", into.symmetry);
    list("skillLv", into.skillLv, [&](const Json& e, size_t i) { return readInt(e, 0, 4, into.skillLv[i]); });
    list("itemBuy", into.itemBuy, [&](const Json& e, size_t i) {
        bool b = false;
        if (!readBool(e, b)) return false;
        into.itemBuy[i] = b;
        return true;
    });
    integer("bestScore", 0, intMax, into.bestScore);
    integer("emblemLv", 0, 9, into.emblemLv);
    integer("gold", 0, intMax, into.gold);
    boolean("goldPlusAd", into.goldPlusAd);
    return ignored.empty() ? SaveRead::Ok : SaveRead::Partial;
}

}  // namespace talvo
