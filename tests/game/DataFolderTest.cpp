// The data folder as the game process finds it: locked or not, given on the
// command line or found from the environment.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "game/ChildProcess.h"

using namespace talvo;
using namespace talvo::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstVisit = R"({"firstPlayer":true,"gold":1234})";

// A headless lobby visit of a few frames: when it runs, its quit saves the
// cleared first-visit flag.
std::vector<std::string> lobbyVisit(const std::string& dataDir) {
    return {talvoExe(), "--headless", "--scene", "Shop", "--frames", "30", "--data-dir", dataDir};
}

}  // namespace

// Without the lock a second copy could write over the first one's save, and
// playing on unsaved would lose this one's progress: the game does not start.
TEST(DataFolderProcess, WithoutItsLockTheGameDoesNotStart) {
    struct Case {
        const char* name;
        void (*make)(const std::string& data, int owner);
    };
    const Case cases[] = {
        {"a folder where the lock goes", [](const std::string& data, int) { fs::create_directories(data + "/talvo.lock"); }},
        {"a read-only data folder with a writable save folder",
         [](const std::string& data, int owner) {
             if (owner >= 0) {
                 for (const std::string& p : {data, data + "/JsonFolder", data + "/JsonFolder/JsonSaveFile.txt"})
                     ASSERT_EQ(::chown(p.c_str(), uid_t(owner), gid_t(owner)), 0) << p;
             }
             fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d("no-lock");
        const std::string data = d / "data";
        writeFile(data + "/JsonFolder/JsonSaveFile.txt", kFirstVisit);
        // As root every folder is writable: play the player's part as nobody.
        const int player = ::getuid() == 0 ? 65534 : -1;
        c.make(data, player);
        Child game = Child::spawn(lobbyVisit(data), d.str(), {}, {}, player);
        Child::Status s = game.wait();
        EXPECT_EQ(s.code, 1) << game.err();
        EXPECT_NE(game.err().find("talvo: the data folder cannot be locked (" + data + "/talvo.lock: "),
                  std::string::npos)
            << game.err();
        EXPECT_EQ(readFile(data + "/JsonFolder/JsonSaveFile.txt"), kFirstVisit) << "nothing played, nothing written";
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(DataFolderProcess, ADataDirThatCannotBeAFolderIsAUsageError) {
    TempDir d("bad-data-dir");
    writeFile(d / "file", "the player's notes");
    const std::string cases[] = {d / "file", d / "file/sub", d / std::string(300, 'x')};
    for (const std::string& dir : cases) {
        SCOPED_TRACE(dir);
        Child game = Child::spawn(lobbyVisit(dir), d.str());
        Child::Status s = game.wait();
        EXPECT_EQ(s.code, 2);
        EXPECT_NE(game.err().find("talvo: --data-dir cannot be used ("), std::string::npos) << game.err();
        EXPECT_NE(game.err().find("usage: talvo"), std::string::npos);
        EXPECT_EQ(game.err().find("파일 없음"), std::string::npos) << "the game never started";
    }
    EXPECT_EQ(readFile(d / "file"), "the player's notes");
}

// A window run started from another folder: the save goes where the player
// will find it again, and a fallback says where that is.
TEST(DataFolderProcess, TheSaveIsNeverLeftInTheFolderTheGameStartedFrom) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg, dataDir;  // relative values stay so
        std::string where;                        // under the test folder
        bool said;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set but empty", "", std::nullopt, "home/.local/share/talvo", false},
        {"XDG_DATA_HOME relative", "share", std::nullopt, "home/.local/share/talvo", true},
        {"XDG_DATA_HOME absolute", "@xdg", std::nullopt, "xdg/talvo", false},
        {"TALVO_DATA_DIR relative", std::nullopt, "saves", "start/saves", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d("data-where");
        fs::create_directories(d / "start");
        auto fill = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
            if (v && !v->empty() && (*v)[0] == '@') return d / v->substr(1);
            return v;
        };
        Child game = Child::spawn({talvoExe(), "--frames", "3"}, d.str(),
                                  {{"HOME", d / "home"},
                                   {"XDG_DATA_HOME", fill(c.xdg)},
                                   {"TALVO_DATA_DIR", fill(c.dataDir)},
                                   {"SDL_VIDEODRIVER", "offscreen"},
                                   {"SDL_AUDIODRIVER", "dummy"}},
                                  d / "start");
        EXPECT_EQ(game.wait().code, 0) << game.err();
        EXPECT_TRUE(fs::exists(d / (c.where + "/JsonFolder/JsonSaveFile.txt"))) << game.err();
        if (c.where.rfind("start/", 0) != 0) {
            EXPECT_TRUE(fs::is_empty(d / "start")) << "nothing where it started";
        }
        EXPECT_EQ(game.err().find("the save is in " + d / c.where) != std::string::npos, c.said) << game.err();
    }
}
