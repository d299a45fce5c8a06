// The save file: first launch, round trip, reading by name, the app's pause
// and quit, and files that are damaged or written by hand.
#include <climits>
#include <functional>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "game/SaveFixture.h"

using namespace talvo;
using namespace talvo::testing;

// Checks what the save manager takes from the file when a scene loads and what it writes back.
// Most tests put a text in the save folder, load the Shop scene in a harness, and compare the
// database with an expected set of values. Closing one harness and opening another stands for a
// restart, so what the second one sees must have come from disk. The bad files are a table: an
// unreadable text gives first-run values and is kept aside at the next save, while a readable one
// loses just the members that do not fit.
class SaveFile : public StateTest {};

TEST_F(SaveFile, FirstLaunchKeepsFirstRunValuesAndFirstSaveWritesFullLists) {
    eng::Harness h;
    h.load("Shop");
    EXPECT_EQ(h.log.count("파일 없음"), 1);
    EXPECT_FALSE(h.log.contains(kOk));
    EXPECT_EQ(persisted(db(h)), firstRunValues());
    EXPECT_TRUE(std::filesystem::is_directory(folder())) << "the folder is made at start";
    // Starting up makes the folder but no file; the first one comes from the save below.
    EXPECT_FALSE(exists(savePath()));

    saver(h).Save();
    EXPECT_TRUE(h.log.contains("저장 완료"));
    // The whole text is compared, so member order and the absence of spaces count too. Both lists
    // are written at full length, four levels and eight items, even when nothing has been bought.
    EXPECT_EQ(readSave(),
              R"({"firstPlayer":true,"itemSelect":0,"skillSelect":0,"bGMvalue":true,"sfxValue":true,"arrow":true,)"
              R"("symmetry":true,"skillLv":[0,0,0,0],"itemBuy":[false,false,false,false,false,false,false,false],)"
              R"("bestScore":0,"emblemLv":0,"gold":0,"goldPlusAd":false})");
}

TEST_F(SaveFile, SaveThenLoadReturnsEveryField) {
    {
        eng::Harness h;
        h.load("Shop");
        auto& d = db(h);
        d.FirstPlayer = false;
        d.ItemSelect = 5;
        d.SkillSelect = 2;
        d.BGMvalue = false;
        d.SfxValue = false;
        d.Arrow = false;
        d.Symmetry = true;
        // These are the values of fullRecord(), so the file can be compared with its dump byte for
        // byte.
        d.SkillLv = {1, 2, 3, 4};
        d.ItemBuy = {true, true, false, false, true, true, false, true};
        d.BestScore = 4200;
        d.EmblemLv = 3;
        d.Gold = 1500;
        d.GoldPlusAd = true;
        saver(h).Save();
    }
    EXPECT_EQ(readSave(), fullRecord().dump());
    expectWellFormed(readSave());

    // The first harness is gone by now, so these values can come only from the file.
    eng::Harness h;
    h.load("Shop");
    EXPECT_EQ(h.log.count(kOk), 1);
    EXPECT_EQ(persisted(db(h)), fullValues());
}

TEST_F(SaveFile, MembersInAnyOrderAndUnknownMembersLoadTheSame) {
    auto full = fullRecord();
    nlohmann::ordered_json reversed;
    reversed["version"] = 7;
    std::vector<std::string> keys;
    for (auto& [k, v] : full.items()) keys.push_back(k);
    // ordered_json keeps insertion order, so walking the keys backwards really writes the members
    // in reverse.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed[*it] = full[*it];
    // The nested "gold" must not be mistaken for the record's own: the expected gold is 1500, not
    // -1.
    reversed["extra"] = {{"nested", {1, 2, 3}}, {"gold", -1}};
    writeSave(reversed.dump(2));  // spaces and line breaks are fine to read

    eng::Harness h;
    h.load("Shop");
    EXPECT_EQ(h.log.count(kOk), 1);
    EXPECT_EQ(persisted(db(h)), fullValues());
    // The next save writes our own form again.
    saver(h).Save();
    // Unknown members are dropped, and the order and compact form are back.
    EXPECT_EQ(readSave(), full.dump());
}

