// The save file under faults: a disk that fails every write, a file that
// cannot be read, one too large to read, unreadable files kept aside, and a
// quit signal in the middle of a run.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/StorageFaults.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "game/SaveFixture.h"

using namespace talvo;
using namespace talvo::testing;
using eng::testing::StorageFaults;

class SaveFaults : public StateTest {};

namespace {

// The notice as the player sees it: a text on screen in the current scene.
bool noticeShown(eng::Harness& h) {
    for (auto* t : h.world.findAll<eng::Text>())
        if (t->text.find("저장하지 못했습니다") != std::string::npos && t->object().activeInScene()) return true;
    return false;
}

}  // namespace

TEST_F(SaveFaults, WhenEverySaveFailsTheGamePlaysOnKeepsTheOldFileAndSaysSoOncePerScene) {
    // breakIt is given the owning pointer, so a fault it creates lasts past the lambda until
    // faults is reset. The last two cases leave the pointer null and break the folders themselves.
    struct Case {
        const char* name;
        bool oldFile;  // a file from an earlier run is there
        std::function<void(std::unique_ptr<StorageFaults>&)> breakIt;
    };
    const Case cases[] = {
        {"full disk", true,
         [](auto& f) {
             // The fault is aimed at the temporary file's name, not the save file's own, so the
             // old save can still be read while each attempt to write a new one fails.
             f = std::make_unique<StorageFaults>("JsonSaveFile.txt.tmp");
             StorageFaults::writeError = ENOSPC;
         }},
        {"read-only folder", true,
         [](auto& f) {
             f = std::make_unique<StorageFaults>("JsonSaveFile.txt.tmp");
             StorageFaults::openError = EROFS;
         }},
        {"flush fails", true,
         [](auto& f) {
             f = std::make_unique<StorageFaults>("JsonSaveFile.txt.tmp");
             StorageFaults::fsyncError = EIO;
         }},
        {"save folder is a file", false,
         [this](auto&) {
             // A regular file takes the folder's place, so nothing can be created below it. This
             // also removes any earlier save, which is why oldFile is false here.
             std::filesystem::remove_all(folder());
             std::ofstream(folder()) << "not a folder";
         }},
        {"data folder cannot be made", false,
         [this](auto&) {
             // A path that runs through a regular file can never become a directory, so the data
             // folder cannot be made however often the game tries.
             std::ofstream(dir / "plain") << "x";
             eng::Storage::setDataDir((dir / "plain" / "data").string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one directory, so each begins from an empty one with the data folder set
        // back. The old file is written before breakIt, while storage still works.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::Storage::setDataDir(dir.string());
        if (c.oldFile) writeSave(fullRecord().dump());
        std::unique_ptr<StorageFaults> faults;
        c.breakIt(faults);

        eng::Harness h;
        h.load("Shop");
        db(h).FirstPlayer = false;  // no help pages in the way
        db(h).Gold = 9000;
        std::string path = saver(h).savePath();
        EXPECT_FALSE(saver(h).Save());
        EXPECT_TRUE(h.log.contains("save failed: " + path));
        if (c.oldFile) {
            // The old file holds 1500 gold and the game now has 9000, so even a partly replaced
            // file would fail this comparison.
            EXPECT_EQ(readSave(), fullRecord().dump()) << "the old file stays whole";
        }
        h.step();
        EXPECT_TRUE(noticeShown(h));
        h.stepSeconds(5);
        EXPECT_FALSE(noticeShown(h)) << "a short notice";
        // This save fails in the same scene after the first notice has gone, so a notice in the
        // next frame would mean it is tied to each failure and not to the scene.
        saver(h).Save();
        h.step();
        EXPECT_FALSE(noticeShown(h)) << "once per scene";

        // The game runs on; the start button's save fails too, and the new
        // scene's copy of the manager does not reload the older file.
        h.tap(h.centerOf("Canvas/StartButton"));
        h.step(3);
        ASSERT_EQ(h.world.sceneName(), "Stage");
        // A reload of the older file would bring back its 1500 gold, so 9000 shows that the values
        // in memory outlived the scene change.
        EXPECT_EQ(db(h).Gold, 9000);
        EXPECT_EQ(h.world.findAll<SaveManager>().size(), 1u);
        EXPECT_FALSE(noticeShown(h));
        // The pause button saves and stops game time; the notice still goes.
        h.tap(h.centerOf("Canvas/PauseButton"));
        EXPECT_EQ(eng::Time::scale(), 0);
        EXPECT_TRUE(noticeShown(h)) << "shown again in a new scene";
        // With the time scale at 0 a countdown in game time would never end, so the notice has to
        // be timed by unscaled time to be gone after these five seconds.
        h.stepSeconds(5);
        EXPECT_FALSE(noticeShown(h));

        // Repaired: the next save point writes, and the notice goes at once.
        faults.reset();
        // Where a plain file stands in the folder's place it has to go before the directory can be
        // made. If nothing is there, remove does nothing.
        if (!std::filesystem::is_directory(folder())) std::filesystem::remove(folder());
        eng::Storage::setDataDir(dir.string());
        // The assignment inside the call also points the manager at the folder under the restored
        // data directory, so the save below does not use a path left from the broken setup.
        eng::Storage::createDirectory(saver(h).saveDirectory = folder());
        EXPECT_TRUE(saver(h).Save());
        h.step();
        EXPECT_FALSE(noticeShown(h));
        EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 9000);
        for (auto& e : std::filesystem::directory_iterator(folder()))
            EXPECT_EQ(e.path().filename(), "JsonSaveFile.txt") << "no temporary file is left";
    }
}

TEST_F(SaveFaults, AFileThatCannotBeReadIsNeverReplaced) {
    struct Case {
        const char* name;
        // A pointer to the static error field lets one loop body inject either an open or a read
        // failure. The code is used again below to find the system's error text in the log.
        int* error;
        int code;
    };
    const Case cases[] = {
        {"permission denied", &StorageFaults::openError, EACCES},
        {"i/o error", &StorageFaults::readError, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        const std::string progress = fullRecord().dump();
        writeSave(progress);
        {
            // The fault is on the save file itself this time. The harness is declared after it and
            // so is destroyed first, and both are gone before the file is compared below.
            StorageFaults faults("JsonSaveFile.txt");
            *c.error = c.code;
            eng::Harness h;
            h.load("Shop");
            EXPECT_EQ(persisted(db(h)), firstRunValues());
            // Each matching line adds 1. The count is taken before any save is asked for, so the
            // single line comes from loading.
            int lines = 0;
            for (auto& l : h.log.lines()) lines += l.find("saving held back") != std::string::npos;
            EXPECT_EQ(lines, 1);
            EXPECT_TRUE(h.log.containsSubstring(std::strerror(c.code)));
            db(h).FirstPlayer = false;  // no help pages in the way
            h.step();
            EXPECT_TRUE(noticeShown(h)) << "the player is told";

            // Every save point passes by the file: pause, the start button, quit.
            StorageFaults::openError = StorageFaults::readError = 0;
            EXPECT_FALSE(saver(h).Save());
            // Pause, resume and quit are queued, so each needs a frame of its own to be handled
            // before the next is sent.
            h.world.queuePause(true);
            h.step();
            h.world.queuePause(false);
            h.step();
            h.tap(h.centerOf("Canvas/StartButton"));
            h.step(3);
            EXPECT_EQ(h.world.sceneName(), "Stage");
            h.world.queueQuit();
            h.step();
            EXPECT_FALSE(h.log.contains("저장 완료"));
        }
        EXPECT_EQ(readSave(), progress) << "the progress in the file is all there";
        // The full list of names rules out a copy kept aside and a leftover temporary file as well
        // as a replaced save.
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder())) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"JsonSaveFile.txt"});
    }
}

