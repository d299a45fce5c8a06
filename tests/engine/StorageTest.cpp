// Files: whole-file read and atomic replace, folders, and where the data
// folder is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/Storage.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("talvo-storage-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::rand()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

// Restores the data-folder settings a test changes.
struct DataDirGuard {
    std::string env;
    bool hadEnv;
    DataDirGuard() {
        const char* e = std::getenv("TALVO_DATA_DIR");
        hadEnv = e != nullptr;
        if (e) env = e;
    }
    ~DataDirGuard() {
        Storage::setDataDir("");
        Storage::setPlatformDataDir("");
        if (hadEnv)
            ::setenv("TALVO_DATA_DIR", env.c_str(), 1);
        else
            ::unsetenv("TALVO_DATA_DIR");
    }
};

}  // namespace

TEST(StorageFiles, WriteReplacesTheWholeFileAndReadGivesItBack) {
    TempDir d;
    std::string f = d.file("save.txt");
    EXPECT_FALSE(Storage::exists(f));
    EXPECT_FALSE(Storage::readText(f).has_value());
    ASSERT_TRUE(Storage::writeText(f, "a much longer first version\nwith two lines"));
    ASSERT_TRUE(Storage::writeText(f, "short"));
    EXPECT_EQ(Storage::readText(f).value_or("?"), "short") << "no tail of the old file is left";
    ASSERT_TRUE(Storage::writeText(f, ""));
    EXPECT_EQ(Storage::readText(f).value_or("?"), "");
    std::string binary("a\0b\r\n", 5);
    ASSERT_TRUE(Storage::writeText(f, binary));
    EXPECT_EQ(Storage::readText(f).value_or("?"), binary);
    for (auto& e : fs::directory_iterator(d.path))
        EXPECT_EQ(e.path().filename(), "save.txt") << "no temporary file is left behind";
}

TEST(StorageFiles, AFailedWriteLeavesTheOldFileWhole) {
    TempDir d;
    std::string f = d.file("save.txt");
    ASSERT_TRUE(Storage::writeText(f, "old and whole"));
    // The temporary file cannot be made where it must go.
    fs::create_directory(f + ".tmp");
    EXPECT_FALSE(Storage::writeText(f, "new"));
    EXPECT_EQ(Storage::readText(f).value_or("?"), "old and whole");
    // A file in a folder that does not exist fails without creating anything.
    EXPECT_FALSE(Storage::writeText(d.file("missing/save.txt"), "x"));
    EXPECT_FALSE(Storage::exists(d.file("missing")));
}

TEST(StorageFiles, CreateDirectoryMakesTheWholePath) {
    TempDir d;
    std::string deep = d.file("a/b/c");
    EXPECT_TRUE(Storage::createDirectory(deep));
    EXPECT_TRUE(Storage::exists(deep));
    EXPECT_TRUE(Storage::createDirectory(deep)) << "an existing folder is fine";
    ASSERT_TRUE(Storage::writeText(d.file("plain"), "x"));
    EXPECT_FALSE(Storage::createDirectory(d.file("plain"))) << "a file is not a folder";
}

TEST(StorageFiles, DataDirOverrideOrder) {
    DataDirGuard guard;
    struct Case {
        const char* flag;
        const char* env;
        const char* platform;
        const char* expected;
    };
    const Case cases[] = {
        {"/flag", "/env", "/platform", "/flag"},
        {"", "/env", "/platform", "/env"},
        {"", "", "/platform", "/platform"},
        {"", "", "", "data"},
        {"", "", "/platform/", "/platform"},
    };
    for (const Case& c : cases) {
        Storage::setDataDir(c.flag);
        if (*c.env)
            ::setenv("TALVO_DATA_DIR", c.env, 1);
        else
            ::unsetenv("TALVO_DATA_DIR");
        Storage::setPlatformDataDir(c.platform);
        EXPECT_EQ(Storage::dataDir(), c.expected) << c.flag << "|" << c.env << "|" << c.platform;
    }
}

TEST(StorageFiles, AssetsFolderCanBeMoved) {
    std::string before = Storage::assetsDir();
    EXPECT_FALSE(before.empty());
    Storage::setAssetsDir("/opt/talvo/assets");
    EXPECT_EQ(Storage::assetsDir(), "/opt/talvo/assets");
    Storage::setAssetsDir("");
    EXPECT_EQ(Storage::assetsDir(), before);
}

// Where an executable finds its assets: the installed share folder beside
// its bin folder, the source folder only from inside the build tree.
TEST(StorageFiles, AssetsAreFoundFromTheExecutablesFolder) {
    TempDir t;
    fs::create_directories(t.path / "usr/share/talvo/sounds");
    fs::create_directories(t.path / "usr/bin");
    fs::create_directories(t.path / "bare/bin");
    const std::string build = TALVO_BUILD_TREE;
    const std::string installed = (t.path / "usr/share/talvo").string();
    struct Case {
        std::string exeDir, expected;
    } cases[] = {
        {(t.path / "usr/bin").string(), installed},
        {(t.path / "usr/bin/").string(), installed},  // SDL's base path ends in a slash
        {build, TALVO_SOURCE_ASSETS},
        {build + "/", TALVO_SOURCE_ASSETS},
        {build + "/sub", TALVO_SOURCE_ASSETS},
        // Out of the build tree the source folder is never used, even when
        // nothing is installed: the error then names the share folder.
        {(t.path / "bare/bin").string(), (t.path / "bare/share/talvo").string()},
        {build + "-other", (fs::path(build + "-other") / "../share/talvo").lexically_normal().string()},
    };
    for (const auto& c : cases) EXPECT_EQ(Storage::locateAssets(c.exeDir), c.expected) << c.exeDir;
}
