/*
 * Dims HUD widgets by scaling their alpha while a body's circle on screen reaches them. Each onGui
 * first rebuilds the groups if the canvas children no longer match, then collects the bodies, then
 * moves each active group's factor and writes it to its widgets. Groups index into the shared
 * paints list, so the two are always cleared and refilled together. Each paint remembers both the
 * game's alpha and the last one written here, which is how a change made by the game is told apart
 * from the fade itself.
 */
#include "game/hud/HudFade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/stage/EnemyCtrl.h"

namespace talvo {

namespace {
// Capacities reserved once in onStart. The code that fills these lists stops at capacity instead
// of growing them, so anything beyond is left out.
constexpr size_t kGroups = 64, kPaints = 512, kOwners = 32, kBodies = 256;

// Clamping the centre to the rectangle gives its nearest point. For x from 0 to 10, a centre 3 to
// the right with radius 4 overlaps, as 9 < 16; merely touching does not count.
bool overlaps(const eng::Rect& r, eng::Vec2 c, float radius) {
    float dx = c.x - std::clamp(c.x, r.x, r.x + r.w);
    float dy = c.y - std::clamp(c.y, r.y, r.y + r.h);
    return dx * dx + dy * dy < radius * radius;
}
}  // namespace

void HudFade::onStart() {
    canvas = eng::findObject("Canvas");
    if (!ccamera.get()) ccamera = eng::Camera::main();
    groups.reserve(kGroups);
    spare.reserve(kGroups);
    paints.reserve(kPaints);
    owners.reserve(kOwners);
    bodies.reserve(kBodies);
}

// The first piece whose prefix fits decides perChild, so the order of pieces matters when one
// prefix begins another. perChild may be null when only the match is wanted.
bool HudFade::matches(const eng::Object& o, bool* perChild) const {
    for (const Piece& p : pieces)
        if (o.name.compare(0, std::strlen(p.prefix), p.prefix) == 0) {
            if (perChild) *perChild = p.perChild;
            return true;
        }
    return false;
}

// Looks only at the canvas's direct children: an owner that is gone or a matching child not yet
// listed calls for a rebuild. Without a canvas the groups stay as they are.
bool HudFade::stale() const {
    for (const auto& o : owners)
        if (!o.get()) return true;
    eng::Object* c = canvas.get();
    if (!c) return false;
    for (eng::Transform* t : c->transform.children()) {
        eng::Object& o = t->object();
        if (o.destroyed() || !matches(o, nullptr)) continue;
        bool known = false;
        for (const auto& k : owners) known = known || k.get() == &o;
        if (!known) return true;
    }
    return false;
}

// Walks the whole subtree depth first, so one root's widgets lie next to each other in paints, as
// a group's first and count require. On an object with both an image and a text, only the image's
// alpha is tracked.
void HudFade::addPaints(eng::Object& o) {
    if (paints.size() < paints.capacity()) {
        Paint p;
        p.image = o.get<eng::Image>();
        p.text = o.get<eng::Text>();
        if (p.image.get() || p.text.get()) {
            p.base = p.written = p.image.get() ? p.image->color.a : p.text->color.a;
            paints.push_back(p);
        }
    }
    for (eng::Transform* t : o.transform.children()) addPaints(t->object());
}

void HudFade::addGroup(eng::Object& root) {
    if (groups.size() == groups.capacity()) return;
    Group g;
    g.root = &root;
    if (auto* image = root.get<eng::Image>()) {
        g.face = root.get<eng::RectTransform>();
        g.round = image->sprite.shape == eng::Shape::Circle || image->sprite.shape == eng::Shape::Ring;
    }
    // Carries the fade over from before the rebuild, so a half-faded piece goes on from its
    // present factor.
    for (const Group& old : spare)
        if (old.root.get() == &root) {
            g.factor = old.factor;
            g.clearFor = old.clearFor;
            g.applied = old.applied;
        }
    g.first = int(paints.size());
    addPaints(root);
    g.count = int(paints.size()) - g.first;
    groups.push_back(g);
}

void HudFade::rebuild() {
    // Give every widget still here its own alpha back before starting over;
    // the groups keep their fade by root, so nothing jumps.
    for (Paint& p : paints) {
        float* a = p.image.get() ? &p.image->color.a : p.text.get() ? &p.text->color.a : nullptr;
        // An alpha that differs from the one last written was set by the game since, so it is
        // kept; addPaints then reads it as the new base.
        if (a && *a == p.written) *a = p.base;
    }
    // The old groups must be copied before they are cleared, because addGroup looks up their fade
    // in spare.
    spare.clear();
    for (const Group& g : groups)
        if (spare.size() < spare.capacity()) spare.push_back(g);
    groups.clear();
    paints.clear();
    owners.clear();
    eng::Object* c = canvas.get();
    if (!c) return;
    for (eng::Transform* t : c->transform.children()) {
        eng::Object& o = t->object();
        bool perChild = false;
        if (o.destroyed() || !matches(o, &perChild) || owners.size() == owners.capacity()) continue;
        owners.push_back(&o);
        if (perChild)
            for (eng::Transform* k : o.transform.children()) addGroup(k->object());
        else
            addGroup(o);
    }
}

// Without a camera the list stays empty, so every piece counts as clear and fades back in.
void HudFade::findBodies() {
    bodies.clear();
    auto* cam = ccamera.get();
    if (!cam) return;
    auto& w = object().world();
    float ppu = cam->pixelsPerUnit();
    for (const char* tag : {"PLAYER", "ENEMY"})
        for (eng::Object* o : w.objectsWithTag(tag)) {
            if (bodies.size() == bodies.capacity()) return;
            // A killed enemy stays a second, unseen, before its pool takes it.
            if (auto* e = o->get<EnemyCtrl>(); e && e->DieBool) continue;
            float r = 0.5f;
            if (auto* c = o->get<eng::CircleCollider>()) {
                eng::Vec2 s = o->transform.lossyScale();
                // The larger axis counts, and abs keeps a mirrored body's negative scale from
                // hiding it: radius 0.4 at scale (-2, 1) gives 0.8 units, or 80 pixels at 100
                // pixels per unit.
                r = c->radius * std::max(std::abs(s.x), std::abs(s.y));
            }
            // As drawn: a shaking view shows the body where it is drawn.
            bodies.push_back({cam->worldToDrawn(o->transform.position()), r * ppu});
        }
}

bool HudFade::covered(const Group& g, float margin) const {
    if (auto* rt = g.face.get()) {
        eng::Rect r = rt->screenRect();
        eng::Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
        // A round face is taken as the circle that fits inside its rectangle, so 100 by 80 gives a
        // radius of 40 and the corners do not count.
        float cr = std::min(r.w, r.h) / 2;
        for (const Circle& b : bodies) {
            float reach = b.radius + margin;
            if (g.round ? (b.centre - c).length() < cr + reach : overlaps(r, b.centre, reach)) return true;
        }
        return false;
    }
    for (int i = g.first; i < g.first + g.count; ++i) {
        const Paint& p = paints[size_t(i)];
        eng::Component* w = p.image.get() ? static_cast<eng::Component*>(p.image.get()) : p.text.get();
        // Hidden widgets are skipped, so a body under an invisible part does not fade the group.
        if (!w || !w->object().activeInScene()) continue;
        auto* rt = w->object().get<eng::RectTransform>();
        if (!rt) continue;
        eng::Rect r = rt->screenRect();
        for (const Circle& b : bodies)
            if (overlaps(r, b.centre, b.radius + margin)) return true;
    }
    return false;
}

void HudFade::apply(Group& g) {
    for (int i = g.first; i < g.first + g.count; ++i) {
        Paint& p = paints[size_t(i)];
        float* a = p.image.get() ? &p.image->color.a : p.text.get() ? &p.text->color.a : nullptr;
        if (!a) continue;
        // A colour the game changed since the last frame is its new own one.
        if (*a != p.written) p.base = *a;
        // Scaling from base rather than from the current alpha keeps the fade from compounding:
        // base 0.8 at factor 0.35 gives 0.28 on every frame, not 0.28 and then 0.098.
        p.written = *a = p.base * g.factor;
    }
}

void HudFade::onGui() {
    if (stale()) rebuild();
    findBodies();
    float dt = eng::Time::unscaledDelta();
    // Paused, nothing moves under the HUD and the pause panel is over it.
    if (eng::Time::delta() <= 0) dt = 0;
    for (Group& g : groups) {
        eng::Object* root = g.root.get();
        // An inactive piece keeps its factor and its clear time until it is shown again.
        if (!root || !root->activeInScene()) continue;
        // A piece already faded looks a little wider: a body on its edge
        // does not make it blink.
        bool under = covered(g, g.factor < 1 ? BodyMargin * 2 : BodyMargin);
        // Once the body leaves, the factor holds still until clearFor reaches ClearHold. A new
        // group starts with a huge value, so it has no hold to wait out.
        g.clearFor = under ? 0 : g.clearFor + dt;
        // Dividing by the fade time makes the speed independent of frame rate: with the defaults
        // the span is 0.65, so a 0.012 s frame lowers the factor by 0.065 and ten such frames
        // complete the fade.
        float span = 1 - FadedAlpha;
        if (under)
            g.factor = std::max(FadedAlpha, g.factor - span * dt / FadeOutTime);
        else if (g.clearFor >= ClearHold)
            g.factor = std::min(1.f, g.factor + span * dt / FadeInTime);
        // At full, once written back, the widgets are the game's alone: a
        // colour changed meanwhile is read as its own when the next fade starts.
        if (g.factor < 1 || g.applied) apply(g);
        g.applied = g.factor < 1;
    }
}

// The pointer leads into groups, so it is good only until the next rebuild.
const HudFade::Group* HudFade::groupOf(const eng::Object& o) const {
    for (const Group& g : groups)
        for (int i = g.first; i < g.first + g.count; ++i) {
            const Paint& p = paints[size_t(i)];
            if ((p.image.get() && &p.image->object() == &o) || (p.text.get() && &p.text->object() == &o)) return &g;
        }
    return nullptr;
}

float HudFade::factorOf(const eng::Object& o) const {
    const Group* g = groupOf(o);
    return g ? g->factor : 1.f;
}

}  // namespace talvo
