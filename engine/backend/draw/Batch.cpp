/*
 * Packs coverage masks into atlas pages and turns drawing calls into queued triangles. A drawing
 * call first finds its page, through pageOf for a mask or solidPage for flat geometry, then calls
 * use, which sends the queue if page or mode differs, and only then appends vertices. That order
 * matters, because finding a page may itself flush and use may empty the queue. A slot's epoch
 * ties it to one filling of its page, so clearing a page makes its masks upload again when next
 * drawn.
 */
#include "engine/backend/draw/Batch.h"

#include <algorithm>
#include <cmath>

namespace eng::draw {

// ------------------------------------------------------------ atlas

// Bottom-left on a skyline: the place whose top ends lowest, the leftmost
// of those.
bool Atlas::fit(Page& p, int w, int h, AtlasSlot& slot) {
    // The gutter goes on the right and bottom only. On a 64-wide page the opaque block leaves
    // spans (x 0, y 5, w 5) and (x 5, y 0, w 59); a 10 x 8 mask then needs 11 x 9 and would end at
    // 14 from the first span but at 9 from the second, so it lands at (5, 0).
    const int gw = w + kGutter, gh = h + kGutter;
    auto& sky = p.skyline;
    int best = -1, bestY = 0, bestTop = 0;
    for (size_t i = 0; i < sky.size(); ++i) {
        // Spans run left to right, so once one is too close to the right edge the later ones are
        // too.
        if (sky[i].x + gw > p.w) break;
        int y = 0;
        // The rectangle rests on the highest span beneath it; any lower space under it is lost
        // until the page is reset.
        for (size_t k = i; k < sky.size() && sky[k].x < sky[i].x + gw; ++k) y = std::max(y, sky[k].y);
        if (y + gh > p.h) continue;
        if (best < 0 || y + gh < bestTop) best = int(i), bestY = y, bestTop = y + gh;
    }
    if (best < 0) return false;
    const int x = sky[size_t(best)].x;
    slot = {0, p.epoch, x, bestY};
    // The new segment covers [x, x + gw); what it covers goes or shrinks.
    size_t k = size_t(best);
    while (k < sky.size() && sky[k].x + sky[k].w <= x + gw) ++k;
    // A span reaching past the new one keeps its right part. In the example above, (5, 0, 59)
    // becomes (16, 0, 48) beside the new (5, 9, 11), so the spans still cover the page's width
    // without overlap.
    if (k < sky.size() && sky[k].x < x + gw) {
        const int cut = x + gw - sky[k].x;
        sky[k].x += cut;
        sky[k].w -= cut;
    }
    sky.erase(sky.begin() + best, sky.begin() + long(k));
    sky.insert(sky.begin() + best, Page::Span{x, bestTop, gw});
    // Neighbours at one height become one.
    for (size_t m = 0; m + 1 < sky.size();)
        if (sky[m].y == sky[m + 1].y) {
            sky[m].w += sky[m + 1].w;
            sky.erase(sky.begin() + long(m) + 1);
        } else {
            ++m;
        }
    return true;
}

// Tries a page of its own for an oversized mask, then room on the live shared pages, then a new
// shared page or the one unused longest. When `made` is not -1 the caller must make that page's
// texture before uploading.
bool Atlas::place(int w, int h, uint64_t frame, AtlasSlot& slot, int& made) {
    made = -1;
    if (w <= 0 || h <= 0) return false;
    auto fresh = [&](bool single, int pw, int ph) {
        int i = 0;
        while (i < int(pages_.size()) && pages_[size_t(i)].live) ++i;
        if (i == int(pages_.size())) pages_.emplace_back();
        Page& p = pages_[size_t(i)];
        p.w = pw;
        p.h = ph;
        p.single = single;
        p.live = true;
        // An index can be reused after release, so the epoch moves on to keep slots from its
        // earlier life from matching. The size and `single` are set before reset, which reads
        // them.
        ++p.epoch;
        p.used = frame;
        reset(p);
        made = i;
        return i;
    };
    // The height limit leaves room for the opaque block's row, so even a mask of nearly full width
    // fits on an empty page. With 1024 texels, the tallest shared mask is 1018: 5 + 1018 + 1 =
    // 1024.
    if (w + kGutter > size_ || h + kGutter > size_ - kSolid - kGutter) {
        int i = fresh(true, w, h);
        slot = {i, pages_[size_t(i)].epoch, 0, 0};
        return true;
    }
    for (int i = 0; i < int(pages_.size()); ++i) {
        Page& p = pages_[size_t(i)];
        if (!p.live || p.single || !fit(p, w, h, slot)) continue;
        slot.page = i;
        p.used = frame;
        return true;
    }
    int shared = 0, oldest = -1;
    for (int i = 0; i < int(pages_.size()); ++i) {
        const Page& p = pages_[size_t(i)];
        if (!p.live || p.single) continue;
        ++shared;
        if (oldest < 0 || p.used < pages_[size_t(oldest)].used) oldest = i;
    }
    int i = oldest;
    if (shared < maxPages_ || oldest < 0) {
        i = fresh(false, size_, size_);
    } else {
        // Every page is full: the one used longest ago starts again.
        Page& p = pages_[size_t(i)];
        ++p.epoch;
        reset(p);
        made = i;
    }
    Page& p = pages_[size_t(i)];
    p.used = frame;
    if (!fit(p, w, h, slot)) return false;
    slot.page = i;
    return true;
}

void Atlas::reset(Page& p) {
    p.skyline.assign(1, {0, 0, p.w});
    // The opaque block at the top left.
    AtlasSlot solid;
    if (!p.single) fit(p, kSolid, kSolid, solid);
}

int Atlas::release(uint64_t frame, uint64_t keep) {
    for (int i = 0; i < int(pages_.size()); ++i) {
        Page& p = pages_[size_t(i)];
        // Only single pages expire here; the entry stays in the list, dead, so other pages keep
        // their indices.
        if (p.live && p.single && frame - p.used > keep) {
            p.live = false;
            return i;
        }
    }
    return -1;
}

int Atlas::livePages() const {
    return int(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.live; }));
}

