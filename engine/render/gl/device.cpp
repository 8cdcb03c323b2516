// OpenGL calls, all of them.
#include "engine/render/gl/device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>
#include <initializer_list>
#include <vector>

#include "engine/core/check.h"

namespace dusk::gl {

namespace {

// One mip level from the one above: the mean of each 2x2 block (edges of an odd side repeat).
void halve(const std::uint8_t* src, int w, int h, int channels, int nw, int nh,
           std::vector<std::uint8_t>& out) {
    // `out` must be a different buffer from the one `src` points into, since it is resized and
    // written while `src` is still being read.
    out.resize(std::size_t(nw) * std::size_t(nh) * std::size_t(channels));
    // The clamp matters once a side is down to 1: for w = 1 the right neighbour 2 * 0 + 1 = 1 is
    // pulled back to column 0, so a 1-wide strip averages its single column with itself instead of
    // reading past the row.
    auto at = [&](int x, int y, int c) {
        return int(src[(std::size_t(std::min(y, h - 1)) * std::size_t(w) +
                        std::size_t(std::min(x, w - 1))) *
                           std::size_t(channels) +
                       std::size_t(c)]);
    };
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < channels; ++c) {
                const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 before dividing by 4 rounds to nearest: 10, 11, 11, 11 sum to 43 and
                // give 45 / 4 = 11, where plain division would give 10 and darken level after
                // level. The largest case, (1020 + 2) / 4, is still 255.
                out[(std::size_t(y) * std::size_t(nw) + std::size_t(x)) * std::size_t(channels) +
                    std::size_t(c)] = std::uint8_t((sum + 2) / 4);
            }
}

}  // namespace

// Needs the GL context current, as it sets state on it. GL assumes rows padded to 4 bytes by
// default; the pixel arrays here are tightly packed, so a one-channel picture 3 wide would
// otherwise be read skewed.
Device::Device(Api api) : api_(api) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Makes no GL call of its own: meshes, streams, textures, targets and programs are released
// through their own destroy calls, while the context still exists.
Device::~Device() = default;

std::string Device::describe() const {
    auto str = [](GLenum e) {
        // glGetString gives null when it fails, for instance without a current context, and a
        // std::string can not be built from that.
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + ", " + str(GL_VERSION);
}

// Returns the shader's GL name, or 0 with the reason in `error`. GL joins the pieces in array
// order behind the header, so a body must not bring its own #version line: that has to come first
// in the source.
unsigned Device::compile(unsigned stage, std::string_view name, Pieces body, std::string& error) {
    // Handed over in pieces with their lengths: no copy of the source is made.
    constexpr std::size_t kMost = 8;
    const char* texts[kMost + 1];
    GLint lengths[kMost + 1];
    // Both literals live for the whole run, so the view stays valid. The precision lines are
    // needed on ES, where fragment shaders have no default precision for float.
    const std::string_view header =
        api_ == Api::Es30 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                          : "#version 330 core\n";
    // Tested before the arrays are filled: they have nine slots, one for the header and eight for
    // the body, and a ninth piece would write past their end.
    if (!DUSK_CHECK(body.size() <= kMost, "a shader body comes in at most eight pieces")) {
        error = std::string(name) + " shader: more than eight pieces of source";
        return 0;
    }
    texts[0] = header.data();
    lengths[0] = GLint(header.size());
    std::size_t n = 1;
    for (std::string_view piece : body) {
        texts[n] = piece.data();
        // The explicit length lets a piece be a slice of a larger text, with no terminating zero.
        lengths[n++] = GLint(piece.size());
    }
    GLuint s = glCreateShader(stage);
    glShaderSource(s, GLsizei(n), texts, lengths);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed so that a driver that writes no log still leaves a valid empty string; a longer
        // log is cut to fit.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Device::createProgram(std::string_view name, std::string_view vertexBody,
                               std::string_view fragmentBody, std::string& error) {
    return createProgram(name, {vertexBody}, {fragmentBody}, error);
}

// Stops at the first stage that fails, so `error` describes that one alone. On each failing path
// the GL objects made so far are deleted before 0 is returned.
unsigned Device::createProgram(std::string_view name, Pieces vertexBody, Pieces fragmentBody,
                               std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, name, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, name, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL keeps it until the program goes. Doing it
    // here, before the link result is known, covers both outcomes, and destroyProgram then has
    // just one name to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string(name) + " program: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void Device::destroyProgram(unsigned program) {
    if (program) glDeleteProgram(program);
}
void Device::useProgram(unsigned program) {
    glUseProgram(program);
}
// Gives -1 for a name the linked program does not use, including a uniform the compiler dropped.
// GL ignores a set at location -1, so callers need not test for it.
int Device::uniform(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}
// The set() overloads write to the program in use, not to the one the location was asked from, so
// useProgram() must come first. This one also serves samplers, whose value is the texture unit's
// number.
void Device::set(int l, int v) {
    glUniform1i(l, v);
}
void Device::set(int l, float v) {
    glUniform1f(l, v);
}
void Device::set(int l, const glm::vec2& v) {
    glUniform2fv(l, 1, glm::value_ptr(v));
}
void Device::set(int l, const glm::vec3& v) {
    glUniform3fv(l, 1, glm::value_ptr(v));
}
void Device::set(int l, const glm::vec4& v) {
    glUniform4fv(l, 1, glm::value_ptr(v));
}
void Device::set(int l, const glm::mat4& v) {
    // No transpose: glm stores matrices column by column, as GL expects them.
    glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(v));
}
void Device::set(int l, const glm::vec3* v, int n) {
    // The guard keeps v[0] from being evaluated for an empty array. In the array overloads, n
    // counts elements, not floats.
    if (n > 0) glUniform3fv(l, n, glm::value_ptr(v[0]));
}
void Device::set(int l, const glm::vec4* v, int n) {
    if (n > 0) glUniform4fv(l, n, glm::value_ptr(v[0]));
}
void Device::set(int l, const int* v, int n) {
    if (n > 0) glUniform1iv(l, n, v);
}
void Device::set(int l, const float* v, int n) {
    if (n > 0) glUniform1fv(l, n, v);
}

