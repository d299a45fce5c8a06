#include "engine/backend/sdl/SdlText.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Storage.h"

#if defined(__unix__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace eng::sdl {

namespace {

// One size of one weight, on the weight's one font object: every size
// shares it and sets its own size before use, since opening the font again
// for each size would analyse all of its glyphs again. Strings render in
// white; the alpha is kept.
class TtfFace final : public draw::FontFace {
public:
    TtfFace(TtfFonts::Shared& f, int px, std::unique_ptr<draw::FontFace> metrics)
        : shared_(f), px_(px), metrics_(std::move(metrics)) {}
    int ascent() const override { return TTF_FontAscent(font()); }
    int lineSkip() const override { return TTF_FontLineSkip(font()); }
    // The rendered width may differ by a pixel (FreeType's boxes).
    int measure(std::string_view s) override {
        if (metrics_) return metrics_->measure(s);
        int w = 0, h = 0;
        if (s.empty() || TTF_SizeUTF8(font(), str(s), &w, &h) != 0) return 0;
        return w;
    }
    bool render(std::string_view s, draw::Mask& out) override {
        SDL_Surface* surf = TTF_RenderUTF8_Blended(font(), str(s), SDL_Color{255, 255, 255, 255});
        if (!surf) return false;
        // Blended text comes as ARGB already: no copy to convert it.
        SDL_Surface* argb = surf;
        if (surf->format->format != SDL_PIXELFORMAT_ARGB8888) {
            argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surf);
            if (!argb) return false;
        }
        out.w = argb->w;
        out.h = argb->h;
        out.a.resize(size_t(out.w) * size_t(out.h));
        SDL_LockSurface(argb);
        for (int y = 0; y < out.h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < out.w; ++x) out.a[size_t(y) * size_t(out.w) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
        return true;
    }

private:
    TTF_Font* font() const {
        if (shared_.px != px_ && TTF_SetFontSize(shared_.font, px_) == 0) shared_.px = px_;
        return shared_.font;
    }
    // SDL_ttf wants a terminated string; the buffer is kept between calls.
    const char* str(std::string_view s) {
        buf_.assign(s);
        return buf_.c_str();
    }
    TtfFonts::Shared& shared_;
    int px_;
    std::unique_ptr<draw::FontFace> metrics_;
    std::string buf_;
};

}  // namespace

TtfFonts::TtfFonts() {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            SDL_Log("text: %s", TTF_GetError());
            return;
        }
        ttfInited_ = true;
    }
    path_[0] = draw::fontPath(false);
    path_[1] = draw::fontPath(true);
    ready_ = !path_[0].empty();
    if (!ready_) SDL_Log("text: no Korean font in %s/fonts", Storage::assetsDir().c_str());
}

TtfFonts::~TtfFonts() {
    for (Shared& f : shared_)
        if (f.font) TTF_CloseFont(f.font);
    if (ttfInited_) TTF_Quit();
}

void TtfFonts::FontFile::open(const std::string& path) {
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

TtfFonts::FontFile::~FontFile() {
#if defined(__unix__) && !defined(__ANDROID__)
    if (mapped) munmap(const_cast<uint8_t*>(data), size);
#endif
}

std::unique_ptr<draw::FontFace> TtfFonts::open(int px, bool bold) {
    if (!ready_) return nullptr;
    // Every size opens the same bytes of the file, mapped (or read) once:
    // the Korean fonts are megabytes, and a mapping keeps resident only
    // the pages the glyphs come from.
    for (int i = 0; i < 2; ++i)
        if (!files_[i].data) files_[i].open(path_[i]);
    if (!metrics_)
        metrics_ = std::make_unique<draw::StbFonts>(files_[0].data, files_[0].size, files_[1].data, files_[1].size);
    FontFile& file = files_[bold ? 1 : 0];
    Shared& shared = shared_[bold ? 1 : 0];
    if (!shared.font) {
        if (file.data) shared.font = TTF_OpenFontRW(SDL_RWFromConstMem(file.data, int(file.size)), 1, px);
        if (!shared.font) {
            SDL_Log("text: %s", TTF_GetError());
            return nullptr;
        }
        shared.px = px;
        // Outlines hinted only vertically, pens on sub-pixel places: the
        // widths and shapes of the web build's stb_truetype faces, so a line
        // wraps at the same word in both.
        TTF_SetFontHinting(shared.font, TTF_HINTING_LIGHT_SUBPIXEL);
    }
    return std::make_unique<TtfFace>(shared, px, metrics_->open(px, bold));
}

}  // namespace eng::sdl
