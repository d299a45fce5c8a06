#pragma once
// The GPU targets' common part: masks packed into a few atlas pages, and
// every call turned into textured triangles queued while the page, blend
// mode and clip stay the same, so a frame is a few draw calls. Flat
// geometry samples an opaque block kept in every page, so it joins the
// batch of the masks around it. The order of drawing is kept: a change of
// page, mode or clip sends what is queued first.
//
// A backend (SDL_Renderer, GLES2 / WebGL) supplies textures, uploads and
// the draw call itself.
#include <cstdint>
#include <vector>

#include "engine/backend/draw/Target.h"

namespace eng::draw {

// Rectangles packed bottom-left on square pages. Masks are never freed one by one:
// when every page is full, the page used longest ago is cleared (its epoch
// moves on, so the slots in it read as gone) and filled again. A mask larger
// than a page gets a page of its own, dropped when it goes unused.
class Atlas {
public:
    Atlas(int pageSize, int maxPages) : size_(pageSize), maxPages_(maxPages) {}

    struct Page {
        int w = 0, h = 0;
        uint32_t epoch = 1;
        uint64_t used = 0;
        bool single = false;  // one large mask's own
        bool live = false;
        struct Span {
            int x, y, w;  // the used height over x .. x + w
        };
        std::vector<Span> skyline;
    };
    // Reserved at every shared page's top left: opaque texels for flat geometry.
    static constexpr int kSolid = 4;
    static constexpr int kGutter = 1;  // empty texels between masks

    // Whether the slot still holds its mask.
    bool holds(const AtlasSlot& s) const {
        return s.page >= 0 && s.page < int(pages_.size()) && pages_[size_t(s.page)].live &&
               pages_[size_t(s.page)].epoch == s.epoch;
    }
    // Finds room for w x h texels. `made` is set to a page that is new (or
    // cleared: its texture must be made again), else -1.
    bool place(int w, int h, uint64_t frame, AtlasSlot& slot, int& made);
    void touch(int page, uint64_t frame) { pages_[size_t(page)].used = frame; }
    // Large masks' pages not used for `keep` frames are let go; returns one
    // such page (-1: none) so its texture can go too. Call until -1.
    int release(uint64_t frame, uint64_t keep);

    const Page& page(int i) const { return pages_[size_t(i)]; }
    int pages() const { return int(pages_.size()); }
    int livePages() const;
    int pageSize() const { return size_; }

private:
    bool fit(Page& p, int w, int h, AtlasSlot& slot);
    void reset(Page& p);
    int size_, maxPages_;
    std::vector<Page> pages_;
};

class BatchTarget : public Target {
public:
    // pageSize: the atlas's page side in texels (the device's texture limit
    // or less); maxPages: shared pages before the oldest is reused.
    BatchTarget(int pageSize, int maxPages);

    void begin(int viewW, int viewH) override;
    void clear(Rgba8 c) override;
    void fill(FRect r, Rgba8 c, Blend m) override;
    void copy(MaskRef mask, IRect src, FRect dst, Rgba8 c, Blend m) override;
    void quad(MaskRef mask, const Vec2 c[4], float u0, float u1, float v0, float v1, Rgba8 col, Blend m) override;
    void triangles(const Vec2* p, int count, Rgba8 c, Blend m) override;
    void clip(const IRect* r) override;
    void end() override;
    void prepare(MaskRef mask) override { pageOf(mask); }
    DrawStats stats() const override { return last_; }

    struct Vertex {
        float x, y;
        Rgba8 c;
        float u, v;
    };

protected:
    // The backend. Textures are numbered by atlas page; a page's texture is
    // made (or made again after the page was cleared) before any upload.
    virtual bool makeTexture(int page, int w, int h) = 0;
    virtual void dropTexture(int page) = 0;
    // w x h coverage bytes (rows `stride` apart) into the page at x, y.
    virtual void upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) = 0;
    virtual void drawTriangles(int page, Blend m, const Vertex* v, int nv, const uint16_t* idx, int ni) = 0;
    virtual void setClip(const IRect* r) = 0;
    virtual void clearView(Rgba8 c) = 0;
    int viewW_ = 0, viewH_ = 0;
    // Set by a backend that blends (one, one minus source alpha) with
    // premultiplied texels: added light is then colour with no alpha, so
    // it joins the same stream, and drawTriangles only sees Blend.
    bool premultiplied_ = false;

private:
    // The page the mask is on, placed and uploaded first if it is not; -1
    // when it cannot be.
    int pageOf(MaskRef m);
    // Makes the page and mode current for `verts` more vertices; the
    // colour as the vertices carry it.
    Rgba8 use(int page, Blend m, int verts, Rgba8 c);
    int solidPage();
    void flush();
    void quadVerts(const Vec2 p[4], const float uv[8], Rgba8 c);

    Atlas atlas_;
    uint64_t frame_ = 1;
    std::vector<Vertex> verts_;
    std::vector<uint16_t> idx_;
    int page_ = -1;
    Blend mode_ = Blend::Blend;
    std::vector<uint8_t> solid_;
    Mask dot_{1, 1, {0}};
    AtlasSlot dotSlot_;
    DrawStats now_, last_;
};

}  // namespace eng::draw
