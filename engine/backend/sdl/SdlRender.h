#pragma once
// Draws a World in the window backend: the painter (engine/backend/draw)
// decides how it looks and draws into one of two targets. With SDL's
// software renderer the compositor blends the whole frame on the CPU into
// one streaming texture (SDL's own blitters are slow for tinted, blended,
// turned copies); elsewhere the frame is batched triangles through
// SDL_RenderGeometryRaw, masks in a few atlas textures.
//
// The renderer's viewport is set to the letterboxed game view by the app.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/draw/Batch.h"
#include "engine/backend/draw/Painter.h"
#include "engine/backend/sdl/Composite.h"
#include "engine/backend/sdl/SdlText.h"

namespace eng {
class World;
}

namespace eng::sdl {

// The compositor as a target: a frame of 32-bit pixels drawn at once.
class CompositorTarget final : public draw::Target {
public:
    Compositor comp;
    // The frame to draw into; begin() leaves it as it is.
    void frame(uint32_t* pixels, int w, int h, int pitch) { comp.begin(pixels, w, h, pitch); }
    void begin(int, int) override {}
    void clear(draw::Rgba8 c) override;
    void fill(draw::FRect r, draw::Rgba8 c, draw::Blend m) override;
    void copy(draw::MaskRef mask, draw::IRect src, draw::FRect dst, draw::Rgba8 c, draw::Blend m) override;
    void quad(draw::MaskRef mask, const Vec2 c[4], float u0, float u1, float v0, float v1, draw::Rgba8 col,
              draw::Blend m) override;
    void triangles(const Vec2* p, int count, draw::Rgba8 c, draw::Blend m) override;
    void clip(const draw::IRect* r) override;
    void end() override { comp.finish(); }  // the painter's masks stay until it returns
    bool glowInOnePass() const override { return true; }
    void parallel(void (*job)(void*, int), void* ctx, int parts) override { comp.help(job, ctx, parts); }
};

// An SDL_Renderer as a batching target: atlas pages are white textures
// with the masks as alpha (premultiplied where the renderer takes a custom
// blend mode, so glowing and plain shapes share a stream).
class GeometryTarget final : public draw::BatchTarget {
public:
    explicit GeometryTarget(SDL_Renderer* r);
    ~GeometryTarget() override;
    GeometryTarget(const GeometryTarget&) = delete;
    GeometryTarget& operator=(const GeometryTarget&) = delete;

private:
    bool makeTexture(int page, int w, int h) override;
    void dropTexture(int page) override;
    void upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) override;
    void drawTriangles(int page, draw::Blend m, const Vertex* v, int nv, const uint16_t* idx, int ni) override;
    void setClip(const draw::IRect* r) override;
    void clearView(draw::Rgba8 c) override;

    SDL_Renderer* r_;
    std::vector<SDL_Texture*> pages_;
    std::vector<uint32_t> texels_;  // an upload's rows, kept between uploads
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* r);
    // The fonts, painter and compositor without a renderer yet: made while
    // the window opens, then attach()ed to it before the first draw.
    Renderer();
    void attach(SDL_Renderer* r);
    // The software path made ready before its first frame, where a thread
    // has time to spare: the compositor's workers started (else they start
    // with the first frame) and the tables its kernels make at first use.
    void prepareSoftware();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Clears the view with the camera's background and draws the frame.
    void draw(World& world);
    draw::TextPainter& text() { return painter_.text(); }
    draw::Painter& painter() { return painter_; }
    // The last frame's draw calls, texture uploads and atlas pages (zero
    // where the compositor draws: it has no textures but the frame's).
    draw::DrawStats stats() const { return software_ ? draw::DrawStats{} : gpu_->stats(); }
    bool software() const { return software_; }
    // The software path's compositor (its workers, what a frame drew).
    Compositor& compositor() { return comp_.comp; }

private:
    SDL_Renderer* r_;
    MappedFonts fonts_;
    draw::Painter painter_;
    CompositorTarget comp_;
    std::unique_ptr<GeometryTarget> gpu_;
    SDL_Texture* frame_tex_ = nullptr;  // where the view is not drawn in the window's surface
    int frameW_ = 0, frameH_ = 0;
    bool software_ = false;
    uint32_t* windowView(int viewW, int viewH, int& pitch, SDL_Surface*& surface);
};

// Renders one frame of `world` at w x h pixels with the software renderer
// into RGBA bytes (R, G, B, A per pixel, top row first). Needs no window;
// sets Screen::width / height to the size.
std::vector<uint8_t> renderToRgba(World& world, int w, int h);

}  // namespace eng::sdl