TEST_F(SaveFile, BackgroundForegroundAndQuit) {
    eng::Harness h;
    h.load("Shop");
    h.step();
    // Drops the lines logged while loading, so the exact comparisons below see only the pause and
    // resume lines.
    h.log.clear();

    // Coming back without having left says nothing.
    h.world.queuePause(false);
    h.step();
    EXPECT_TRUE(h.log.lines().empty());

    db(h).Gold = 321;
    h.world.queuePause(true);
    h.step();
    // The order matters: the save is finished before the pause itself is logged.
    EXPECT_EQ(h.log.lines(), (std::vector<std::string>{"저장 완료", "홈 누름"}));
    EXPECT_TRUE(saver(h).bPaused);
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 321);

    h.world.queuePause(false);
    h.step();
    // A second resume with no pause in between must add no second line, hence the count of 1
    // below.
    h.world.queuePause(false);
    h.step();
    EXPECT_EQ(h.log.count("돌아ㅗㅁ"), 1);
    EXPECT_FALSE(saver(h).bPaused);

    db(h).Gold = 654;
    h.world.queueQuit();
    h.step();
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 654);
}

// ------------------------------------------------------------ bad files

namespace {

// Assigning to an existing member keeps its place in the ordered record, so the text differs from
// the full one just in the edited values.
std::string withMember(std::function<void(nlohmann::ordered_json&)> edit) {
    auto j = fullRecord();
    edit(j);
    return j.dump();
}

// Works on the text rather than on parsed JSON, so it can write forms a dump would not produce,
// such as 1e400 or an escaped name. Only the first match is replaced. If from is absent, find
// returns npos and replace throws, so a case cannot silently test the unchanged text.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
}

// One file text and its expected outcome. Unreadable cases leave logLine and expect empty, because
// the test takes another branch and does not use them.
struct BadFile {
    const char* name;
    std::string text;
    bool unreadable;             // nothing taken, the file kept aside
    std::string logLine;         // the line naming what happened (besides the path)
    std::function<void(Persisted&)> expect;  // applied to the full values (or, if unreadable, ignored)
};

