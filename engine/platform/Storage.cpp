#include "engine/platform/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    auto di = d.begin(), ri = r.begin();
    for (; ri != r.end(); ++ri, ++di) {
        if (ri->empty()) continue;  // the trailing slash of root
        if (di == d.end() || *di != *ri) return false;
    }
    return true;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool Storage::writeText(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path tmp = target;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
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
    return true;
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

}  // namespace eng
