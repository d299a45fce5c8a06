#pragma once
// The game's fonts: stb_truetype (Debian's libstb-dev) rasterising the
// bundled NanumGothic, in the window backend and the web build alike.
// Ascent and line skip rounded up to whole pixels, pens on sub-pixel places
// with the font's kerning, each glyph rendered at its pen's fraction.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend/draw/Font.h"

namespace eng::draw {

class StbFonts final : public FontSource {
public:
    // Reads the regular and bold files (fontPath); `regular` / `bold` name
    // other files.
    StbFonts();
    StbFonts(const std::string& regular, const std::string& bold);
    // Over bytes kept by the caller for the fonts' life (a mapped file).
    StbFonts(const uint8_t* regular, size_t regularSize, const uint8_t* bold, size_t boldSize);
    ~StbFonts() override;
    StbFonts(const StbFonts&) = delete;
    StbFonts& operator=(const StbFonts&) = delete;

    bool ready() const;
    std::unique_ptr<FontFace> open(int px, bool bold) override;

    // A string's glyphs rasterised by render() on this many threads (the
    // caller's one of them, the others started with the first string
    // shared), the masks the same; 1: the caller alone. Called before any
    // face is opened; render() is then called by one thread at a time
    // (renderAlone() by any).
    void shareRasterising(int threads);

    struct File;
    class Workers;

private:
    std::unique_ptr<Workers> workers_;
    std::unique_ptr<File> files_[2];
};

}  // namespace eng::draw
