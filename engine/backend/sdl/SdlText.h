#pragma once
// Text for the window backend: fonts per pixel size, line layout of rich-text
// runs (colour spans, "\n" breaks, word wrap at the box width) and textures
// cached per (text, size, weight). A texture is rendered once in white and
// tinted when drawn, so one entry serves every colour; entries and layouts
// that were not used for a while are dropped, so a HUD number that changes
// every frame costs one new texture per change and nothing is kept for long.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/backend/sdl/Composite.h"
#include "engine/render/Color.h"
#include "engine/ui/Widgets.h"

namespace eng::sdl {

// Finds the bundled font, else the system's copy. Empty when neither exists.
std::string fontPath(bool bold);

class TextRenderer {
public:
    explicit TextRenderer(SDL_Renderer* r);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool ready() const { return ready_; }

    // Draws runs inside box (SDL pixels, origin top-left), aligned and
    // wrapped at the box width. `px` is the font size in pixels.
    void draw(const std::vector<TextRun>& runs, SDL_FRect box, int px, bool bold, Align align, float alpha,
              bool outline);

    // The largest size up to `px` whose line is at most `height` pixels.
    int fitSize(int px, bool bold, float height);

    // While set, text is composited there instead of drawn by SDL.
    void setCompositor(Compositor* c) { into_ = c; }

    // Drops what was not used in the last `keepFrames` frames.
    void endFrame();
    size_t cachedTextures() const { return textures_.size(); }
    size_t texturesMade() const { return made_; }

    static constexpr uint64_t keepFrames = 30;

private:
    struct Piece {
        std::string text;
        Color color;
        float x = 0;  // offset in the line
        int w = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        int w = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int lineSkip = 0;
        int height = 0;
        uint64_t used = 0;
    };
    struct Tex {
        Mask mask;  // the rendered text's coverage
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t used = 0;
    };
    using TexKey = std::tuple<std::string, int, bool>;
    using LayoutKey = std::tuple<std::string, int, bool, int>;

    TTF_Font* font(int px, bool bold);
    Tex* texture(const std::string& text, int px, bool bold);
    const Layout& layout(const std::vector<TextRun>& runs, int px, bool bold, int wrapWidth);
    int measure(TTF_Font* f, const std::string& s);

    SDL_Texture* textureOf(Tex& t);

    SDL_Renderer* renderer_;
    Compositor* into_ = nullptr;
    bool ready_ = false;
    bool ttfInited_ = false;
    std::string path_[2];
    struct FontFile {
        const uint8_t* data = nullptr;
        size_t size = 0;
        bool mapped = false;
        std::vector<uint8_t> bytes;  // where it was read instead
        void open(const std::string& path);
        ~FontFile();
    };
    // Outlive the fonts: those close in the destructor's body.
    FontFile files_[2];
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<TexKey, Tex> textures_;
    std::map<LayoutKey, Layout> layouts_;
    uint64_t frame_ = 1;
    size_t made_ = 0;
};

}  // namespace eng::sdl
