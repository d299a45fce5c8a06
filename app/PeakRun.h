#pragma once
// The game at its peak (bench/Peak.h's field: every pool out, a boss, the
// hero kept alive), stepped for a number of frames with each frame's own
// CPU time summed apart from the refill between frames, so the browser and
// the native build time the same work. `draw` (may be empty) draws the
// field after each step and is timed on its own.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/Peak.h"

namespace talvo {

struct PeakTimes {
    int frames = 0;
    double stepMs = 0, drawMs = 0;  // a frame's mean
    int enemies = 0;
    bool heroAlive = false;
    std::string json() const {
        char buf[200];
        std::snprintf(buf, sizeof buf, "{\"frames\":%d,\"stepMs\":%.5f,\"drawMs\":%.5f,\"enemies\":%d,\"heroAlive\":%s}",
                      frames, stepMs, drawMs, enemies, heroAlive ? "true" : "false");
        return buf;
    }
};

inline PeakTimes runPeak(int frames, const std::function<void(eng::World&)>& draw = {}) {
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    bench::Peak p;
    PeakTimes t;
    double step = 0, drawn = 0;
    for (int i = 0; i < frames; ++i) {
        auto t0 = clock::now();
        p.h.step();
        auto t1 = clock::now();
        if (draw) draw(p.h.world);
        auto t2 = clock::now();
        step += ms(t1 - t0);
        drawn += ms(t2 - t1);
        p.fill();
    }
    t.frames = frames;
    t.stepMs = frames ? step / frames : 0;
    t.drawMs = frames ? drawn / frames : 0;
    t.enemies = p.enemies();
    t.heroAlive = p.heroAlive();
    return t;
}

}  // namespace talvo
