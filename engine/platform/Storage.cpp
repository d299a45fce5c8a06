/*
 * Finds the save and assets folders, reads and writes whole files, and locks the data folder
 * against a second copy of the game. Folder lookups try a value set by the program first, then the
 * environment or the system. Saves go through writeText, which fills a temporary file and renames
 * it over the old one; writeOut handles streams, devices and links itself and passes plain files
 * on to writeText. Most file work runs through the replaceable call table from calls(), so set the
 * overrides, the table and a platform lock before the code that uses them.
 */
#include "engine/platform/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace eng {
namespace {
// A static inside a function is built at its first use, so these settings also work when called
// during another file's static initialisation.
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
std::string& platformNotice() {
    static std::string n;
    return n;
}
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so the caller moves on to its next choice.
    return v && *v ? v : nullptr;
}
std::string absoluteFromHere(const std::string& p) {
    std::error_code ec;
    auto a = std::filesystem::absolute(p, ec);
    // Dots are folded by text alone: "../saves" taken from /opt/game becomes /opt/saves. If the
    // current folder cannot be found, the path comes back as it was.
    return ec ? p : a.lexically_normal().string();
}
}  // namespace

std::string Storage::dataDir() {
    if (!overrideDir().empty()) return overrideDir();
    // Relative: from the folder the game started in (said at start).
    if (const char* env = envValue("TALVO_DATA_DIR")) return env[0] == '/' ? env : absoluteFromHere(env);
    if (!platformDir().empty()) return platformDir();
    return "data";
}
void Storage::setDataDir(std::string dir) { overrideDir() = std::move(dir); }
// Trailing slashes go, so "/a/b//" becomes "/a/b"; the size test keeps a bare "/" from becoming
// empty.
void Storage::setPlatformDataDir(std::string dir, std::string notice) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    platformDir() = std::move(dir);
    platformNotice() = std::move(notice);
}

std::string Storage::dataDirNotice() {
    // Follows the same order as dataDir, so the notice speaks of the folder really in use. Change
    // both together.
    if (!overrideDir().empty()) return {};
    if (const char* env = envValue("TALVO_DATA_DIR"))
        return env[0] == '/' ? std::string()
                             : "talvo: TALVO_DATA_DIR is a relative path (" + std::string(env) +
                                   "), taken from the current folder: the save is in " + dataDir();
    return platformDir().empty() ? std::string() : platformNotice();
}

