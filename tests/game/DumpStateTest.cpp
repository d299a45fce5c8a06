// --dump-state from a real game process: the last frame as play left it,
// written where the player pointed it, and a failure the exit status tells.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "game/ChildProcess.h"

using namespace talvo;
using namespace talvo::testing;
namespace fs = std::filesystem;

namespace {

// A run of 60 frames with a Q arrow cast five frames before its end: the
// arrow is still in flight at the last frame.
std::vector<std::string> qInFlight(const TempDir& d, const std::string& dump) {
    writeFile(d / "q.txt", "55 press Q\n");
    return {talvoExe(), "--headless", "--scene", "Stage", "--frames", "60", "--data-dir", d / "data", "--input",
            d / "q.txt", "--dump-state", dump};
}

std::string quoted(const std::vector<std::string>& argv) {
    std::string s;
    for (auto& a : argv) s += "'" + a + "' ";
    return s;
}

// The JSON object that starts a line of `out` (after the summary line).
nlohmann::json dumpIn(const std::string& out) {
    size_t at = out.find("\n{");
    return nlohmann::json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
}

}  // namespace

TEST(DumpStateProcess, TheLastFrameAsPlayLeftItReachesStdoutInPlace) {
    struct Case {
        const char* name;
        bool pipe;  // stdout is a pipe, else a file
    };
    for (Case c : {Case{"stdout a file", false}, Case{"stdout a pipe", true}}) {
        SCOPED_TRACE(c.name);
        TempDir d("dump-stdout");
        auto argv = qInFlight(d, "/dev/stdout");
        Child game = c.pipe ? Child::spawn({"sh", "-c", quoted(argv) + "| cat"}, d.str()) : Child::spawn(argv, d.str());
        Child::Status s = game.wait();
        EXPECT_EQ(s.code, 0) << game.err();
        std::string out = game.out();
        EXPECT_EQ(out.rfind("summary: ", 0), 0u) << "what was printed before stays: " << out.substr(0, 80);
        nlohmann::json dump = dumpIn(out);
        ASSERT_TRUE(dump.is_object()) << out;
        EXPECT_EQ(dump["poolsOut"]["Qskill"], 1) << "the arrow in flight at the last frame";
        EXPECT_GT(dump["cooldownsLeft"][0].get<double>(), 0);
        EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    }
}

TEST(DumpStateProcess, SpecialFilesAndLinksAreWrittenInPlace) {
    TempDir d("dump-special");
    {
        // A FIFO: written in place to its reader, not replaced by a file.
        ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
        std::string got;
        std::thread reader([&] { got = readFile(d / "fifo"); });
        Child game = Child::spawn(qInFlight(d, d / "fifo"), d.str());
        EXPECT_EQ(game.wait().code, 0) << game.err();
        // Whatever the game did, the reader is let go.
        if (int fd = ::open((d / "fifo").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        reader.join();
        EXPECT_EQ(nlohmann::json::parse(got, nullptr, false)["poolsOut"]["Qskill"], 1) << got;
        EXPECT_TRUE(fs::is_fifo(d / "fifo"));
    }
    {
        // A link: its target gets the dump, and the link stays a link.
        writeFile(d / "target.json", "old");
        fs::create_symlink(d / "target.json", d / "link.json");
        Child game = Child::spawn(qInFlight(d, d / "link.json"), d.str());
        EXPECT_EQ(game.wait().code, 0) << game.err();
        EXPECT_TRUE(fs::is_symlink(d / "link.json"));
        EXPECT_TRUE(nlohmann::json::parse(readFile(d / "target.json"), nullptr, false).is_object());
    }
}

TEST(DumpStateProcess, ADumpThatCannotBeWrittenExitsOne) {
    TempDir d("dump-fails");
    fs::create_directories(d / "a-folder");
    fs::create_symlink(d / "nowhere.json", d / "dangling.json");
    const std::string cases[] = {"/dev/full", d / "missing/dump.json", d / "a-folder", d / "dangling.json"};
    for (const std::string& dump : cases) {
        SCOPED_TRACE(dump);
        Child game = Child::spawn(qInFlight(d, dump), d.str());
        EXPECT_EQ(game.wait().code, 1);
        EXPECT_NE(game.err().find("talvo: could not write " + dump), std::string::npos) << game.err();
    }
    EXPECT_FALSE(fs::exists(d / "nowhere.json")) << "no file made where a link points";
    EXPECT_TRUE(fs::is_directory(d / "a-folder"));
}
