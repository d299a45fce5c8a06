// The orthographic camera's conversions and colour blending.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

using namespace eng;

// Checks Camera's conversions between world, screen and viewport against numbers worked out for a
// 1920 x 1080 screen, then colour blending, then the shake. The conversions depend on the camera's
// position and orthographicSize, while a shake shows only in drawOffset and leaves them alone. The
// shake runs on world steps, so its length is counted in frames.
TEST(CameraView, WorldScreenAndViewportConvertBothWays) {
    Harness h;  // 1920 x 1080
    auto& cam = h.world.create("Main Camera").add<Camera>();
    // Half the height of the view in world units: 10 units fill 1080 pixels, which gives the 108
    // pixels per unit checked at the end.
    cam.orthographicSize = 5;
    cam.transform().localPosition = {10, -2};
    EXPECT_EQ(Camera::main(), &cam);
    Vec2 c = cam.worldToScreen({10, -2});
    EXPECT_NEAR(c.x, 960, 1e-3);
    EXPECT_NEAR(c.y, 540, 1e-3);
    Vec2 top = cam.worldToViewport({10, 3});
    EXPECT_NEAR(top.y, 1, 1e-5);
    // Half the width is 5 * 16 / 9, about 8.89 units, so the right edge lies at x = 18.89 and maps
    // to 1.
    Vec2 right = cam.worldToViewport({10 + 5 * 16.f / 9.f, -2});
    EXPECT_NEAR(right.x, 1, 1e-5);
    Vec2 w = cam.screenToWorld(cam.worldToScreen({12.5f, 0.25f}));
    EXPECT_NEAR(w.x, 12.5f, 1e-4);
    EXPECT_NEAR(w.y, 0.25f, 1e-4);
    // Viewport (0, 0) is the bottom left corner: 10 - 8.89 = 1.11 across and -2 - 5 = -7 down.
    Vec2 v = cam.viewportToWorld({0, 0});
    EXPECT_NEAR(v.x, 10 - 5 * 16.f / 9.f, 1e-4);
    EXPECT_NEAR(v.y, -7, 1e-4);
    EXPECT_NEAR(cam.pixelsPerUnit(), 108, 1e-4);
}

TEST(ColorBlend, LerpClampsItsFactor) {
    Color a{0, 0, 0, 0}, b{1, 0.5f, 0.25f, 1};
    EXPECT_EQ(lerp(a, b, 0.5f), (Color{0.5f, 0.25f, 0.125f, 0.5f}));
    EXPECT_EQ(lerp(a, b, 2), b);
    EXPECT_EQ(lerp(a, b, -1), a);
    EXPECT_EQ(Color::hex(0xFE8B00).rgba8(), 0xFE8B00FFu);
}

TEST(CameraShake, MovesOnlyTheDrawnViewWithinItsBoundsAndSettles) {
    Harness h;
    auto& cam = h.world.create("Main Camera").add<Camera>();
    h.step();
    cam.shake(0.3f, 0.1f);
    float most = 0;
    int frames = 0;
    // The frame limit ends the loop even if the shake never settles; the count check below then
    // fails.
    while (cam.shaking() && frames < 100) {
        h.step();
        ++frames;
        most = std::max(most, cam.drawOffset().length());
        // Game positions do not move: the plain conversion ignores it.
        EXPECT_NEAR(cam.worldToScreen({0, 0}).x, 960, 1e-3);
        EXPECT_NEAR(cam.transform().position().x, 0, 1e-6);
    }
    EXPECT_GT(most, 0.03f);
    EXPECT_LE(most, 0.1f + 1e-5f);
    EXPECT_NEAR(frames, 18, 1);  // 0.3 s at 60 frames a second
    EXPECT_EQ(cam.drawOffset(), (Vec2{}));
    // Time scale 0 (the game stopped) does not freeze a shake.
    Time::setScale(0);
    cam.shake(0.2f, 0.05f);
    // 0.2 s is 12 frames, and one more leaves room for rounding.
    h.step(13);
    EXPECT_FALSE(cam.shaking());
    Time::setScale(1);
}
