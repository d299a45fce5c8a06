#pragma once
// The save-file tests' shared records: a file with a non-default value in
// every member, the values it loads as, and the first-launch values.
#include "game/StateFixture.h"

namespace talvo::testing {

inline const char* kOk = "로드 완벽하게 성공";

// Non-default values in every field, so that a field that fails to load shows.
inline nlohmann::ordered_json fullRecord() {
    return nlohmann::ordered_json::parse(
        R"({"firstPlayer":false,"itemSelect":5,"skillSelect":2,"bGMvalue":false,"sfxValue":false,"arrow":false,)"
        R"("symmetry":true,"skillLv":[1,2,3,4],"itemBuy":[true,true,false,false,true,true,false,true],)"
        R"("bestScore":4200,"emblemLv":3,"gold":1500,"goldPlusAd":true})");
}
inline Persisted fullValues() {
    return {false, false, false, false, true, true, 5, 2, 4200, 3, 1500, {1, 2, 3, 4},
            {true, true, false, false, true, true, false, true}};
}
inline Persisted firstRunValues() {
    return {true, true, true, true, true, false, 0, 0, 0, 0, 0, {0, 0, 0, 0}, std::vector<bool>(8, false)};
}

inline PlayerDatabase& db(eng::Harness& h) { return *h.world.find<PlayerDatabase>(); }
inline SaveManager& saver(eng::Harness& h) { return *h.world.find<SaveManager>(); }

}  // namespace talvo::testing
