#pragma once
// Animator parameters only: the game's procedural artwork reads them to pose
// its sprites. Parameters declared with a default are restored by reset().
#include <map>
#include <string>
#include <variant>

#include "engine/core/Object.h"

namespace eng {

class Animator final : public Behaviour<Animator> {
public:
    using Value = std::variant<bool, int, float>;
    float speed = 1;
    bool applyRootMotion = false;
    // Seconds since the last reset, advanced by `speed` (for artwork).
    float stateTime = 0;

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
    // Back to the default state: declared defaults, clock at 0.
    void reset() {
        values_ = defaults_;
        stateTime = 0;
        ++resets;
    }
    int resets = 0;

    void onUpdate() override;

private:
    std::map<std::string, Value> defaults_;
    std::map<std::string, Value> values_;
};

}  // namespace eng
