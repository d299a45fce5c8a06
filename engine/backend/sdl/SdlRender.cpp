#include "engine/backend/sdl/SdlRender.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/platform/Screen.h"

namespace eng::sdl {
namespace {

SDL_Color sdl(draw::Rgba8 c) { return {c.r, c.g, c.b, c.a}; }

Compositor::Mode mode(draw::Blend m) {
    switch (m) {
        case draw::Blend::Add: return Compositor::Mode::Add;
        case draw::Blend::Glow: return Compositor::Mode::Glow;
        default: return Compositor::Mode::Blend;
    }
}

}  // namespace

// ------------------------------------------------------------ compositor

void CompositorTarget::clear(draw::Rgba8 c) { comp.clear(sdl(c)); }

void CompositorTarget::fill(draw::FRect r, draw::Rgba8 c, draw::Blend m) {
    comp.fill({r.x, r.y, r.w, r.h}, sdl(c), mode(m));
}

void CompositorTarget::copy(draw::MaskRef mask, draw::IRect src, draw::FRect dst, draw::Rgba8 c, draw::Blend m) {
    comp.copy(*mask.mask, {src.x, src.y, src.w, src.h}, {dst.x, dst.y, dst.w, dst.h}, sdl(c), mode(m));
}

void CompositorTarget::quad(draw::MaskRef mask, const Vec2 c[4], float u0, float u1, float v0, float v1,
                            draw::Rgba8 col, draw::Blend m) {
    comp.quad(*mask.mask, c, u0, u1, v0, v1, sdl(col), mode(m));
}

void CompositorTarget::triangles(const Vec2* p, int count, draw::Rgba8 c, draw::Blend m) {
    for (int i = 0; i + 2 < count; i += 3) comp.triangle(p[i], p[i + 1], p[i + 2], sdl(c), mode(m));
}

void CompositorTarget::clip(const draw::IRect* r) {
    if (!r) return comp.clip(nullptr);
    SDL_Rect s{r->x, r->y, r->w, r->h};
    comp.clip(&s);
}

// ------------------------------------------------------------ SDL_Renderer

namespace {
const SDL_BlendMode kPremultiplied =
    SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                               SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// Pages of 2048 texels, 16 MB each: the peak's masks and texts fit in one.
GeometryTarget::GeometryTarget(SDL_Renderer* r) : BatchTarget(2048, 2), r_(r) {
    // Where the renderer blends premultiplied texels, glowing and plain
    // shapes share a stream; else each change of mode is a draw call.
    if (SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        premultiplied_ = SDL_SetTextureBlendMode(t, kPremultiplied) == 0;
        SDL_DestroyTexture(t);
    }
}

GeometryTarget::~GeometryTarget() {
    for (SDL_Texture* t : pages_)
        if (t) SDL_DestroyTexture(t);
}

bool GeometryTarget::makeTexture(int page, int w, int h) {
    if (size_t(page) >= pages_.size()) pages_.resize(size_t(page) + 1, nullptr);
    SDL_Texture*& t = pages_[size_t(page)];
    if (t) SDL_DestroyTexture(t);
    t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return false;
    // Cleared (no coverage), a band of rows at a time: a whole page's
    // texels would stay in memory as the upload buffer.
    const int band = std::max(1, std::min(h, 16384 / std::max(1, w) * 16));
    texels_.assign(size_t(w) * size_t(band), premultiplied_ ? 0u : 0x00FFFFFFu);
    for (int y = 0; y < h; y += band) {
        SDL_Rect r{0, y, w, std::min(band, h - y)};
        SDL_UpdateTexture(t, &r, texels_.data(), w * 4);
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return true;
}

void GeometryTarget::dropTexture(int page) {
    if (size_t(page) < pages_.size() && pages_[size_t(page)]) {
        SDL_DestroyTexture(pages_[size_t(page)]);
        pages_[size_t(page)] = nullptr;
    }
}

void GeometryTarget::upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) {
    SDL_Texture* t = size_t(page) < pages_.size() ? pages_[size_t(page)] : nullptr;
    if (!t) return;
    texels_.resize(size_t(w) * size_t(h));
    // White with the coverage as alpha, premultiplied where blended so.
    const uint32_t white = premultiplied_ ? 0x010101u : 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t t = a[size_t(j) * size_t(stride) + size_t(i)];
            texels_[size_t(j) * size_t(w) + size_t(i)] = t << 24 | (premultiplied_ ? t * white : 0xFFFFFFu);
        }
    SDL_Rect r{x, y, w, h};
    SDL_UpdateTexture(t, &r, texels_.data(), w * 4);
}

void GeometryTarget::drawTriangles(int page, draw::Blend m, const Vertex* v, int nv, const uint16_t* idx, int ni) {
    SDL_Texture* t = size_t(page) < pages_.size() ? pages_[size_t(page)] : nullptr;
    if (!t) return;
    SDL_SetTextureBlendMode(t, premultiplied_                ? kPremultiplied
                               : m == draw::Blend::Blend ? SDL_BLENDMODE_BLEND
                                                         : SDL_BLENDMODE_ADD);
    static_assert(sizeof(draw::Rgba8) == sizeof(SDL_Color));
    const int stride = int(sizeof(Vertex));
    SDL_RenderGeometryRaw(r_, t, &v->x, stride, reinterpret_cast<const SDL_Color*>(&v->c), stride, &v->u, stride, nv,
                          idx, ni, 2);
}

void GeometryTarget::setClip(const draw::IRect* r) {
    if (!r) {
        SDL_RenderSetClipRect(r_, nullptr);
        return;
    }
    SDL_Rect s{r->x, r->y, r->w, r->h};
    SDL_RenderSetClipRect(r_, &s);
}

void GeometryTarget::clearView(draw::Rgba8 c) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
    SDL_RenderFillRect(r_, nullptr);
}

