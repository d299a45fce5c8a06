// Recorded runs, their replays, input scripts and the state dump, through
// the app as it runs from the command line.
#include <nlohmann/json.hpp>
#include <cstdlib>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <set>

#include "game/AppRun.h"
#include "game/bot/RunRecord.h"
#include "WebBuild.h"

using namespace talvo::testing;
namespace fs = std::filesystem;

namespace {

// File names only, without the folder, so callers put "replays/" in front before they read one.
std::vector<std::string> recordings(const TempDir& d) { return talvo::ReplayShelf::list(d.str()); }

}  // namespace

// Two bot runs with everything bought: one where the two plain chasers and a
// boss come, one where the five shuffled kinds do. Each replays headless to
// the same summary and the same dumped state, and never touches the save.
TEST(Replay, ARecordedRunReplaysToTheSameEnd) {
    SKIP_IN_WEB_BUILD("output capture");
    struct Case {
        const char* stage;
        const char* seconds;
        const char* seed;
    };
    const Case cases[] = {{"2", "75", "4"}, {"8", "60", "4"}};
    // Outside the loop on purpose: neither run has to meet every kind, only the two together.
    std::set<std::string> kinds;
    for (const Case& c : cases) {
        TempDir d(std::string("replay-") + c.stage);
        writeEverythingBought(d);
        AppResult rec = runApp({"--headless", "--bot", "--seed", c.seed, "--start-stage", c.stage, "--seconds", c.seconds,
                                "--data-dir", d.str(), "--dump-state", d / "recorded.json"});
        ASSERT_EQ(rec.rc, 0) << rec.err;
        auto shelf = recordings(d);
        ASSERT_EQ(shelf.size(), 1u);
        std::string file = d / ("replays/" + shelf[0]);
        // Read after the recorded run has ended, since that run may write the save itself. This is
        // the baseline that the replay must leave byte for byte.
        std::string save = readFile(d / "JsonFolder/JsonSaveFile.txt");

        // The replay is given no seed, start stage or bot flag, so all of these have to come out
        // of the recording for the two ends to match.
        AppResult rep = runApp({"--headless", "--replay", file, "--dump-state", d / "replayed.json"});
        ASSERT_EQ(rep.rc, 0) << rep.err;
        // Two empty summaries would compare equal, so the recorded one is first shown to hold
        // something.
        EXPECT_FALSE(summaryOf(rec.out).empty()) << rec.out;
        EXPECT_EQ(summaryOf(rep.out), summaryOf(rec.out)) << c.stage;
        EXPECT_EQ(rep.err.find("differs"), std::string::npos) << rep.err;
        std::string a = readFile(d / "recorded.json"), b = readFile(d / "replayed.json");
        EXPECT_EQ(b, a) << c.stage;
        EXPECT_EQ(readFile(d / "JsonFolder/JsonSaveFile.txt"), save) << "a replay leaves the save alone";
        EXPECT_EQ(recordings(d).size(), 1u) << "a replay is not recorded again";

        auto j = nlohmann::json::parse(a);
        // The stage is kept as text for the command line and turned into a number here: for "8", a
        // dump with StageClear at 7 fails and 8 or more passes.
        EXPECT_EQ(j["run"]["StageClear"].get<int>() >= std::atoi(c.stage), true);
        for (auto& k : j["runStats"]["kindsSeen"]) kinds.insert(k.get<std::string>());
    }
    for (const char* kind : {"Minion", "Morvik", "Skarn", "Daltor", "Vespar", "Brannok", "Quorin"})
        EXPECT_TRUE(kinds.count(kind)) << kind << " never came: the replays do not cover every kind";
    EXPECT_TRUE(kinds.count("BossMorvik")) << "the stage-2 boss";
}