namespace {

// One interleaved buffer of float attributes, `sizes` floats each, in locations 0, 1, ...
GpuMesh uploadInterleaved(const float* vertices, std::size_t vertexCount,
                          std::initializer_list<int> sizes, const std::uint32_t* indices,
                          std::size_t indexCount) {
    // Floats per vertex: sizes {3, 3, 2} give 8, a stride of 32 bytes.
    int floats = 0;
    for (int n : sizes) floats += n;
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * std::size_t(floats) * sizeof(float)),
                 vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The vertex array records the index buffer's binding, so this has to happen while m.vao is
    // bound; drawing later needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(std::uint32_t)), indices,
                 GL_STATIC_DRAW);
    const GLsizei stride = GLsizei(floats * sizeof(float));
    GLuint location = 0;
    std::size_t offset = 0;
    for (int n : sizes) {
        glEnableVertexAttribArray(location);
        // Captures the buffer now bound to GL_ARRAY_BUFFER together with the layout. For {3, 3, 2}
        // the byte offsets are 0, 12 and 24 at locations 0, 1 and 2.
        glVertexAttribPointer(location, n, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += std::size_t(n);
        ++location;
    }
    // Unbound so that a later index buffer binding does not replace this mesh's.
    glBindVertexArray(0);
    m.indexCount = int(indexCount);
    return m;
}

}  // namespace

// `vertices` must be tightly packed floats, 8 to a vertex, split 3, 3 and 2 over locations 0 to 2.
GpuMesh Device::createMesh(const void* vertices, std::size_t vertexCount,
                           const std::uint32_t* indices, std::size_t indexCount) {
    return uploadInterleaved(static_cast<const float*>(vertices), vertexCount, {3, 3, 2}, indices,
                             indexCount);
}

GpuMesh Device::createMesh(const void* vertices, std::size_t vertexCount, const glm::vec2* uv2,
                           const std::uint32_t* indices, std::size_t indexCount) {
    // Widens 8 floats per vertex to 10 by putting the uv2 pair behind them: vertex 2 moves from
    // floats 16-23 to 20-27, and its pair lands in 28 and 29. `uv2` must hold vertexCount entries.
    std::vector<float> joined(vertexCount * 10);
    const auto* in = static_cast<const float*>(vertices);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        std::copy(in + i * 8, in + i * 8 + 8, joined.begin() + std::ptrdiff_t(i * 10));
        joined[i * 10 + 8] = uv2[i].x;
        joined[i * 10 + 9] = uv2[i].y;
    }
    return uploadInterleaved(joined.data(), vertexCount, {3, 3, 2, 2}, indices, indexCount);
}

void Device::drawMesh(const GpuMesh& m) {
    if (!m.vao || m.indexCount <= 0) return;
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
}