// ------------------------------------------------------------ batches

BatchTarget::BatchTarget(int pageSize, int maxPages)
    : atlas_(pageSize, maxPages), solid_(size_t(Atlas::kSolid * Atlas::kSolid), 255) {}

void BatchTarget::begin(int viewW, int viewH) {
    viewW_ = viewW;
    viewH_ = viewH;
    now_ = {};
    // Pages are cleared only when a mask finds no room: starting them again
    // to pack the masks in use tighter uploads every one of them again, and
    // the holes fill up again within seconds.
    ++frame_;
    for (int p; (p = atlas_.release(frame_, 120)) >= 0;) dropTexture(p);
    page_ = -1;
    mode_ = Blend::Blend;
}

void BatchTarget::clear(Rgba8 c) {
    flush();
    c.a = 255;
    clearView(c);
}

// Counts gather in now_ and are published here, so stats() reports the last finished frame while
// another is being drawn.
void BatchTarget::end() {
    flush();
    now_.atlasPages = atlas_.livePages();
    last_ = now_;
}

// Queued triangles belong to the old clip, so they must go out before it changes.
void BatchTarget::clip(const IRect* r) {
    flush();
    setClip(r);
}

int BatchTarget::pageOf(MaskRef m) {
    if (!m.mask || !m.slot || m.mask->a.empty()) return -1;
    AtlasSlot& s = *m.slot;
    if (atlas_.holds(s)) {
        atlas_.touch(s.page, frame_);
        return s.page;
    }
    // A slot that still names a page has lost its place to a clearing or release, which counts as
    // a reupload.
    const bool placedBefore = s.page >= 0;
    int made = -1;
    if (!atlas_.place(m.mask->w, m.mask->h, frame_, s, made)) {
        s.page = -1;
        return -1;
    }
    if (made >= 0) {
        // What is queued may sample the page's old texels.
        flush();
        if (!makeTexture(made, atlas_.page(made).w, atlas_.page(made).h)) {
            s.page = -1;
            return -1;
        }
        ++now_.textureUploads;
        if (!atlas_.page(made).single) {
            upload(made, 0, 0, Atlas::kSolid, Atlas::kSolid, solid_.data(), Atlas::kSolid);
            ++now_.textureUploads;
        }
    }
    upload(s.page, s.x, s.y, m.mask->w, m.mask->h, m.mask->a.data(), m.mask->w);
    ++now_.textureUploads;
    now_.reuploads += placedBefore;
    now_.uploadedBytes += int64_t(m.mask->w) * m.mask->h;
    return s.page;
}

// Call this before reading verts_.size() for indices, since it may flush. Premultiplied, red 200
// at alpha 128 becomes (25600 + 127) / 255 = 100; added light gets alpha 0, which leaves the
// destination at full strength.
Rgba8 BatchTarget::use(int page, Blend m, int verts, Rgba8 c) {
    if (m == Blend::Glow) m = Blend::Add;
    if (premultiplied_) {
        // Over: (rgb a, a); added: (rgb a, 0). One stream serves both.
        auto mul = [&](uint8_t v) { return uint8_t((unsigned(v) * c.a + 127) / 255); };
        c = {mul(c.r), mul(c.g), mul(c.b), m == Blend::Add ? uint8_t(0) : c.a};
        m = Blend::Blend;
    }
    // Indices are 16-bit, so a batch holds at most 16383 quads (65532 vertices); the next quad
    // starts another.
    if (page != page_ || m != mode_ || verts_.size() + size_t(verts) > 65535) flush();
    page_ = page;
    mode_ = m;
    return c;
}

void BatchTarget::flush() {
    if (!idx_.empty() && page_ >= 0) {
        drawTriangles(page_, mode_, verts_.data(), int(verts_.size()), idx_.data(), int(idx_.size()));
        ++now_.drawCalls;
    }
    verts_.clear();
    idx_.clear();
}