#ifdef TALVO_HAVE_SDL
// A window run keeps its own frame times and 1280x720 pointer positions; its
// recording replays headless (1920x1080, its steps) to the same end.
TEST(Replay, AWindowRunReplaysHeadlessToTheSameEnd) {
    // The last argument 0 keeps a driver that is already set in the environment; the offscreen one
    // is only the fallback where there is no display.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TempDir d("replay-window");
    writeEverythingBought(d);
#ifdef __SANITIZE_ADDRESS__
    // The sound and font libraries load codecs they never free; not ours.
    __lsan_disable();
#endif
    AppResult rec = runApp({"--bot", "--scene", "Stage", "--seed", "3", "--seconds", "10", "--window", "1280x720",
                            "--data-dir", d.str(), "--dump-state", d / "window.json"},
                           true);
#ifdef __SANITIZE_ADDRESS__
    // Pairs with the disable above. Leak checking is off for the window run alone, so what the
    // replay below allocates is checked again.
    __lsan_enable();
#endif
    ASSERT_EQ(rec.rc, 0) << rec.err;
    auto shelf = recordings(d);
    ASSERT_EQ(shelf.size(), 1u);
    std::string file = d / ("replays/" + shelf[0]);
    std::string text = readFile(file);
    // A pointer position means nothing without its screen: 640,360 is the centre at 1280x720 but
    // well off it at 1920x1080. The recording therefore has to carry the size it was made at.
    EXPECT_NE(text.find("screen 1280 720\n"), std::string::npos);
    EXPECT_NE(text.find(" down 7 "), std::string::npos) << "the bot's stick finger is in the recording";

    AppResult rep = runApp({"--headless", "--replay", file, "--dump-state", d / "headless.json"});
    ASSERT_EQ(rep.rc, 0) << rep.err;
    EXPECT_FALSE(summaryOf(rec.out).empty()) << rec.out;
    EXPECT_EQ(summaryOf(rep.out), summaryOf(rec.out));
    EXPECT_EQ(readFile(d / "headless.json"), readFile(d / "window.json"));
}
#endif

