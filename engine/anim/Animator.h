#pragma once
// Animator: named parameters, and clips that the parameters select. Clips
// sit on layers; each frame, on every layer, the animator picks the first
// clip whose conditions all hold (clips without conditions always hold, so
// the last one of a layer is its fallback), poses its object and named
// parts from the picked clips, layer over layer, and, while root motion is
// on, moves the character's root object by their root velocities.
// Parameters declared with a default are restored by reset().
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace eng {

class SpriteRenderer;

class Animator final : public Behaviour<Animator> {
public:
    using Value = std::variant<bool, int, float>;

    // One part's pose in a clip, relative to the part's rest state (taken at
    // the animator's first update). `weight` scales the whole pose:
    //   hz > 0   a swing between rest and the pose, hz times a second;
    //   ramp > 0 the pose grows from rest over `ramp` seconds of the clip.
    // Colours: the part's sprite colour mixes toward `tint` by `tintAmount`
    // (alpha stays what the game sets); `alpha` >= 0 is the alpha a part
    // other than the animator's own object reaches (a warning hidden at
    // rest shows), < 0 leaves it at rest.
    struct PartPose {
        // Child path from the animator's object ("" itself); each leading
        // "../" starts one parent up (parts that must not move with it).
        std::string part{};
        Vec2 offset{};
        float turn = 0;  // degrees
        Vec2 scale{1, 1};
        Color tint{1, 1, 1, 1};
        float tintAmount = 0;
        float alpha = -1;
        float hz = 0;
        float ramp = 0;
    };
    struct Condition {
        std::string param;
        Value value;
    };
    struct Clip {
        std::string name;
        std::vector<Condition> when;
        std::vector<PartPose> parts;
        // Units a second along the root's own axes while root motion is on,
        // shaped by `rootHz` like a swing (0: steady).
        Vec2 rootVelocity{};
        float rootHz = 0;
        int layer = 0;  // 0 .. kLayers - 1
        // The rate at which the parts this clip poses move (per second; 0
        // snaps, < 0 the animator's `blendRate`); a part keeps the rate of
        // the last clip that posed it, on its way back to rest too.
        float blend = -1;
        // Clip-level modifiers, kept chainable for scene data.
        Clip& onBool(const std::string& p, bool v = true) { when.push_back({p, v}); return *this; }
        Clip& onInt(const std::string& p, int v) { when.push_back({p, v}); return *this; }
        Clip& pose(PartPose p) { parts.push_back(std::move(p)); return *this; }
        Clip& root(Vec2 v, float hz = 0) { rootVelocity = v; rootHz = hz; return *this; }
        Clip& onLayer(int l) { layer = l; return *this; }
        Clip& snap() { blend = 0; return *this; }
    };

    float speed = 1;
    bool applyRootMotion = false;
    // Seconds since the last reset, advanced by `speed`.
    float stateTime = 0;
    static constexpr int kLayers = 4;
    // Seconds in layer 0's clip, advanced by `speed`.
    float clipTime = 0;
    // How fast a part moves toward its pose (per second; 0 snaps).
    float blendRate = 18;
    // Every sprite under the animator's object is drawn at the alpha of the
    // object's own sprite times its own, so fading the figure fades all of
    // it; parts named here keep their own alpha (warnings that must show
    // while the figure is hidden).
    std::vector<std::string> ownAlphaParts;
    int resets = 0;

    void declare(const std::string& name, Value def) {
        defaults_[name] = def;
        values_[name] = def;
    }
    void setBool(const std::string& n, bool v) { values_[n] = v; }
    void setInt(const std::string& n, int v) { values_[n] = v; }
    void setFloat(const std::string& n, float v) { values_[n] = v; }
    bool getBool(const std::string& n) const {
        auto it = values_.find(n);
        return it != values_.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
    }
    int getInt(const std::string& n) const {
        auto it = values_.find(n);
        return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : 0;
    }
    float getFloat(const std::string& n) const {
        auto it = values_.find(n);
        return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : 0.f;
    }
    bool has(const std::string& n) const { return values_.count(n) > 0; }
    // Back to the default state: declared defaults, clocks at 0.
    void reset() {
        values_ = defaults_;
        stateTime = 0;
        clipTime = 0;
        for (float& t : layerTime_) t = 0;
        ++resets;
    }

    Clip& addClip(const std::string& name) {
        clips_.push_back({});
        clips_.back().name = name;
        return clips_.back();
    }
    const std::vector<Clip>& clips() const { return clips_; }
    // The clip playing on a layer (-1 before the first update or with none).
    int currentClip(int layer = 0) const { return layer >= 0 && layer < kLayers ? current_[layer] : -1; }
    const std::string& clipName(int layer = 0) const;
    // The share of a layer's root velocity in effect at its clip's time.
    float rootWeight(int layer = 0) const;

    void onUpdate() override;

    // The part a pose names, found from this animator's object.
    Object* resolve(const std::string& path);

private:
    bool holds(const Clip& c) const;
    int select(int layer) const;
    void bind();
    void applyPose(float dt);

    std::map<std::string, Value> defaults_;
    std::map<std::string, Value> values_;
    std::vector<Clip> clips_;
    int current_[kLayers] = {-1, -1, -1, -1};
    float layerTime_[kLayers] = {};

    // The parts named by any clip, bound to the copy's own children.
    struct Bound {
        Ref<Object> obj;
        Ref<SpriteRenderer> sr;
        Vec2 restPos, pos;
        float restRot = 0, rot = 0;
        Vec2 restScale{1, 1}, scale{1, 1};
        Color restColor, color;
        bool self = false;
        bool ownAlpha = false;
        float rate = -1;
    };
    std::vector<Bound> bound_;
    std::vector<std::vector<int>> partIndex_;  // per clip, per pose: index into bound_
    const Object* boundFor_ = nullptr;
    Ref<SpriteRenderer> ownSprite_;
    void bindFollowers(Object& o, const std::string& path);
};

}  // namespace eng
