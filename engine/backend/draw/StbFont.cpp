#include "engine/backend/draw/StbFont.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/Storage.h"

// The one translation unit with stb_truetype's code; nothing is linked.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace eng::draw {

struct StbFonts::File {
    std::string bytes;  // where the file was read here
    stbtt_fontinfo info{};
    bool ok = false;
    explicit File(const std::string& path) {
        if (path.empty()) return;
        auto r = Storage::readFile(path, size_t(64) << 20);
        if (r.status != Storage::ReadStatus::Ok) {
            std::fprintf(stderr, "text: cannot read %s\n", path.c_str());
            return;
        }
        bytes = std::move(r.text);
        init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    File(const uint8_t* data, size_t size) { init(data, size); }
    void init(const unsigned char* data, size_t size) {
        const int offset = data && size > 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
        ok = offset >= 0 && stbtt_InitFont(&info, data, offset) != 0;
    }
};

// Threads that rasterise a string's glyphs beside the caller, which takes
// its share: the first frame's help and lobby texts are hundreds of glyphs,
// each rasterised for the first time. New strings come in bursts (a frame's
// texts), so a worker waits a little awake before it sleeps: waking from
// sleep takes longer than a string.
class StbFonts::Workers {
public:
    using Fn = void (*)(void* ctx, int i);
    // The threads start with the first string shared: the first frame's
    // strings are rendered alone side by side (renderAlone), and threads
    // waiting awake then would only take cores from them.
    explicit Workers(int extra) : extra_(extra) {}
    ~Workers() {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_.store(true);
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    // Calls fn(ctx, i) for every i < n, on these threads and the caller's;
    // returns when all are done.
    void run(int n, Fn fn, void* ctx) {
        if (threads_.empty())
            for (int i = 0; i < extra_; ++i) threads_.emplace_back([this] { loop(); });
        Job job{fn, ctx, n};
        current_.store(&job);
        generation_.fetch_add(1);
        if (sleeping_.load() > 0) {
            std::lock_guard<std::mutex> l(m_);
            wake_.notify_all();
        }
        work(job);
        current_.store(nullptr);
        // A worker that took the job may still be on its last glyph.
        while (job.done.load() < n || inside_.load() > 0) std::this_thread::yield();
    }

private:
    struct Job {
        Fn fn;
        void* ctx;
        int n;
        std::atomic<int> next{0}, done{0};
    };
    static void work(Job& j) {
        int did = 0;
        for (int i; (i = j.next.fetch_add(1)) < j.n; ++did) j.fn(j.ctx, i);
        j.done.fetch_add(did);
    }
    void loop() {
        uint64_t seen = generation_.load();
        for (;;) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (generation_.load() == seen && !stop_.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (generation_.load() == seen && !stop_.load()) {
                std::unique_lock<std::mutex> l(m_);
                sleeping_.fetch_add(1);
                wake_.wait(l, [&] { return stop_.load() || generation_.load() != seen; });
                sleeping_.fetch_sub(1);
            }
            if (stop_.load()) return;
            seen = generation_.load();
            // Counted inside before the job is read: the caller waits for
            // every worker that may hold it.
            inside_.fetch_add(1);
            if (Job* j = current_.load()) work(*j);
            inside_.fetch_sub(1);
        }
    }
    int extra_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_;
    std::atomic<Job*> current_{nullptr};
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> inside_{0}, sleeping_{0};
    std::atomic<bool> stop_{false};
};

namespace {

// Decodes one UTF-8 sequence at s[i], moving i past it; malformed bytes
// read as U+FFFD one at a time.
uint32_t next(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
    const uint32_t c = b(i);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n <= 0 || i + size_t(n) >= s.size()) {
        ++i;
        return n == 0 ? c : 0xFFFD;
    }
    uint32_t cp = c & (0x3Fu >> n);
    for (int k = 1; k <= n; ++k) {
        if ((b(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (b(i + size_t(k)) & 0x3F);
    }
    i += size_t(n) + 1;
    return cp;
}

class StbFace final : public FontFace {
public:
    StbFace(const stbtt_fontinfo& f, int px, StbFonts::Workers* workers) : f_(f), workers_(workers) {
        scale_ = stbtt_ScaleForMappingEmToPixels(&f_, float(px));
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(&f_, &asc, &desc, &gap);
        // Whole pixels, rounded outwards as the window backend's faces are.
        ascent_ = int(std::ceil(float(asc) * scale_));
        height_ = int(std::ceil(float(asc - desc) * scale_));
        lineSkip_ = int(std::ceil(float(asc - desc + gap) * scale_));
    }
    int ascent() const override { return ascent_; }
    int lineSkip() const override { return lineSkip_; }
    int measure(std::string_view s) override { return layout(s, glyphs_); }

    bool render(std::string_view s, Mask& out) override {
        const int w = layout(s, glyphs_);
        if (w <= 0) return false;
        const int n = int(glyphs_.size());
        if (bitmaps_.size() < glyphs_.size()) bitmaps_.resize(glyphs_.size());
        // Each glyph is rasterised alone and the glyphs are put together in
        // order: the same mask on any number of threads.
        if (workers_ && n >= kSharedFrom)
            workers_->run(n, rasterise, this);
        else
            for (int i = 0; i < n; ++i) rasterise(this, i);
        compose(glyphs_, bitmaps_, w, out);
        return true;
    }

    bool renderAlone(std::string_view s, Mask& out) const override {
        std::vector<Glyph> glyphs;
        const int w = layout(s, glyphs);
        if (w <= 0) return false;
        std::vector<std::vector<uint8_t>> bitmaps(glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) rasterise(glyphs[i], bitmaps[i]);
        compose(glyphs, bitmaps, w, out);
        return true;
    }
    // Strings shorter than this are not worth sharing.
    static constexpr int kSharedFrom = 3;

    static void rasterise(void* self, int i) {
        auto& f = *static_cast<StbFace*>(self);
        f.rasterise(f.glyphs_[size_t(i)], f.bitmaps_[size_t(i)]);
    }

private:
    struct Glyph {
        int index;
        float pen;
        float shift = 0;  // the pen's fraction of a pixel
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // its bitmap's box about the pen
    };
    void rasterise(const Glyph& g, std::vector<uint8_t>& b) const {
        const int gw = g.x1 - g.x0, gh = g.y1 - g.y0;
        if (gw <= 0 || gh <= 0) return;
        b.assign(size_t(gw) * size_t(gh), 0);
        stbtt_MakeGlyphBitmapSubpixel(&f_, b.data(), gw, gh, gw, scale_, scale_, g.shift, 0, g.index);
    }
    // The glyphs' bitmaps put together in order into a mask `w` wide.
    void compose(const std::vector<Glyph>& glyphs, const std::vector<std::vector<uint8_t>>& bitmaps, int w,
                 Mask& out) const {
        // A glyph reaching below the line makes the mask taller.
        int bottom = height_;
        for (const Glyph& g : glyphs)
            if (g.x1 > g.x0) bottom = std::max(bottom, ascent_ + g.y1);
        out.w = w;
        out.h = bottom;
        out.a.assign(size_t(out.w) * size_t(out.h), 0);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const Glyph& g = glyphs[i];
            const int gw = g.x1 - g.x0, gh = g.y1 - g.y0;
            if (gw <= 0 || gh <= 0) continue;
            const uint8_t* b = bitmaps[i].data();
            const int ox = int(std::floor(g.pen)) + g.x0, oy = ascent_ + g.y0;
            // Overlapping glyphs keep the larger coverage.
            const int xa = std::max(0, -ox), xb = std::min(gw, out.w - ox);
            for (int y = std::max(0, -oy); y < gh && oy + y < out.h; ++y) {
                uint8_t* d = out.a.data() + size_t(oy + y) * size_t(out.w);
                const uint8_t* r = b + size_t(y) * size_t(gw);
                for (int x = xa; x < xb; ++x) d[ox + x] = std::max(d[ox + x], r[x]);
            }
        }
    }
    // Pens and boxes of the string's glyphs; its width in whole pixels:
    // the last pen rounded, or further where a glyph's ink reaches.
    int layout(std::string_view s, std::vector<Glyph>& glyphs) const {
        glyphs.clear();
        float pen = 0;
        int prev = 0, ink = 0;
        for (size_t i = 0; i < s.size();) {
            const int index = stbtt_FindGlyphIndex(&f_, int(next(s, i)));
            if (prev) pen += float(stbtt_GetGlyphKernAdvance(&f_, prev, index)) * scale_;
            Glyph g{index, pen};
            g.shift = pen - std::floor(pen);
            stbtt_GetGlyphBitmapBoxSubpixel(&f_, index, scale_, scale_, g.shift, 0, &g.x0, &g.y0, &g.x1, &g.y1);
            if (g.x1 > g.x0) ink = std::max(ink, int(std::floor(pen)) + g.x1);
            glyphs.push_back(g);
            int adv = 0, lsb = 0;
            stbtt_GetGlyphHMetrics(&f_, index, &adv, &lsb);
            pen += float(adv) * scale_;
            prev = index;
        }
        return std::max(int(std::lround(pen)), ink);
    }

    const stbtt_fontinfo& f_;
    StbFonts::Workers* workers_;
    float scale_ = 1;
    int ascent_ = 0, height_ = 0, lineSkip_ = 0;
    std::vector<Glyph> glyphs_;
    std::vector<std::vector<uint8_t>> bitmaps_;  // one a glyph, kept between strings
};

}  // namespace

StbFonts::StbFonts() : StbFonts(fontPath(false), fontPath(true)) {}

StbFonts::StbFonts(const std::string& regular, const std::string& bold) {
    files_[0] = std::make_unique<File>(regular);
    files_[1] = std::make_unique<File>(bold);
}

StbFonts::StbFonts(const uint8_t* regular, size_t regularSize, const uint8_t* bold, size_t boldSize) {
    files_[0] = std::make_unique<File>(regular, regularSize);
    files_[1] = std::make_unique<File>(bold, boldSize);
}

StbFonts::~StbFonts() = default;

void StbFonts::shareRasterising(int threads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)threads;  // no threads in this build
#else
    workers_.reset();
    if (threads > 1) workers_ = std::make_unique<Workers>(threads - 1);
#endif
}

bool StbFonts::ready() const { return files_[0]->ok; }

std::unique_ptr<FontFace> StbFonts::open(int px, bool bold) {
    const File* f = files_[bold && files_[1]->ok ? 1 : 0].get();
    if (!f->ok) return nullptr;
    return std::make_unique<StbFace>(f->info, px, workers_.get());
}

}  // namespace eng::draw
