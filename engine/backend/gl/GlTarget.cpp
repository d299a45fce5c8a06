/*
 * Carries out the batches handed over by the base class on GLES2, with one shader program and one
 * alpha texture per atlas page. The constructor builds the program and buffers, begin() sets the
 * blending, buffer bindings and vertex layout, and the draw calls after it rely on that state
 * still being bound. Textures are looked up by page number, 0 standing for none, and uploads and
 * draws skip such a page. At the end, GlRenderer places the view and runs the painter into this
 * target.
 */
#include "engine/backend/gl/GlTarget.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>

#include "engine/platform/Screen.h"

namespace eng::gl {
namespace {

// u_scale is 2 / view size, so pixels map to clip space -1..1 with y turned over: in a view 1920
// wide, x = 960 gives 960 * 2 / 1920 - 1 = 0, the middle, and y = 0 gives 1, the top.
const char* kVertex = R"(
attribute vec2 a_pos;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec2 u_scale;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_Position = vec4(a_pos.x * u_scale.x - 1.0, 1.0 - a_pos.y * u_scale.y, 0.0, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

// Texel places on a 2048 page need more than mediump's 10 bits.
const char* kFragment = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = v_color * texture2D(u_tex, v_uv).a;
}
)";

// Returns 0 on failure with the shader already deleted; otherwise the caller owns the shader.
GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl: shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// The device limit is asked for before the base is built, so the context must already be current.
// pageSize must be at least 256, as std::clamp needs its bounds in order; a limit of 1024 turns
// 2048 into 1024.
GlTarget::GlTarget(int pageSize) : BatchTarget([&] {
      GLint max = 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
      return std::clamp(int(max), 256, pageSize);
  }(), 4) {
    // Must agree with the blend function in begin() and with the fragment shader, which scales all
    // four channels by the coverage.
    premultiplied_ = true;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs && fs) {
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            program_ = p;
        } else {
            std::fprintf(stderr, "gl: program did not link\n");
            glDeleteProgram(p);
        }
    }
    // A linked program keeps its attached shaders alive until it is deleted itself.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program_) return;
    aPos_ = glGetAttribLocation(program_, "a_pos");
    aColor_ = glGetAttribLocation(program_, "a_color");
    aUv_ = glGetAttribLocation(program_, "a_uv");
    uScale_ = glGetUniformLocation(program_, "u_scale");
    uTex_ = glGetUniformLocation(program_, "u_tex");
    GLuint b[2];
    glGenBuffers(2, b);
    vbo_ = b[0];
    ibo_ = b[1];
}

GlTarget::~GlTarget() {
    for (GLuint t : textures_)
        if (t) glDeleteTextures(1, &t);
    if (vbo_) {
        GLuint b[2] = {vbo_, ibo_};
        glDeleteBuffers(2, b);
    }
    if (program_) glDeleteProgram(program_);
}

