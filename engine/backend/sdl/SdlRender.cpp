#include "engine/backend/sdl/SdlRender.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace eng::sdl {
namespace {

constexpr float kPi = 3.14159265f;

SDL_Color to8(Color c) {
    auto q = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
SDL_Color clear(SDL_Color c) { return {c.r, c.g, c.b, 0}; }

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

std::vector<Vec2> ellipse(Vec2 r, int n, Vec2 c = {}) {
    std::vector<Vec2> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * float(i) / float(n);
        v[size_t(i)] = c + Vec2{r.x * std::cos(a), r.y * std::sin(a)};
    }
    return v;
}

std::vector<Vec2> roundRect(Vec2 h, float corner, int k) {
    corner = std::clamp(corner, 0.0f, std::min(h.x, h.y));
    if (corner <= 0) return {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    std::vector<Vec2> v;
    const Vec2 centres[4] = {{h.x - corner, -h.y + corner}, {h.x - corner, h.y - corner},
                             {-h.x + corner, h.y - corner}, {-h.x + corner, -h.y + corner}};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i <= k; ++i) {
            float a = (float(q) - 1 + float(i) / float(k)) * kPi / 2;
            v.push_back(centres[q] + Vec2{corner * std::cos(a), corner * std::sin(a)});
        }
    return v;
}

// Where a ray from the centre at angle `a` (radians, y up) leaves the
// shape's outline: an ellipse for round shapes, the box for the rest.
Vec2 boundary(bool round, Vec2 h, float a) {
    Vec2 d{std::cos(a), std::sin(a)};
    if (round) return {h.x * d.x, h.y * d.y};
    float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e9f;
    float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e9f;
    return d * std::min(tx, ty);
}

// Angles (radians) of a clockwise sweep from the top covering `fill`,
// sampled evenly plus the box's corners so the rectangle's edges are exact.
std::vector<float> sweepAngles(float fill, Vec2 h, bool round) {
    const float start = kPi / 2, end = kPi / 2 - 2 * kPi * fill;
    int n = std::max(2, int(std::ceil(72 * fill)) + 1);
    std::vector<float> a;
    for (int i = 0; i < n; ++i) a.push_back(start + (end - start) * float(i) / float(n - 1));
    if (!round) {
        float c = std::atan2(h.y, h.x);
        for (float base : {c, -c, kPi + c, kPi - c})
            for (float k = -2; k <= 0; ++k) {
                float v = base + 2 * kPi * k;
                if (v < start && v > end) a.push_back(v);
            }
    }
    std::sort(a.begin(), a.end(), std::greater<float>());
    return a;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* r) : r_(r), text_(r) {}

void Renderer::blend(SDL_BlendMode mode) {
    if (mode == mode_) return;
    flush();
    mode_ = mode;
}

void Renderer::flush() {
    if (!idx_.empty()) {
        SDL_SetRenderDrawBlendMode(r_, mode_);
        SDL_RenderGeometry(r_, nullptr, verts_.data(), int(verts_.size()), idx_.data(), int(idx_.size()));
    }
    verts_.clear();
    idx_.clear();
}

int Renderer::vertex(Vec2 p, SDL_Color c) {
    verts_.push_back({{p.x, p.y}, c, {0, 0}});
    return int(verts_.size()) - 1;
}

void Renderer::tri(int a, int b, int c) {
    idx_.push_back(a);
    idx_.push_back(b);
    idx_.push_back(c);
}

void Renderer::fan(Vec2 center, const std::vector<Vec2>& loop, SDL_Color c, bool closed) {
    if (loop.size() < 2) return;
    if (verts_.size() > 50000) flush();
    int ci = vertex(center, c);
    int first = int(verts_.size());
    for (Vec2 p : loop) vertex(p, c);
    int n = int(loop.size());
    for (int i = 0; i + 1 < n; ++i) tri(ci, first + i, first + i + 1);
    if (closed) tri(ci, first + n - 1, first);
}

void Renderer::strip(const std::vector<Vec2>& a, SDL_Color ca, const std::vector<Vec2>& b, SDL_Color cb,
                     bool closed) {
    size_t n = std::min(a.size(), b.size());
    if (n < 2) return;
    if (verts_.size() > 50000) flush();
    int fa = int(verts_.size());
    for (size_t i = 0; i < n; ++i) vertex(a[i], ca);
    int fb = int(verts_.size());
    for (size_t i = 0; i < n; ++i) vertex(b[i], cb);
    int m = int(n);
    for (int i = 0; i < (closed ? m : m - 1); ++i) {
        int j = (i + 1) % m;
        tri(fa + i, fa + j, fb + j);
        tri(fa + i, fb + j, fb + i);
    }
}

std::vector<Vec2> Renderer::offsetLoop(const std::vector<Vec2>& loop, float px) const {
    size_t n = loop.size();
    std::vector<Vec2> out(n);
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += cross(loop[i], loop[(i + 1) % n]);
    float sign = area >= 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 e1 = loop[i] - loop[(i + n - 1) % n], e2 = loop[(i + 1) % n] - loop[i];
        Vec2 n1 = Vec2{e1.y, -e1.x}.normalized() * sign, n2 = Vec2{e2.y, -e2.x}.normalized() * sign;
        Vec2 vn = (n1 + n2).normalized();
        float miter = std::max(0.35f, dot(vn, n1.lengthSq() > 0 ? n1 : n2));
        out[i] = loop[i] + vn * std::min(px / miter, 3 * std::abs(px));
    }
    return out;
}

