#pragma once
// The window backend's fonts: SDL_ttf faces of the bundled NanumGothic, one
// per pixel size and weight, all reading the same mapped file. The
// painter lays the text out (with the stb_truetype widths the web build
// has) and keeps the rendered strings.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/draw/Font.h"
#include "engine/backend/draw/StbFont.h"

namespace eng::sdl {

class TtfFonts final : public draw::FontSource {
public:
    TtfFonts();
    ~TtfFonts() override;
    TtfFonts(const TtfFonts&) = delete;
    TtfFonts& operator=(const TtfFonts&) = delete;

    bool ready() const { return ready_; }
    std::unique_ptr<draw::FontFace> open(int px, bool bold) override;

    // A weight's font object and the size it is set to.
    struct Shared {
        TTF_Font* font = nullptr;
        int px = 0;
    };

private:
    struct FontFile {
        const uint8_t* data = nullptr;
        size_t size = 0;
        bool mapped = false;
        std::vector<uint8_t> bytes;  // where it was read instead
        void open(const std::string& path);
        ~FontFile();
    };
    bool ready_ = false;
    bool ttfInited_ = false;
    std::string path_[2];
    // Outlive the faces: the painter's faces go first (members of the
    // renderer declared after these), as must every face opened here.
    FontFile files_[2];
    // Widths for layout come from stb_truetype over the same bytes, as in
    // the web build, so a line breaks at the same word in both.
    std::unique_ptr<draw::StbFonts> metrics_;
    Shared shared_[2];
};

}  // namespace eng::sdl
