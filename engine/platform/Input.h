#pragma once
// Pointers (touch and mouse, one id per finger), mouse-wheel turns, keys
// pressed this frame and the back key. The backend writes this at step 1;
// the UI dispatch and game components read it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

enum class Key : uint8_t { Q, W, E, R, A, Up, Down, Left, Right, Escape, Space, Enter, F1, Count };

struct PointerEvent {
    enum Phase : uint8_t { Down, Move, Up };
    int id = 0;
    Phase phase = Down;
    Vec2 position;  // screen pixels, origin bottom-left
};

// A turn of the mouse wheel (or a touchpad's two-finger scroll) where the
// mouse is. Notches: y > 0 turned away from the user, x > 0 to the right.
struct WheelEvent {
    Vec2 position;  // screen pixels, origin bottom-left
    Vec2 notches;
};

class Input {
public:
    // ---- written by the backend (or a test) during step 1
    void pointerDown(int id, Vec2 p) { events_.push_back({id, PointerEvent::Down, p}); held_[id] = p; }
    void pointerMove(int id, Vec2 p) {
        if (!held_.count(id)) return;
        events_.push_back({id, PointerEvent::Move, p});
        held_[id] = p;
    }
    void pointerUp(int id, Vec2 p) {
        if (!held_.count(id)) return;
        events_.push_back({id, PointerEvent::Up, p});
        held_.erase(id);
    }
    void wheel(Vec2 p, Vec2 notches) {
        if (notches.x != 0 || notches.y != 0) wheels_.push_back({p, notches});
    }
    void keyDown(Key k) {
        if (k == Key::Escape) backTaken_ = false;  // a new press
        pressed_.push_back(k);
        if (std::find(held_keys_.begin(), held_keys_.end(), k) == held_keys_.end()) held_keys_.push_back(k);
    }
    void keyUp(Key k) {
        held_keys_.erase(std::remove(held_keys_.begin(), held_keys_.end(), k), held_keys_.end());
        if (k == Key::Escape) backTaken_ = false;
    }
    // The back key went down, or repeats while held.
    void backPressed() {
        if (!backTaken_) back_ = true;
    }
    // A screen took this press of the back key (Escape): nobody else sees
    // it, nor the key held after it, until it is released.
    void takeBack() {
        back_ = false;
        pressed_.erase(std::remove(pressed_.begin(), pressed_.end(), Key::Escape), pressed_.end());
        backTaken_ = std::find(held_keys_.begin(), held_keys_.end(), Key::Escape) != held_keys_.end();
    }
    // Called at the end of each frame.
    void endFrame() {
        events_.clear();
        wheels_.clear();
        pressed_.clear();
        back_ = false;
    }

    // ---- read by the game
    const std::vector<PointerEvent>& events() const { return events_; }
    const std::vector<WheelEvent>& wheels() const { return wheels_; }
    bool getKeyDown(Key k) const { return std::find(pressed_.begin(), pressed_.end(), k) != pressed_.end(); }
    bool getKey(Key k) const {
        if (k == Key::Escape && backTaken_) return false;
        return std::find(held_keys_.begin(), held_keys_.end(), k) != held_keys_.end();
    }
    // The back key this frame: a new press or a repeat of the held key.
    bool back() const { return back_; }
    const std::map<int, Vec2>& heldPointers() const { return held_; }

    // Stick axes from a gamepad or keys, -1..1 (written by the backend).
    Vec2 axis;

private:
    std::vector<PointerEvent> events_;
    std::vector<WheelEvent> wheels_;
    std::map<int, Vec2> held_;
    std::vector<Key> pressed_;
    std::vector<Key> held_keys_;
    bool back_ = false;
    bool backTaken_ = false;
};

}  // namespace eng
