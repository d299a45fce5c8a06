// How the bot's hands and eyes work: its profile, noticing what shows up,
// and the thumbs on the stick and the skill keys (at once, or late).
#include <cmath>
#include <string>

#include "game/bot/Bot.h"

namespace talvo {

namespace {

constexpr int kStickPointer = 7;  // a finger id no test or player uses

}  // namespace

Bot::Profile Bot::Profile::novice() {
    Profile p;
    // Something that appears (an enemy at the edge, a shot, a laser's
    // warning) takes a person about 0.25 s to react to when it is all they
    // watch, 0.3-0.5 s among several things on a small busy screen; a new
    // player watches the hero and what is near, so the low end of that.
    p.notice = 0.3f;
    // What is already in sight is followed as it moves, as people follow a
    // moving thing, but the thumb still answers late: about a tenth of a
    // second from choosing a way to the stick going there.
    p.thumbLag = 0.1f;
    // New players dodge what is about to touch them, not where the crowd
    // will be in two seconds: about the last few steps before contact.
    p.horizon = 0.7f;
    // The hero shoots the way he faces, and a new player points the stick at
    // the enemy as it is, not ahead of it; a thumb on glass without an edge to
    // feel misses by up to about a tenth of a right angle.
    p.leadShots = false;
    p.aimError = 0.18f;
    // A thumb that has not learnt the stick's travel swings past on a turn
    // and drifts while it holds.
    p.overSteer = 0.35f;
    p.stickWobble = 0.2f;
    // Every button is pressed as soon as it lights up, whatever is near, and
    // the blink is used to travel, not kept to escape.
    p.judgeCasts = false;
    p.blinkOut = false;
    return p;
}

bool Bot::profileNamed(const std::string& name, Profile& out) {
    if (name.empty()) out = Profile{};
    else if (name == "novice") out = Profile::novice();
    else return false;
    return true;
}


float Bot::noise() {
    // A fixed sequence of its own: the game's random numbers stay untouched,
    // so a seed still gives one run.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return float(noiseState_ % 20001u) / 10000.f - 1.f;
}

eng::Vec2 Bot::thumb(eng::Vec2 dir) {
    if (profile_.overSteer <= 0 && profile_.stickWobble <= 0) return dir;
    float want = eng::atan2(dir.y, dir.x);
    float turn = 0;
    if (thumbDir_.lengthSq() > 0) {
        turn = want - eng::atan2(thumbDir_.y, thumbDir_.x);
        turn = std::remainder(turn, 6.2831853f);
    }
    // The overshoot on a turn, and a slow wander while it holds.
    float a = want + turn * profile_.overSteer + profile_.stickWobble * eng::sin(float(frames_) * 0.05f);
    thumbDir_ = dir;
    return {eng::cos(a), eng::sin(a)};
}

void Bot::act(eng::World& w, Act a) {
    if (a.press) pressPending_ = true;
    if (profile_.thumbLag <= 0) {
        perform(w, a);
        pressPending_ = false;
        return;
    }
    a.at = w.now() + profile_.thumbLag;
    pending_.push_back(a);
}

bool Bot::noticed(const eng::Object* o, double now) {
    if (profile_.notice <= 0) return true;
    auto it = firstSeen_.find(o);
    double first = it != firstSeen_.end() ? it->second : now;
    firstSeenNow_[o] = first;
    return now - first >= profile_.notice - 1e-6;
}

void Bot::perform(eng::World& w, const Act& a) {
    if (!a.hold) {
        release(w);
        return;
    }
    steer(w, a.dir);
    if (a.press) press(w, a.key);
}

void Bot::press(eng::World& w, eng::Key k) {
    w.input().keyDown(k);
    w.input().keyUp(k);
}

void Bot::steer(eng::World& w, eng::Vec2 dir) {
    eng::Object* stick = stick_.get();
    if (!stick || !stick->activeInScene()) {
        held_ = false;
        stick = w.findObject("Canvas/joyStickR(Clone)");
        if (!stick) stick = w.findObject("Canvas/joyStickL(Clone)");
        stick_ = stick;
        if (!stick) return;
    }
    auto* rt = stick->get<eng::RectTransform>();
    if (!rt) return;
    eng::Rect r = rt->screenRect();
    float reach = std::min(r.w, r.h) * 0.45f;
    if (!held_) {
        stickCentre_ = r.center();
        pointer_ = stickCentre_;
        w.input().pointerDown(kStickPointer, pointer_);
        held_ = true;
    }
    pointer_ = stickCentre_ + dir * reach;
    w.input().pointerMove(kStickPointer, pointer_);
}

void Bot::release(eng::World& w) {
    if (!held_) return;
    w.input().pointerUp(kStickPointer, pointer_);
    held_ = false;
}

}  // namespace talvo
