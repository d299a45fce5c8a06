/*
 * Checks the frame-rate readout first alone in a bare world, then inside the real stage scene. The
 * harness steps frames at a fixed rate, so the smoothed time, the worst rate and its periodic
 * reset can be compared with exact text. Layout tests write the shared screen size and read back
 * the rectangle, font size and emitted label. The stage tests switch the readout with F1, and with
 * SDL present they also inspect the rendered pixels.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#ifdef TALVO_HAVE_SDL
#include "engine/backend/sdl/SdlRender.h"
#endif
#include "game/hud/Fps.h"
#include "scenes/Game.h"
#include "AdsFixture.h"

using namespace talvo;

namespace {

class FpsTest : public ::testing::Test {
protected:
    eng::Harness h;
    Fps* fps = nullptr;

    void SetUp() override { fps = &h.world.create("Fps").add<Fps>(); }
    // Null unless the world holds exactly one label, so a missing readout and one drawn twice both
    // fail the caller's assertion.
    const eng::World::GuiLabel* label() {
        auto& labels = h.world.guiLabels();
        return labels.size() == 1 ? &labels[0] : nullptr;
    }
};

TEST_F(FpsTest, SteadySixtySettlesToOneDecimalEach) {
    h.stepSeconds(10);
    EXPECT_EQ(fps->text, "16.7ms (60.0) //worst : 60.0");
    const auto* l = label();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, fps->text);
    EXPECT_EQ(l->x, 0);
    EXPECT_EQ(l->y, 0);
    EXPECT_EQ(l->w, 1920);
    EXPECT_EQ(l->h, 43);
    EXPECT_EQ(l->size, 43);
    EXPECT_EQ(l->rgba, (eng::Color{0, 1, 1, 1}.rgba8()));
}

TEST_F(FpsTest, EarlyFramesReadTooHighWithoutLoweringTheWorst) {
    // Smoothing from zero takes a tenth of the first 16.7 ms frame: 1.67 ms, or about 600 fps.
    // That is above the worst's 100, which therefore stays.
    h.step();
    EXPECT_GT(fps->fps, 500);
    EXPECT_EQ(fps->worstFps, 100);
    // It comes down towards 60 from above, and the worst follows it.
    h.stepSeconds(1);
    EXPECT_LT(fps->fps, 61);
    EXPECT_EQ(fps->worstFps, fps->fps);
}

TEST_F(FpsTest, AHitchLowersTheWorstForAtMostFifteenSeconds) {
    h.stepSeconds(2);
    h.world.frame(0.1);
    // One tenth of the way from 16.7 ms to 100 ms: 25 ms.
    EXPECT_EQ(eng::fmt::F1(fps->worstFps), "40.0");
    // Now at 2 + 0.1 + 12.5 = 14.6 s. The smoothed rate has long recovered, so only the remembered
    // worst still gives 40.0.
    h.stepSeconds(12.5);
    EXPECT_EQ(eng::fmt::F1(fps->worstFps), "40.0");
    h.stepSeconds(0.5);  // past the reset, 15 s after the start
    EXPECT_EQ(eng::fmt::F1(fps->worstFps), "60.0");
}

TEST_F(FpsTest, PausedGameStillShowsItsRealRate) {
    h.stepSeconds(5);
    eng::Time::setScale(0);
    // Longer than the 15 s reset, so the worst is also taken anew while game time stands still.
    h.stepSeconds(60);
    EXPECT_EQ(fps->text, "16.7ms (60.0) //worst : 60.0");
}

TEST(FpsStrip, IsFourPercentOfTheScreenHeightInWholePixels) {
    // The largest height a recording may not name but a backend could
    // report: the product stays in range.
    for (auto [height, strip] : {std::pair{1080, 43}, {720, 28}, {2160, 86}, {20, 0}, {2147483647, 85899345}}) {
        eng::Harness h;
        // Set before the component is added, because the rectangle is read back without stepping a
        // frame.
        eng::Screen::height = height;
        auto& f = h.world.create("Fps").add<Fps>();
        EXPECT_EQ(f.rect.height, strip) << height;
        EXPECT_EQ(f.style.fontSize, strip) << height;
        EXPECT_EQ(f.rect.width, eng::Screen::width);
    }
    // The screen size is global and outlives the harness, so later tests need it put back.
    eng::Screen::height = 1080;
}

TEST(FpsStrip, FollowsAResizedWindow) {
    eng::Harness h;
    auto& f = h.world.create("Fps").add<Fps>();
    h.step(3);
    eng::Screen::width = 1280;
    eng::Screen::height = 720;
    // One frame after the resize must be enough for both the rectangle and the label to follow.
    h.step();
    ASSERT_EQ(h.world.guiLabels().size(), 1u);
    const auto& l = h.world.guiLabels()[0];
    EXPECT_EQ(l.w, 1280);
    EXPECT_EQ(l.h, 28);
    EXPECT_EQ(l.size, 28);
    EXPECT_EQ(f.rect.width, 1280);
    eng::Screen::width = 1920;
    eng::Screen::height = 1080;
}

}  // namespace

TEST(FpsInStage, HiddenUntilF1AndF1HidesItAgain) {
    talvo::registerGame();
    talvo::adstest::TempDataDir data("fps");
    eng::Harness h;
    h.load("Stage");
    auto labelled = [&] {
        // Searched by text, so other labels in the scene do not matter.
        for (auto& l : h.world.guiLabels())
            if (l.text.find("//worst") != std::string::npos) return true;
        return false;
    };
    h.step(30);
    EXPECT_FALSE(labelled());
    h.key(eng::Key::F1);
    h.step(2);
    EXPECT_TRUE(labelled());
    h.key(eng::Key::F1);
    h.step(2);
    EXPECT_FALSE(labelled());
}

#ifdef TALVO_HAVE_SDL
// Drawn by the window backend over the run, at a desktop window's size and
// at a phone's (its 16:9 view): the whole readout lies inside its strip, off
// the window's top edge and on the strip's lower part.
TEST(FpsInStage, TheReadoutLiesWhollyInsideItsStrip) {
    talvo::registerGame();
    talvo::adstest::TempDataDir data("fps-strip");
    for (auto [w, hgt] : {std::pair{1280, 720}, {1920, 1080}}) {
        SCOPED_TRACE(hgt);
        eng::Harness h;
        h.load("Stage");
        eng::Screen::width = w;
        eng::Screen::height = hgt;
        h.key(eng::Key::F1);
        h.step(30);
        std::vector<uint8_t> px = eng::sdl::renderToRgba(h.world, w, hgt);
        const int strip = hgt * 4 / 100;
        // Start values that any match replaces; with no cyan at all, bottom stays -1 and the count
        // check fails too.
        int top = hgt, bottom = -1, count = 0;
        // The whole window is scanned, not just the strip, so text spilling below it would raise
        // bottom and fail.
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (p[0] < 40 && p[1] > 220 && p[2] > 220) {  // the readout's cyan
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++count;
                }
            }
        EXPECT_GT(count, 200) << "the readout is drawn";
        EXPECT_GT(top, 0) << "clear of the window's top edge";
        EXPECT_LT(bottom, strip) << "inside the strip";
        // For 720 the strip is 28 high and bottom must lie in 19 to 27; for 1080 it is 43, giving
        // 29 to 42.
        EXPECT_GT(bottom, strip * 2 / 3) << "on the strip's lower edge";
    }
    eng::Screen::width = 1920;
    eng::Screen::height = 1080;
}
#endif
