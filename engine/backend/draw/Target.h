#pragma once
// What the painter draws into. The painter (Painter.h) decides how the game
// looks: it walks the World and turns sprites, canvas images, texts and
// labels into a few kinds of calls; a target carries them out on the CPU
// compositor, on an SDL_Renderer, or on GLES2 / WebGL. No SDL here, so the
// web build shares it.
//
// Coordinates are view pixels with the origin at the top left (the painter
// flips the game's y).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace eng::draw {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Blend: over; Add: light added at the colour's alpha; Glow (targets that
// composite only): added at one and a half times the coverage, a shape and
// its half-strength halo in one mask.
enum class Blend { Blend, Add, Glow };

// A vector that leaves new bytes as they come from the heap: a large
// mask's fresh pages are then first touched where its rows are worked
// out, side by side, not all zeroed first on one thread. Sizing one with
// no value leaves its bytes unset: whoever does writes every one.
template <class T>
struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unset<U>;
    };
    Unset() = default;
    template <class U>
    Unset(const Unset<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
struct Texels : std::vector<uint8_t, Unset<uint8_t>> {
    using vector::vector;
    Texels() = default;
    Texels(const std::vector<uint8_t>& v) : vector(v.begin(), v.end()) {}
};

// An 8-bit coverage mask, rows top first.
struct Mask {
    int w = 0, h = 0;
    Texels a;
};

// Where a mask sits in a GPU target's atlas; kept with the mask by its
// owner. A page's epoch moves on when the page is cleared for reuse, so a
// stale slot is told from a live one without the atlas knowing its owners.
struct AtlasSlot {
    int page = -1;
    uint32_t epoch = 0;
    int x = 0, y = 0;
};

// A mask as drawn: its bytes and its atlas place (for targets that keep one).
struct MaskRef {
    const Mask* mask = nullptr;
    AtlasSlot* slot = nullptr;
};

// Counted per frame by the targets that batch (the compositor draws at
// once: it counts nothing). Uploads are texture updates of any size.
struct DrawStats {
    int drawCalls = 0;
    int textureUploads = 0;
    int atlasPages = 0;
    int64_t uploadedBytes = 0;
    int reuploads = 0;  // masks uploaded again: their page had been cleared
};

class Target {
public:
    virtual ~Target() = default;

    // The view's size in pixels, for the frame about to be drawn.
    virtual void begin(int viewW, int viewH) = 0;
    // Fills the whole view, opaque.
    virtual void clear(Rgba8 c) = 0;
    // A rectangle on whole pixels (edges rounded to the nearest).
    virtual void fill(FRect r, Rgba8 c, Blend m) = 0;
    // `src` of the mask (texels) scaled onto `dst` (pixels).
    virtual void copy(MaskRef mask, IRect src, FRect dst, Rgba8 c, Blend m) = 0;
    // The mask's share u0..u1 x v0..v1 (0..1) on a parallelogram: corners
    // c[0] (u0, v0), c[1] (u1, v0), c[3] (u0, v1); c[2] is implied.
    virtual void quad(MaskRef mask, const Vec2 c[4], float u0, float u1, float v0, float v1, Rgba8 col,
                      Blend m) = 0;
    // Flat triangles, three points each (any winding).
    virtual void triangles(const Vec2* p, int count, Rgba8 c, Blend m) = 0;
    // Drawing stays inside r (null: the whole view).
    virtual void clip(const IRect* r) = 0;
    // Everything queued goes out; the frame is complete.
    virtual void end() {}
    // A mask about to be needed, not drawn now: a target that keeps masks
    // on the GPU uploads it here rather than mid-fight.
    virtual void prepare(MaskRef) {}
    // Runs job(ctx, i) for every i in 0 .. parts - 1 and returns when all
    // have: a target with drawing threads of its own shares them out.
    virtual void parallel(void (*job)(void*, int), void* ctx, int parts) {
        for (int i = 0; i < parts; ++i) job(ctx, i);
    }

    // Whether Blend::Glow is drawn (else a glowing shape is drawn as its
    // shape and then its halo, added).
    virtual bool glowInOnePass() const { return false; }
    // The last frame's counts.
    virtual DrawStats stats() const { return {}; }
};

}  // namespace eng::draw