std::vector<BadFile> badFiles() {
    const Persisted first = firstRunValues();
    // Hands the first-run values to an edit as its second argument. Both captures are copies,
    // because the returned function is called after badFiles() has ended.
    auto keep = [first](std::function<void(Persisted&, const Persisted&)> f) {
        return [f, first](Persisted& e) { f(e, first); };
    };
    std::string full = fullRecord().dump();
    std::string deepInside = full;
    // Inserted just before the closing brace, so the record stays valid JSON with an unknown
    // member 100000 levels deep. A reader that recursed once per level could run out of stack.
    deepInside.insert(deepInside.size() - 1, ",\"deep\":" + std::string(100000, '[') + std::string(100000, ']'));
    const std::string kept = "save file: kept own values for ";
    return {
        {"truncated", full.substr(0, full.size() / 2), true, "", {}},
        {"empty", "", true, "", {}},
        {"not an object", "[1,2,3]", true, "", {}},
        {"a bare string", "\"gold\"", true, "", {}},
        {"binary junk", std::string("\x00\xff\xfe{\"gold\":1}", 12), true, "", {}},
        {"deep nesting", std::string(200000, '['), true, "", {}},
        {"text after a NUL", full + std::string("\0junk", 5), true, "", {}},
        {"text after the object", full + " {}", true, "", {}},
        {"whitespace after the object", full + " \r\n\t", false, kOk, [](Persisted&) {}},
        // Names are compared after their escapes are decoded; a name given
        // twice takes its last value; a byte-order mark may open the file.
        {"escaped and repeated names",
         "\xEF\xBB\xBF" + replaced(replaced(full, "\"gold\":1500", "\"g\\u006fld\":1,\"gold\":1501"),
                                      "\"arrow\"", "\"\\u0061rrow\""),
         false, kOk, [](Persisted& e) { e.gold = 1501; }},
        {"a lone surrogate in a name", replaced(full, "\"gold\"", "\"\\ud800gold\""), true, "", {}},
        {"deep nesting in an unknown member", deepInside, false, kOk, [](Persisted&) {}},
        {"wrong types",
         withMember([](auto& j) {
             j["gold"] = "1500";
             j["arrow"] = 0;
             j["skillLv"] = "1234";
             // 5.0 equals a valid index but is written as a floating-point number, and that form
             // is refused.
             j["itemSelect"] = 5.0;
             j["emblemLv"] = nullptr;
             // List entries are judged one by one: the number at 1 and the string at 7 fall back,
             // the other six load. The log names members in the record's order, not in the order
             // of these edits.
             j["itemBuy"] = {true, 1, false, false, true, true, false, "true"};
         }),
         false, kept + "itemSelect, arrow, skillLv, itemBuy[1], itemBuy[7], emblemLv, gold",
         keep([](Persisted& e, const Persisted& f) {
             e.gold = f.gold;
             e.arrow = f.arrow;
             e.skillLv = f.skillLv;
             e.itemSelect = f.itemSelect;
             e.emblemLv = f.emblemLv;
             e.itemBuy[1] = f.itemBuy[1];
             e.itemBuy[7] = f.itemBuy[7];
         })},
        {"out of range",
         withMember([](auto& j) {
             // Each value lies just outside its range: 8 where 7 is the last index, 10 where 9 is
             // the top level, and negatives where 0 is the lowest. In skillLv the 5 and the -1
             // fall back while 3 and 4 load, giving 0, 0, 3, 4.
             j["itemSelect"] = 8;
             j["skillSelect"] = -1;
             j["emblemLv"] = 10;
             j["gold"] = -5;
             j["bestScore"] = -1;
             j["skillLv"] = {5, -1, 3, 4};
         }),
         false, kept + "itemSelect, skillSelect, skillLv[0], skillLv[1], bestScore, emblemLv, gold",
         keep([](Persisted& e, const Persisted& f) {
             e.itemSelect = f.itemSelect;
             e.skillSelect = f.skillSelect;
             e.emblemLv = f.emblemLv;
             e.gold = f.gold;
             e.bestScore = f.bestScore;
             e.skillLv[0] = f.skillLv[0];
             e.skillLv[1] = f.skillLv[1];
         })},
        {"range edges load",
         withMember([](auto& j) {
             // The counterpart of the case above: the last accepted values load without a
             // fallback, so a bound moved inward by one would fail here.
             j["itemSelect"] = 7;
             j["skillSelect"] = 3;
             j["emblemLv"] = 9;
             j["gold"] = 0;
             j["skillLv"] = {0, 4, 0, 4};
         }),
         false, kOk,
         [](Persisted& e) {
             e.itemSelect = 7;
             e.skillSelect = 3;
             e.emblemLv = 9;
             e.gold = 0;
             e.skillLv = {0, 4, 0, 4};
         }},
        {"short arrays",
         withMember([](auto& j) {
             // Two levels are present and two missing, so the result is 1, 2, 0, 0 and the log
             // names entries 2 and 3.
             j["skillLv"] = {1, 2};
             j["itemBuy"] = {true};
         }),
         false,
         kept + "skillLv[2], skillLv[3], itemBuy[1], itemBuy[2], itemBuy[3], itemBuy[4], itemBuy[5], itemBuy[6], itemBuy[7]",
         keep([](Persisted& e, const Persisted& f) {
             e.skillLv = {1, 2, 0, 0};
             // Starts from eight unbought items and then sets the single entry the file gave.
             e.itemBuy = f.itemBuy;
             e.itemBuy[0] = true;
         })},
        {"long arrays",
         withMember([](auto& j) {
             // Entries past the list's length are ignored, not checked: the 9 in sixth place is
             // above the top level of 4, yet the load still counts as complete.
             j["skillLv"] = {4, 3, 2, 1, 0, 9};
             j["itemBuy"] = {false, true, true, true, true, true, true, true, true, false};
         }),
         false, kOk,
         [](Persisted& e) {
             e.skillLv = {4, 3, 2, 1};
             e.itemBuy = {false, true, true, true, true, true, true, true};
         }},
        {"huge numbers",
         withMember([](auto& j) {
             // INT_MAX is the largest gold an int holds and must load; the best score below is one
             // more and must not.
             j["gold"] = INT_MAX;
             j["bestScore"] = int64_t(INT_MAX) + 1;
             // The largest unsigned 64-bit value. Cut down to 32 bits it would read as -1.
             j["itemSelect"] = 18446744073709551615ull;
             j["skillSelect"] = 1e19;
             // The smallest 64-bit integer, written as a subtraction because its magnitude does
             // not fit the literal. Its low 32 bits are zero, so a plain cast would give level 0,
             // which is also the fallback; the log line tells the two apart.
             j["emblemLv"] = -9223372036854775807ll - 1;
         }),
         false, kept + "itemSelect, skillSelect, bestScore, emblemLv",
         keep([](Persisted& e, const Persisted& f) {
             e.gold = INT_MAX;
             e.bestScore = f.bestScore;
             e.itemSelect = f.itemSelect;
             e.skillSelect = f.skillSelect;
             e.emblemLv = f.emblemLv;
         })},
        // A number is checked against its member's range whatever its size
        // or form: only that member keeps its value.
        {"numbers no int holds",
         replaced(replaced(replaced(full, "\"gold\":1500", "\"gold\":1e400"), "\"bestScore\":4200",
                           "\"bestScore\":" + std::string(5000, '9')),
                  "\"emblemLv\":3", "\"emblemLv\":-" + std::string(5000, '7') + ".5e-99999"),
         false, kept + "bestScore, emblemLv, gold",
         keep([](Persisted& e, const Persisted& f) {
             // 1e400 is beyond a double, 5000 nines are beyond any built-in integer, and the
             // emblem level shrinks to a tiny negative fraction. All three fall back, while the
             // rest of the record loads.
             e.gold = f.gold;
             e.bestScore = f.bestScore;
             e.emblemLv = f.emblemLv;
         })},
        {"just past int", replaced(full, "\"gold\":1500", "\"gold\":2147483648"), false, kept + "gold",
         keep([](Persisted& e, const Persisted& f) { e.gold = f.gold; })},
        {"missing members", R"({"gold":700,"skillLv":[2,2,2,2]})", false,
         kept + "firstPlayer, itemSelect, skillSelect, bGMvalue, sfxValue, arrow, symmetry, itemBuy, bestScore, "
                "emblemLv, goldPlusAd",
         keep([](Persisted& e, const Persisted& f) {
             // Here the base is the first-run values rather than the full ones, since the file
             // supplies just gold and skill levels.
             e = f;
             e.gold = 700;
             e.skillLv = {2, 2, 2, 2};
         })},
    };
}

}  // namespace

