// Recorded runs, their replays, input scripts and the state dump, through
// the app as it runs from the command line.
#include <nlohmann/json.hpp>
#include <cstdlib>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <set>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include "game/AppRun.h"
#include "game/bot/RunRecord.h"
#include "WebBuild.h"

using namespace talvo::testing;
namespace fs = std::filesystem;

namespace {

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
        std::string save = readFile(d / "JsonFolder/JsonSaveFile.txt");

        // Given the player's folder, the replay still keeps off its save.
        AppResult rep = runApp({"--headless", "--replay", file, "--data-dir", d.str(), "--dump-state", d / "replayed.json"});
        ASSERT_EQ(rep.rc, 0) << rep.err;
        EXPECT_NE(rep.err.find("a replay runs on a scratch folder; " + d.str() + " is not read or written"),
                  std::string::npos) << rep.err;
        EXPECT_FALSE(summaryOf(rec.out).empty()) << rec.out;
        EXPECT_EQ(summaryOf(rep.out), summaryOf(rec.out)) << c.stage;
        EXPECT_EQ(rep.err.find("differs"), std::string::npos) << rep.err;
        std::string a = readFile(d / "recorded.json"), b = readFile(d / "replayed.json");
        EXPECT_EQ(b, a) << c.stage;
        EXPECT_EQ(readFile(d / "JsonFolder/JsonSaveFile.txt"), save) << "a replay leaves the save alone";
        EXPECT_EQ(recordings(d).size(), 1u) << "a replay is not recorded again";

        auto j = nlohmann::json::parse(a);
        EXPECT_EQ(j["run"]["StageClear"].get<int>() >= std::atoi(c.stage), true);
        for (auto& k : j["runStats"]["kindsSeen"]) kinds.insert(k.get<std::string>());
    }
    for (const char* kind : {"Minion", "Morvik", "Skarn", "Daltor", "Vespar", "Brannok", "Quorin"})
        EXPECT_TRUE(kinds.count(kind)) << kind << " never came: the replays do not cover every kind";
    EXPECT_TRUE(kinds.count("BossMorvik")) << "the stage-2 boss";
}

#ifdef TALVO_HAVE_SDL
// A window run keeps its own frame times and 1280x720 pointer positions; its
// recording replays headless (1920x1080, its steps) to the same end. It is
// paused for 80 frames on the way, during which no step is recorded.
TEST(Replay, AWindowRunReplaysHeadlessToTheSameEnd) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TempDir d("replay-window");
    writeEverythingBought(d);
    writeFile(d / "pause.txt", "420 back\n500 press Escape\n");
#ifdef __SANITIZE_ADDRESS__
    // The sound and font libraries load codecs they never free; not ours.
    __lsan_disable();
#endif
    AppResult rec = runApp({"--bot", "--scene", "Stage", "--seed", "3", "--frames", "600", "--window", "1280x720",
                            "--data-dir", d.str(), "--dump-state", d / "window.json", "--input", d / "pause.txt"},
                           true);
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    ASSERT_EQ(rec.rc, 0) << rec.err;
    auto shelf = recordings(d);
    ASSERT_EQ(shelf.size(), 1u);
    std::string file = d / ("replays/" + shelf[0]);
    std::string text = readFile(file);
    EXPECT_NE(text.find("screen 1280 720\n"), std::string::npos);
    EXPECT_NE(text.find(" down 7 "), std::string::npos) << "the bot's stick finger is in the recording";
    // Steady steps: a frame time is kept only where the step changes, and
    // never while paused (from the frame after the pause takes hold).
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse(text, script, error)) << error;
    size_t dts = 0;
    for (const eng::ScriptEvent& e : script.events)
        if (e.kind == eng::ScriptEvent::Step) {
            ++dts;
            EXPECT_FALSE(e.frame >= 422 && e.frame <= 500) << "a dt line while paused, at frame " << e.frame;
        }
    EXPECT_LT(dts, size_t(script.frames / 2)) << "one a frame was the old way";
    EXPECT_NE(text.find("420 back\n"), std::string::npos);

    AppResult rep = runApp({"--headless", "--replay", file, "--dump-state", d / "headless.json"});
    ASSERT_EQ(rep.rc, 0) << rep.err;
    EXPECT_FALSE(summaryOf(rec.out).empty()) << rec.out;
    EXPECT_EQ(summaryOf(rep.out), summaryOf(rec.out));
    EXPECT_EQ(readFile(d / "headless.json"), readFile(d / "window.json"));
}
#endif

