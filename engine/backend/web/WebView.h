#pragma once
// The page's canvas as a WebGL drawing surface: black bars outside the
// game's 16:9 view, the frame drawn inside it.
#include <memory>

#include "engine/platform/Screen.h"

namespace eng {
class World;
namespace web {

class WebView {
public:
    // Null when the browser gives no WebGL context.
    static std::unique_ptr<WebView> create();
    ~WebView();
    void draw(World& world, int outW, int outH, const ViewRect& view);
    // Draw calls of the last frame, for the measures.
    int drawCalls() const { return drawCalls_; }

private:
    WebView() = default;
    int context_ = 0;
    int drawCalls_ = 0;
};

}  // namespace web
}  // namespace eng
