#pragma once
// The last stage of the sound mix: it makes up the mixer's headroom and
// keeps every sample under a ceiling, so a burst of overlapping effects
// never clips.
//
// The mixer adds its channels at kPreGain of their volume (a quarter), so
// that the float sum stays inside the mixer's own clamp at full scale until
// more than four full-scale sounds meet. This stage multiplies by kMakeup,
// leaving the mix at kPreGain * kMakeup (-6 dB) of full scale: two effects
// at their peaks at once still fit. Beyond that a limiter, linked across the
// channels, lowers the gain at once to keep the loudest sample at kCeiling
// and lets it recover over kReleaseSeconds.
#include <algorithm>
#include <cmath>

namespace eng {

class MixLimiter {
public:
    static constexpr float kPreGain = 0.25f;
    static constexpr float kMakeup = 2.0f;
    static constexpr float kCeiling = 0.9f;  // -0.9 dBFS
    static constexpr float kReleaseSeconds = 0.08f;

    explicit MixLimiter(int rate = 44100) : keep_(std::exp(-1.0f / (kReleaseSeconds * float(rate)))) {}

    // In place, interleaved frames of `channels` samples.
    void process(float* samples, int frames, int channels) {
        for (int f = 0; f < frames; ++f) {
            float* s = samples + size_t(f) * size_t(channels);
            float peak = 0;
            for (int c = 0; c < channels; ++c) peak = std::max(peak, std::abs(s[c]) * kMakeup);
            // The cut (1 - gain) decays: kept apart from the gain so that
            // it reaches 0 instead of stalling a float step below 1.
            float need = peak > kCeiling ? 1.0f - kCeiling / peak : 0.0f;
            cut_ *= keep_;
            if (cut_ < 1e-5f) cut_ = 0;
            cut_ = std::max(cut_, need);
            for (int c = 0; c < channels; ++c) s[c] *= kMakeup * (1.0f - cut_);
        }
    }
    float gain() const { return 1.0f - cut_; }

private:
    float keep_;  // share of the cut left after one frame
    float cut_ = 0;
};

}  // namespace eng
