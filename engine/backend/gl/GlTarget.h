#pragma once
// The painter's target on GLES2, and so on WebGL 1: one shader program,
// atlas pages as alpha textures updated with glTexSubImage2D, one vertex
// stream per page (glowing and plain shapes share it: premultiplied
// colours, blended one / one minus source alpha). Needs a current context;
// the same code compiles natively (Mesa) and under emscripten.
//
// The web build's entry point is GlRenderer: make it once the context is
// current, then each frame
//     renderer.setView(x, y, w, h);   // the letterboxed view, GL pixels
//     renderer.drawWorld(world);
// with the rest of the framebuffer cleared by the caller.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/draw/Batch.h"
#include "engine/backend/draw/Painter.h"

namespace eng {
class World;
}

namespace eng::gl {

class GlTarget final : public draw::BatchTarget {
public:
    // pageSize: the atlas's page side, kept within the device's limit.
    explicit GlTarget(int pageSize = 2048);
    ~GlTarget() override;
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // False where the shader did not build (the log went to stderr).
    bool ok() const { return program_ != 0; }
    // Where the view's bottom-left corner is in the framebuffer.
    void setOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
    }
    void begin(int viewW, int viewH) override;

private:
    bool makeTexture(int page, int w, int h) override;
    void dropTexture(int page) override;
    void upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) override;
    void drawTriangles(int page, draw::Blend m, const Vertex* v, int nv, const uint16_t* idx, int ni) override;
    void setClip(const draw::IRect* r) override;
    void clearView(draw::Rgba8 c) override;

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0;
    int aPos_ = -1, aColor_ = -1, aUv_ = -1, uScale_ = -1, uTex_ = -1;
    std::vector<unsigned> textures_;
    std::vector<uint8_t> rows_;  // an upload's rows where they are not packed
    int originX_ = 0, originY_ = 0;
};

// The painter and its GL target together.
class GlRenderer {
public:
    // `fonts` may be null (no text); it must outlive the renderer.
    explicit GlRenderer(draw::FontSource* fonts, int pageSize = 2048) : painter_(fonts), target_(pageSize) {}
    bool ok() const { return target_.ok(); }
    // The view in GL framebuffer pixels (origin bottom left); sets the
    // game's screen size to w x h.
    void setView(int x, int y, int w, int h);
    void drawWorld(World& world);
    draw::DrawStats stats() const { return target_.stats(); }
    draw::Painter& painter() { return painter_; }

private:
    draw::Painter painter_;
    GlTarget target_;
};

}  // namespace eng::gl