TEST(Replay, ARecordingItCannotPlayIsRefused) {
    SKIP_IN_WEB_BUILD("output capture");
    TempDir d("replay-refused");
    AppResult rec = runApp({"--headless", "--scene", "Stage", "--frames", "30", "--data-dir", d.str()});
    ASSERT_EQ(rec.rc, 0) << rec.err;
    auto shelf = recordings(d);
    ASSERT_EQ(shelf.size(), 1u);
    std::string text = readFile(d / ("replays/" + shelf[0]));
    ASSERT_EQ(text.rfind("version " + std::string(talvo::version()) + "\n", 0), 0u) << text.substr(0, 80);

    struct Case {
        std::string text, says;
    };
    std::string other = text;
    other.replace(0, other.find('\n'), "version 0.0.1");
    // A header line replaced by another (each header is on its own line).
    auto with = [&](const std::string& name, const std::string& line) {
        size_t at = text.find("\n" + name + " ");
        EXPECT_NE(at, std::string::npos) << name;
        size_t end = text.find('\n', at + 1);
        return text.substr(0, at + 1) + line + text.substr(end);
    };
    std::string state = text.substr(text.find("\nstate ") + 7);
    state = state.substr(0, state.find('\n'));
    auto stateWith = [&](const std::string& from, const std::string& to) {
        std::string s = state;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return with("state", "state " + s.replace(at, from.size(), to));
    };
    std::string end = text.substr(0, text.rfind("\n", text.size() - 2) + 1);
    const Case cases[] = {
        {other, "recorded by version 0.0.1"},
        {"version " + std::string(talvo::version()) + "\n10 press Q\n", "not a recording"},
        {text + "12 jump\n", "line "},
        // Numbers no run can start from: each refused with its line.
        {with("screen", "screen 2147483647 2147483647"), "line 3: screen needs"},
        {with("screen", "screen 1920"), "line 3: screen needs"},
        {with("seed", "seed 12abc"), "line 2: seed needs"},
        {with("clock", "clock inf 0"), "line 4: clock needs"},
        {with("clock", "clock 1e300 0"), "line 4: clock needs"},
        {with("start-stage", "start-stage 99"), "line 5: start-stage needs"},
        {stateWith("\"Gold\":0", "\"Gold\":1e300"), "line 6: state is not a record"},
        {stateWith("\"NowStage\":0", "\"NowStage\":-5"), "line 6: state is not a record"},
        {stateWith("\"SkillLv\":[0,0,0,0]", "\"SkillLv\":[0,0]"), "line 6: state is not a record"},
        {stateWith("\"QskillAbil\":0.0", "\"QskillAbil\":\"x\""), "line 6: state is not a record"},
        {end + "9223372036854775807 end\n", "a frame number is a whole number"},
        {end + "28 move 0 inf 290\n30 end\n", "move needs"},
    };
    for (const Case& c : cases) {
        writeFile(d / "bad.txt", c.text);
        AppResult r = runApp({"--headless", "--replay", d / "bad.txt"});
        EXPECT_EQ(r.rc, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    AppResult missing = runApp({"--headless", "--replay", d / "nowhere.txt"});
    EXPECT_EQ(missing.rc, 2);

    // Flags the replay would have to drop are refused by name.
    writeFile(d / "q.txt", "5 press Q\n");
    const std::string good = d / ("replays/" + shelf[0]);
    const std::vector<std::vector<std::string>> flags = {
        {"--input", d / "q.txt"}, {"--seed", "3"}, {"--frames", "5"}, {"--seconds", "1"},
        {"--scene", "Shop"},      {"--start-stage", "2"}};
    for (auto& f : flags) {
        std::vector<std::string> args = {"--headless", "--replay", good};
        args.insert(args.end(), f.begin(), f.end());
        AppResult r = runApp(args);
        EXPECT_EQ(r.rc, 2) << f[0];
        EXPECT_NE(r.err.find("it takes no " + f[0]), std::string::npos) << r.err;
        EXPECT_EQ(summaryOf(r.out), "") << "nothing was played: " << f[0];
    }
}

// A script or recording is capped in size before it is read, and a file of
// NULs is no script.
TEST(InputScriptRun, AHugeOrBinaryFileIsRefusedUnread) {
    SKIP_IN_WEB_BUILD("output capture");
    TempDir d("input-huge");
    {
        std::ofstream big(d / "big.txt", std::ios::binary);
        big.seekp(std::streamoff(eng::InputScript::kMaxBytes));  // sparse: no disk or time spent
        big.put('\n');
    }
    writeFile(d / "nul.txt", std::string(4096, '\0'));
    for (auto args : {std::vector<std::string>{"--scene", "Stage", "--frames", "5", "--input"}, {"--replay"}}) {
        args.insert(args.begin(), "--headless");
        args.push_back(d / "big.txt");
        AppResult big = runApp(args);
        EXPECT_EQ(big.rc, 2);
        EXPECT_NE(big.err.find("is larger than 32 MB"), std::string::npos) << big.err;
    }
    AppResult nul = runApp({"--headless", "--scene", "Stage", "--frames", "5", "--input", d / "nul.txt"});
    EXPECT_EQ(nul.rc, 2);
    EXPECT_NE(nul.err.find("line 1: not text"), std::string::npos) << nul.err;
}

// A replay's scratch folder goes when it ends, and the next replay clears
// the folders of replays whose process is gone (a crash, a second signal);
// a live one's, someone else's name and a link stay.
TEST(Replay, ScratchFoldersOfDeadReplaysAreCleared) {
    SKIP_IN_WEB_BUILD("output capture");
    TempDir d("replay-scratch");
    AppResult rec = runApp({"--headless", "--scene", "Stage", "--frames", "20", "--data-dir", d / "data"});
    ASSERT_EQ(rec.rc, 0) << rec.err;
    auto shelf = talvo::ReplayShelf::list(d / "data");
    ASSERT_EQ(shelf.size(), 1u);

    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);  // its pid is now no one's
    const std::string dead = "talvo-replay-" + std::to_string(child) + "-abcdef";
    const std::string live = "talvo-replay-" + std::to_string(getpid()) + "-ghijkl";
    writeFile(d / ("tmp/" + dead + "/JsonFolder/JsonSaveFile.txt"), "{}");
    writeFile(d / ("tmp/" + live + "/x"), "x");
    writeFile(d / "tmp/talvo-replay-notes/x", "x");
    writeFile(d / "elsewhere/keep", "x");
    fs::create_directory_symlink(d / "elsewhere", d / ("tmp/talvo-replay-" + std::to_string(child) + "-linked"));

    const char* before = std::getenv("TMPDIR");
    std::string saved = before ? before : "";
    setenv("TMPDIR", (d / "tmp").c_str(), 1);
    AppResult rep = runApp({"--headless", "--replay", d / ("data/replays/" + shelf[0])});
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_EQ(rep.rc, 0) << rep.err;

    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(d / "tmp")) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{live, "talvo-replay-notes", "talvo-replay-" + std::to_string(child) + "-linked"}));
    EXPECT_TRUE(fs::exists(d / "elsewhere/keep"));
}