std::string Storage::desktopDataDir(std::string& notice) {
    notice.clear();
    const char* xdg = envValue("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/talvo";
    // The reason is kept even when HOME then works, so the player still learns why the save is not
    // under XDG_DATA_HOME.
    std::string why = xdg ? "XDG_DATA_HOME is not an absolute path (" + std::string(xdg) + "), so it is ignored" : "";
    const char* home = envValue("HOME");
    std::string dir;
    if (home && home[0] == '/') {
        dir = std::string(home) + "/.local/share/talvo";
    } else {
        why += std::string(why.empty() ? "" : "; ") + (home ? "HOME is not an absolute path" : "HOME is not set");
        // The account's own home, as the system knows it.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when the system names no limit; 16384 then serves.
        std::string buf(size_t(size > 0 ? size : 16384), '\0');
        struct passwd pw{}, *found = nullptr;
        // A user without an account entry gives 0 with found left null, so both are tested. pw_dir
        // points into buf and has to be copied before buf goes away.
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            dir = std::string(found->pw_dir) + "/.local/share/talvo";
        else
            dir = absoluteFromHere("data");  // nothing else is left
    }
    if (!why.empty()) notice = "talvo: " + why + ": the save is in " + dir;
    return dir;
}

std::string Storage::assetsDir() {
    if (!assets().empty()) return assets();
    // Worked out once and kept. A later setAssetsDir still wins, since it is looked at before
    // this.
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
    // Against /b/build, /b/build/bin gives "bin" and passes, while /b/build2 gives "../build2" and
    // fails, though a plain prefix test would take it. The folder itself gives "." and passes.
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

std::string Storage::locateAssets(const std::string& exeDir) {
    namespace fs = std::filesystem;
    // From /usr/bin this gives /usr/share/talvo. Either subfolder is enough to accept it; with
    // neither, it is still the answer unless the program runs from its build tree.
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
    // The limit is the longest possible string, so size is no bar in practice. A missing file and
    // a failed read look the same here; readFile tells them apart.
    ReadResult r = readFile(path, std::string().max_size());
    if (r.status != ReadStatus::Ok) return std::nullopt;
    return std::move(r.text);
}

// Several failures below set error but not status, so the initial status of a ReadResult must not
// be Ok.
Storage::ReadResult Storage::readFile(const std::string& path, size_t maxBytes) {
    Calls& sys = calls();
    ReadResult r;
    int fd = -1;
    // Non-blocking so that a pipe in the file's place cannot hang the game.
    do fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        r.error = errno;
        // ENOTDIR means a parent in the path is a file, so the file asked for cannot exist and
        // counts as missing.
        r.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
        return r;
    }
    struct stat st{};
    if (sys.fstat(fd, &st) != 0) {
        // Saved before the close, which may overwrite errno.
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
    // The size is just a hint for the buffer. The loop reads to the end of the file, since some
    // system files report 0 bytes and still have content.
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
// One write may take less than it was given: of 10 bytes it may take 4, and the next round offers
// the other 6. Empty text succeeds without a write.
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
// Checked by writeText and linkAs. A writeOut that ends at a stream or device does not pass
// through it.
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
    // The file being replaced keeps its permissions (a save kept private
    // stays private).
    struct stat old{};
    const bool keepMode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string tmp;
    int fd = -1;
    // O_EXCL refuses a name that exists, and the next serial is tried. The temporary file sits
    // beside the target because rename cannot cross file systems.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp." + own + "." + std::to_string(serial++);
        do fd = sys.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The mode is set before the text goes in, so private content does not sit in a file others
    // can read. The sync comes before the rename, or a crash could leave the new name on unwritten
    // data.
    bool ok = (!keepMode || ::fchmod(fd, old.st_mode & 0777) == 0) && writeAll(sys, fd, text) &&
              syncRetrying(sys, fd) == 0;
    // Closed whatever happened; a failed close may be a lost write.
    if (sys.close(fd) != 0 && errno != EINTR) ok = false;
    // The rename swaps the file in one step: a reader finds the whole old text or the whole new
    // one.
    if (ok && sys.rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A folder that cannot be opened is passed over: the new file is already in place, so the call
    // still reports success.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (gAfterWrite) gAfterWrite(path);
    return true;
}

bool Storage::writeOut(const std::string& path, const std::string& text) {
    Calls& sys = calls();
    struct stat st{};
    const bool there = ::stat(path.c_str(), &st) == 0;  // through links
    for (int stream : {1, 2}) {
        struct stat s{};
        // Same device and inode: the path is where this stream already goes, as with /dev/stdout
        // or a log it was redirected to. A rename would put a new file under that name and leave
        // the stream writing to the old one.
        if (there && ::fstat(stream, &s) == 0 && s.st_dev == st.st_dev && s.st_ino == st.st_ino) {
            // Text still in the stdio buffer must go out first, or it would land after this text.
            std::fflush(stream == 1 ? stdout : stderr);
            return writeAll(sys, stream, text);
        }
    }
    if (there && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        int fd;
        // A device or pipe is written in place, since a rename would replace it with a plain file.
        // O_NOCTTY keeps a terminal opened here from becoming the controlling one.
        do fd = sys.open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return false;
        bool ok = writeAll(sys, fd, text);
        if (sys.close(fd) != 0 && errno != EINTR) ok = false;
        return ok;
    }
    struct stat link{};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!there) {
            errno = ENOENT;  // a link to nowhere: no file is made for it
            return false;
        }
        std::error_code ec;
        // The link is resolved first so that the rename replaces the file it points to and the
        // link itself survives.
        auto target = std::filesystem::canonical(path, ec);
        return !ec && writeText(target.string(), text);
    }
    return writeText(path, text);
}

bool Storage::linkAs(const std::string& path, const std::string& dest) {
    // link fails when dest exists, so an existing file is not overwritten.
    return !gReadOnly && ::link(path.c_str(), dest.c_str()) == 0;
}

bool Storage::exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Storage::createDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories returns false for a folder that was already there, so success is judged
    // by what is on disk afterwards.
    return std::filesystem::is_directory(path, ec);
}

std::string Storage::folderProblem(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : "it is a file, not a folder";
    if (errno == ENOTDIR) return "a file is in the way";
    if (errno == ENAMETOOLONG || errno == ELOOP) return std::strerror(errno);
    // Empty means no problem this function can name, not that the folder exists: a missing one
    // ends here too.
    return {};
}

namespace {
// open takes a variable argument list, so it needs this wrapper to fit a table entry with a fixed
// mode.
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
        // Kept just for a lock we hold, so the destructor cannot release one that belongs to
        // another copy.
        release_ = state_ == State::Held ? platformLock().release : nullptr;
        return;
    }
    // Never through a link: O_CREAT would make a file wherever it points.
    do fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        error_ = errno;
        state_ = State::Unavailable;
        return;
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
        ::close(fd_);
        fd_ = -1;
        state_ = State::Unavailable;
        return;
    }
    int rc;
    // Does not wait: a lock held elsewhere gives EWOULDBLOCK at once, which becomes Busy. The
    // system drops the lock when its process dies, so a lock file left behind does not block the
    // next start.
    do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    error_ = errno;
    state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

std::string DataDirLock::busyMessage() const {
    return "talvo: another copy of the game is already running on this data folder (" + dir_ + ")";
}

std::string DataDirLock::unavailableMessage() const {
    // ELOOP is what O_NOFOLLOW gives for a link, and kNotAFile is our own code, so neither goes to
    // strerror.
    std::string why = path_ + ": " + (error_ == ELOOP     ? "a link is in its place"
                                      : error_ == kNotAFile ? "not a plain file"
                                                          : std::strerror(error_));
    return "talvo: the data folder cannot be locked (" + why +
           "); not starting, so that no second copy can write over this one's save";
}

std::string DataDirLock::refusal() const {
    if (state_ == State::Busy) return busyMessage();
    if (state_ == State::Unavailable) return unavailableMessage();
    return {};
}

DataDirLock::~DataDirLock() {
    // The lock file stays on disk. Deleting it would let one copy lock a new file of that name
    // while another still held the old one.
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    if (release_) release_(dir_);
}

}  // namespace eng