// ------------------------------------------------------------ renderer

Renderer::Renderer(SDL_Renderer* r) : Renderer() { attach(r); }

Renderer::Renderer() : r_(nullptr), painter_(fonts_.ready() ? &fonts_ : nullptr) {}

void Renderer::attach(SDL_Renderer* r) {
    r_ = r;
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    gpu_.reset();
    if (!software_) gpu_ = std::make_unique<GeometryTarget>(r);
}

void Renderer::prepareSoftware() {
    // A frame of nothing: the compositor starts its workers with it.
    comp_.frame(nullptr, 0, 0, 0);
    // The kernels' tables made now, not in the first frame.
    Compositor::prepareKernels();
}

Renderer::~Renderer() {
    if (frame_tex_) SDL_DestroyTexture(frame_tex_);
}

// The software renderer's window surface, where the view may be drawn in
// place: a 32-bit layout whose top byte is free (0x??RRGGBB), the view
// inside it. Null where the frame goes through a texture instead.
uint32_t* Renderer::windowView(int viewW, int viewH, int& pitch, SDL_Surface*& surface) {
    SDL_Window* win = SDL_RenderGetWindow(r_);
    SDL_Surface* s = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!s || !s->format) return nullptr;
    const Uint32 f = s->format->format;
    if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    SDL_Rect vp{};
    SDL_RenderGetViewport(r_, &vp);
    if (vp.w != viewW || vp.h != viewH || vp.x < 0 || vp.y < 0 || vp.x + vp.w > s->w || vp.y + vp.h > s->h)
        return nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return nullptr;
    surface = s;
    pitch = s->pitch;
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(vp.y) * size_t(s->pitch)) + vp.x;
}

void Renderer::draw(World& world) {
    const int viewW = Screen::width, viewH = Screen::height;
    if (!software_) return painter_.draw(world, *gpu_);
    if (viewW <= 0 || viewH <= 0) return;
    // In a window the view is drawn straight into its surface: no frame of
    // our own beside it, and no copy of it to show. What SDL has queued
    // (the bars around the view) goes first.
    SDL_RenderFlush(r_);
    int pitch = 0;
    SDL_Surface* surface = nullptr;
    if (uint32_t* view = windowView(viewW, viewH, pitch, surface)) {
        if (frame_tex_) SDL_DestroyTexture(frame_tex_);
        frame_tex_ = nullptr;
        comp_.frame(view, viewW, viewH, pitch);
        painter_.draw(world, comp_);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return;
    }
    if (!frame_tex_ || frameW_ != viewW || frameH_ != viewH) {
        if (frame_tex_) SDL_DestroyTexture(frame_tex_);
        // In the window's own layout where it is 0x??RRGGBB, so the copy
        // to it converts nothing.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* win = SDL_RenderGetWindow(r_))
            if (SDL_GetWindowPixelFormat(win) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
        frame_tex_ = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STREAMING, viewW, viewH);
        frameW_ = viewW;
        frameH_ = viewH;
        if (frame_tex_) SDL_SetTextureBlendMode(frame_tex_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    if (!frame_tex_ || SDL_LockTexture(frame_tex_, nullptr, &pixels, &pitch) != 0) return;
    comp_.frame(static_cast<uint32_t*>(pixels), viewW, viewH, pitch);
    painter_.draw(world, comp_);
    SDL_UnlockTexture(frame_tex_);
    SDL_RenderCopy(r_, frame_tex_, nullptr, nullptr);
}

// Renders one frame off screen and returns w * h * 4 bytes, rows from the top, in the order red,
// green, blue, alpha. The result is empty if the surface or its renderer cannot be made.
std::vector<uint8_t> renderToRgba(World& world, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return {};
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    if (!r) {
        SDL_FreeSurface(surf);
        return {};
    }
    // The drawing code takes its view size from Screen, so it is set first, and it keeps these
    // values after the call.
    Screen::width = w;
    Screen::height = h;
    {
        // The inner block ends the Renderer, and with it its textures, before the SDL renderer
        // they belong to is destroyed.
        Renderer R(r);
        R.draw(world);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
    return out;
}

}  // namespace eng::sdl