// Here a vertex is 16 floats, 64 bytes, the last two groups of four at locations 3 and 4. Location
// 3 carries the uv2 pair in the other layout, so a shader has to match the kind of mesh it draws.
GpuMesh Device::createSkinnedMesh(const void* vertices, std::size_t vertexCount,
                                  const std::uint32_t* indices, std::size_t indexCount) {
    return uploadInterleaved(static_cast<const float*>(vertices), vertexCount, {3, 3, 2, 4, 4},
                             indices, indexCount);
}

void Device::drawMeshRange(const GpuMesh& m, int firstIndex, int indexCount) {
    // A range that does not fit is dropped whole, not clipped: with 36 indices, 30 + 6 draws,
    // while 30 + 9 draws nothing.
    if (!m.vao || indexCount <= 0 || firstIndex < 0 || firstIndex + indexCount > m.indexCount)
        return;
    // With an index buffer bound, the pointer argument is a byte offset into it: index 6 becomes
    // 24.
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::size_t(firstIndex) * sizeof(std::uint32_t)));
}

void Device::destroyMesh(GpuMesh& m) {
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    // Clearing the handles makes a second destroy do nothing and lets the draw calls skip the
    // mesh.
    m = {};
}

// Records the layout only; the buffer gets its storage on the first uploadStream. The attributes
// refer to the buffer by name, so they stay valid when that storage is replaced.
Stream Device::createStream(const std::vector<int>& sizes) {
    Stream s;
    for (int n : sizes) s.stride += n * int(sizeof(float));
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        glEnableVertexAttribArray(GLuint(i));
        glVertexAttribPointer(GLuint(i), sizes[i], GL_FLOAT, GL_FALSE, s.stride,
                              reinterpret_cast<const void*>(offset));
        offset += std::size_t(sizes[i]) * sizeof(float);
    }
    glBindVertexArray(0);
    return s;
}

