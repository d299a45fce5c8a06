#pragma once
// Files: the persistent per-app data folder and the read-only assets folder.
// Writes replace the whole file atomically (a temporary file of its own name
// in the same folder, flushed, renamed over the old one), so an interrupted
// save leaves the previous file whole, and two writers never share a
// temporary file. The new file keeps the old one's permissions.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace eng {

struct Storage {
    // The data folder: --data-dir, else TALVO_DATA_DIR (a relative one from
    // the current folder), else the platform's per-app folder (set by the
    // backend), else ./data.
    static std::string dataDir();
    static void setDataDir(std::string dir);
    // `notice`: the line that says where the save is, when the folder was
    // only found by a fallback.
    static void setPlatformDataDir(std::string dir, std::string notice = {});
    // One line for the log at start when the save is not where a player
    // would look (a relative TALVO_DATA_DIR, a fallback platform folder);
    // empty otherwise.
    static std::string dataDirNotice();
    // The desktop's per-app folder: <XDG_DATA_HOME>/talvo when that is an
    // absolute path (empty and relative values are ignored, as the XDG rules
    // ask), else <HOME>/.local/share/talvo, else the same under the
    // account's home from the system's user list, else ./data made
    // absolute. `notice` says where the save is when it had to fall back.
    static std::string desktopDataDir(std::string& notice);
    // The read-only assets: what setAssetsDir gave, else the folder found
    // from this executable's own path.
    static std::string assetsDir();
    static void setAssetsDir(std::string dir);
    // The assets for an executable in `exeDir`: <exeDir>/../share/talvo when
    // it holds them (installed); the source folder's assets when `exeDir` is
    // in the build tree; else the installed path all the same, so a failed
    // load names the folder that was looked in.
    static std::string locateAssets(const std::string& exeDir);

    enum class ReadStatus {
        Ok,
        Missing,   // no such file (or a folder on the way is missing or a file)
        TooLarge,  // larger than the limit; not read
        Failed,    // there, but could not be read (errno in `error`)
    };
    struct ReadResult {
        ReadStatus status = ReadStatus::Failed;
        std::string text;
        int error = 0;
    };
    // Reads a whole file of at most `maxBytes`. The size is checked before
    // anything is read, so an over-size file costs no memory.
    static ReadResult readFile(const std::string& path, size_t maxBytes);
    static std::optional<std::string> readText(const std::string& path);
    // False (and nothing replaced) when the write fails. Short writes and
    // interrupted calls are retried.
    static bool writeText(const std::string& path, const std::string& text);
    // For a file the user names (a dump): a device or a FIFO is written in
    // place, one of this process's own output streams (/dev/stdout) through
    // the stream, after what it already holds; a link's target is replaced
    // and the link kept; anything else as writeText.
    static bool writeOut(const std::string& path, const std::string& text);
    // Puts a second name on the file at `path` (it is not copied, so its
    // size does not matter); false if `dest` exists or the link fails.
    static bool linkAs(const std::string& path, const std::string& dest);
    static bool exists(const std::string& path);
    static bool createDirectory(const std::string& path);
    // Why `path` can never be a folder (a file is there, or a file on the
    // way to it, or the name is too long); empty when it is one or could be
    // made. Nothing is created.
    static std::string folderProblem(const std::string& path);

    // A read-only data folder (a second browser tab on the same save):
    // writeText and linkAs refuse, so nothing of the other copy's save is
    // overwritten.
    static void setReadOnly(bool readOnly);
    static bool readOnly();
    // Called after every file writeText replaced, with its path: where the
    // platform keeps files in memory and persists them later (a browser's
    // database), this is when it flushes.
    static void setAfterWrite(void (*hook)(const std::string& path));

    // The system calls behind the file routines. Tests swap them to play out
    // faults the real disk will not produce on demand (I/O errors, a full
    // disk, interrupted or short writes); `reset` puts the real ones back.
    struct Calls {
        int (*open)(const char* path, int flags, mode_t mode);
        ssize_t (*read)(int fd, void* buf, size_t n);
        ssize_t (*write)(int fd, const void* buf, size_t n);
        int (*fstat)(int fd, struct stat* st);
        int (*fsync)(int fd);
        int (*close)(int fd);
        int (*rename)(const char* from, const char* to);
    };
    static Calls& calls();
    static void resetCalls();
};

// One running game per data folder: an advisory lock (flock) on a lock file
// in the folder, held for as long as this object lives. A game that cannot
// take it does not start: a second writer on the same save would overwrite
// the other's progress, and playing on unsaved would lose this one's. Where
// flock keeps nothing apart (in a browser every page has its own copy of the
// files and flock always succeeds), the backend sets a platform lock instead.
class DataDirLock {
public:
    enum class State {
        Held,         // ours
        Busy,         // another process holds it
        Unavailable,  // no lock file could be made or locked (`error`)
    };
    static constexpr int kNotAFile = -1;  // `error`: a FIFO or device is there
    struct PlatformLock {
        State (*acquire)(const std::string& dir) = nullptr;  // nullptr: flock
        void (*release)(const std::string& dir) = nullptr;   // for a lock acquire held
    };
    static void setPlatformLock(PlatformLock lock);
    explicit DataDirLock(const std::string& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    State state() const { return state_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    // The one line a second copy gives before it exits.
    std::string busyMessage() const;
    // The one line a game that could not take the lock gives before it exits.
    std::string unavailableMessage() const;
    // Empty when held; else the line to give before exiting with status 1.
    std::string refusal() const;

private:
    int fd_ = -1;
    int error_ = 0;
    void (*release_)(const std::string& dir) = nullptr;
    State state_ = State::Unavailable;
    std::string path_;
    std::string dir_;
};

}  // namespace eng