TEST_F(SaveFaults, AnOverSizeFileIsKeptAsideWithoutBeingRead) {
    writeSave("{");
    // 300 shifted left by 20 is 314,572,800 bytes, or 300 MiB. Only the first byte was written;
    // the rest is a hole that reads as zeros.
    const uintmax_t size = uintmax_t(300) << 20;
    std::filesystem::resize_file(savePath(), size);  // sparse: no disk or memory used
    {
        StorageFaults faults("JsonSaveFile.txt");
        eng::Harness h;
        h.load("Shop");
        // Zero bytes read shows that the file was turned down by its size, before its content was
        // looked at.
        EXPECT_EQ(StorageFaults::bytesRead, 0u);
        EXPECT_TRUE(h.log.contains("save file too large, nothing loaded: " + savePath()));
        EXPECT_EQ(persisted(db(h)), firstRunValues());
        db(h).Gold = 77;
        // Unlike a file that cannot be read, this one does not hold saving back: it moves to the
        // kept name and a new save takes its place. The zero count below shows the move copies
        // nothing.
        EXPECT_TRUE(saver(h).Save());
        EXPECT_EQ(StorageFaults::bytesRead, 0u);
    }
    EXPECT_EQ(std::filesystem::file_size(badPath()), size);
    EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 77);
}