void Device::uploadStream(Stream& s, const void* data, std::size_t bytes) {
    if (bytes == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    // Doubled so that a slowly growing stream does not outgrow its size each time: 1000 bytes
    // reserve 2000, and a following 1500 fits. It does not shrink until the stream is destroyed.
    if (bytes > s.capacity) s.capacity = bytes * 2;
    // Orphaning: new storage for this upload, the old one stays with the queued draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

// Draws from what uploadStream last put there, so one upload can serve several ranges. The range
// is not checked against the upload; keeping inside it is the caller's part.
void Device::drawStreamRange(Stream& s, int firstVertex, int vertexCount) {
    if (vertexCount <= 0) return;
    glBindVertexArray(s.vao);
    glDrawArrays(GL_TRIANGLES, firstVertex, vertexCount);
}

void Device::drawStream(Stream& s, const void* data, std::size_t bytes) {
    if (bytes == 0) return;
    uploadStream(s, data, bytes);
    // Only whole vertices count: at a stride of 32, 100 bytes draw 3. The stream needs at least
    // one attribute, or the stride would be 0.
    drawStreamRange(s, 0, int(bytes / std::size_t(s.stride)));
}

void Device::destroyStream(Stream& s) {
    if (s.vbo) glDeleteBuffers(1, &s.vbo);
    if (s.vao) glDeleteVertexArrays(1, &s.vao);
    s = {};
}

int Device::maxTextureSize() const {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

TextureId Device::createTexture(int width, int height, const std::uint8_t* pixels, int channels,
                                bool mipmaps, bool repeat) {
    // Made without disturbing the binding a caller may be batching draws against.
    GLint previous = 0;
    // Reads the binding of whichever unit is active, and the same unit gets it back at the end.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    TextureId t{0, width, height};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    auto upload = [&](int level, int w, int h, const std::uint8_t* p) {
        // Whatever is not one channel is taken as RGBA, so `pixels` then needs 4 bytes per texel.
        // A null pointer reserves storage with undefined content, as ensureTarget wants.
        if (channels == 1)
            glTexImage2D(GL_TEXTURE_2D, level, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, p);
        else
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
    };
    upload(0, width, height, pixels);
    // Needs real pixels, since halve reads them.
    if (mipmaps) {
        // The smaller levels are made here, not by glGenerateMipmap: on llvmpipe its first
        // call builds the driver's blit shaders, a tenth of a second of start-up.
        std::vector<std::uint8_t> level, next;
        const std::uint8_t* from = pixels;
        int w = width, h = height, n = 0;
        // Runs until both sides are 1, the shorter one waiting there: 8x2 goes to 4x1, 2x1 and
        // 1x1, leaving n = 3 as the last level.
        while (w > 1 || h > 1) {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            halve(from, w, h, channels, nw, nh, next);
            upload(++n, nw, nh, next.data());
            // The level just made becomes the source, and the older buffer is reused for the next
            // result, so halve does not read and write the same one. `from` must be taken again
            // after the swap.
            level.swap(next);
            from = level.data();
            w = nw;
            h = nh;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
    }
    // One mip level per sample, not two blended: a third off the textured pixels' cost on
    // a software rasteriser, for a seam between levels that a moving view hardly shows.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at a border from mixing in texels of the opposite edge.
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return t;
}

// Leaves this unit active, so later texture calls act on it.
void Device::bindTexture(int unit, const TextureId& t) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, t.id);
}

void Device::destroyTexture(TextureId& t) {
    if (t.id) glDeleteTextures(1, &t.id);
    t = {};
}

void Device::ensureTarget(Target& target, int width, int height, bool withDepth) {
    // A target that already fits is kept with its content, so this can be asked for every frame.
    // Any difference in size or depth rebuilds it, which loses the content and leaves the window's
    // framebuffer bound; bind the target after this call, not before.
    if (target.fbo && target.color.width == width && target.color.height == height &&
        (target.depth != 0) == withDepth)
        return;
    destroyTarget(target);
    target.color = createTexture(width, height, nullptr, 4, false, false);
    glGenFramebuffers(1, &target.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color.id, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Comes last because setDepth needs the framebuffer's name and takes its size from the colour
    // texture.
    setDepth(target, withDepth);
}

void Device::destroyTarget(Target& target) {
    if (target.fbo) glDeleteFramebuffers(1, &target.fbo);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    destroyTexture(target.color);
    target = {};
}

void Device::setDepth(Target& target, bool withDepth) {
    // Nothing to do without a framebuffer, or when the depth buffer is already as wanted; the
    // bindings are then left alone.
    if (!target.fbo || (target.depth != 0) == withDepth) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    if (withDepth) {
        // 24-bit depth is in both GL 3.3 and ES 3.0 as a renderbuffer format.
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.color.width,
                              target.color.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        glDeleteRenderbuffers(1, &target.depth);
        target.depth = 0;
    }
    // Serves both branches: after a removal target.depth is 0, which detaches.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Null means the window. The viewport is not changed along with it, so the caller sets that too.
void Device::bindTarget(const Target* target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
}

// Copies colour one to one: the region at (x, y) of the source lands at (0, 0) of the target. A
// null `from` reads the window. A scissor left on would clip the copy.
void Device::copyTo(const Target* from, Target& target, int x, int y, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from ? from->fbo : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Device::blitToWindow(const Target& target, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Stretches the whole target over the given size, with linear filtering for when the two
    // differ; the proportions are not kept.
    glBlitFramebuffer(0, 0, target.color.width, target.color.height, 0, 0, width, height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Device::viewport(int x, int y, int w, int h) {
    glViewport(x, y, w, h);
}

void Device::scissor(bool on, int x, int y, int w, int h) {
    // Switching off ignores the rectangle. When on, it is in pixels from the lower left corner.
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
}

void Device::clear(const glm::vec4* color, bool depth) {
    GLbitfield bits = 0;
    if (color) {
        glClearColor(color->r, color->g, color->b, color->a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // The depth mask also governs glClear: after depth(true, false) the clear would leave the
        // old depths in place. Writing stays on afterwards, until depth() is called again.
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

void Device::depth(bool test, bool write) {
    // GL writes no depth while the test is disabled, so `write` has an effect only together with
    // `test`.
    if (test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // Less-or-equal lets a later pass over the same geometry draw at equal depth.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void Device::blend(Blend mode) {
    switch (mode) {
        case Blend::None:
            glDisable(GL_BLEND);
            break;
        case Blend::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own source factor of one, so coverage adds up properly: 0.5 drawn over
            // 0 leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Additive:
            glEnable(GL_BLEND);
            // Adds the source, scaled by its alpha, and keeps the destination in full, so it can
            // only brighten.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
}

void Device::cull(bool on, bool mirrored) {
    if (!on) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A mirroring transform reverses the winding on screen; swapping the front face keeps the
    // outer sides visible.
    glFrontFace(mirrored ? GL_CW : GL_CCW);
}

std::vector<std::uint8_t> Device::readPixels(int x, int y, int w, int h) {
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    // Reads from the window, whichever target was bound, and leaves it bound. The result is 4
    // bytes per pixel, bottom row first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

void Device::finish() {
    // Blocks until the GPU has completed the commands given so far.
    glFinish();
}

std::string Device::takeError() {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return {};
    // Several error flags can be pending at once. The first is reported and the rest are drained,
    // so that they are not blamed on later calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "GL error 0x%04x", e);
    return buf;
}

}  // namespace dusk::gl