// Makes a short real recording first, then damages copies of its text, so each refusal comes from
// the one thing that was changed.
TEST(Replay, ARecordingItCannotPlayIsRefused) {
    SKIP_IN_WEB_BUILD("output capture");
    TempDir d("replay-refused");
    AppResult rec = runApp({"--headless", "--scene", "Stage", "--frames", "30", "--data-dir", d.str()});
    ASSERT_EQ(rec.rc, 0) << rec.err;
    auto shelf = recordings(d);
    ASSERT_EQ(shelf.size(), 1u);
    std::string text = readFile(d / ("replays/" + shelf[0]));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix. It is an assert because the cases below replace the first line on the
    // strength of it.
    ASSERT_EQ(text.rfind("version " + std::string(talvo::version()) + "\n", 0), 0u) << text.substr(0, 80);

    struct Case {
        std::string text, says;
    };
    std::string other = text;
    // Replaces up to the first newline but not the newline itself, so the rest of the recording
    // stays as it was, line for line.
    other.replace(0, other.find('\n'), "version 0.0.1");
    // In order: a whole recording with a foreign version, the right version followed by an input
    // line but none of the rest, and a good recording with an unknown action at its end, where the
    // message must point to a line.
    const Case cases[] = {
        {other, "recorded by version 0.0.1"},
        {"version " + std::string(talvo::version()) + "\n10 press Q\n", "not a recording"},
        {text + "12 jump\n", "line "},
    };
    for (const Case& c : cases) {
        writeFile(d / "bad.txt", c.text);
        AppResult r = runApp({"--headless", "--replay", d / "bad.txt"});
        EXPECT_EQ(r.rc, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A file that cannot be opened ends with the same code as one that is refused.
    AppResult missing = runApp({"--headless", "--replay", d / "nowhere.txt"});
    EXPECT_EQ(missing.rc, 2);
}

// A hand-written script on top of a run: Q pressed at frame 90 is cast,
// which the dumped state shows from outside.
TEST(InputScriptRun, AScriptPlaysOnTopOfARunAndTheDumpShowsIt) {
    TempDir d("input-script");
    writeFile(d / "q.txt", "# cast Q once\n90 press Q\n");
    // The run stops at frame 100, ten frames after the press, so the cooldown is still counting
    // down when the state is dumped.
    AppResult with = runApp({"--headless", "--scene", "Stage", "--frames", "100", "--data-dir", d.str(), "--input",
                             d / "q.txt", "--dump-state", d / "with.json"});
    // The same run without the script is the control: its first cooldown stays at 0, so the one
    // above can only come from the scripted key.
    AppResult without = runApp({"--headless", "--scene", "Stage", "--frames", "100", "--data-dir", d.str(),
                                "--dump-state", d / "without.json"});
    ASSERT_EQ(with.rc, 0) << with.err;
    ASSERT_EQ(without.rc, 0) << without.err;
    auto a = nlohmann::json::parse(readFile(d / "with.json"));
    auto b = nlohmann::json::parse(readFile(d / "without.json"));
    EXPECT_GT(a["cooldownsLeft"][0].get<float>(), 0.f);
    EXPECT_FLOAT_EQ(b["cooldownsLeft"][0].get<float>(), 0.f);
    for (auto* j : {&a, &b}) {
        EXPECT_EQ((*j)["run"]["StageClear"], 1);
        // The runs end before any enemy of these two kinds is out, with or without the cast.
        EXPECT_EQ((*j)["poolsOut"]["Minion"].get<int>() + (*j)["poolsOut"]["Morvik"].get<int>(), 0);
        EXPECT_TRUE((*j)["persisted"].contains("Gold"));
    }
    AppResult bad = runApp({"--headless", "--scene", "Stage", "--frames", "5", "--input", d / "absent.txt"});
    EXPECT_EQ(bad.rc, 2);
}

TEST(ReplayShelf, KeepsTheLastTenAndTheBestAndNothingElse) {
    TempDir d("shelf");
    // Thirteen runs, oldest first. The ten newest are 20 up to 120, and 900 is kept as the best on
    // top of them, which gives 11 files. That leaves out 50, the best only until 900 came, and 10,
    // the eleventh newest.
    const int scores[] = {50, 900, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120};
    for (int s : scores) ASSERT_FALSE(talvo::ReplayShelf::store(d.str(), "x " + std::to_string(s) + "\n", s).empty());
    auto kept = recordings(d);
    ASSERT_EQ(kept.size(), 11u);
    std::set<std::string> texts;
    // Compared by content, not by name: each text carries its score, which tells the runs apart.
    for (auto& n : kept) texts.insert(readFile(d / ("replays/" + n)));
    EXPECT_TRUE(texts.count("x 900\n")) << "the best one stays";
    EXPECT_FALSE(texts.count("x 50\n"));
    EXPECT_FALSE(texts.count("x 10\n"));
    EXPECT_TRUE(texts.count("x 120\n"));
    EXPECT_TRUE(texts.count("x 20\n")) << "ten newest besides the best";
    // Someone else's file in the folder is neither counted nor removed.
    writeFile(d / "replays/notes.txt", "mine");
    // One more store on a full shelf makes it clear out again, this time with the foreign file
    // present.
    talvo::ReplayShelf::store(d.str(), "x 130\n", 130);
    EXPECT_TRUE(fs::exists(d / "replays/notes.txt"));

    // Where the folder cannot be made, nothing is written, the save included.
    TempDir blocked("shelf-blocked");
    // A plain file already has the folder's name, so the folder cannot be created.
    writeFile(blocked / "replays", "a file in the way");
    writeFile(blocked / "JsonFolder/JsonSaveFile.txt", "{}");
    // An empty result means nothing was stored; the loop above relies on the opposite for each of
    // its runs.
    EXPECT_TRUE(talvo::ReplayShelf::store(blocked.str(), "x\n", 1).empty());
    EXPECT_EQ(readFile(blocked / "JsonFolder/JsonSaveFile.txt"), "{}");
}