void BatchTarget::quadVerts(const Vec2 p[4], const float uv[8], Rgba8 c) {
    const auto i = uint16_t(verts_.size());
    for (int k = 0; k < 4; ++k) verts_.push_back({p[k].x, p[k].y, c, uv[2 * k], uv[2 * k + 1]});
    idx_.insert(idx_.end(), {i, uint16_t(i + 1), uint16_t(i + 2), i, uint16_t(i + 2), uint16_t(i + 3)});
}

namespace {
// The opaque block's middle, in texels.
constexpr float kSolidMid = float(Atlas::kSolid) / 2;

// Compares bounding boxes, so a turned shape near a corner may pass though it shows nothing. Needs
// at least one point.
bool outside(const Vec2* p, int n, int w, int h) {
    float lo = p[0].x, hi = p[0].x, bo = p[0].y, to = p[0].y;
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, p[i].x), hi = std::max(hi, p[i].x);
        bo = std::min(bo, p[i].y), to = std::max(to, p[i].y);
    }
    return hi < 0 || lo > float(w) || to < 0 || bo > float(h);
}
}  // namespace

void BatchTarget::fill(FRect r, Rgba8 c, Blend m) {
    // Edges are rounded rather than the width, so rectangles sharing an edge at 15.6 both meet at
    // 16. One whose edges round to the same pixel draws nothing.
    const float x0 = float(std::lround(r.x)), x1 = float(std::lround(r.x + r.w));
    const float y0 = float(std::lround(r.y)), y1 = float(std::lround(r.y + r.h));
    if (x1 <= x0 || y1 <= y0 || c.a == 0) return;
    const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (outside(p, 4, viewW_, viewH_)) return;
    const int page = solidPage();
    if (page < 0) return;
    c = use(page, m, 4, c);
    // Shared pages are square, so one value serves as both u and v, and all corners sample the
    // same opaque point.
    const float s = kSolidMid / float(atlas_.page(page).w);
    const float uv[8] = {s, s, s, s, s, s, s, s};
    quadVerts(p, uv, c);
}

void BatchTarget::copy(MaskRef mask, IRect src, FRect dst, Rgba8 c, Blend m) {
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || !mask.mask || mask.mask->a.empty()) return;
    const Vec2 p[4] = {{dst.x, dst.y}, {dst.x + dst.w, dst.y}, {dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}};
    const float mw = float(mask.mask->w), mh = float(mask.mask->h);
    quad(mask, p, float(src.x) / mw, float(src.x + src.w) / mw, float(src.y) / mh, float(src.y + src.h) / mh, c, m);
}

void BatchTarget::quad(MaskRef mask, const Vec2 c[4], float u0, float u1, float v0, float v1, Rgba8 col, Blend m) {
    if (col.a == 0) return;
    // The third corner is derived from the other three, so the shape is always a parallelogram and
    // c[2] is ignored.
    const Vec2 p[4] = {c[0], c[1], c[1] + (c[3] - c[0]), c[3]};
    if (outside(p, 4, viewW_, viewH_)) return;
    const int page = pageOf(mask);
    if (page < 0) return;
    col = use(page, m, 4, col);
    const AtlasSlot& s = *mask.slot;
    const float pw = float(atlas_.page(page).w), ph = float(atlas_.page(page).h);
    const float mw = float(mask.mask->w), mh = float(mask.mask->h);
    // Maps a fraction of the mask to a fraction of the page: a 20-wide mask at x 5 on a 1024 page
    // puts u 0.5 at 15 / 1024.
    auto U = [&](float u) { return (float(s.x) + u * mw) / pw; };
    auto V = [&](float v) { return (float(s.y) + v * mh) / ph; };
    const float uv[8] = {U(u0), V(v0), U(u1), V(v0), U(u1), V(v1), U(u0), V(v1)};
    quadVerts(p, uv, col);
}

// Flat geometry stays on the current page where that has the opaque
// block, else goes to the first shared page (made if there is none).
int BatchTarget::solidPage() {
    int page = page_;
    // A single page has no opaque block; the same texels there belong to its mask.
    if (page >= 0 && atlas_.page(page).live && !atlas_.page(page).single) return page;
    for (int i = 0; i < atlas_.pages(); ++i)
        if (atlas_.page(i).live && !atlas_.page(i).single) return i;
    // No page yet: an empty mask's place makes one.
    return pageOf({&dot_, &dotSlot_});
}

void BatchTarget::triangles(const Vec2* p, int count, Rgba8 c, Blend m) {
    if (c.a == 0) return;
    const int page = solidPage();
    if (page < 0) return;
    const float s = kSolidMid / float(atlas_.page(page).w);
    // use may return a premultiplied colour, so each triangle starts from the original; feeding
    // the result back would apply alpha again.
    const Rgba8 c0 = c;
    for (int i = 0; i + 2 < count; i += 3) {
        if (outside(p + i, 3, viewW_, viewH_)) continue;
        c = use(page, m, 3, c0);  // a long list goes out in batches of 16-bit indices
        const auto k = uint16_t(verts_.size());
        for (int j = 0; j < 3; ++j) verts_.push_back({p[i + j].x, p[i + j].y, c, s, s});
        idx_.insert(idx_.end(), {k, uint16_t(k + 1), uint16_t(k + 2)});
    }
}

}  // namespace eng::draw
