/*
 * Picks a clip for each layer every update and eases the figure's parts towards that clip's pose.
 * onUpdate binds the parts on first use, selects clips by comparing stored parameter values with
 * their conditions, advances the layer clocks, applies root motion and then calls applyPose. The
 * bound entries hold both the rest state and the eased state of each part, so poses are worked out
 * from rest and do not build up from frame to frame. Clips refer to those entries by index through
 * partIndex_, which has to stay in step with clips_.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

namespace eng {

namespace {
constexpr float kTwoPi = 6.2831853f;

// 0 at the clip's start, swinging to 1 and back `hz` times a second.
float swing(float hz, float t) { return 0.5f - 0.5f * eng::cos(kTwoPi * hz * t); }

// Climbs to the root of the hierarchy, which is the object itself when it has no parent.
Object* topmost(Object& o) {
    Object* r = &o;
    while (r->parent()) r = r->parent();
    return r;
}
}  // namespace

// The result is a reference, so the fallback for "no clip" has to be a static string that outlives
// the call.
const std::string& Animator::clipName(int layer) const {
    static const std::string none;
    int c = currentClip(layer);
    return c >= 0 && size_t(c) < clips_.size() ? clips_[size_t(c)].name : none;
}

// All conditions must match. A parameter that was never set fails its condition, while a clip
// without conditions always holds.
bool Animator::holds(const Clip& c) const {
    for (const Condition& k : c.when) {
        auto it = values_.find(k.param);
        if (it == values_.end() || !(it->second == k.value)) return false;
    }
    return true;
}

// The first match wins, so the order of clips_ is the priority: a clip without conditions hides
// every later clip of its layer.
int Animator::select(int layer) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].layer == layer && holds(clips_[i])) return int(i);
    return -1;
}

// Share of the root velocity that applies now: none without a clip, all of it for a steady clip,
// or a pulse between 0 and 1 at rootHz.
float Animator::rootWeight(int layer) const {
    int ci = currentClip(layer);
    if (ci < 0) return 0;
    const Clip& c = clips_[size_t(ci)];
    return c.rootHz > 0 ? swing(c.rootHz, layerTime_[layer]) : 1.f;
}

// A part's path starts at the animator's object; each leading "../" steps
// up to a parent first.
Object* Animator::resolve(const std::string& path) {
    Object* o = &object();
    size_t at = 0;
    // For "../../Shadow" this climbs twice, leaves at = 6, and the rest, "Shadow", is looked up
    // below that ancestor. An empty path means the animator's own object.
    while (path.compare(at, 3, "../") == 0) {
        o = o->parent();
        if (!o) return nullptr;
        at += 3;
    }
    return at == path.size() ? o : o->child(std::string_view(path).substr(at));
}

// Parts are found on the copy itself (a template's children are not the
// copy's), once, and keep their rest state from that moment.
void Animator::bind() {
    // onUpdate compares this with the current object, so a copied animator binds afresh and does
    // not move the parts of its source.
    boundFor_ = &object();
    ownSprite_ = object().get<SpriteRenderer>();
    bound_.clear();
    partIndex_.assign(clips_.size(), {});
    // Maps a path to its bound_ index, so clips that pose the same part share one entry and one
    // rest state.
    std::map<std::string, int> seen;
    for (size_t ci = 0; ci < clips_.size(); ++ci)
        for (const PartPose& p : clips_[ci].parts) {
            auto it = seen.find(p.part);
            int idx = -1;
            if (it != seen.end()) {
                idx = it->second;
            } else {
                Object* o = resolve(p.part);
                if (o) {
                    Bound b;
                    b.obj = o;
                    b.sr = o->get<SpriteRenderer>();
                    b.self = o == &object();
                    b.restPos = b.pos = o->transform.localPosition;
                    b.restRot = b.rot = o->transform.localRotation;
                    b.restScale = b.scale = o->transform.localScale;
                    if (auto* sr = b.sr.get()) b.restColor = b.color = sr->color;
                    // Parts outside the figure are not faded with it.
                    b.ownAlpha = p.part.rfind("../", 0) == 0 ||
                                 std::find(ownAlphaParts.begin(), ownAlphaParts.end(), p.part) != ownAlphaParts.end();
                    idx = int(bound_.size());
                    bound_.push_back(b);
                }
                // Failed lookups are remembered as -1 too, and still pushed below, so that
                // partIndex_[ci][k] keeps matching clips_[ci].parts[k].
                seen[p.part] = idx;
            }
            partIndex_[ci].push_back(idx);
        }
    // The other sprites below only follow the figure's alpha.
    for (Transform* c : object().transform.children()) bindFollowers(c->object(), c->object().name);
}

// Walks the whole subtree, building paths like "Body/Arm" to compare with ownAlphaParts. Objects
// already bound by a clip are not added twice, but their children are still visited.
void Animator::bindFollowers(Object& o, const std::string& path) {
    bool known = false;
    for (const Bound& b : bound_) known = known || b.obj.get() == &o;
    if (!known)
        if (auto* sr = o.get<SpriteRenderer>()) {
            Bound b;
            b.obj = &o;
            b.sr = sr;
            b.restPos = b.pos = o.transform.localPosition;
            b.restRot = b.rot = o.transform.localRotation;
            b.restScale = b.scale = o.transform.localScale;
            b.restColor = b.color = sr->color;
            b.ownAlpha = std::find(ownAlphaParts.begin(), ownAlphaParts.end(), path) != ownAlphaParts.end();
            bound_.push_back(b);
        }
    for (Transform* c : o.transform.children()) bindFollowers(c->object(), path + "/" + c->object().name);
}

void Animator::applyPose(float dt) {
    if (bound_.empty()) return;
    // Targets start at rest; the playing clip's poses move them.
    struct Target {
        Vec2 pos, scale;
        float rot;
        Color color;
    };
    // Entries past 32 are not posed. Clip parts are bound before the followers, so followers are
    // the first to fall outside the limit.
    constexpr size_t kMax = 32;
    Target targets[kMax];
    size_t n = bound_.size() < kMax ? bound_.size() : kMax;
    for (size_t i = 0; i < n; ++i) {
        const Bound& b = bound_[i];
        // For the animator's own sprite the target alpha is whatever the sprite has now; other
        // parts start from their rest alpha.
        Color c = b.sr.get() ? b.sr->color : b.restColor;
        targets[i] = {b.restPos, b.restScale, b.restRot, {b.restColor.r, b.restColor.g, b.restColor.b, c.a}};
        if (!b.self) targets[i].color.a = b.restColor.a;
    }
    // Layers stack in order on the same targets: offsets and turns add up, scales multiply, and a
    // later tint is mixed over an earlier one.
    for (int layer = 0; layer < kLayers; ++layer) {
        const int ci = current_[layer];
        if (ci < 0) continue;
        const Clip& clip = clips_[size_t(ci)];
        const float time = layerTime_[layer];
        for (size_t k = 0; k < clip.parts.size(); ++k) {
            int idx = partIndex_[size_t(ci)][k];
            if (idx < 0 || size_t(idx) >= n) continue;
            const PartPose& p = clip.parts[k];
            // The rate stays after the clip ends, so the part also returns to rest at the speed of
            // the last clip that posed it.
            bound_[size_t(idx)].rate = clip.blend;
            float w = 1;
            // Swing and ramp multiply. At 0.25 s, hz 1 gives 0.5 and a ramp of 0.5 s gives 0.5, so
            // the pose counts for 0.25.
            if (p.hz > 0) w *= swing(p.hz, time);
            if (p.ramp > 0) w *= clamp01(time / p.ramp);
            Target& t = targets[size_t(idx)];
            t.pos += p.offset * w;
            t.rot += p.turn * w;
            // Scale is weighted around 1, so that weight 0 changes nothing: 1.2 at weight 0.5
            // multiplies by 1.1.
            t.scale = t.scale * Vec2{1 + (p.scale.x - 1) * w, 1 + (p.scale.y - 1) * w};
            // The tint must change only the colour channels, so alpha is put aside and restored. A
            // negative pose alpha means the clip leaves it alone.
            float a = t.color.a;
            t.color = lerp(t.color, p.tint, p.tintAmount * w);
            t.color.a = a;
            if (!bound_[size_t(idx)].self && p.alpha >= 0) t.color.a = a + (p.alpha - a) * w;
        }
    }
    // Exponential easing keeps the speed independent of the frame rate: a rate of 10 over 0.1 s
    // covers 1 - e^-1, about 63% of the way.
    const float kDefault = blendRate > 0 ? 1 - eng::exp(-blendRate * dt) : 1;
    const float figureAlpha = ownSprite_.get() ? ownSprite_->color.a : 1.f;
    for (size_t i = 0; i < n; ++i) {
        Bound& b = bound_[i];
        Object* o = b.obj.get();
        // The object may have been destroyed since bind, and its entry is then passed over.
        if (!o) continue;
        const Target& t = targets[i];
        // A negative rate takes the animator's default, zero jumps straight to the target, and a
        // positive one is the clip's own.
        const float k = b.rate < 0 ? kDefault : (b.rate > 0 ? 1 - eng::exp(-b.rate * dt) : 1);
        // The last thousandth arrives at once: a pose back at rest is rest.
        auto near = [](float a, float c) { return std::fabs(a - c) < 1e-3f; };
        auto step = [&](float a, float c) { return near(a, c) ? c : a + (c - a) * k; };
        // Easing starts from the stored state and not from the transform, so other code's changes
        // to a bound part's local transform are overwritten here.
        b.pos = {step(b.pos.x, t.pos.x), step(b.pos.y, t.pos.y)};
        b.rot = step(b.rot, t.rot);
        b.scale = {step(b.scale.x, t.scale.x), step(b.scale.y, t.scale.y)};
        b.color = {step(b.color.r, t.color.r), step(b.color.g, t.color.g), step(b.color.b, t.color.b),
                   step(b.color.a, t.color.a)};
        o->transform.localPosition = b.pos;
        o->transform.localRotation = b.rot;
        o->transform.localScale = b.scale;
        if (auto* sr = b.sr.get()) {
            // The game owns the visibility of the animator's own sprite.
            float a = b.self ? sr->color.a : (b.ownAlpha ? b.color.a : b.color.a * figureAlpha);
            // The figure's alpha goes in only at this point and not into b.color, so fading does
            // not compound over frames: 0.8 under a figure at 0.5 shows 0.4 each time.
            sr->color = b.color.withAlpha(a);
        }
    }
}

void Animator::onUpdate() {
    float dt = Time::delta() * speed;
    // Advances even when there are no clips, unlike the layer clocks below.
    stateTime += dt;
    if (clips_.empty()) return;
    if (boundFor_ != &object()) bind();
    for (int layer = 0; layer < kLayers; ++layer) {
        int next = select(layer);
        // The clock restarts only when the choice changes, so a clip that stays selected plays on.
        // dt is added right after, so a new clip's first pose is at dt, not 0.
        if (next != current_[layer]) {
            current_[layer] = next;
            layerTime_[layer] = 0;
        }
        layerTime_[layer] += dt;
        if (applyRootMotion && next >= 0) {
            const Clip& c = clips_[size_t(next)];
            // Moves the topmost object, so the whole hierarchy travels and not just the animated
            // child.
            if (c.rootVelocity.x != 0 || c.rootVelocity.y != 0)
                topmost(object())->transform.translate(c.rootVelocity * (rootWeight(layer) * dt));
        }
    }
    clipTime = layerTime_[0];
    // Runs once after all layers have chosen, because their poses are combined into one target for
    // each part.
    applyPose(dt);
}

}  // namespace eng