// A hand-written script on top of a run: Q pressed at frame 90 is cast,
// which the dumped state shows from outside.
TEST(InputScriptRun, AScriptPlaysOnTopOfARunAndTheDumpShowsIt) {
    TempDir d("input-script");
    writeFile(d / "q.txt", "# cast Q once\n90 press Q\n");
    AppResult with = runApp({"--headless", "--scene", "Stage", "--frames", "100", "--data-dir", d.str(), "--input",
                             d / "q.txt", "--dump-state", d / "with.json"});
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
        EXPECT_EQ((*j)["poolsOut"]["Minion"].get<int>() + (*j)["poolsOut"]["Morvik"].get<int>(), 0);
        EXPECT_TRUE((*j)["persisted"].contains("Gold"));
    }
    AppResult bad = runApp({"--headless", "--scene", "Stage", "--frames", "5", "--input", d / "absent.txt"});
    EXPECT_EQ(bad.rc, 2);
}

TEST(ReplayShelf, KeepsTheLastTenAndTheBestAndNothingElse) {
    TempDir d("shelf");
    const int scores[] = {50, 900, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120};
    for (int s : scores) ASSERT_FALSE(talvo::ReplayShelf::store(d.str(), "x " + std::to_string(s) + "\n", s).empty());
    auto kept = recordings(d);
    ASSERT_EQ(kept.size(), 11u);
    std::set<std::string> texts;
    for (auto& n : kept) texts.insert(readFile(d / ("replays/" + n)));
    EXPECT_TRUE(texts.count("x 900\n")) << "the best one stays";
    EXPECT_FALSE(texts.count("x 50\n"));
    EXPECT_FALSE(texts.count("x 10\n"));
    EXPECT_TRUE(texts.count("x 120\n"));
    EXPECT_TRUE(texts.count("x 20\n")) << "ten newest besides the best";
    // Someone else's file in the folder is neither counted nor removed,
    // even one whose name only begins like a recording's, and a planted
    // name in this very second does not stop the next one being kept.
    std::vector<std::string> theirs = {"notes.txt", "run-20000101-000000-000-s1.txt.bak",
                                       "run-20000101-000000-000-s1.txt~", "run-20000101-000000-000-s1.txt copy",
                                       "run-2000-1-1-s1.txt.keep", "run-20000101-000000-000-s01.txt",
                                       "run-20000101-000000-000-s1.TXT", "run-20000101-000000-000-s99999999999.txt"};
    for (int ahead = 0; ahead < 2; ++ahead) {
        std::time_t t = std::time(nullptr) + ahead;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        theirs.push_back(std::string("run-") + stamp + "-   1-s0.txt");
        theirs.push_back(std::string("run-") + stamp + "-0x1-s0.txt");
    }
    for (auto& n : theirs) writeFile(d / ("replays/" + n), "mine");
    for (int s : {130, 140, 150}) EXPECT_FALSE(talvo::ReplayShelf::store(d.str(), "x\n", s).empty());
    for (auto& n : theirs) EXPECT_TRUE(fs::exists(d / ("replays/" + n))) << n;
    EXPECT_EQ(recordings(d).size(), 11u);

    // Where the folder cannot be made, nothing is written, the save included.
    TempDir blocked("shelf-blocked");
    writeFile(blocked / "replays", "a file in the way");
    writeFile(blocked / "JsonFolder/JsonSaveFile.txt", "{}");
    EXPECT_TRUE(talvo::ReplayShelf::store(blocked.str(), "x\n", 1).empty());
    EXPECT_EQ(readFile(blocked / "JsonFolder/JsonSaveFile.txt"), "{}");
}
