#pragma once
// Test harness: a World on the headless backend, stepped by hand.
//
//   Harness h;               // 1920x1080, step 1/60 s, recording audio
//   h.load("Stage");
//   h.tap(h.centerOf("Canvas/PauseButton"));
//   h.step(10);
#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class Harness {
public:
    explicit Harness(double step = 1.0 / 60.0, uint64_t seed = 1) : step_(step) {
        Screen::width = 1920;
        Screen::height = 1080;
        Random::seed(seed);
        auto rec = std::make_unique<RecordingAudio>();
        audio_ = rec.get();
        AudioBackend::set(std::move(rec));
        Log::setStderr(false);
    }
    ~Harness() { Log::setStderr(true); }

    World world;
    LogCapture log;

    void load(const std::string& scene) { world.loadSceneNow(scene); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.frame(step_);
    }
    // Steps until at least `s` more seconds of real (unscaled) time passed.
    void stepSeconds(double s) {
        double end = world.realNow() + s - 1e-9;
        while (world.realNow() < end) world.frame(step_);
    }
    double stepLength() const { return step_; }

    // Input for the next frame.
    Input& input() { return world.input(); }
    void down(Vec2 p, int id = 0) { input().pointerDown(id, p); }
    void move(Vec2 p, int id = 0) { input().pointerMove(id, p); }
    void up(Vec2 p, int id = 0) { input().pointerUp(id, p); }
    void key(Key k) { input().keyDown(k); }
    // A mouse-wheel turn at a screen point; notches y > 0 away from the user.
    void wheel(Vec2 p, Vec2 notches) { input().wheel(p, notches); }
    // Down in one frame, up in the next.
    void tap(Vec2 p, int id = 0) {
        down(p, id);
        step();
        up(p, id);
        step();
    }
    // Screen centre of a UI object's rectangle.
    static Vec2 centerOf(Object* o) {
        auto* rt = o ? o->get<RectTransform>() : nullptr;
        return rt ? rt->screenRect().center() : Vec2{-1, -1};
    }
    Vec2 centerOf(std::string_view path) { return centerOf(world.findObject(path)); }

    RecordingAudio& audio() { return *audio_; }

private:
    double step_;
    RecordingAudio* audio_;
};

}  // namespace eng
