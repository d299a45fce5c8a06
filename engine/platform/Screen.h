#pragma once
// The game's view: size in pixels of the 16:9 area the game draws in
// (letterboxing is the backend's), and the sleep time-out.
namespace eng {

struct Screen {
    static constexpr int kNeverSleep = -1;
    static inline int width = 1920;
    static inline int height = 1080;
    static inline int sleepTimeout = 0;  // seconds; kNeverSleep keeps it lit
    static inline float dpi = 96;
};

// Where the game's view sits in a backend's output, in output pixels from
// the top left.
struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 16:9 rectangle centred in an output of that size.
inline ViewRect letterbox(int outW, int outH) {
    ViewRect v;
    if (outW <= 0 || outH <= 0) return v;
    if (outW * 9 > outH * 16) {
        v.h = outH;
        v.w = outH * 16 / 9;
    } else {
        v.w = outW;
        v.h = outW * 9 / 16;
    }
    v.x = (outW - v.w) / 2;
    v.y = (outH - v.h) / 2;
    return v;
}

}  // namespace eng
