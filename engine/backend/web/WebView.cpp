#include "engine/backend/web/WebView.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include "engine/core/World.h"

namespace eng::web {

std::unique_ptr<WebView> WebView::create() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = EM_FALSE;
    a.depth = EM_FALSE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;  // shapes carry their own smooth edges
    a.preserveDrawingBuffer = EM_FALSE;
    a.majorVersion = 1;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &a);
    if (ctx <= 0) return nullptr;
    emscripten_webgl_make_context_current(ctx);
    std::unique_ptr<WebView> v(new WebView);
    v->context_ = int(ctx);
    return v;
}

WebView::~WebView() {
    if (context_ > 0) emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void WebView::draw(World& /*world*/, int outW, int outH, const ViewRect& view) {
    glViewport(0, 0, outW, outH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's origin is the bottom left.
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.x, outH - view.y - view.h, view.w, view.h);
    glViewport(view.x, outH - view.y - view.h, view.w, view.h);
    glClearColor(0.05f, 0.07f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    drawCalls_ = 0;
}

}  // namespace eng::web
