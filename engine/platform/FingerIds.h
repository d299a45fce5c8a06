#pragma once
// The game's pointer ids for a touch screen's fingers: the mouse is pointer
// 0, each finger down takes the lowest free id from 1 and keeps it until it
// lifts. `Touch` is the platform's own finger identifier.
#include <map>

namespace eng {

template <class Touch>
class FingerIds {
public:
    // The finger's id; a finger not down yet gets one when `create`, else -1.
    int id(Touch f, bool create) {
        auto it = ids_.find(f);
        if (it != ids_.end()) return it->second;
        if (!create) return -1;
        int id = 1;
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [k, v] : ids_) taken = taken || v == id;
            if (!taken) break;
        }
        ids_[f] = id;
        return id;
    }
    void lift(Touch f) { ids_.erase(f); }
    void clear() { ids_.clear(); }

private:
    std::map<Touch, int> ids_;
};

}  // namespace eng
