/*
 * Replaces the calls in Storage::calls() with wrappers that fail as told or pass on to the real
 * system call. The constructor clears the faults and counters and then installs the wrappers, so a
 * test sets its faults after building the object; the destructor puts the calls back. The wrappers
 * capture nothing, so their state is static and two objects alive together would share it. open
 * tells a matching file by its path and notes the descriptor, by which read, write, fsync and
 * close know it later.
 */
#pragma once
// Plays out disk faults under Storage: calls on files whose path contains
// `match` fail, are interrupted or write short, as a real disk may do.
// Restores the real calls when it goes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "engine/platform/Storage.h"

namespace eng::testing {

struct StorageFaults {
    static inline std::string match;
    static inline int openError = 0, readError = 0, writeError = 0, fsyncError = 0, renameError = 0;
    static inline bool interrupt = false;  // every other call on a matching file gives EINTR
    static inline size_t maxWrite = 0;     // > 0: a write takes at most this many bytes
    static inline size_t bytesRead = 0;
    static inline int opened = 0, closed = 0;
    static inline std::set<int> fds;
    static inline bool flip = false;

    explicit StorageFaults(std::string pathPart) {
        match = std::move(pathPart);
        openError = readError = writeError = fsyncError = renameError = 0;
        interrupt = false;
        maxWrite = 0;
        bytesRead = 0;
        opened = closed = 0;
        fds.clear();
        auto& c = Storage::calls();
        c.open = [](const char* p, int flags, mode_t mode) -> int {
            bool ours = std::string(p).find(match) != std::string::npos;
            // The comma sets errno and then returns -1. The real open is not reached, so a failed
            // call adds nothing to opened.
            if (ours && openError) return errno = openError, -1;
            if (ours && interrupted()) return -1;
            int fd = ::open(p, flags, mode);
            if (ours && fd >= 0) fds.insert(fd), ++opened;
            return fd;
        };
        c.read = [](int fd, void* b, size_t n) -> ssize_t {
            if (fds.count(fd) && readError) return errno = readError, -1;
            if (fds.count(fd) && interrupted()) return -1;
            ssize_t r = ::read(fd, b, n);
            if (fds.count(fd) && r > 0) bytesRead += size_t(r);
            return r;
        };
        c.write = [](int fd, const void* b, size_t n) -> ssize_t {
            if (fds.count(fd) && writeError) return errno = writeError, -1;
            if (fds.count(fd) && interrupted()) return -1;
            if (fds.count(fd) && maxWrite && n > maxWrite) n = maxWrite;
            return ::write(fd, b, n);
        };
        c.fsync = [](int fd) -> int {
            if (fds.count(fd) && fsyncError) return errno = fsyncError, -1;
            if (fds.count(fd) && interrupted()) return -1;
            return ::fsync(fd);
        };
        c.close = [](int fd) -> int {
            // erase gives 1 only for a noted descriptor. Forgetting it matters, because the system
            // may hand the same number to an unrelated file.
            if (fds.erase(fd)) ++closed;
            return ::close(fd);
        };
        c.rename = [](const char* a, const char* b) -> int {
            // Matched on the target name; on a fault nothing is moved and the source file stays.
            if (std::string(b).find(match) != std::string::npos && renameError) return errno = renameError, -1;
            return ::rename(a, b);
        };
    }
    ~StorageFaults() { Storage::resetCalls(); }
    StorageFaults(const StorageFaults&) = delete;
    StorageFaults& operator=(const StorageFaults&) = delete;

private:
    // A call that gets EINTR is followed by one that goes through, so a caller that retries gets
    // on. The turn is shared by all kinds of call.
    static bool interrupted() {
        if (!interrupt) return false;
        flip = !flip;
        if (flip) errno = EINTR;
        return flip;
    }
};

}  // namespace eng::testing
