#pragma once
// A CPU compositor for the world's shapes where the renderer itself draws
// in software: SDL's software blitters spend a few nanoseconds a pixel on a
// tinted, blended copy (and rotate through scratch surfaces), while the
// game's world is mostly tinted alpha masks, plain and additive, a handful
// of megapixels a frame at its peak. Here those are spans over one 32-bit
// frame (0xAARRGGBB) that the renderer then shows with a single copy.
//
// With more than one worker the calls of a frame are recorded and drawn
// by the workers as they come, each holding one free band of rows at a
// time: every band sees every call in order, so the pixels are those of
// one thread, and thin bands taken on demand keep a crowded middle of the
// screen from falling to one worker; finish() returns when all are drawn.
// Masks given to copy() and quad() must be complete when given and stay
// alive and unchanged until finish() returns.
#include <SDL.h>

#include <cstdint>
#include <memory>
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
    enum class Mode : uint8_t { Blend, Add, Glow };

    // The span kernels, all giving the same pixels: eight pixels a step in
    // AVX2, four in SSE2 (any x86-64), eight in NEON (ARM only), or one.
    enum class Kernel : uint8_t { Scalar, Sse2, Avx2, Neon };
    static bool available(Kernel k);
    // The best one this processor has, chosen at start; tests switch it.
    static Kernel kernel;
    // Makes now the tables the kernels would make at their first use (a
    // thread with time to spare before the first frame); safe on any thread.
    static void prepareKernels();

    Compositor();
    ~Compositor();
    Compositor(Compositor&&) noexcept;
    Compositor& operator=(Compositor&&) noexcept;

    // Threads drawing a frame, the caller's included (1: drawn at once, no
    // recording). The pool starts with the first frame and is kept.
    void setWorkers(int n);
    int workers() const { return workers_; }
    // What a new compositor takes: TALVO_DRAW_WORKERS if set, else the
    // processor's cores, at most eight.
    static int defaultWorkers();

    // Points the compositor at a frame of w x h pixels, `pitch` bytes a row,
    // which the workers draw into until finish() returns. Calls recorded and
    // not finished before are dropped (drawn in part, or not at all).
    void begin(uint32_t* pixels, int w, int h, int pitch);
    // Draws what was recorded since begin(); the frame is complete after it.
    void finish();
    // Runs job(ctx, i) for every i in 0 .. parts - 1, here and on the
    // workers waiting for calls in this frame, and returns when all have
    // run (all here outside a frame or with one worker): the painter's
    // large masks, made while the workers would wait for it.
    void help(void (*job)(void*, int), void* ctx, int parts);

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

    // Pixels the calls since begin() cover: blended (read and written) and
    // filled (written only), for the benchmarks' bandwidth floor. What a
    // call need not touch (a mask's empty parts, a clear hidden by the next
    // fill) counts as well: the floor is that of the calls as made.
    struct alignas(64) Counts {
        uint64_t blended = 0, filled = 0;
    };
    Counts counts() const;

    int width() const { return w_; }
    int height() const { return h_; }

    // One drawing call as recorded (public for the drawing code's own use).
    struct Call {
        enum Kind : uint8_t { Clear, Fill, Copy, Quad, Triangle } kind;
        Mode mode;
        bool hidden;               // a clear that the next call covers: counted, not drawn
        uint8_t again;             // light: added this many more times (the same call repeated)
        SDL_Color col;
        int y0, y1;                // the rows it may touch, inside its clip
        int cx0, cy0, cx1, cy1;    // the clip when it was made
        const Mask* mask;
        SDL_Rect src;
        SDL_FRect dst;
        Vec2 c[4];                 // quad corners, or the triangle's three
        float u0, u1, v0, v1;
    };

    // Where a mask is empty and where it is full: every texel outside
    // x0..x1 x y0..y1 (half open) or with x + y outside s0..s1 or x - y
    // outside d0..d1 is 0; every one inside fx0..fx1 x fy0..fy1 with
    // x + y in fs0..fs1 and x - y in fd0..fd1 is 255 (none where fx1 <=
    // fx0). The diagonals cut a turned diamond's or triangle's empty
    // corners off its box, and fit its full part better than a rectangle.
    struct Extent {
        int x0, x1, y0, y1, fx0, fx1, fy0, fy1;
        int s0, s1, d0, d1, fs0, fs1, fd0, fd1;
        int cut;  // whether the diagonals are worth looking at (else the boxes hold alone)
    };

    // The extents found this frame by any worker, so that each mask is
    // looked over once a frame, not once by every worker.
    struct Shared;

    // What each worker draws with: a row of coverage, a row of texel
    // columns (and each eight's byte shuffle), the extents of the masks it
    // has drawn this frame, and its share of the counts.
    struct Scratch {
        std::vector<uint8_t> cover, shuffle;
        std::vector<uint32_t> cols;
        struct Known {
            const Mask* mask = nullptr;
            uint64_t frame = 0;
            Extent e;
        };
        std::vector<Known> known;
        uint64_t frame = 0;
        Shared* shared = nullptr;  // none with one worker
        Counts counts;
        void fit(int w);
        const Extent& extent(const Mask& m);
    };

private:
    struct Pool;
    void record(const Call& call);
    void emit(const Call& call);
    void openBatch();
    void closeBatch();  // draws what is left; back when it is drawn
    void dropBatch();   // stops the workers, what is left undrawn
    void settle();      // back when no worker is inside the last frame
    void runBatch(int worker);

    uint32_t* px_ = nullptr;
    int w_ = 0, h_ = 0, stride_ = 0;  // stride in pixels
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;  // the clip
    int workers_ = 1;
    std::vector<Scratch> scratch_;  // one per worker
    uint64_t frame_ = 0;            // frames begun
    std::unique_ptr<Shared> shared_;
    // This frame's calls in blocks that never move while the workers read
    // them (kept for the next frame).
    struct Block;
    std::vector<std::unique_ptr<Block>> blocks_;
    size_t count_ = 0;
    bool batch_ = false;            // the workers are drawing this frame
    // A clear waits for the next call, which may cover the whole frame;
    // light for the next, which may add the same again.
    Call clearing_{}, light_{};
    bool cleared_ = false, lit_ = false;
    static constexpr uint8_t kMaxAgain = 127;  // 128 times a glow's 382 fits 16 bits
    void flushLight();
    static bool sameLight(const Call& a, const Call& b);
    std::unique_ptr<Pool> pool_;
};

}  // namespace eng::sdl
