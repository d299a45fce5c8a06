#include "engine/backend/sdl/SdlText.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "engine/platform/Storage.h"

#if defined(__unix__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace eng::sdl {

MappedFonts::MappedFonts() {
    const std::string regular = draw::fontPath(false), bold = draw::fontPath(true);
    if (regular.empty()) {
        SDL_Log("text: no Korean font in %s/fonts", Storage::assetsDir().c_str());
        return;
    }
    // The Korean fonts are megabytes: mapped, only the pages the drawn
    // glyphs come from become resident.
    files_[0].open(regular);
    if (!bold.empty() && bold != regular) files_[1].open(bold);
    stb_ = std::make_unique<draw::StbFonts>(files_[0].data, files_[0].size, files_[1].data, files_[1].size);
    // A new string's glyphs are shared among a few cores (the first frame's
    // strings are made side by side instead, each on one).
    stb_->shareRasterising(std::clamp(int(std::thread::hardware_concurrency()), 1, 4));
    ready_ = stb_->ready();
    if (!ready_) SDL_Log("text: cannot read %s", regular.c_str());
}

void MappedFonts::FontFile::open(const std::string& path) {
#if defined(__unix__) && !defined(__ANDROID__)
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data = static_cast<const uint8_t*>(p);
                size = size_t(st.st_size);
                mapped = true;
            }
        }
        ::close(fd);
        if (data) return;
    }
#endif
    // Inside an APK, or where mapping fails: read it.
    if (SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb")) {
        Sint64 n = SDL_RWsize(in);
        if (n > 0) {
            bytes.resize(size_t(n));
            if (SDL_RWread(in, bytes.data(), 1, bytes.size()) == bytes.size()) {
                data = bytes.data();
                size = bytes.size();
            }
        }
        SDL_RWclose(in);
    }
}

MappedFonts::FontFile::~FontFile() {
#if defined(__unix__) && !defined(__ANDROID__)
    if (mapped) munmap(const_cast<uint8_t*>(data), size);
#endif
}

std::unique_ptr<draw::FontFace> MappedFonts::open(int px, bool bold) {
    return ready_ ? stb_->open(px, bold) : nullptr;
}

}  // namespace eng::sdl