TEST_F(SaveFaults, UnreadableFilesAreKeptAsideNumberedTheLastFive) {
    // Each round is a new launch on a broken file and should add one kept copy, numbered like the
    // round. A second copy from the repeated save would shift the later numbers.
    for (int i = 1; i <= 7; ++i) {
        writeSave("broken " + std::to_string(i));
        eng::Harness h;
        h.load("Shop");
        saver(h).Save();
        saver(h).Save();  // kept once, not at every save
    }
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // Of seven copies, 3 to 7 remain and 1 and 2 are dropped. The content check shows that
        // numbers go on rising and are not reused or shifted when old copies go.
        EXPECT_EQ(exists(badPath(i)), i >= 3);
        if (i >= 3) {
            EXPECT_EQ(readFile(badPath(i)), "broken " + std::to_string(i));
        }
    }
    expectWellFormed(readSave());
}

// Numbers past nine digits count, and a name already there is never written
// over, whoever put it there.
TEST_F(SaveFaults, AKeptCopyIsNeverWrittenOver) {
    struct Case {
        std::vector<std::string> there;  // the numbers of copies already kept
        std::string next;
    };
    // Numbers must be compared by value: as text, "1000000000" sorts before "999999999", and the
    // second case would choose a name already taken. "0004" counts as 4, so the next is 5, which
    // is why the numbers are held as strings.
    const Case cases[] = {
        {{"999999999"}, "1000000000"},
        {{"999999999", "1000000000"}, "1000000001"},
        {{"123456789012345678"}, "123456789012345679"},
        {{"3", "0004"}, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        std::filesystem::remove_all(folder());
        writeSave("broken");
        // Each copy holds its own number, so a later check can tell an untouched copy from one
        // that was overwritten or swapped.
        for (auto& n : c.there) std::ofstream(savePath() + ".bad." + n) << "kept " + n;
        {
            eng::Harness h;
            h.load("Shop");
            EXPECT_TRUE(saver(h).Save());
        }
        for (auto& n : c.there) EXPECT_EQ(readFile(savePath() + ".bad." + n), "kept " + n) << n;
        EXPECT_EQ(readFile(savePath() + ".bad." + c.next), "broken");
    }
}

TEST_F(SaveFaults, APrivateSaveStaysPrivate) {
    writeSave(fullRecord().dump());
    // A save goes through a temporary file, so the mode has to be carried over to the replacement;
    // a new file's default mode would fail the check below. The mask there drops the file-type
    // bits.
    ASSERT_EQ(::chmod(savePath().c_str(), 0600), 0);
    eng::Harness h;
    h.load("Shop");
    ASSERT_TRUE(saver(h).Save());
    struct stat st{};
    ASSERT_EQ(::stat(savePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SaveFaults, TemporaryFilesOfAKilledSaveAreClearedAtStart) {
    writeSave(fullRecord().dump());
    std::ofstream(savePath() + ".tmp.4242.0") << "{\"gold\":";
    // This leftover is a directory, so the clearing at start has to cope with both kinds of entry.
    std::filesystem::create_directories(savePath() + ".tmp");  // an older build's name
    eng::Harness h;
    h.load("Shop");
    EXPECT_EQ(persisted(db(h)), fullValues());
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"JsonSaveFile.txt"});
}

TEST_F(SaveFaults, AQuitSignalInARunSavesTheGame) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::signal(sig, SIG_DFL);  // as a terminal's job has it, even if this test runs under nohup
        // With no earlier save present, the 4242 gold read at the end can only come from this
        // signal's run.
        std::filesystem::remove_all(folder());
        eng::AppOptions o;
        o.headless = true;
        o.scene = "Stage";
        // The frame limit is far beyond what the test needs. The signal comes at frame 5, so fewer
        // than 20 frames shows that it ended the run and not the limit.
        o.frames = 100000;
        o.dataDir = dir.string();
        long long framesRun = 0;
        o.beforeFrame = [&](eng::World& w) {
            ++framesRun;
            if (w.frameCount() == 3) w.find<PlayerDatabase>()->Gold = 4242;
            if (w.frameCount() == 5) std::raise(sig);
        };
        eng::LogCapture log;
        // A return value of 0 means the signal led to an ordinary exit; the default action would
        // have killed the test process.
        EXPECT_EQ(eng::runHeadless(o, "Shop"), 0);
        EXPECT_LT(framesRun, 20);
        EXPECT_EQ(nlohmann::json::parse(readSave())["gold"], 4242);
    }
}
