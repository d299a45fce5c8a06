#pragma once
// The page's canvas as a WebGL drawing surface: black bars outside the
// game's 16:9 view, the frame drawn inside it by the painter's GL target,
// texts with the stb_truetype faces of the bundled fonts.
#include <memory>

#include "engine/backend/draw/Target.h"
#include "engine/platform/Screen.h"

namespace eng {
class World;
namespace draw {
class StbFonts;
}
namespace gl {
class GlRenderer;
}
namespace web {

class WebView {
public:
    // Null when the browser gives no WebGL context.
    static std::unique_ptr<WebView> create();
    // The first draw reads the fonts (they must be in place by then).
    ~WebView();
    void draw(World& world, int outW, int outH, const ViewRect& view);
    // The last frame's counts (draw calls, texture uploads), for the measures.
    const draw::DrawStats& stats() const { return stats_; }

private:
    WebView() = default;
    bool makeRenderer();
    int context_ = 0;
    bool failed_ = false;
    draw::DrawStats stats_;
    std::unique_ptr<draw::StbFonts> fonts_;
    std::unique_ptr<gl::GlRenderer> renderer_;
};

}  // namespace web
}  // namespace eng
