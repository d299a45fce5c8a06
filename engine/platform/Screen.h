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

}  // namespace eng
