#pragma once
// The plain record of the progress that outlives the app: what the save file
// holds, member for member and in this order.
#include <cstddef>
#include <string>
#include <vector>

namespace talvo {

struct SaveData {
    bool firstPlayer = false;
    int itemSelect = 0;
    int skillSelect = 0;
    bool bGMvalue = false;
    bool sfxValue = false;
    bool arrow = false;
    bool symmetry = false;
    std::vector<int> skillLv;
    std::vector<bool> itemBuy;
    int bestScore = 0;
    int emblemLv = 0;
    int gold = 0;
    bool goldPlusAd = false;
};

// One line of JSON, no whitespace, the thirteen members in declaration order.
std::string toJson(const SaveData& data);

// What reading a save text found.
enum class SaveRead {
    Ok,          // every member taken
    Partial,     // some members kept their previous value (listed in `ignored`)
    Unreadable,  // not one JSON object (with only whitespace after it): nothing taken
};

// The largest text readJson takes; a larger file is not one of ours.
size_t maxSaveBytes();

// Reads `text` over `into`, member by member and by name (any order, other
// members ignored). A member that is missing, of the wrong type or out of
// range (a number of any size or form) leaves its field as it was and is
// named in `ignored`; the lists keep their length, taking the file's first
// entries and checking each one.
SaveRead readJson(const std::string& text, SaveData& into, std::vector<std::string>& ignored);

}  // namespace talvo