void Renderer::shape(const Sprite& s, Vec2 size, const Affine& m, Color color, float fill) {
    if (s.shape == Shape::None || color.a <= 0.002f || fill <= 0) return;
    SDL_Color c = to8(color);
    Vec2 h = size * 0.5f;
    float sx = m.ax.length(), sy = m.ay.length();
    float rpx = std::max(h.x * sx, h.y * sy);
    if (rpx <= 0) return;
    int n = std::clamp(int(rpx * 0.5f) + 16, 16, 128);
    auto map = [&](std::vector<Vec2> v) {
        for (auto& p : v) p = m(p);
        return v;
    };
    blend(s.glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);

    const bool round = s.shape == Shape::Circle || s.shape == Shape::CircleOutline || s.shape == Shape::Ring;
    float inner = 0;  // share of the radius left open in the middle
    if (s.shape == Shape::Ring) inner = 1 - std::clamp(s.thickness, 0.01f, 1.0f);
    if (s.shape == Shape::CircleOutline) inner = 1 - std::clamp(std::max(1.5f / rpx, 0.05f), 0.0f, 1.0f);

    if (fill < 1) {
        std::vector<Vec2> outer, in;
        for (float a : sweepAngles(fill, h, round)) {
            outer.push_back(m(boundary(round, h, a)));
            if (inner > 0) in.push_back(m(boundary(round, h * inner, a)));
        }
        if (inner > 0)
            strip(outer, c, in, c, false);
        else
            fan(m({0, 0}), outer, c, false);
        return;
    }

    std::vector<Vec2> loop;
    Vec2 centre{0, 0};
    switch (s.shape) {
        case Shape::Circle:
        case Shape::CircleOutline:
        case Shape::Ring: loop = ellipse(h, n); break;
        case Shape::Rect: loop = roundRect(h, 0, 0); break;
        case Shape::RoundRect: loop = roundRect(h, s.corner, std::clamp(int(s.corner * std::max(sx, sy) / 3) + 2, 2, 12)); break;
        case Shape::Triangle: loop = {{0, h.y}, {-h.x, -h.y}, {h.x, -h.y}}; break;
        case Shape::Arrow:
            loop = {{0, h.y}, {-h.x, -h.y}, {0, -h.y + size.y * 0.45f}, {h.x, -h.y}};
            centre = {0, -h.y + size.y * 0.6f};
            break;
        case Shape::Beam: loop = {{0, -h.y}, {size.x, -h.y}, {size.x, h.y}, {0, h.y}}; centre = {h.x, 0}; break;
        case Shape::Star:
            for (int i = 0; i < 10; ++i) {
                float a = kPi / 2 + float(i) * kPi / 5, k = i % 2 ? 0.42f : 1.0f;
                loop.push_back({h.x * k * std::cos(a), h.y * k * std::sin(a)});
            }
            break;
        case Shape::Diamond: loop = {{0, h.y}, {-h.x, 0}, {0, -h.y}, {h.x, 0}}; break;
        case Shape::None: return;
    }
    std::vector<Vec2> px = map(loop);
    if (inner > 0) {
        std::vector<Vec2> in = map(ellipse(h * inner, n));
        strip(px, c, in, c);
        strip(px, c, offsetLoop(px, 1), clear(c));
        strip(in, c, offsetLoop(in, -1), clear(c));
    } else {
        fan(m(centre), px, c);
        strip(px, c, offsetLoop(px, 1), clear(c));
    }
    if (s.glow) {
        // A soft halo around the shape.
        Vec2 mc = m(centre);
        std::vector<Vec2> halo;
        for (Vec2 p : px) halo.push_back(mc + (p - mc) * 1.6f);
        strip(px, {c.r, c.g, c.b, Uint8(c.a / 2)}, halo, clear(c));
    }
}

