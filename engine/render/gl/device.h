// The thin GL layer: every OpenGL call of the game is in device.cpp, through libepoxy, so
// that the renderer above it reads as drawing, not as API. Works on an OpenGL 3.3 core and
// an OpenGL ES 3.0 context (the phones' API); the caller makes the context current first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace dusk::gl {

enum class Api { Core33, Es30 };

struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
};

// A vertex buffer refilled every draw (UI quads, particles): float attributes of the given
// sizes, packed in order at locations 0, 1, 2...
struct Stream {
    unsigned vao = 0, vbo = 0;
    std::size_t capacity = 0;  // bytes
    int stride = 0;            // bytes
};

struct TextureId {
    unsigned id = 0;
    int width = 0, height = 0;
};

// Off-screen colour target (blur passes), with a depth buffer when it draws a scene (the
// 3D view at a reduced resolution, a camera's picture kept between redraws).
struct Target {
    unsigned fbo = 0;
    unsigned depth = 0;  // renderbuffer, 0: none
    TextureId color;
};

enum class Blend { None, Alpha, Additive };

class Device {
  public:
    explicit Device(Api api);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Api api() const { return api_; }
    // "renderer, version" of the context, for the log.
    std::string describe() const;

    // Programs: the bodies get the version header of the API in front. 0 with `error`.
    unsigned createProgram(std::string_view name, std::string_view vertexBody,
                           std::string_view fragmentBody, std::string& error);
    // The same with each body in pieces (at most eight), joined in order; nothing is copied.
    using Pieces = std::initializer_list<std::string_view>;
    unsigned createProgram(std::string_view name, Pieces vertexBody, Pieces fragmentBody,
                           std::string& error);
    void destroyProgram(unsigned program);
    void useProgram(unsigned program);
    int uniform(unsigned program, const char* name);
    void set(int location, int v);
    void set(int location, float v);
    void set(int location, const glm::vec2& v);
    void set(int location, const glm::vec3& v);
    void set(int location, const glm::vec4& v);
    void set(int location, const glm::mat4& v);
    void set(int location, const glm::vec3* v, int count);
    void set(int location, const glm::vec4* v, int count);
    void set(int location, const int* v, int count);
    void set(int location, const float* v, int count);

    // Meshes: interleaved position, normal, uv (8 floats) with 32-bit indices.
    GpuMesh createMesh(const void* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                       std::size_t indexCount);
    // The same with a second uv per vertex (a light map's) at location 3.
    GpuMesh createMesh(const void* vertices, std::size_t vertexCount, const glm::vec2* uv2,
                       const std::uint32_t* indices, std::size_t indexCount);
    void drawMesh(const GpuMesh& mesh);
    void destroyMesh(GpuMesh& mesh);
    // Skinned meshes: position, normal, uv, then four bone indices and four weights at
    // locations 3 and 4 (16 floats); all levels of detail share one index buffer, and a draw
    // takes a stretch of it.
    GpuMesh createSkinnedMesh(const void* vertices, std::size_t vertexCount,
                              const std::uint32_t* indices, std::size_t indexCount);
    void drawMeshRange(const GpuMesh& mesh, int firstIndex, int indexCount);

    Stream createStream(const std::vector<int>& attributeSizes);
    // Uploads and draws all of `data`. The upload goes to fresh storage, so draws still
    // queued from the last one need not finish first (software rasterisers would wait).
    void drawStream(Stream& stream, const void* data, std::size_t bytes);
    // The same in two steps: one upload, then draws of stretches of it.
    void uploadStream(Stream& stream, const void* data, std::size_t bytes);
    void drawStreamRange(Stream& stream, int firstVertex, int vertexCount);
    void destroyStream(Stream& stream);

    // The largest texture side the context takes.
    int maxTextureSize() const;
    // RGBA8 pixels, rows from the bottom; `channels` 1 makes a red-only texture (glyphs).
    TextureId createTexture(int width, int height, const std::uint8_t* pixels, int channels,
                            bool mipmaps, bool repeat);
    void bindTexture(int unit, const TextureId& texture);
    void destroyTexture(TextureId& texture);

    // A colour target of this size (made or resized as needed), with a depth buffer if
    // `withDepth`.
    void ensureTarget(Target& target, int width, int height, bool withDepth = false);
    void destroyTarget(Target& target);
    // Gives a target a depth buffer (of its size) or takes it back, keeping its colour: a
    // picture drawn for good needs none.
    void setDepth(Target& target, bool withDepth);
    void bindTarget(const Target* target);  // nullptr: the window
    // Copies a rectangle of the window's picture into the target's (0,0).
    void copyWindowTo(Target& target, int x, int y, int width, int height) {
        copyTo(nullptr, target, x, y, width, height);
    }
    // The same from another target's picture (nullptr: the window's).
    void copyTo(const Target* from, Target& target, int x, int y, int width, int height);
    // Scales the target's whole picture onto the window's rectangle, filtered.
    void blitToWindow(const Target& target, int width, int height);

    void viewport(int x, int y, int width, int height);
    void scissor(bool on, int x = 0, int y = 0, int width = 0, int height = 0);
    void clear(const glm::vec4* color, bool depth);
    void depth(bool test, bool write);
    void blend(Blend mode);
    // Back faces culled; `mirrored` when the view flips winding (see scene_view.h).
    void cull(bool on, bool mirrored);

    // RGBA8 rows from the bottom.
    std::vector<std::uint8_t> readPixels(int x, int y, int width, int height);
    void finish();
    // The first GL error since the last call, or empty.
    std::string takeError();

  private:
    unsigned compile(unsigned stage, std::string_view name, Pieces body, std::string& error);
    Api api_;
};

}  // namespace dusk::gl
