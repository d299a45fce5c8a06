#pragma once
// Draws a World with an SDL_Renderer: world sprites by sorting order (ties in
// creation order), then every canvas tree in child order, then the immediate
// labels. Whole shapes are anti-aliased masks made once per pixel size;
// radial fills are triangles; glow sprites add their light. On the software
// renderer everything goes through the compositor into one frame (SDL's own
// blitters are slow for tinted, blended, turned copies); elsewhere masks
// are textures and turned ones are quads through SDL_RenderGeometry.
//
// Coordinates: the game's screen space is Screen::width x Screen::height
// pixels with the origin at the bottom left; the renderer's viewport is set
// to the letterboxed game view, so only the y flip happens here.
#include <SDL.h>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/backend/sdl/Composite.h"
#include "engine/backend/sdl/SdlText.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace eng {
class World;
class Object;
}  // namespace eng

namespace eng::sdl {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* r);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Clears the view with the camera's background and draws the frame.
    void draw(World& world);
    TextRenderer& text() { return text_; }
    // The software path's compositor (its workers, what a frame drew).
    Compositor& compositor() { return comp_; }

    // A 2D affine map from a shape's local units to SDL pixels.
    struct Affine {
        Vec2 o, ax, ay;
        Vec2 operator()(Vec2 p) const { return o + ax * p.x + ay * p.y; }
    };
    // Emits one shape; `fill` < 1 draws only that share, clockwise from the
    // top (images' radial fill).
    void shape(const Sprite& s, Vec2 size, const Affine& m, Color c, float fill = 1);

private:
    void drawFrame(World& world);
    void drawWorldSprites(World& world);
    void drawCanvasTree(Object& o, SDL_Rect clip, bool clipped);
    void drawGuiLabels(World& world);

    void blend(SDL_BlendMode mode);
    void flush();
    int vertex(Vec2 p, SDL_Color c);
    void tri(int a, int b, int c);
    void fan(Vec2 center, const std::vector<Vec2>& loop, SDL_Color c, bool closed = true);
    void strip(const std::vector<Vec2>& a, SDL_Color ca, const std::vector<Vec2>& b, SDL_Color cb,
               bool closed = true);

    // Whole shapes are masks rasterised once per (shape, pixel size, ring
    // share, corner) with an anti-aliased edge, then tinted, scaled and
    // turned when drawn (a texture is made from the mask only where SDL
    // draws it). Radial fills stay geometry, as their share changes.
    // glow > 0: the shape with its halo of that many pixels in one mask
    // (core + half the halo, over 1.5), for the compositor's glow mode.
    struct ShapeKey {
        Shape shape;
        int w, h, inner, corner;
        int glow = 0;
        auto operator<=>(const ShapeKey&) const = default;
    };
    struct ShapeTex {
        Mask mask;
        SDL_Texture* tex = nullptr;
        bool failed = false;
        uint64_t used = 0;
    };
    void texturedShape(const Sprite& s, Vec2 size, const Affine& m, Color c);
    void texture(SDL_Texture* t);  // the batch's texture (null: plain colour)
    void quad(ShapeTex& st, const Vec2 corners[4], float u0, float u1, float v0, float v1, SDL_Color c,
              Compositor::Mode m);
    // Where the renderer draws in software, the world's shapes go through
    // the compositor into one streaming frame (null: straight to SDL).
    Compositor comp_;
    Compositor* into_ = nullptr;
    SDL_Texture* frame_tex_ = nullptr;  // where the view is not drawn in the window's surface
    int frameW_ = 0, frameH_ = 0;
    uint32_t* windowView(int& pitch, SDL_Surface*& surface);
    ShapeTex& shapeTexture(const ShapeKey& k);
    SDL_Texture* textureOf(ShapeTex& st);
    void endFrame();
    static constexpr uint64_t kShapeKeepFrames = 120;
    std::map<ShapeKey, ShapeTex> shapes_;
    uint64_t frame_ = 1;

    SDL_Renderer* r_;
    TextRenderer text_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> idx_;
    SDL_BlendMode mode_ = SDL_BLENDMODE_BLEND;
    SDL_Texture* tex_ = nullptr;
    bool software_ = false;
    int viewW_ = 0, viewH_ = 0;
};

// Renders one frame of `world` at w x h pixels with the software renderer
// into RGBA bytes (R, G, B, A per pixel, top row first). Needs no window;
// sets Screen::width / height to the size.
std::vector<uint8_t> renderToRgba(World& world, int w, int h);

}  // namespace eng::sdl
