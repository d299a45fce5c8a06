#pragma once
// A CPU compositor for the world's shapes where the renderer itself draws
// in software: SDL's software blitters spend a few nanoseconds a pixel on a
// tinted, blended copy (and rotate through scratch surfaces), while the
// game's world is mostly tinted alpha masks, plain and additive, a handful
// of megapixels a frame at its peak. Here those are spans over one 32-bit
// frame (0xAARRGGBB) that the renderer then shows with a single copy.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/backend/draw/Target.h"
#include "engine/core/Math.h"

namespace eng::sdl {

// An 8-bit coverage mask, rows top first (the painter's).
using Mask = draw::Mask;

class Compositor {
public:
    // Glow: added at one and a half times the coverage (a shape and its
    // half-strength halo in one mask).
    enum class Mode { Blend, Add, Glow };

    // Points the compositor at a frame of w x h pixels, `pitch` bytes a row.
    void begin(uint32_t* pixels, int w, int h, int pitch);
    void clear(SDL_Color c);

    // A rectangle on whole pixels (rounded like the renderer's own).
    void fill(SDL_FRect r, SDL_Color c, Mode m);
    // `src` of the mask (texels) scaled onto `dst` (pixels), nearest texel.
    void copy(const Mask& mask, SDL_Rect src, SDL_FRect dst, SDL_Color c, Mode m);
    // The mask's share u0..u1 x v0..v1 (0..1) on a parallelogram: corners
    // c[0] (u0, v0), c[1] (u1, v0), c[3] (u0, v1); c[2] is implied.
    void quad(const Mask& mask, const Vec2 c[4], float u0, float u1, float v0, float v1, SDL_Color col, Mode m);

    // A flat triangle (any winding), pixel centres inside it.
    void triangle(Vec2 a, Vec2 b, Vec2 c, SDL_Color col, Mode m);

    // Drawing stays inside r (null: the whole frame).
    void clip(const SDL_Rect* r);

    // Four pixels to a vector (x86 with AVX2; set at start where the
    // processor has it), else two. Tests turn it off to check the other path.
    static bool wideLanes;

    int width() const { return w_; }
    int height() const { return h_; }

private:
    void span(uint32_t* row, int x0, int x1, const uint8_t* cover, SDL_Color c, Mode m);
    uint32_t* px_ = nullptr;
    int w_ = 0, h_ = 0, stride_ = 0;  // stride in pixels
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;  // the clip
    std::vector<uint8_t> cover_;      // one row of coverage
};

}  // namespace eng::sdl
