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

std::string fontPath(bool bold) {
    const char* file = bold ? "NanumGothicBold.ttf" : "NanumGothic.ttf";
    if (Storage::assetsDir().empty()) return std::string("fonts/") + file;  // inside the APK
    std::string bundled = Storage::assetsDir() + "/fonts/" + file;
    if (Storage::exists(bundled)) return bundled;
    return bold ? fontPath(false) : std::string();
}

TextRenderer::TextRenderer(SDL_Renderer* r) : renderer_(r) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            SDL_Log("text: %s", TTF_GetError());
            return;
        }
        ttfInited_ = true;
    }
    path_[0] = fontPath(false);
    path_[1] = fontPath(true);
    ready_ = !path_[0].empty();
    if (!ready_) SDL_Log("text: no Korean font in %s/fonts", Storage::assetsDir().c_str());
}

TextRenderer::~TextRenderer() {
    for (auto& [k, t] : textures_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (ttfInited_) TTF_Quit();
}

void TextRenderer::FontFile::open(const std::string& path) {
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

TextRenderer::FontFile::~FontFile() {
#if defined(__unix__) && !defined(__ANDROID__)
    if (mapped) munmap(const_cast<uint8_t*>(data), size);
#endif
}

TTF_Font* TextRenderer::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Every size opens the same bytes of the file, mapped (or read) once:
    // the Korean fonts are megabytes, and a mapping keeps resident only
    // the pages the glyphs come from.
    FontFile& file = files_[bold ? 1 : 0];
    if (!file.data) file.open(path_[bold ? 1 : 0]);
    TTF_Font* f = nullptr;
    if (file.data) f = TTF_OpenFontRW(SDL_RWFromConstMem(file.data, int(file.size)), 1, px);
    if (!f) SDL_Log("text: %s", TTF_GetError());
    fonts_[key] = f;
    return f;
}

int TextRenderer::fitSize(int px, bool bold, float height) {
    px = std::clamp(px, 4, 400);
    TTF_Font* f = font(px, bold);
    if (!f || height <= 0) return px;
    int skip = TTF_FontLineSkip(f);
    if (float(skip) <= height) return px;
    // The line grows about in step with the size: start there, then step
    // down for the rounding of the font's own metrics.
    int fit = std::clamp(int(float(px) * height / float(skip)), 4, px);
    while (fit > 4) {
        TTF_Font* g = font(fit, bold);
        if (!g || float(TTF_FontLineSkip(g)) <= height) break;
        --fit;
    }
    return fit;
}

int TextRenderer::measure(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

TextRenderer::Tex* TextRenderer::texture(const std::string& text, int px, bool bold) {
    TexKey key{text, px, bold};
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        TTF_Font* f = font(px, bold);
        if (!f) return nullptr;
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) return nullptr;
        // White glyphs: the alpha is all there is to keep.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!argb) return nullptr;
        Tex t;
        t.w = argb->w;
        t.h = argb->h;
        t.mask.w = t.w;
        t.mask.h = t.h;
        t.mask.a.resize(size_t(t.w) * size_t(t.h));
        SDL_LockSurface(argb);
        for (int y = 0; y < t.h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < t.w; ++x) t.mask.a[size_t(y) * size_t(t.w) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
        ++made_;
        it = textures_.emplace(std::move(key), t).first;
    }
    it->second.used = frame_;
    return &it->second;
}

SDL_Texture* TextRenderer::textureOf(Tex& t) {
    if (t.tex) return t.tex;
    std::vector<uint32_t> px(t.mask.a.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(t.mask.a[i]) << 24 | 0xFFFFFF;
    t.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
    if (!t.tex) return nullptr;
    SDL_UpdateTexture(t.tex, nullptr, px.data(), t.w * 4);
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    return t.tex;
}

const TextRenderer::Layout& TextRenderer::layout(const std::vector<TextRun>& runs, int px, bool bold,
                                                 int wrapWidth) {
    std::string sig;
    for (auto& r : runs) {
        sig += r.text;
        sig += '\x01';
        sig += std::to_string(r.color.rgba8());
        sig += r.lineBreak ? '\x02' : '\x03';
    }
    LayoutKey key{std::move(sig), px, bold, wrapWidth};
    auto it = layouts_.find(key);
    if (it != layouts_.end()) {
        it->second.used = frame_;
        return it->second;
    }
    Layout L;
    L.used = frame_;
    TTF_Font* f = font(px, bold);
    if (!f) return layouts_.emplace(std::move(key), std::move(L)).first->second;
    L.lineSkip = TTF_FontLineSkip(f);

    // Greedy word wrap: tokens are words with their trailing spaces; a token
    // that does not fit starts a new line unless the line is empty.
    Line cur;
    float x = 0;
    auto finishLine = [&] {
        // Merge neighbouring tokens of one colour into a piece, measure it.
        Line merged;
        for (auto& p : cur.pieces) {
            if (!merged.pieces.empty() && merged.pieces.back().color == p.color)
                merged.pieces.back().text += p.text;
            else
                merged.pieces.push_back(p);
        }
        if (!merged.pieces.empty()) {
            auto& last = merged.pieces.back().text;
            while (!last.empty() && last.back() == ' ') last.pop_back();
        }
        float px0 = 0;
        for (auto& p : merged.pieces) {
            p.x = px0;
            p.w = measure(f, p.text);
            px0 += float(p.w);
        }
        merged.w = int(px0);
        L.lines.push_back(std::move(merged));
        cur = Line{};
        x = 0;
    };
    for (auto& run : runs) {
        size_t i = 0;
        while (i < run.text.size()) {
            size_t sp = run.text.find(' ', i);
            size_t end = sp == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', sp);
            if (end == std::string::npos) end = run.text.size();
            std::string token = run.text.substr(i, end - i);
            std::string word = token.substr(0, token.find_last_not_of(' ') + 1);
            int tw = measure(f, token), ww = measure(f, word);
            if (wrapWidth > 0 && !cur.pieces.empty() && x + float(ww) > float(wrapWidth)) finishLine();
            cur.pieces.push_back({token, run.color, 0, 0});
            x += float(tw);
            i = end;
        }
        if (run.lineBreak) finishLine();
    }
    if (!cur.pieces.empty() || L.lines.empty()) finishLine();
    L.height = L.lineSkip * int(L.lines.size());
    return layouts_.emplace(std::move(key), std::move(L)).first->second;
}

void TextRenderer::draw(const std::vector<TextRun>& runs, SDL_FRect box, int px, bool bold, Align align,
                        float alpha, bool outline) {
    if (!ready_ || alpha <= 0) return;
    px = std::clamp(px, 4, 400);
    const Layout& L = layout(runs, px, bold, int(box.w + 0.5f));
    if (L.lines.empty()) return;

    int col = 1, row = 1;  // 0 start, 1 centre, 2 end
    switch (align) {
        case Align::TopLeft: col = 0, row = 0; break;
        case Align::Top: col = 1, row = 0; break;
        case Align::TopRight: col = 2, row = 0; break;
        case Align::Left: col = 0, row = 1; break;
        case Align::Center: col = 1, row = 1; break;
        case Align::Right: col = 2, row = 1; break;
        case Align::BottomLeft: col = 0, row = 2; break;
        case Align::Bottom: col = 1, row = 2; break;
        case Align::BottomRight: col = 2, row = 2; break;
    }
    float y = box.y + (row == 0 ? 0 : row == 1 ? (box.h - float(L.height)) / 2 : box.h - float(L.height));
    const float o = std::max(1.0f, float(px) / 16.0f);
    for (const Line& line : L.lines) {
        float x0 = box.x + (col == 0 ? 0 : col == 1 ? (box.w - float(line.w)) / 2 : box.w - float(line.w));
        for (const Piece& p : line.pieces) {
            if (p.text.empty()) continue;
            Tex* t = texture(p.text, px, bold);
            if (!t) continue;
            SDL_FRect dst{std::round(x0 + p.x), std::round(y), float(t->w), float(t->h)};
            float a = std::clamp(alpha * p.color.a, 0.0f, 1.0f);
            auto c8 = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
            SDL_Texture* tex = into_ ? nullptr : textureOf(*t);
            if (!into_ && !tex) continue;
            auto put = [&](SDL_FRect d, SDL_Color c) {
                if (into_) {
                    into_->copy(t->mask, {0, 0, t->w, t->h}, d, c, Compositor::Mode::Blend);
                    return;
                }
                SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(tex, c.a);
                SDL_RenderCopyF(renderer_, tex, nullptr, &d);
            };
            if (outline) {
                static const int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
                for (auto& d : dirs) {
                    SDL_FRect od = dst;
                    od.x += float(d[0]) * o;
                    od.y += float(d[1]) * o;
                    put(od, {0, 0, 0, Uint8(a * 255)});
                }
            }
            put(dst, {c8(p.color.r), c8(p.color.g), c8(p.color.b), c8(a)});
        }
        y += float(L.lineSkip);
    }
}

void TextRenderer::endFrame() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.used > keepFrames) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = frame_ - it->second.used > keepFrames ? layouts_.erase(it) : std::next(it);
    ++frame_;
}

}  // namespace eng::sdl