void GlTarget::begin(int viewW, int viewH) {
    BatchTarget::begin(viewW, viewH);
    glViewport(originX_, originY_, viewW, viewH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The result is source + destination * (1 - source alpha): a colour sent with alpha 0 is
    // purely added, one with alpha 1 replaces. This is why drawTriangles() can ignore its blend
    // argument.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!program_) return;
    glUseProgram(program_);
    // An empty view counts as one pixel, to avoid dividing by zero.
    glUniform2f(uScale_, 2.0f / float(std::max(1, viewW)), 2.0f / float(std::max(1, viewH)));
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound before the attribute pointers are set: each pointer remembers the buffer bound at that
    // moment, and its last argument is then a byte offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(GLuint(aPos_));
    glEnableVertexAttribArray(GLuint(aColor_));
    glEnableVertexAttribArray(GLuint(aUv_));
    glVertexAttribPointer(GLuint(aPos_), 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(GLuint(aColor_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, c)));
    glVertexAttribPointer(GLuint(aUv_), 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
}

bool GlTarget::makeTexture(int page, int w, int h) {
    if (size_t(page) >= textures_.size()) textures_.resize(size_t(page) + 1, 0);
    GLuint& t = textures_[size_t(page)];
    if (!t) glGenTextures(1, &t);
    if (!t) return false;
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are packed bytes; at GL's default alignment of 4, a row 5 wide would be read as 8
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cleared, so the gutters between masks read as nothing.
#ifdef __EMSCRIPTEN__
    // WebGL clears a texture made without pixels itself: no page of zeros
    // copied through the page's script. Asking it for errors would wait for
    // the GPU process to catch up with everything sent so far; a texture it
    // cannot make loses the context instead.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    return true;
#else
    rows_.assign(size_t(w) * size_t(h), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, rows_.data());
    // The zeros of a 2048 page take 4 MB, far more than later uploads usually need.
    rows_.clear();
    rows_.shrink_to_fit();
    return glGetError() == GL_NO_ERROR;
#endif
}

void GlTarget::dropTexture(int page) {
    if (size_t(page) < textures_.size() && textures_[size_t(page)]) {
        glDeleteTextures(1, &textures_[size_t(page)]);
        // With the name back at 0, makeTexture() generates a fresh one if the page is used again.
        textures_[size_t(page)] = 0;
    }
}

void GlTarget::upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) {
    if (size_t(page) >= textures_.size() || !textures_[size_t(page)]) return;
    glBindTexture(GL_TEXTURE_2D, textures_[size_t(page)]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (stride != w) {
        // GLES2 has no row length to unpack with.
        rows_.resize(size_t(w) * size_t(h));
        // With w = 3 and stride = 8, row 1 moves from a + 8 to offset 3.
        for (int j = 0; j < h; ++j) std::copy_n(a + size_t(j) * size_t(stride), w, rows_.data() + size_t(j) * size_t(w));
        a = rows_.data();
    }
    // GL has read the bytes by the time this returns, so rows_ can be reused at once.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, a);
}

void GlTarget::drawTriangles(int page, draw::Blend, const Vertex* v, int nv, const uint16_t* idx, int ni) {
    if (!program_ || size_t(page) >= textures_.size() || !textures_[size_t(page)]) return;
    glBindTexture(GL_TEXTURE_2D, textures_[size_t(page)]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(nv) * sizeof(Vertex)), v, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(ni) * sizeof(uint16_t)), idx, GL_STREAM_DRAW);
    // The null pointer means offset 0 in the bound index buffer. Indices are 16 bits, so one call
    // can reach at most 65536 vertices.
    glDrawElements(GL_TRIANGLES, ni, GL_UNSIGNED_SHORT, nullptr);
}

void GlTarget::setClip(const draw::IRect* r) {
    if (!r) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // In a view 1080 high, a clip at y = 100 with h = 200 starts 1080 - 300 = 780 rows above the
    // view's bottom. Negative sizes become 0, since GL rejects them and would keep the old box.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom.
    glScissor(originX_ + r->x, originY_ + (viewH_ - (r->y + r->h)), std::max(0, r->w), std::max(0, r->h));
}

void GlTarget::clearView(draw::Rgba8 c) {
    // glClear ignores the viewport but obeys the scissor, which here keeps the clear off the
    // framebuffer around the view. The scissor is left off, so a clip set earlier no longer holds.
    glEnable(GL_SCISSOR_TEST);
    glScissor(originX_, originY_, viewW_, viewH_);
    glClearColor(float(c.r) / 255.f, float(c.g) / 255.f, float(c.b) / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Makes no GL call: the viewport moves at the target's next begin(), so call this before
// drawWorld().
void GlRenderer::setView(int x, int y, int w, int h) {
    target_.setOrigin(x, y);
    Screen::width = w;
    Screen::height = h;
}

void GlRenderer::drawWorld(World& world) { painter_.draw(world, target_); }

}  // namespace eng::gl