void Renderer::drawWorldSprites(World& world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    std::vector<SpriteRenderer*> list;
    for (auto& o : world.objects()) {
        if (!o->activeInScene() || o->destroyed()) continue;
        for (auto& comp : o->components())
            if (auto* sr = dynamic_cast<SpriteRenderer*>(comp.get()); sr && sr->enabled()) list.push_back(sr);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
    const float H = float(viewH_);
    auto S = [&](Vec2 w) {
        Vec2 s = cam->worldToScreen(w);
        return Vec2{s.x, H - s.y};
    };
    for (SpriteRenderer* sr : list) {
        const Transform& t = sr->transform();
        Affine m;
        m.o = S(t.transformPoint({0, 0}));
        m.ax = S(t.transformPoint({1, 0})) - m.o;
        m.ay = S(t.transformPoint({0, 1})) - m.o;
        shape(sr->sprite, sr->sprite.size, m, sr->sprite.color * sr->color);
    }
}

void Renderer::drawCanvasTree(Object& o, SDL_Rect clip, bool clipped) {
    if (!o.activeInScene() || o.destroyed()) return;
    auto* rt = o.get<RectTransform>();
    const float H = float(viewH_);
    if (rt) {
        Rect r = rt->screenRect();
        Vec2 ls = rt->lossyScale();
        if (auto* img = o.get<Image>(); img && img->enabled()) {
            Color c = img->sprite.color * img->color;
            if (auto* b = o.get<Button>(); b && b->enabled()) {
                if (!b->interactable)
                    c = c * Color{0.78f, 0.78f, 0.78f, 0.5f};
                else if (b->pressedBy)
                    c = c * b->pressedTint;
            }
            float rot = o.transform.rotation();
            Vec2 ax = rotate({ls.x, 0}, rot), ay = rotate({0, ls.y}, rot);
            Affine m{{r.x + r.w / 2, H - (r.y + r.h / 2)}, {ax.x, -ax.y}, {ay.x, -ay.y}};
            shape(img->sprite, rt->size, m, c, img->radialFill ? std::clamp(img->fillAmount, 0.0f, 1.0f) : 1.0f);
        }
        if (auto* t = o.get<Text>(); t && t->enabled() && !t->text.empty()) {
            flush();
            auto runs = t->richText ? parseRichText(t->text, t->color.withAlpha(1))
                                    : std::vector<TextRun>{{t->text, t->color.withAlpha(1), false}};
            SDL_FRect box{r.x, H - (r.y + r.h), r.w, r.h};
            text_.draw(runs, box, int(std::lround(float(t->size) * ls.y)), t->bold, t->align, t->color.a, t->outline);
        }
        if (auto* sv = o.get<ScrollView>(); sv && sv->enabled()) {
            // Scroll content shows only inside the view.
            flush();
            SDL_Rect own{int(std::floor(r.x)), int(std::floor(H - (r.y + r.h))), int(std::ceil(r.w)), int(std::ceil(r.h))};
            SDL_Rect both = own;
            if (clipped && !SDL_IntersectRect(&clip, &own, &both)) both = {0, 0, 0, 0};
            SDL_RenderSetClipRect(r_, &both);
            for (Transform* ch : o.transform.children()) drawCanvasTree(ch->object(), both, true);
            flush();
            SDL_RenderSetClipRect(r_, clipped ? &clip : nullptr);
            return;
        }
    }
    for (Transform* ch : o.transform.children()) drawCanvasTree(ch->object(), clip, clipped);
}

void Renderer::drawGuiLabels(World& world) {
    for (auto& l : world.guiLabels()) {
        Color c{float((l.rgba >> 24) & 255) / 255.f, float((l.rgba >> 16) & 255) / 255.f,
                float((l.rgba >> 8) & 255) / 255.f, float(l.rgba & 255) / 255.f};
        text_.draw(parseRichText(l.text, c.withAlpha(1)), {l.x, l.y, l.w, l.h}, l.size, false, Align::TopLeft, c.a,
                   false);
    }
}

void Renderer::draw(World& world) {
    viewH_ = Screen::height;
    Camera* cam = Camera::main();
    SDL_Color bg = to8(cam ? cam->background : Color{0, 0, 0, 1});
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(r_, nullptr);
    mode_ = SDL_BLENDMODE_BLEND;

    drawWorldSprites(world);
    for (Canvas* c : world.findAll<Canvas>()) {
        Object* p = c->object().parent();
        if (p && p->getInParents<Canvas>()) continue;  // drawn with its outer canvas
        drawCanvasTree(c->object(), {}, false);
    }
    flush();
    drawGuiLabels(world);
    text_.endFrame();
}

std::vector<uint8_t> renderToRgba(World& world, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return {};
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    if (!r) {
        SDL_FreeSurface(surf);
        return {};
    }
    Screen::width = w;
    Screen::height = h;
    {
        Renderer R(r);
        R.draw(world);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
    return out;
}

}  // namespace eng::sdl
