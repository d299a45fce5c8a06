#pragma once
// A font at one pixel size, as the painter's text layout needs it: the
// line's metrics, a string's width and its white coverage. stb_truetype's
// (StbFont.h) everywhere: over the mapped font files in the window backend
// (sdl::MappedFonts), over files read whole in the browser.
#include <memory>
#include <string>
#include <string_view>

#include "engine/backend/draw/Target.h"

namespace eng::draw {

// The bundled font's path (the regular one where there is no bold). Empty
// when it is missing.
std::string fontPath(bool bold);

class FontFace {
public:
    virtual ~FontFace() = default;
    // Pixels from the top of a rendered line to its baseline.
    virtual int ascent() const = 0;
    // Pixels from one line's top to the next.
    virtual int lineSkip() const = 0;
    // The width `render` gives the string (kerning and sub-pixel pens in).
    virtual int measure(std::string_view utf8) = 0;
    // The string's coverage, one line `height` rows tall with the baseline
    // `ascent` rows down; false when nothing can be drawn.
    virtual bool render(std::string_view utf8, Mask& out) = 0;
    // As render, and safe on several threads at once on one face (each
    // string's glyphs rasterised on its caller's thread): the first
    // frame's strings are made side by side.
    virtual bool renderAlone(std::string_view utf8, Mask& out) const = 0;
};

// Opens faces per (pixel size, weight); null when the font is missing.
class FontSource {
public:
    virtual ~FontSource() = default;
    virtual std::unique_ptr<FontFace> open(int px, bool bold) = 0;
};

}  // namespace eng::draw
