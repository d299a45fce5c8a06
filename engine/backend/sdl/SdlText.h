#pragma once
// The window backend's fonts: the bundled NanumGothic files mapped once and
// rasterised by stb_truetype (draw/StbFont.h), the web build's faces. One
// rasteriser for both: lines break at the same words and look the same, and
// start-up neither loads FreeType and a shaper nor waits for hinting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/draw/Font.h"
#include "engine/backend/draw/StbFont.h"

namespace eng::sdl {

class MappedFonts final : public draw::FontSource {
public:
    MappedFonts();
    MappedFonts(const MappedFonts&) = delete;
    MappedFonts& operator=(const MappedFonts&) = delete;

    bool ready() const { return ready_; }
    std::unique_ptr<draw::FontFace> open(int px, bool bold) override;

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
    // The faces read these bytes: the painter's faces go first (members of
    // the renderer declared after this), as must every face opened here.
    FontFile files_[2];
    std::unique_ptr<draw::StbFonts> stb_;
};

}  // namespace eng::sdl
