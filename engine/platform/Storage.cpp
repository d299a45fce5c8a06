#include "engine/platform/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace eng {
namespace {
std::string& overrideDir() {
    static std::string d;
    return d;
}
std::string& platformDir() {
    static std::string d;
    return d;
}
std::string& assets() {
    static std::string d;
    return d;
}
}  // namespace

std::string Storage::dataDir() {
    if (!overrideDir().empty()) return overrideDir();
    if (const char* env = std::getenv("TALVO_DATA_DIR"); env && *env) return env;
    if (!platformDir().empty()) return platformDir();
    return "data";
}
void Storage::setDataDir(std::string dir) { overrideDir() = std::move(dir); }
void Storage::setPlatformDataDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    platformDir() = std::move(dir);
}

std::string Storage::assetsDir() {
    if (!assets().empty()) return assets();
    static const std::string found = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) return locateAssets(exe.parent_path().string());
#ifdef TALVO_SOURCE_ASSETS
        return std::string(TALVO_SOURCE_ASSETS);
#else
        return std::string("assets");
#endif
    }();
    return found;
}

namespace {
// Whether `dir` is `root` or below it, compared by whole path elements.
bool within(const std::filesystem::path& dir, const std::filesystem::path& root) {
    std::error_code ec;
    auto d = std::filesystem::weakly_canonical(dir, ec);
    if (ec) return false;
    auto r = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    auto rel = d.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

std::string Storage::locateAssets(const std::string& exeDir) {
    namespace fs = std::filesystem;
    fs::path installed = (fs::path(exeDir) / ".." / "share" / "talvo").lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed / "sounds", ec) || fs::is_directory(installed / "fonts", ec))
        return installed.string();
#if defined(TALVO_BUILD_TREE) && defined(TALVO_SOURCE_ASSETS)
    if (within(exeDir, TALVO_BUILD_TREE)) return TALVO_SOURCE_ASSETS;
#endif
    return installed.string();
}

void Storage::setAssetsDir(std::string dir) { assets() = std::move(dir); }

std::optional<std::string> Storage::readText(const std::string& path) {
    ReadResult r = readFile(path, std::string().max_size());
    if (r.status != ReadStatus::Ok) return std::nullopt;
    return std::move(r.text);
}

Storage::ReadResult Storage::readFile(const std::string& path, size_t maxBytes) {
    Calls& sys = calls();
    ReadResult r;
    int fd = -1;
    // Non-blocking so that a pipe in the file's place cannot hang the game.
    do fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        r.error = errno;
        r.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
        return r;
    }
    struct stat st{};
    if (sys.fstat(fd, &st) != 0) {
        r.error = errno;
        sys.close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        sys.close(fd);
        return r;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        sys.close(fd);
        r.status = ReadStatus::TooLarge;
        return r;
    }
    if (st.st_size > 0) r.text.reserve(size_t(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = sys.read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno;
            r.text.clear();
            sys.close(fd);
            return r;
        }
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (r.text.size() + size_t(n) > maxBytes) {
            sys.close(fd);
            r.text.clear();
            r.status = ReadStatus::TooLarge;
            return r;
        }
        r.text.append(buf, size_t(n));
    }
    sys.close(fd);
    r.status = ReadStatus::Ok;
    return r;
}

namespace {
bool writeAll(Storage::Calls& sys, int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = sys.write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;  // no progress and no reason given: do not spin
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

int syncRetrying(Storage::Calls& sys, int fd) {
    int rc;
    do rc = sys.fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}
}  // namespace

namespace {
bool gReadOnly = false;
void (*gAfterWrite)(const std::string&) = nullptr;
}  // namespace

void Storage::setReadOnly(bool readOnly) { gReadOnly = readOnly; }
bool Storage::readOnly() { return gReadOnly; }
void Storage::setAfterWrite(void (*hook)(const std::string&)) { gAfterWrite = hook; }

bool Storage::writeText(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    if (gReadOnly) {
        errno = EROFS;
        return false;
    }
    Calls& sys = calls();
    fs::path target(path);
    // A name of our own: another process writing the same file (or a
    // leftover of a killed one) never shares or truncates it. The random
    // part is for systems where every process has the same id (the web).
    static std::atomic<unsigned> serial{0};
    static const std::string own = std::to_string(::getpid()) + "." + std::to_string(std::random_device{}() & 0xffffff);
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp." + own + "." + std::to_string(serial++);
        do fd = sys.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(sys, fd, text) && syncRetrying(sys, fd) == 0;
    // Closed whatever happened; a failed close may be a lost write.
    if (sys.close(fd) != 0 && errno != EINTR) ok = false;
    if (ok && sys.rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (gAfterWrite) gAfterWrite(path);
    return true;
}

bool Storage::linkAs(const std::string& path, const std::string& dest) {
    return !gReadOnly && ::link(path.c_str(), dest.c_str()) == 0;
}

bool Storage::exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Storage::createDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

namespace {
int realOpen(const char* p, int flags, mode_t mode) { return ::open(p, flags, mode); }
Storage::Calls realCalls() {
    return {realOpen, ::read, ::write, ::fstat, ::fsync, ::close, ::rename};
}
}  // namespace

Storage::Calls& Storage::calls() {
    static Calls c = realCalls();
    return c;
}
void Storage::resetCalls() { calls() = realCalls(); }

namespace {
DataDirLock::PlatformLock& platformLock() {
    static DataDirLock::PlatformLock p;
    return p;
}
}  // namespace

void DataDirLock::setPlatformLock(PlatformLock lock) { platformLock() = lock; }

DataDirLock::DataDirLock(const std::string& dir) {
    dir_ = dir;
    Storage::createDirectory(dir);
    path_ = dir + "/talvo.lock";
    if (platformLock().acquire) {
        state_ = platformLock().acquire(dir);
        release_ = state_ == State::Held ? platformLock().release : nullptr;
        return;
    }
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        state_ = State::Unavailable;
        return;
    }
    int rc;
    do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

std::string DataDirLock::busyMessage() const {
    return "talvo: another copy of the game is already running on this data folder (" + dir_ + ")";
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    if (release_) release_(dir_);
}

}  // namespace eng
