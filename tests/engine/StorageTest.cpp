// Files: whole-file read and atomic replace, folders, and where the data
// folder is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <atomic>
#include <vector>

#include "engine/platform/Storage.h"
#include "engine/StorageFaults.h"
#include "ProcessTag.h"
#include "WebBuild.h"

using namespace eng;
using eng::testing::StorageFaults;
namespace fs = std::filesystem;

namespace {

// Owns a scratch folder for one test. The process tag in its name matters because std::rand() is
// not seeded in these tests, so the random part alone would repeat from run to run; the random
// part keeps several folders of one process apart.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("talvo-storage-" + testtools::processTag() + "-" +
                                            std::to_string(std::rand()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

// Restores the data-folder settings a test changes.
struct DataDirGuard {
    std::string env;
    // Kept apart from env because a variable set to "" and one not set at all both leave env
    // empty, yet are put back differently.
    bool hadEnv;
    DataDirGuard() {
        const char* e = std::getenv("TALVO_DATA_DIR");
        hadEnv = e != nullptr;
        if (e) env = e;
    }
    ~DataDirGuard() {
        // The two setters are cleared, not put back to earlier values; only the environment
        // variable is saved and restored.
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
    // The "?" fallback keeps a failed read distinct from a file that is really empty, which
    // matters for the empty write that follows.
    EXPECT_EQ(Storage::readText(f).value_or("?"), "short") << "no tail of the old file is left";
    ASSERT_TRUE(Storage::writeText(f, ""));
    EXPECT_EQ(Storage::readText(f).value_or("?"), "");
    // The length is given because the literal holds a NUL, at which a plain C string would stop
    // after "a". The CR LF pair would show any newline translation.
    std::string binary("a\0b\r\n", 5);
    ASSERT_TRUE(Storage::writeText(f, binary));
    EXPECT_EQ(Storage::readText(f).value_or("?"), binary);
    for (auto& e : fs::directory_iterator(d.path))
        EXPECT_EQ(e.path().filename(), "save.txt") << "no temporary file is left behind";
}

TEST(StorageFiles, AFailedWriteLeavesTheOldFileWholeAndNoDescriptorOpen) {
    TempDir d;
    std::string f = d.file("save.txt");
    ASSERT_TRUE(Storage::writeText(f, "old and whole"));
    // One row per stage of a write. error points at the static fault field to set, and match picks
    // the paths it applies to. The open fault matches only ".tmp." because the readText below runs
    // while the fault is still set and must be able to open save.txt itself.
    struct Case {
        const char* name;
        int* error;
        int code;
        const char* match;
    };
    const Case cases[] = {
        {"full disk", &StorageFaults::writeError, ENOSPC, "save.txt"},
        {"flush fails", &StorageFaults::fsyncError, EIO, "save.txt"},
        {"read-only folder", &StorageFaults::openError, EROFS, ".tmp."},
        {"rename fails", &StorageFaults::renameError, EIO, "save.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageFaults faults(c.match);
        *c.error = c.code;
        EXPECT_FALSE(Storage::writeText(f, "new"));
        EXPECT_EQ(StorageFaults::opened, StorageFaults::closed) << "every descriptor opened is closed";
        EXPECT_EQ(Storage::readText(f).value_or("?"), "old and whole");
        for (auto& e : fs::directory_iterator(d.path))
            EXPECT_EQ(e.path().filename(), "save.txt") << "no temporary file is left behind";
    }
    // A leftover of an old fixed temporary name is no obstacle.
    fs::create_directory(f + ".tmp");
    // A directory cannot be opened for writing, so a write that went through exactly save.txt.tmp
    // would fail here.
    EXPECT_TRUE(Storage::writeText(f, "new"));
    EXPECT_EQ(Storage::readText(f).value_or("?"), "new");
    // A file in a folder that does not exist fails without creating anything.
    EXPECT_FALSE(Storage::writeText(d.file("missing/save.txt"), "x"));
    // writeText does not make parent folders; a caller has to create them first.
    EXPECT_FALSE(Storage::exists(d.file("missing")));
}

TEST(StorageFiles, InterruptedAndShortWritesAreRetried) {
    TempDir d;
    std::string f = d.file("save.txt");
    std::string text(10000, 'x');
    // A repeating alphabet rather than one letter, so a piece written twice or out of place
    // changes the content. At 7 bytes a write, the 10000 bytes take at least 1429 writes.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    StorageFaults faults("save.txt");
    StorageFaults::interrupt = true;
    StorageFaults::maxWrite = 7;
    ASSERT_TRUE(Storage::writeText(f, text));
    EXPECT_EQ(Storage::readText(f).value_or("?"), text);
    EXPECT_EQ(StorageFaults::opened, StorageFaults::closed);
}

TEST(StorageFiles, ReadTellsMissingFailedAndTooLargeApart) {
    TempDir d;
    std::string f = d.file("save.txt");
    EXPECT_EQ(Storage::readFile(f, 100).status, Storage::ReadStatus::Missing);
    ASSERT_TRUE(Storage::writeText(d.file("plain"), "x"));
    EXPECT_EQ(Storage::readFile(d.file("plain/save.txt"), 100).status, Storage::ReadStatus::Missing)
        << "a file where a folder should be";
    EXPECT_EQ(Storage::readFile(d.path.string(), 100).status, Storage::ReadStatus::Failed) << "a folder";
    if (!kWebBuild) {
        // Opening a pipe for reading normally blocks until a writer appears, and none ever does
        // here, so a blocking open would hang the test rather than fail it.
        ASSERT_EQ(::mkfifo(d.file("pipe").c_str(), 0644), 0);
        EXPECT_EQ(Storage::readFile(d.file("pipe"), 100).status, Storage::ReadStatus::Failed)
            << "a pipe, without waiting";
    }

    ASSERT_TRUE(Storage::writeText(f, std::string(100, 'a')));
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are too large for 99.
    EXPECT_EQ(Storage::readFile(f, 100).status, Storage::ReadStatus::Ok);
    EXPECT_EQ(Storage::readFile(f, 99).status, Storage::ReadStatus::TooLarge);
    {
        // Far beyond the limit: judged by its size, not read.
        fs::resize_file(f, uint64_t(300) << 20);
        // No fault is set; the object is here for its counters. The file is now 300 MiB against a
        // limit of 1 MiB.
        StorageFaults faults("save.txt");
        EXPECT_EQ(Storage::readFile(f, 1 << 20).status, Storage::ReadStatus::TooLarge);
        EXPECT_EQ(StorageFaults::bytesRead, 0u);
        EXPECT_EQ(StorageFaults::opened, StorageFaults::closed);
    }
    ASSERT_TRUE(Storage::writeText(f, "whole"));
    // The two errors strike at different stages: EACCES at the open, EIO at a read, when a
    // descriptor is already open and has to be closed. Either way the errno value reaches the
    // caller in r.error and no partial text does.
    for (auto [what, error] : {std::pair{"permission", EACCES}, std::pair{"i/o", EIO}}) {
        SCOPED_TRACE(what);
        StorageFaults faults("save.txt");
        if (error == EACCES)
            StorageFaults::openError = error;
        else
            StorageFaults::readError = error;
        auto r = Storage::readFile(f, 100);
        EXPECT_EQ(r.status, Storage::ReadStatus::Failed);
        EXPECT_EQ(r.error, error);
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(StorageFaults::opened, StorageFaults::closed);
    }
    StorageFaults faults("save.txt");
    StorageFaults::interrupt = true;
    EXPECT_EQ(Storage::readFile(f, 100).text, "whole") << "interrupted calls are retried";
}

TEST(StorageFiles, WritersOfOneFileNeverSeeEachOthersHalfFiles) {
    SKIP_IN_WEB_BUILD("threads");
    TempDir d;
    std::string f = d.file("save.txt");
    // The texts differ in both letter and length, so a mixed or cut-off file equals neither of
    // them.
    const std::string a(3000, 'a'), b(5000, 'b');
    ASSERT_TRUE(Storage::writeText(f, a));
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 200; ++i)
            if (!Storage::writeText(f, text)) ++failures;
    };
    // Only a successful read with foreign content counts as a failure here; a read that returns
    // nothing is passed over. Writes that fail are counted by the writers.
    std::thread reader([&] {
        while (!stop)
            if (auto t = Storage::readText(f); t && *t != a && *t != b) ++failures;
    });
    std::thread w1(writer, a), w2(writer, b);
    w1.join();
    w2.join();
    // Set only after both writers are joined, so the reader keeps checking for as long as anything
    // is being written.
    stop = true;
    reader.join();
    EXPECT_EQ(failures, 0);
}

// One holder at a time: a second copy is Busy while the first lives, and the
// folder is free again once it is gone.
static void expectOneHolderAtATime(const std::string& dir) {
    {
        DataDirLock first(dir);
        EXPECT_EQ(first.state(), DataDirLock::State::Held);
        // The temporary lives until the end of this statement, so it is destroyed while first
        // still holds the folder, and its end must not free that folder.
        EXPECT_EQ(DataDirLock(dir).state(), DataDirLock::State::Busy);
    }
    EXPECT_EQ(DataDirLock(dir).state(), DataDirLock::State::Held) << "released with its holder";
}

TEST(StorageLock, OneHolderPerDataFolder) {
    SKIP_IN_WEB_BUILD("flock");
    TempDir d;
    std::string dir = d.file("data");
    expectOneHolderAtATime(dir);
    {
        DataDirLock first(dir);
        EXPECT_EQ(DataDirLock(d.file("other")).state(), DataDirLock::State::Held) << "another folder";
    }
    ASSERT_TRUE(Storage::writeText(d.file("plain"), "x"));
    // Unavailable means that no lock can be had at this path at all, unlike Busy, where another
    // holder has it.
    EXPECT_EQ(DataDirLock(d.file("plain")).state(), DataDirLock::State::Unavailable);
}

// The backend's own lock (the browser's) decides in place of flock, and is
// given back only by the holder.
TEST(StorageLock, PlatformLockDecidesAndIsReleasedByItsHolder) {
    // Static, so that the lambdas below can reach them without a capture; cleared because static
    // contents would outlast one run of the test.
    static std::vector<std::string> held, released;
    held.clear();
    released.clear();
    DataDirLock::PlatformLock lock;
    lock.acquire = [](const std::string& dir) {
        if (std::find(held.begin(), held.end(), dir) != held.end()) return DataDirLock::State::Busy;
        held.push_back(dir);
        return DataDirLock::State::Held;
    };
    lock.release = [](const std::string& dir) {
        released.push_back(dir);
        held.erase(std::find(held.begin(), held.end(), dir));
    };
    DataDirLock::setPlatformLock(lock);
    TempDir d;
    std::string dir = d.file("data");
    expectOneHolderAtATime(dir);
    // The helper gets the lock twice, once as first and once in its last check, hence two
    // releases. A third entry would mean the Busy copy had released a folder it never held.
    EXPECT_EQ(released, (std::vector<std::string>{dir, dir})) << "each holder once; the busy copy never";
    // The platform lock is a global setting, so it must be removed before another test takes a
    // lock.
    DataDirLock::setPlatformLock({});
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
    // An empty env stands for an unset variable, not one set to "". Each row sets all three
    // sources, so nothing carries over from the row before.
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
        // The first non-empty source wins in the order flag, environment, platform, with "data" as
        // the last resort. A trailing slash is dropped: "/platform/" gives "/platform".
        EXPECT_EQ(Storage::dataDir(), c.expected) << c.flag << "|" << c.env << "|" << c.platform;
    }
}

TEST(StorageFiles, AssetsFolderCanBeMoved) {
    std::string before = Storage::assetsDir();
    EXPECT_FALSE(before.empty());
    Storage::setAssetsDir("/opt/talvo/assets");
    EXPECT_EQ(Storage::assetsDir(), "/opt/talvo/assets");
    // An empty path brings back the default, which also undoes the change for later tests.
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
    // Results are compared as strings, so the exact spelling counts. The "-other" row catches a
    // bare prefix test: with a build tree of /x/build, the folder /x/build-other starts with the
    // same text but lies outside it, and the answer is /x/share/talvo.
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