TEST_F(SaveFile, BadFilesKeepTheRecordsValuesAndTheNextSaveIsValid) {
    for (const auto& c : badFiles()) {
        SCOPED_TRACE(c.name);
        // Also removes files kept aside by earlier cases, so the checks on badPath() concern this
        // case alone.
        std::filesystem::remove_all(folder());
        writeSave(c.text);
        {
            eng::Harness h;
            // The record is read at creation; the lobby's first frame would
            // already clear the first-visit flag.
            h.load("Shop");
            auto& d = db(h);
            if (c.unreadable) {
                EXPECT_EQ(persisted(d), firstRunValues());
                EXPECT_TRUE(h.log.contains("save file unreadable, nothing loaded: " + savePath()));
                EXPECT_FALSE(h.log.contains(kOk));
                EXPECT_EQ(readSave(), c.text) << "nothing is replaced before the next save";
            } else {
                // The expectation starts as the full record, and the case then changes the members
                // that should differ.
                Persisted e = fullValues();
                c.expect(e);
                EXPECT_EQ(persisted(d), e);
                EXPECT_TRUE(h.log.contains(c.logLine)) << (h.log.lines().empty() ? "" : h.log.lines().back());
                // The success line is reserved for a load without fallbacks, so a list of kept
                // values excludes it.
                if (c.logLine != kOk) {
                    EXPECT_FALSE(h.log.contains(kOk));
                }
            }

            // A value none of the files contains, so reading it back proves that this save was
            // written.
            d.Gold = 4321;
            saver(h).Save();
            EXPECT_TRUE(h.log.contains("저장 완료"));
            expectWellFormed(readSave());
            EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 4321);
            if (c.unreadable) {
                ASSERT_TRUE(exists(badPath()));
                EXPECT_EQ(readFile(badPath()), c.text);
                // Kept aside once: later saves leave it alone.
                std::filesystem::remove(badPath());
                saver(h).Save();
                EXPECT_FALSE(exists(badPath()));
            } else {
                // A file that loaded in part is simply overwritten by the save; no copy is kept.
                EXPECT_FALSE(exists(badPath()));
            }
        }
        // And the written file loads cleanly.
        eng::Harness h;
        h.load("Shop");
        EXPECT_TRUE(h.log.contains(kOk));
        EXPECT_EQ(db(h).Gold, 4321);
    }
}

TEST_F(SaveFile, UnreadableFileIsKeptAsideBeforeTheQuitSave) {
    writeSave("garbage{{");
    eng::AppOptions o;
    o.headless = true;
    o.scene = "Shop";
    // The run ends after ten frames and the test never calls Save itself, so keeping the old file
    // aside and writing the new one both happen within the app's own run.
    o.frames = 10;
    o.dataDir = dir.string();
    eng::LogCapture log;
    EXPECT_EQ(eng::runHeadless(o, "Shop"), 0);
    EXPECT_EQ(readFile(badPath()), "garbage{{");
    expectWellFormed(readSave());
}
