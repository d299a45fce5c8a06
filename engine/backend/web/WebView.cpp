#include "engine/backend/web/WebView.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "engine/backend/draw/StbFont.h"
#include "engine/backend/gl/GlTarget.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng::web {

std::unique_ptr<WebView> WebView::create() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = EM_FALSE;
    a.depth = EM_FALSE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;  // shapes carry their own smooth edges
    a.premultipliedAlpha = EM_FALSE;
    a.preserveDrawingBuffer = EM_FALSE;
    // The painter needs no extension; turning all of them on would cost more
    // than the rest of making the context.
    a.enableExtensionsByDefault = EM_FALSE;
    a.majorVersion = 1;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &a);
    if (ctx <= 0) return nullptr;
    emscripten_webgl_make_context_current(ctx);
    std::unique_ptr<WebView> v(new WebView);
    v->context_ = int(ctx);
    return v;
}

// The fonts come with the page's data, which may still be arriving while the
// context is made: they are read when the first frame is drawn.
bool WebView::makeRenderer() {
    fonts_ = std::make_unique<draw::StbFonts>();
    if (!fonts_->ready()) Log::line("talvo: the fonts did not load; no text is drawn");
    GLint maxTexture = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    renderer_ =
        std::make_unique<gl::GlRenderer>(fonts_->ready() ? fonts_.get() : nullptr, std::min(2048, int(maxTexture)));
    if (renderer_->ok()) return true;
    Log::line("talvo: the WebGL drawing did not start; nothing is drawn");
    return false;
}

WebView::~WebView() {
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void WebView::draw(World& world, int outW, int outH, const ViewRect& view) {
    if (!renderer_ && !failed_) failed_ = !makeRenderer();
    if (failed_) return;
    // The bars: the whole canvas black, then the view drawn over it.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, outW, outH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's origin is the bottom left.
    renderer_->setView(view.x, outH - view.y - view.h, view.w, view.h);
    renderer_->drawWorld(world);
    stats_ = renderer_->stats();
}

}  // namespace eng::web
