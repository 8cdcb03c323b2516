// Frame drawing: per camera the opaque meshes (skinned ones after the others, see
// skinned_draw.cpp), then the transparent ones back to front, particles and minimap
// markers; then blur and fade; then the 2D layer.
#include "engine/render/gl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/static_lighting.h"

namespace dusk {

namespace {

// The lights' uniforms and their sums, for both stages. Position w is 0 for directional
// lights (position then holds the way to the light), 1 otherwise; colour w is one over the
// range (0: no fall-off); direction w the spot's cosine (-2: no cone). lampLight is one path
// without branches on the light's type, since a software rasteriser runs both sides of
// every branch; sunLight is the cheap one for a directional first light.
const char* kLightFunctions = R"(
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightColor[8];
vec3 sunLight(int i, vec3 n) { return uLightColor[i].rgb * max(dot(n, uLightPos[i].xyz), 0.0); }
vec3 lampLight(int i, vec3 at, vec3 n) {
    vec3 toLight = uLightPos[i].xyz - at * uLightPos[i].w;
    float d2 = max(dot(toLight, toLight), 1e-8);
    float inv = inversesqrt(d2);
    vec3 l = toLight * inv;
    float d = d2 * inv;
    float t = clamp(1.0 - d * uLightColor[i].w, 0.0, 1.0);
    float cut = uLightDir[i].w;
    float cone = smoothstep(cut, mix(cut, 1.0, 0.25), dot(-l, uLightDir[i].xyz));
    return uLightColor[i].rgb * (max(dot(n, l), 0.0) * t * t * cone);
}
)";

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#ifdef SKINNED
// Up to four bones per vertex; each bone's skin matrix as its top three rows, so that 64
// bones fit OpenGL ES 3.0's vertex uniforms beside the lights and matrices.
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform vec4 uBones[192];
#endif
#ifdef LIGHTMAP
layout(location = 3) in vec2 aUv2;
out vec2 vUv2;
#endif
uniform mat4 uModel;
uniform mat4 uNormalMat;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
#ifdef VERTEX_LIGHTS
out vec3 vLamps;
#endif
#ifdef FOG
// Fog goes by depth along the view, which is exact between the vertices: a distance to
// the camera per pixel, and the position it needs, cost a night frame a tenth.
uniform vec4 uViewDepth;
out float vFogDepth;
#endif
void main() {
#ifdef SKINNED
    ivec4 j = ivec4(aJoints + 0.5) * 3;
    vec4 r0 = uBones[j.x] * aWeights.x + uBones[j.y] * aWeights.y + uBones[j.z] * aWeights.z +
              uBones[j.w] * aWeights.w;
    vec4 r1 = uBones[j.x + 1] * aWeights.x + uBones[j.y + 1] * aWeights.y +
              uBones[j.z + 1] * aWeights.z + uBones[j.w + 1] * aWeights.w;
    vec4 r2 = uBones[j.x + 2] * aWeights.x + uBones[j.y + 2] * aWeights.y +
              uBones[j.z + 2] * aWeights.z + uBones[j.w + 2] * aWeights.w;
    vec4 p = vec4(aPos, 1.0);
    vec3 pos = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
    vec3 normal = vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
#else
    vec3 pos = aPos;
    vec3 normal = aNormal;
#endif
    vec4 w = uModel * vec4(pos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(uNormalMat) * normal;
    vUv = aUv;
#ifdef LIGHTMAP
    vUv2 = aUv2;
#endif
#ifdef VERTEX_LIGHTS
    vec3 n = normalize(vNormal);
    vec3 light = vec3(0.0);
    VERTEX_LIGHTS
    vLamps = light;
#endif
    gl_Position = uViewProj * w;
#ifdef FOG
    vFogDepth = dot(uViewDepth, w);
#endif
}
)";

const char* kNoise = R"(
float hash21(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float valueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash21(i), hash21(i + vec2(1.0, 0.0)), u.x),
               mix(hash21(i + vec2(0.0, 1.0)), hash21(i + vec2(1.0, 1.0)), u.x), u.y);
}
float dissolveNoise(vec2 p) { return 0.65 * valueNoise(p) + 0.35 * valueNoise(p * 2.7 + 3.1); }
)";

// The lit program comes in variants chosen per draw (see LitVariant): work a material does
// not need (the dissolve's noise and discard, lighting, fog, the texture) is left out, since
// a software rasteriser runs both sides of every branch. The discard-free variants also let
// it test depth before shading, so hidden pixels cost nothing.
//
// The lights are written out one by one (LIGHTS in the fragment stage, VERTEX_LIGHTS in
// the vertex stage, with constant indices: a loop over a uniform count and arrays indexed
// by it cost llvmpipe twice the whole shader). A draw's first lights (the sun and the
// renderer's per-pixel lamps, those nearest the camera) are summed per pixel; any further
// lamps per vertex, which costs next to nothing. On llvmpipe each per-pixel lamp costs a
// tenth of a night frame.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec2 uTiling;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uDissolve;
uniform vec4 uDissolveEdge;
uniform vec4 uRim;
#ifdef VERTEX_LIGHTS
in vec3 vLamps;
#endif
#ifdef FOG
in float vFogDepth;
#endif
#ifdef LIGHTMAP
in vec2 vUv2;
uniform sampler2D uLightmap;
#endif
#ifdef PROBE
uniform vec3 uProbe[6];
#endif
void main() {
#ifdef TEXTURED
    vec4 base = uColor * texture(uTex, vUv * uTiling);
#else
    vec4 base = uColor;
#endif
    vec3 color = base.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#if defined(LIGHTMAP)
    vec4 baked = texture(uLightmap, vUv2);
    vec3 light = baked.rgb * (baked.a * LIGHTMAP_RANGE);
#elif defined(PROBE)
    vec3 n2 = n * n;
    vec3 light = n2.x * mix(uProbe[1], uProbe[0], step(0.0, n.x)) +
                 n2.y * mix(uProbe[3], uProbe[2], step(0.0, n.y)) +
                 n2.z * mix(uProbe[5], uProbe[4], step(0.0, n.z));
#else
    vec3 light = uAmbient;
#endif
    LIGHTS
#ifdef VERTEX_LIGHTS
    light += vLamps;
#endif
    color *= light;
#endif
    color += uEmission;
#ifdef DISSOLVE
    float nz = dissolveNoise(vUv * 6.0 + vWorld.xz * 0.35);
    if (nz < uDissolve) discard;
    color += uDissolveEdge.rgb * (2.0 - 2.0 * smoothstep(uDissolve, uDissolve + 0.06, nz));
#endif
#ifdef FOG
    float fd = uFogDensity * vFogDepth;
    color = mix(uFogColor, color, exp(-fd * fd));
#endif
#ifdef RIM
    float facing = abs(dot(normalize(vNormal), normalize(uCameraPos - vWorld)));
    color += uRim.rgb * mix(1.0, uRim.a, facing * facing);
#endif
    fragColor = vec4(color, base.a);
}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vUv * 2.0 - 1.0);
    float a = 1.0 - smoothstep(0.35, 1.0, d);
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// 2D vertices: position (pixels), uv, place inside the rectangle (0..1), colour,
// (mode, dissolve). Modes: 0 picture, 1 glyph (coverage in red), 2 disc, 3 ring.
const char* kFlatVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
out vec2 vParams;
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vParams = aParams;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// SHAPES: discs, rings and the dissolve; pictures and glyphs alone draw without them.
const char* kFlatFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec2 vParams;
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    int mode = int(vParams.x + 0.5);
    vec4 t = texture(uTex, vUv);
    vec4 c = mode == 1 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
#ifdef SHAPES
    if (mode >= 2) {
        float d = length(vLocal * 2.0 - 1.0);
        float w = max(fwidth(d), 1e-3);
        float a = 1.0 - smoothstep(1.0 - w, 1.0, d);
        if (mode == 3) a *= smoothstep(0.78 - w, 0.78, d);
        c.a *= a;
    }
    if (vParams.y > 0.0) {
        float n = dissolveNoise(vLocal * 7.0);
        if (n < vParams.y) discard;
        c.rgb += vec3(1.0, 0.55, 0.1) * (1.0 - smoothstep(vParams.y, vParams.y + 0.05, n));
    }
    if (c.a <= 0.0) discard;
#endif
    fragColor = c;
}
)";

const char* kBlurFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec2 vParams;
out vec4 fragColor;
uniform sampler2D uTex;
uniform vec2 uStep;  // one tap, in uv
void main() {
    vec3 sum = texture(uTex, vUv).rgb * 0.227027;
    sum += texture(uTex, vUv + uStep * 1.384615).rgb * 0.316216;
    sum += texture(uTex, vUv - uStep * 1.384615).rgb * 0.316216;
    sum += texture(uTex, vUv + uStep * 3.230769).rgb * 0.070270;
    sum += texture(uTex, vUv - uStep * 3.230769).rgb * 0.070270;
    fragColor = vec4(sum, 1.0);
}
)";

constexpr int kFlatFloats = 12;  // floats per 2D vertex

void pushFlat(std::vector<float>& out, glm::vec2 p, glm::vec2 uv, glm::vec2 local,
              const glm::vec4& c, float mode, float dissolve) {
    out.insert(out.end(),
               {p.x, p.y, uv.x, uv.y, local.x, local.y, c.r, c.g, c.b, c.a, mode, dissolve});
}

void pushQuad(std::vector<float>& out, glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB,
              const glm::vec4& c, float mode, float dissolve) {
    pushFlat(out, {a.x, a.y}, {uvA.x, uvA.y}, {0, 0}, c, mode, dissolve);
    pushFlat(out, {b.x, a.y}, {uvB.x, uvA.y}, {1, 0}, c, mode, dissolve);
    pushFlat(out, {b.x, b.y}, {uvB.x, uvB.y}, {1, 1}, c, mode, dissolve);
    pushFlat(out, {a.x, a.y}, {uvA.x, uvA.y}, {0, 0}, c, mode, dissolve);
    pushFlat(out, {b.x, b.y}, {uvB.x, uvB.y}, {1, 1}, c, mode, dissolve);
    pushFlat(out, {a.x, b.y}, {uvA.x, uvB.y}, {0, 1}, c, mode, dissolve);
}

void pushBillboard(std::vector<float>& out, glm::vec3 centre, glm::vec3 right, glm::vec3 up,
                   float size, const glm::vec4& c) {
    glm::vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
    glm::vec3 p[4] = {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
    glm::vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3})
        out.insert(out.end(), {p[i].x, p[i].y, p[i].z, t[i].x, t[i].y, c.r, c.g, c.b, c.a});
}

}  // namespace

struct GlRenderer::Program {
    gl::Device& device;
    unsigned id = 0;
    std::map<std::string, int, std::less<>> locations;
    Program(gl::Device& d, unsigned p) : device(d), id(p) {}
    ~Program() { device.destroyProgram(id); }
    int operator[](std::string_view name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        std::string key(name);
        int l = device.uniform(id, key.c_str());
        locations.emplace(std::move(key), l);
        return l;
    }
};

GlRenderer::GlRenderer(gl::Api api) : device_(api) {}

GlRenderer::~GlRenderer() {
    dropBakedLighting();
    for (LitProgram& p : lit_) device_.destroyProgram(p.id);
    for (auto& [k, m] : meshes_) device_.destroyMesh(m.gpu);
    for (auto& [k, m] : skins_) device_.destroyMesh(m.gpu);
    for (auto& [k, t] : textures_) device_.destroyTexture(t);
    for (auto& [k, a] : glyphAtlases_) device_.destroyTexture(a.texture);
    device_.destroyTexture(white_);
    device_.destroyTarget(blurA_);
    device_.destroyTarget(scaled3d_);
    for (CachedCamera& c : cachedCameras_) device_.destroyTarget(c.target);
    device_.destroyTarget(blurB_);
    device_.destroyStream(particleStream_);
    device_.destroyStream(flatStream_);
}

bool GlRenderer::init(std::string& error) {
    auto make = [&](const char* name, std::string vs, std::string fs) -> std::unique_ptr<Program> {
        unsigned p = device_.createProgram(name, vs, fs, error);
        return p ? std::make_unique<Program>(device_, p) : nullptr;
    };
    // The variant most meshes draw with is made now, so a context that can not build the
    // lit program fails here; the others when a draw first needs them.
    if (!litProgram(kLitShaded | kLitTextured | (1u << 4) | kLitSunFirst)) {
        error = litError_;
        return false;
    }
    particle_ = make("particle", kParticleVertex, kParticleFragment);
    if (!particle_) return false;
    flat_ = make("flat", kFlatVertex, std::string(kNoise) + kFlatFragment);
    if (!flat_) return false;
    shapes_ = make("shapes", kFlatVertex, std::string("#define SHAPES\n") + kNoise + kFlatFragment);
    if (!shapes_) return false;
    blur_ = make("blur", kFlatVertex, kBlurFragment);
    if (!blur_) return false;
    // Room for a busy frame up front, so a panel that first appears in play does not
    // allocate: texts (with their quads; a briefing runs to a few hundred letters), UI
    // vertices, billboards.
    textRuns_.resize(96);
    for (TextRun& r : textRuns_) {
        r.text.reserve(320);
        r.quads.reserve(320);
    }
    batch_.reserve(1 << 16);
    uiRanges_.reserve(256);
    blended_.reserve(1 << 14);
    added_.reserve(1 << 14);
    opaque_.reserve(1024);
    viewLights_.reserve(1024);
    transparent_.reserve(256);
    reserveSkinned();
    cachedCameras_.reserve(8);
    particleStream_ = device_.createStream({3, 2, 4});
    flatStream_ = device_.createStream({2, 2, 2, 4, 2});
    const std::uint8_t px[4] = {255, 255, 255, 255};
    white_ = device_.createTexture(1, 1, px, 4, false, true);
    std::string fontError;
    font_.loadDefault(fontError);  // a stand-in font is said too, not only a missing one
    if (!fontError.empty()) Log::error(fontError);
    if (auto e = device_.takeError(); !e.empty()) {
        error = "setting up the renderer: " + e;
        return false;
    }
    return true;
}

void GlRenderer::setPixelLamps(int lamps) {
    lamps = std::clamp(lamps, 0, kMaxLightsPerDraw);
    if (lamps == pixelLamps_) return;
    pixelLamps_ = lamps;
    // The programs split their lights by the old count: made again when next needed.
    for (LitProgram& p : lit_) {
        device_.destroyProgram(p.id);
        p = LitProgram{};
    }
}

void GlRenderer::setRenderScale(float scale) {
    renderScale_ = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

const GlRenderer::GpuMeshEntry& GlRenderer::gpuMesh(const std::shared_ptr<const Asset>& asset) {
    auto it = meshes_.find(asset.get());
    if (it != meshes_.end()) return it->second;
    auto* mesh = static_cast<const Mesh*>(asset.get());
    static_assert(sizeof(Vertex) == 8 * sizeof(float));
    // A mesh made in code may name vertices it does not have; the GPU would read past the
    // buffer. Such a mesh is reported once and drawn as nothing.
    gl::GpuMesh g;
    const std::size_t count = mesh->vertices.size();
    const bool whole =
        mesh->indices.size() % 3 == 0 && std::all_of(mesh->indices.begin(), mesh->indices.end(),
                                                     [&](std::uint32_t i) { return i < count; });
    if (whole)
        g = device_.createMesh(mesh->vertices.data(), count, mesh->indices.data(),
                               mesh->indices.size());
    else
        Log::error("Renderer: mesh \"" + mesh->name + "\" has " +
                   std::to_string(mesh->indices.size()) +
                   " indices that are not whole triangles of its " + std::to_string(count) +
                   " vertices; it is not drawn");
    // Bounds from the vertices themselves: a mesh made in code may not have set its own.
    GpuMeshEntry e{asset, g, glm::vec3(0.0f), glm::vec3(0.0f)};
    if (count > 0) {
        e.boundsMin = e.boundsMax = mesh->vertices.front().position;
        for (auto& v : mesh->vertices) {
            e.boundsMin = glm::min(e.boundsMin, v.position);
            e.boundsMax = glm::max(e.boundsMax, v.position);
        }
    }
    return meshes_.emplace(asset.get(), std::move(e)).first->second;
}

void GlRenderer::dropUnusedAtlases() {
    // Text sizes follow the window's size: dragging its edge or another scene's texts leave
    // atlases (megabytes each at large sizes) that nothing draws any more. Those unused for
    // ten seconds at 60 frames per second go, on the GPU and in the font.
    constexpr std::uint64_t idleFrames = 600;
    for (auto it = glyphAtlases_.begin(); it != glyphAtlases_.end();) {
        if (frame_ - it->second.lastFrame <= idleFrames) {
            ++it;
            continue;
        }
        device_.destroyTexture(it->second.texture);
        font_.forget(it->first);
        it = glyphAtlases_.erase(it);
    }
}

void GlRenderer::dropUnusedMeshes() {
    // Meshes held by nothing but this cache (made in code for objects that are gone, or of
    // a scene that was unloaded) give their buffers back.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.asset.use_count() > 1) {
            ++it;
            continue;
        }
        device_.destroyMesh(it->second.gpu);
        it = meshes_.erase(it);
    }
}

const gl::TextureId& GlRenderer::texture(const std::filesystem::path& file) {
    auto it = textures_.find(file.native());
    if (it != textures_.end()) return it->second;
    const std::string key = file.string();
    Image8 img;
    std::string error;
    gl::TextureId t = white_;
    const int most = device_.maxTextureSize();
    if (!loadImage(file, img, error))
        Log::error("Renderer: " + error + "; drawn plain");
    else if (img.width > most || img.height > most)
        Log::error("Renderer: picture " + file.string() + " is " + std::to_string(img.width) + "x" +
                   std::to_string(img.height) + " pixels, more than this GPU's " +
                   std::to_string(most) + " on a side; drawn plain");
    else
        t = device_.createTexture(img.width, img.height, img.rgba.data(), 4, true, true);
    return textures_.emplace(key, t).first->second;
}

void GlRenderer::render(const SceneView& view, const DrawList2D& ui, int width, int height) {
    stats_ = {};
    // A window with no pixels (minimised) has nothing to draw into.
    if (width <= 0 || height <= 0) return;
    ++frame_;
    dropUnusedMeshes();
    dropUnusedSkins();
    dropUnusedAtlases();
    useBakedLighting(view);
    // Below full resolution the cameras draw into a smaller picture, with their viewports
    // scaled by the same factor (edges rounded alike, so that side-by-side views still meet).
    const bool scaled = renderScale_ < 1.0f && !view.cameras.empty();
    sceneWidth_ = scaled ? std::max(1, int(std::lround(float(width) * renderScale_))) : width;
    sceneHeight_ = scaled ? std::max(1, int(std::lround(float(height) * renderScale_))) : height;
    if (scaled) {
        device_.ensureTarget(scaled3d_, sceneWidth_, sceneHeight_, true);
        sceneTarget_ = &scaled3d_;
    } else {
        if (scaled3d_.fbo && renderScale_ >= 1.0f) device_.destroyTarget(scaled3d_);
        sceneTarget_ = nullptr;
    }
    auto toScene = [&](const glm::ivec4& v) {
        const float kx = float(sceneWidth_) / float(width),
                    ky = float(sceneHeight_) / float(height);
        const int x0 = int(std::lround(float(v.x) * kx)), y0 = int(std::lround(float(v.y) * ky));
        const int x1 = int(std::lround(float(v.x + v.z) * kx));
        const int y1 = int(std::lround(float(v.y + v.w) * ky));
        return glm::ivec4(x0, y0, x1 - x0, y1 - y0);
    };
    device_.bindTarget(sceneTarget_);
    device_.scissor(false);
    device_.viewport(0, 0, sceneWidth_, sceneHeight_);
    auto inScene = [&](const ViewCamera& cam) {
        ViewCamera c = cam;
        if (scaled) c.viewport = toScene(cam.viewport);
        return c;
    };
    // Pictures due are drawn first: the cameras after them draw over the corner they used.
    for (const ViewCamera& cam : view.cameras) {
        if (keepsStillPicture(*cam.camera))
            updateStillPicture(view, inScene(cam));
        else if (cam.camera->redrawRate > 0.0f)
            redrawCachedCamera(view, inScene(cam));
    }
    if (view.cameras.empty() ||
        view.cameras.front().camera->clearFlags != CameraClear::SolidColor ||
        view.cameras.front().viewport != glm::ivec4(0, 0, width, height)) {
        glm::vec4 black{0, 0, 0, 1};
        device_.clear(&black, true);
    }
    for (const ViewCamera& cam : view.cameras) drawCamera(view, inScene(cam));
    dropUnusedCachedCameras();
    if (scaled) {
        device_.blitToWindow(scaled3d_, width, height);
        device_.bindTarget(nullptr);
        device_.viewport(0, 0, width, height);
    }

    const CameraEffects* fx = view.effects;
    if (fx && fx->blurStrength() > 0.0f) applyBlur(fx->blurStrength(), width, height);

    fade_.clear();
    if (fx && fx->fadeColor.a > 0.0f)
        fade_.rect(plainRect({0, 0}, {float(width), float(height)}, fx->fadeColor));
    textIndex_ = 0;
    if (!fx || !fx->coversUi) drawUi(fade_, width, height);
    drawUi(ui, width, height);
    if (fx && fx->coversUi) drawUi(fade_, width, height);
    stats_.gpuMeshes = int(meshes_.size());
    stats_.glyphAtlases = int(glyphAtlases_.size());
    // An error that recurs every frame would fill the log: each kind is told once.
    if (auto e = device_.takeError(); !e.empty() && loggedGlErrors_.insert(e).second)
        Log::warning("Renderer: " + e + " this frame (told once; later ones are not logged)");
}

namespace {

// Opaque draws go front to back in bands of depth (four to each doubling of distance), and
// within a band by program, texture and mesh, so state changes stay few while the nearest
// surfaces still fill the depth buffer first.
std::uint64_t opaqueKey(float depth, unsigned variant, unsigned texture, unsigned vao) {
    const int band = std::clamp(int(std::log2(std::max(depth, 0.0f) + 1.0f) * 4.0f), 0, 255);
    return (std::uint64_t(band) << 52) | (std::uint64_t(variant & 0xfffu) << 40) |
           (std::uint64_t(texture & 0xfffffu) << 20) | std::uint64_t(vao & 0xfffffu);
}

}  // namespace

unsigned GlRenderer::litSlotsFor(const SceneView& view, const LightPick& pick) {
    unsigned slot = 0;
    while (kLightSlots[slot] < pick.count) ++slot;
    const bool sun = pick.count > 0 && view.lights[pick.index[0]].type == LightType::Directional;
    return (slot << 4) | (sun ? kLitSunFirst : 0u);
}

void GlRenderer::collectDraws(const SceneView& view, const ViewCamera& cam,
                              const std::vector<const MeshRenderer*>& meshes) {
    const Camera& c = *cam.camera;
    opaque_.clear();
    transparent_.clear();
    const Frustum frustum = Frustum::of(cam.projection * cam.view);
    lightsInView(view.lights, frustum, viewLights_);
    const glm::vec3 ahead = c.object().forward();
    for (const MeshRenderer* r : meshes) {
        const GameObject& o = r->object();
        if (!c.seesLayer(o.layer)) continue;
        const GpuMeshEntry* lightmapped = lightmappedMesh(view, *r);
        const GpuMeshEntry& mesh = lightmapped ? *lightmapped : gpuMesh(r->mesh.asset());
        if (mesh.gpu.indexCount <= 0) continue;
        const glm::mat4 model = o.worldMatrix();
        const Sphere bounds = worldSphere(model, mesh.boundsMin, mesh.boundsMax);
        if (!frustum.sees(bounds)) {
            ++stats_.culled;
            continue;
        }
        const Material& mat = r->material;
        MeshDraw d;
        d.renderer = r;
        d.mesh = &mesh;
        d.model = model;
        d.depth = glm::dot(bounds.centre - cam.position, ahead);
        d.texture = mat.texture ? texture(mat.texture->file).id : white_.id;
        // The view mirrors Z (left-handed world), so front faces wind clockwise on screen;
        // a negative scale on the object mirrors once more.
        d.mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        if (!mat.unlit) d.lights = pickLights(view.lights, viewLights_, bounds, cam.position);
        d.variant = materialBits(mat, view.settings.fogDensity > 0.0f) |
                    (mat.unlit ? 0u : litSlotsFor(view, d.lights));
        bakedLight(view, *r, bounds, d);
        if (mat.color.a < 0.999f) {
            d.key = 0;
            transparent_.push_back(d);
        } else {
            // By the centre's depth, so the ground under the camera goes first: drawing
            // what the camera stands in after the props was measured slower on llvmpipe.
            d.key = opaqueKey(d.depth, d.variant, d.texture, mesh.gpu.vao);
            opaque_.push_back(d);
        }
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const MeshDraw& a, const MeshDraw& b) {
        return a.key != b.key ? a.key < b.key : a.depth < b.depth;
    });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
}

unsigned GlRenderer::materialBits(const Material& mat, bool fog) {
    return (mat.unlit ? 0u : kLitShaded) | (mat.texture ? kLitTextured : 0u) |
           (mat.dissolve > 0.0f ? kLitDissolve : 0u) | (fog ? kLitFog : 0u) |
           (mat.rim.r + mat.rim.g + mat.rim.b > 0.0f ? kLitRim : 0u);
}

void GlRenderer::litVariantsFor(Runtime& rt, std::set<unsigned>& out) {
    // Everything in the tree counts, switched off or not: the enemies of a wave, their
    // muzzle flashes and the templates play copies are all there from the load.
    std::set<unsigned> materials;
    std::set<bool> fogs;
    int lamps = 0, suns = 0;
    // A level with a bake draws every lit thing from the light map (still surfaces) or the
    // probes (the rest), found at its first step before anything is drawn; the lamps and the
    // moon it bakes leave the draws' lights, so far fewer light slots are needed.
    const bool baked =
        rt.activeScene() && hasBakedLighting(rt.config().assetsDir, rt.activeScene()->name());
    int bakedLamps = 0, bakedSuns = 0;
    if (baked)
        for (const Light* l : gatherLightScene(*rt.activeScene()).lamps)
            (l->type == LightType::Directional ? bakedSuns : bakedLamps) += 1;
    const auto addMaterial = [&](unsigned bits, bool lightmappable) {
        if (!baked || !(bits & kLitShaded)) {
            materials.insert(bits);
            return;
        }
        materials.insert(bits | kLitProbe);
        if (lightmappable) materials.insert(bits | kLitLightmap);
    };
    for (Scene* scene : {rt.activeScene(), &rt.persistentScene()}) {
        if (!scene) continue;
        for (const auto& root : scene->roots()) {
            for (const MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true)) {
                // A renderer with a dissolve on its object draws whole and dissolving, in
                // whichever order (a figure fading in starts dissolved).
                Material m = r->material;
                addMaterial(materialBits(m, false), true);
                if (r->object().getComponent<Dissolve>()) {
                    m.dissolve = 1.0f;
                    addMaterial(materialBits(m, false), false);
                    m.dissolve = 0.0f;
                    addMaterial(materialBits(m, false), true);
                }
            }
            for (const SkinnedMeshRenderer* r :
                 root->getComponentsInChildren<SkinnedMeshRenderer>(true)) {
                Material m = r->material;
                addMaterial(materialBits(m, false) | kLitSkinned, false);
                if (r->object().getComponent<Dissolve>()) {
                    m.dissolve = 1.0f;
                    addMaterial(materialBits(m, false) | kLitSkinned, false);
                    m.dissolve = 0.0f;
                    addMaterial(materialBits(m, false) | kLitSkinned, false);
                }
            }
            for (const Light* l : root->getComponentsInChildren<Light>(true))
                (l->type == LightType::Directional ? suns : lamps) += 1;
            for (const RenderSettings* s : root->getComponentsInChildren<RenderSettings>(true))
                fogs.insert(s->fog && s->fogDensity > 0.0f);
        }
    }
    if (fogs.empty()) fogs.insert(false);
    // A draw picks at most kMaxLightsPerDraw of the lights; a sun, when there is one, is
    // always among them and first (it reaches everything and sorts before the lamps).
    const auto topSlotFor = [](int lights) {
        unsigned top = 0;
        while (kLightSlots[top] < std::min(lights, kMaxLightsPerDraw)) ++top;
        return top;
    };
    for (unsigned m : materials)
        for (bool fog : fogs) {
            const unsigned bits = m | (fog ? kLitFog : 0u);
            if (!(bits & kLitShaded)) {
                out.insert(bits);
                continue;
            }
            const bool bakedBits = (bits & (kLitProbe | kLitLightmap)) != 0;
            const int drawSuns = std::max(0, suns - (bakedBits ? bakedSuns : 0));
            const int drawLamps = std::max(0, lamps - (bakedBits ? bakedLamps : 0));
            const unsigned topSlot = topSlotFor(drawSuns + drawLamps);
            for (unsigned slot = 0; slot <= topSlot; ++slot) {
                if (drawSuns == 0 || slot == 0) out.insert(bits | (slot << 4));
                if (drawSuns > 0 && slot > 0) out.insert(bits | (slot << 4) | kLitSunFirst);
            }
        }
}

void GlRenderer::prepareFor(Runtime& rt) {
    const auto start = std::chrono::steady_clock::now();
    std::set<unsigned> variants;
    litVariantsFor(rt, variants);
    int built = 0;
    for (unsigned v : variants) {
        LitProgram& p = lit_[v % kLitVariants];
        if (p.id || p.failed) continue;
        buildLitProgram(v);
        ++built;
    }
    prepared_ = true;
    preparedVariants_.assign(variants.begin(), variants.end());
    // Mesa links here but compiles a program's machine code at its first draw in each state,
    // so this is the smaller part of a cold start (see bench/frame-goals).
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char took[48];
    std::snprintf(took, sizeof took, " in %.0f ms", ms);
    Log::info("Renderer: " + std::to_string(variants.size()) + " lit program variants for " +
              (rt.activeScene() ? rt.activeScene()->name() : std::string("no scene")) + ", " +
              std::to_string(built) + " of them built now" + took);
}

int GlRenderer::warmUp(const std::vector<unsigned>& variants, bool offscreen,
                       const std::atomic<bool>& stop) {
    // Three corners in one place: nothing is drawn, but each draw still has the driver
    // pick, and compile, the program's code for the state it is in.
    const Vertex corners[3] = {};
    const glm::vec2 uv2[3] = {};
    float skinned[3 * 16] = {};
    for (int i = 0; i < 3; ++i) skinned[i * 16 + 12] = 1.0f;  // all on the first bone
    const std::uint32_t triangle[3] = {0, 1, 2};
    gl::GpuMesh plain = device_.createMesh(corners, 3, triangle, 3);
    gl::GpuMesh mapped = device_.createMesh(corners, 3, uv2, triangle, 3);
    gl::GpuMesh skin = device_.createSkinnedMesh(skinned, 3, triangle, 3);
    // Textures made as the scenes' are (the driver's code depends on their kind): a
    // material's picture, a light map or a kept picture, a glyph atlas.
    std::uint8_t px[4 * 4 * 4];
    std::fill(std::begin(px), std::end(px), std::uint8_t(255));
    gl::TextureId picture = device_.createTexture(4, 4, px, 4, true, true);
    gl::TextureId plainPicture = device_.createTexture(4, 4, px, 4, false, false);
    gl::TextureId glyphs = device_.createTexture(4, 4, px, 1, false, false);
    gl::Target target;
    if (offscreen) device_.ensureTarget(target, 4, 4, true);

    int draws = 0;
    const auto litPass = [&] {
        device_.viewport(0, 0, 4, 4);
        device_.cull(true, false);
        for (unsigned v : variants) {
            LitProgram& p = lit_[v % kLitVariants];
            if (!p.id && !p.failed) buildLitProgram(v);
            if (!p.id) continue;
            device_.useProgram(p.id);
            device_.set(p.tex, 0);
            device_.bindTexture(0, picture);
            if (v & kLitLightmap) {
                device_.set(p.lightmap, 1);
                device_.bindTexture(1, plainPicture);
            }
            for (gl::Blend mode : {gl::Blend::None, gl::Blend::Alpha}) {
                if (stop) return;
                device_.depth(true, mode == gl::Blend::None);
                device_.blend(mode);
                if (v & kLitSkinned)
                    device_.drawMeshRange(skin, 0, 3);
                else
                    device_.drawMesh((v & kLitLightmap) ? mapped : plain);
                ++draws;
            }
        }
    };
    device_.bindTarget(nullptr);
    litPass();
    // Particles; the interface's pictures, shapes and glyphs; a kept picture drawn whole.
    device_.cull(false, false);
    const float billboard[3 * 9] = {};
    device_.depth(true, false);
    device_.useProgram(particle_->id);
    for (gl::Blend mode : {gl::Blend::Alpha, gl::Blend::Additive}) {
        if (stop) break;
        device_.blend(mode);
        device_.drawStream(particleStream_, billboard, sizeof billboard);
        ++draws;
    }
    device_.depth(false, false);
    const float corner2d[3 * 12] = {};
    for (const Program* program : {flat_.get(), shapes_.get()}) {
        device_.useProgram(program->id);
        for (const gl::TextureId* t : {&white_, &picture, &glyphs, &plainPicture}) {
            if (stop) break;
            device_.bindTexture(0, *t);
            device_.blend(t == &plainPicture ? gl::Blend::None : gl::Blend::Alpha);
            device_.drawStream(flatStream_, corner2d, sizeof corner2d);
            ++draws;
        }
    }
    if (offscreen && !stop) {
        device_.bindTarget(&target);
        litPass();
    }
    device_.bindTarget(nullptr);
    device_.finish();
    device_.destroyTarget(target);
    for (gl::TextureId* t : {&picture, &plainPicture, &glyphs}) device_.destroyTexture(*t);
    for (gl::GpuMesh* m : {&plain, &mapped, &skin}) device_.destroyMesh(*m);
    return draws;
}

GlRenderer::LitProgram* GlRenderer::litProgram(unsigned variant) {
    LitProgram& p = lit_[variant % kLitVariants];
    if (p.id || p.failed) return p.id ? &p : nullptr;
    ++builtByDraws_;
    if (prepared_) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Renderer: built lit program variant %u in play (not prepared at the load)",
                      variant);
        Log::warning(line);
    }
    return buildLitProgram(variant);
}

GlRenderer::LitProgram* GlRenderer::buildLitProgram(unsigned variant) {
    // The source is put together in place, so only the driver allocates.
    LitProgram& p = lit_[variant % kLitVariants];
    // Both stages' defines, written in place; a text that would not fit is cut short, and
    // its program then fails to build and is told, never overrun.
    struct Defines {
        char text[512];
        int at = 0;
        bool room() const { return at >= 0 && at < int(sizeof text); }
        std::size_t left() const { return sizeof text - std::size_t(at); }
        void add(const char* piece) {
            if (room()) at += std::snprintf(text + at, left(), "%s", piece);
        }
        void light(const char* sum, int slot, const char* where) {
            if (room())
                at += std::snprintf(text + at, left(), " light += %s(%d%s);", sum, slot, where);
        }
        std::string_view view() const {
            return {text, std::size_t(std::clamp(at, 0, int(sizeof text) - 1))};
        }
    } fragment, vertex;
    const int count = kLightSlots[(variant >> 4) & 7];
    const bool sun = variant & kLitSunFirst;
    const int pixel = std::min(count, pixelLamps_ + (sun ? 1 : 0));
    if (variant & kLitShaded) fragment.add("#define LIT\n");
    if (variant & kLitTextured) fragment.add("#define TEXTURED\n");
    if (variant & kLitDissolve) fragment.add("#define DISSOLVE\n");
    if (variant & kLitFog) {
        fragment.add("#define FOG\n");
        vertex.add("#define FOG\n");
    }
    if (variant & kLitRim) fragment.add("#define RIM\n");
    if (variant & kLitLightmap) {
        char range[48];
        std::snprintf(range, sizeof range, "#define LIGHTMAP_RANGE %.1f\n", double(kLightmapRange));
        fragment.add("#define LIGHTMAP\n");
        fragment.add(range);
        vertex.add("#define LIGHTMAP\n");
    } else if (variant & kLitProbe) {
        fragment.add("#define PROBE\n");
    }
    if (pixel < count) fragment.add("#define VERTEX_LIGHTS\n");
    fragment.add("#define LIGHTS");
    for (int i = 0; i < pixel; ++i)
        fragment.light(i == 0 && sun ? "sunLight" : "lampLight", i,
                       i == 0 && sun ? ", n" : ", vWorld, n");
    fragment.add("\n");
    if (variant & kLitSkinned) vertex.add("#define SKINNED\n");
    if (pixel < count) {
        vertex.add("#define VERTEX_LIGHTS");
        for (int i = pixel; i < count; ++i) vertex.light("lampLight", i, ", w.xyz, n");
        vertex.add("\n");
    }
    std::string error;
    p.id = device_.createProgram("lit", {vertex.view(), kLightFunctions, kLitVertex},
                                 {fragment.view(), kNoise, kLightFunctions, kLitFragment}, error);
    if (!p.id) {
        // Told once; draws that need this variant are left out.
        p.failed = true;
        litError_ = error;
        Log::error("Renderer: " + error);
        return nullptr;
    }
    auto u = [&](const char* name) { return device_.uniform(p.id, name); };
    p.viewProj = u("uViewProj");
    p.ambient = u("uAmbient");
    p.cameraPos = u("uCameraPos");
    p.fogColor = u("uFogColor");
    p.fogDensity = u("uFogDensity");
    p.viewDepth = u("uViewDepth");
    p.tex = u("uTex");
    p.lightPos = u("uLightPos");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.model = u("uModel");
    p.normalMat = u("uNormalMat");
    p.color = u("uColor");
    p.tiling = u("uTiling");
    p.emission = u("uEmission");
    p.dissolve = u("uDissolve");
    p.dissolveEdge = u("uDissolveEdge");
    p.rim = u("uRim");
    p.bones = u("uBones");
    p.lightmap = u("uLightmap");
    p.probe = u("uProbe");
    return &p;
}

GlRenderer::LitProgram* GlRenderer::beginLit(unsigned variant, const SceneView& view,
                                             const ViewCamera& cam) {
    LitProgram* p = litProgram(variant);
    if (!p) return nullptr;
    device_.useProgram(p->id);
    if (p->cameraStamp != cameraStamp_) {
        p->cameraStamp = cameraStamp_;
        device_.set(p->viewProj, cam.projection * cam.view);
        device_.set(p->ambient, view.settings.ambient);
        device_.set(p->cameraPos, cam.position);
        device_.set(p->fogColor, view.settings.fogColor);
        device_.set(p->fogDensity, cameraFog_);
        // Depth in front of the camera: minus the view matrix's third row.
        const glm::mat4& v = cam.view;
        device_.set(p->viewDepth, -glm::vec4(v[0][2], v[1][2], v[2][2], v[3][2]));
        device_.set(p->tex, 0);
        if (variant & kLitLightmap) device_.set(p->lightmap, 1);
        p->lightsKnown = false;
    }
    return p;
}

void GlRenderer::setLights(LitProgram& p, unsigned variant, const SceneView& view,
                           const LightPick& lights) {
    if ((variant & kLitShaded) && (!p.lightsKnown || !(lights == p.lights))) {
        // Slots past the picked lights (the variant rounds the count up) give nothing.
        const int slots = kLightSlots[(variant >> 4) & 7];
        glm::vec4 pos[kMaxLightsPerDraw], dir[kMaxLightsPerDraw], col[kMaxLightsPerDraw];
        for (int i = 0; i < slots; ++i) {
            if (i >= lights.count) {
                pos[i] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
                dir[i] = glm::vec4(0.0f, -1.0f, 0.0f, -2.0f);
                col[i] = glm::vec4(0.0f);
                continue;
            }
            const ViewLight& l = view.lights[lights.index[std::size_t(i)]];
            const bool directional = l.type == LightType::Directional;
            pos[i] = directional ? glm::vec4(-l.direction, 0.0f) : glm::vec4(l.position, 1.0f);
            dir[i] = glm::vec4(l.direction, l.type == LightType::Spot ? l.cosCutoff : -2.0f);
            col[i] = glm::vec4(l.color, directional ? 0.0f : 1.0f / l.range);
        }
        if (slots > 0) {
            device_.set(p.lightPos, pos, slots);
            device_.set(p.lightDir, dir, slots);
            device_.set(p.lightColor, col, slots);
        }
        p.lights = lights;
        p.lightsKnown = true;
        ++stats_.lightUploads;
    }
    stats_.lightsPerDraw += lights.count;
}

void GlRenderer::setMaterial(LitProgram& p, unsigned variant, const Material& mat,
                             const glm::mat4& model) {
    device_.set(p.model, model);
    if (variant & kLitShaded)
        device_.set(p.normalMat, glm::mat4(glm::inverseTranspose(glm::mat3(model))));
    device_.set(p.color, mat.color);
    if (variant & kLitTextured) device_.set(p.tiling, mat.tiling);
    device_.set(p.emission, glm::vec3(mat.emission));
    if (variant & kLitRim) device_.set(p.rim, mat.rim);
    if (variant & kLitDissolve) {
        device_.set(p.dissolve, mat.dissolve);
        device_.set(p.dissolveEdge, mat.dissolveEdgeColor);
    }
}

void GlRenderer::drawMeshes(const SceneView& view, const ViewCamera& cam,
                            const std::vector<MeshDraw>& draws) {
    LitProgram* current = nullptr;
    unsigned currentVariant = ~0u;
    unsigned boundTexture = 0;
    int cullState = -1;
    // The light map has a unit of its own, so the materials' textures never displace it.
    if (baked_.lightmap.id) device_.bindTexture(1, baked_.lightmap);
    for (const MeshDraw& d : draws) {
        if (d.variant != currentVariant) {
            current = beginLit(d.variant, view, cam);
            currentVariant = d.variant;
        }
        if (!current) continue;
        LitProgram& p = *current;
        setLights(p, d.variant, view, d.lights);
        setMaterial(p, d.variant, d.renderer->material, d.model);
        if (d.variant & kLitProbe) device_.set(p.probe, d.probe.data(), 6);
        if ((d.variant & kLitTextured) && d.texture != boundTexture) {
            device_.bindTexture(0, gl::TextureId{d.texture, 0, 0});
            boundTexture = d.texture;
        }
        if (cullState != int(d.mirrored)) {
            device_.cull(true, !d.mirrored);
            cullState = int(d.mirrored);
        }
        device_.drawMesh(d.mesh->gpu);
        ++stats_.meshes;
    }
}

void GlRenderer::drawCamera(const SceneView& view, const ViewCamera& cam) {
    if (keepsStillPicture(*cam.camera) || cam.camera->redrawRate > 0.0f) {
        drawCachedCamera(view, cam);
        return;
    }
    drawCameraScene(view, cam);
    drawMarkers(view, cam);
    device_.scissor(false);
}

void GlRenderer::drawCameraScene(const SceneView& view, const ViewCamera& cam,
                                 const std::vector<const MeshRenderer*>* still) {
    const Camera& c = *cam.camera;
    ++stats_.cameras;
    device_.viewport(cam.viewport.x, cam.viewport.y, cam.viewport.z, cam.viewport.w);
    device_.scissor(true, cam.viewport.x, cam.viewport.y, cam.viewport.z, cam.viewport.w);
    if (c.clearFlags == CameraClear::SolidColor)
        device_.clear(&c.backgroundColor, true);
    else if (c.clearFlags == CameraClear::DepthOnly)
        device_.clear(nullptr, true);

    ++cameraStamp_;
    cameraFog_ = still ? 0.0f : view.settings.fogDensity;
    collectDraws(view, cam, still ? *still : view.meshes);
    if (still) {
        skinOpaque_.clear();
        skinTransparent_.clear();
    } else {
        collectSkinned(view, cam);
    }
    device_.depth(true, true);
    device_.blend(gl::Blend::None);
    drawMeshes(view, cam, opaque_);
    drawSkinned(view, cam, skinOpaque_);
    device_.depth(true, false);
    device_.blend(gl::Blend::Alpha);
    drawMeshes(view, cam, transparent_);
    drawSkinned(view, cam, skinTransparent_);
    device_.cull(false, false);
    if (still) return;

    // Billboards face the camera: its right and up in the world.
    glm::mat4 camWorld = glm::inverse(cam.view);
    glm::vec3 right = glm::normalize(glm::vec3(camWorld[0]));
    glm::vec3 up = glm::normalize(glm::vec3(camWorld[1]));
    blended_.clear();
    added_.clear();
    for (auto* ps : view.particles) {
        if (!c.seesLayer(ps->object().layer)) continue;
        auto& out = ps->additive ? added_ : blended_;
        for (auto& pt : ps->particles()) {
            float t = std::clamp(pt.age / pt.lifetime, 0.0f, 1.0f);
            float size = ps->startSize + (ps->endSize - ps->startSize) * t;
            glm::vec4 colour = ps->startColor + (ps->endColor - ps->startColor) * t;
            pushBillboard(out, pt.position, right, up, size, colour);
            ++stats_.particles;
        }
    }
    drawBillboards(cam, blended_, false);
    drawBillboards(cam, added_, true);
}

void GlRenderer::drawMarkers(const SceneView& view, const ViewCamera& cam) {
    if (!cam.camera->showMinimapMarkers || view.markers.empty()) return;
    glm::mat4 camWorld = glm::inverse(cam.view);
    glm::vec3 right = glm::normalize(glm::vec3(camWorld[0]));
    glm::vec3 up = glm::normalize(glm::vec3(camWorld[1]));
    dots_.clear();
    for (auto* m : view.markers) {
        glm::vec3 at = m->object().position();
        pushBillboard(dots_, at, right, up, m->size, m->color);
    }
    device_.depth(false, false);
    drawBillboards(cam, dots_, false);
}

const GlRenderer::CachedCamera* GlRenderer::findCachedCamera(const Camera& c) const {
    for (const CachedCamera& e : cachedCameras_)
        if (e.camera == &c) return &e;
    return nullptr;
}

GlRenderer::CachedCamera& GlRenderer::cachedCamera(const Camera& c) {
    for (CachedCamera& e : cachedCameras_)
        if (e.camera == &c) return e;
    CachedCamera& e = cachedCameras_.emplace_back();
    e.camera = &c;
    e.since = frame_;
    e.still.reserve(1024);
    stillView_.lights.reserve(1024);
    return e;
}

glm::ivec2 GlRenderer::stillPictureSize(const Camera& c) const {
    const CachedCamera* e = findCachedCamera(c);
    if (!e || !keepsStillPicture(c) || !e->target.fbo) return {0, 0};
    return {e->target.color.width, e->target.color.height};
}

bool GlRenderer::stillPictureComplete(const Camera& c) const {
    const CachedCamera* e = findCachedCamera(c);
    return e && keepsStillPicture(c) && e->target.fbo && e->bandsDrawn == e->bands;
}

bool GlRenderer::keepsStillPicture(const Camera& c) {
    return c.stillPicture && c.orthographic;
}

namespace {

// One renderer's share of a still set's key: the sum of the shares does not depend on the
// order the live list happens to hold them in.
std::uint64_t stillShare(const MeshRenderer* r) {
    std::uint64_t x = std::uint64_t(reinterpret_cast<std::uintptr_t>(r)) + 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

void GlRenderer::updateStillPicture(const SceneView& view, const ViewCamera& cam) {
    const Camera& c = *cam.camera;
    const int w = cam.viewport.z, h = cam.viewport.w;
    if (w <= 0 || h <= 0) return;
    CachedCamera& e = cachedCamera(c);
    e.frame = frame_;
    // The still set is looked at again only when renderers went live or left (a level
    // switched on, a muzzle flash shown): most frames compare two counts.
    if (e.meshChanges != view.meshChanges) {
        e.meshChanges = view.meshChanges;
        e.still.clear();
        std::uint64_t key = 0;
        for (const MeshRenderer* r : view.meshes) {
            if (!c.seesLayer(r->object().layer) || r->material.dissolve > 0.0f ||
                !stillObject(r->object()))
                continue;
            e.still.push_back(r);
            key += stillShare(r);
        }
        e.stillKey = key + e.still.size();
    }
    // A move is made up for by where the picture is shown; a turn or a zoom is not.
    const bool due = !e.target.fbo || e.drawnKey != e.stillKey || e.viewport != glm::ivec2(w, h) ||
                     e.projection != cam.projection || glm::mat3(e.view) != glm::mat3(cam.view) ||
                     e.lightmap != baked_.lightmap.id;
    // The first picture waits a frame: a scene's first frame is part of its start-up, and the
    // map coming one frame later is not seen.
    if (!e.target.fbo && e.since == frame_ && !stillWhole_) return;
    if (due) startStillPicture(view, cam, e);
    while (e.bandsDrawn < e.bands) {
        drawStillBand(view, cam, e);
        if (!stillWhole_) break;
    }
}

void GlRenderer::startStillPicture(const SceneView& view, const ViewCamera& cam, CachedCamera& e) {
    const Camera& c = *cam.camera;
    const int w = cam.viewport.z, h = cam.viewport.w;
    // The still surfaces' extent across the camera's view (its x and y), from their bounds'
    // corners; with none, the camera's view as it is.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    float depth = 0.0f;  // of the farthest still object's origin, for the fog
    for (const MeshRenderer* r : e.still) {
        const GpuMeshEntry& mesh = gpuMesh(r->mesh.asset());
        if (mesh.gpu.indexCount <= 0) continue;
        const glm::mat4 toView = cam.view * r->object().worldMatrix();
        depth = std::max(depth, -toView[3].z);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner((k & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                                   (k & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                                   (k & 4) ? mesh.boundsMax.z : mesh.boundsMin.z);
            const glm::vec2 p(toView * glm::vec4(corner, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    const float halfHeight = std::max(c.orthographicSize, 1e-3f);
    const float halfWidth = halfHeight * float(w) / float(h);
    const glm::vec2 centre(cam.view * glm::vec4(cam.position, 1.0f));
    if (!(lo.x <= hi.x) || !std::isfinite(lo.x + lo.y + hi.x + hi.y)) {
        lo = centre - glm::vec2(halfWidth, halfHeight);
        hi = centre + glm::vec2(halfWidth, halfHeight);
    }
    // A margin of a few of the camera's pixels, so the edge's texels are not filtered into
    // the clear colour; the camera's own pixel density on screen, lowered when the level
    // would be more than the largest picture on a side.
    float density = float(h) / (2.0f * halfHeight);  // pixels per world unit
    const float margin = 4.0f / density;
    lo -= glm::vec2(margin);
    hi += glm::vec2(margin);
    const int most = std::min(kMaxStillPicture, device_.maxTextureSize());
    const float longest = std::max(hi.x - lo.x, hi.y - lo.y);
    if (longest * density > float(most)) density = float(most) / longest;
    const int pw = std::clamp(int(std::ceil((hi.x - lo.x) * density)), 1, most);
    const int ph = std::clamp(int(std::ceil((hi.y - lo.y) * density)), 1, most);
    hi = lo + glm::vec2(float(pw), float(ph)) / density;  // square pixels

    if (e.target.color.width != pw || e.target.color.height != ph)
        Log::info("Renderer: the still picture of camera " + c.object().name + " is " +
                  std::to_string(pw) + "x" + std::to_string(ph) + " pixels (" +
                  std::to_string((std::int64_t(pw) * ph * 4 + (1 << 19)) >> 20) + " MB)");
    // The same place and size with a new still set keeps the old picture until each band
    // is drawn over (a level switched on appears band by band); anything else starts clear.
    const bool same = e.target.fbo && e.target.color.width == pw && e.target.color.height == ph &&
                      e.lo == lo && e.hi == hi && glm::mat3(e.view) == glm::mat3(cam.view);
    // Not cleared as a whole: each band clears its own rows, and only the rows drawn so far
    // are shown (a whole clear of a level's picture costs as much as a frame's).
    if (same) {
        device_.setDepth(e.target, true);
    } else {
        device_.ensureTarget(e.target, pw, ph, true);
        e.drawnRows = {0, 0};
    }
    e.lo = lo;
    e.hi = hi;
    // Bands of about a quarter of the scene's pixels: a frame that draws one costs little
    // more than its own view.
    e.bandRows = std::clamp(sceneWidth_ * sceneHeight_ / 4 / pw, 64, ph);
    e.bands = (ph + e.bandRows - 1) / e.bandRows;
    e.bandsDrawn = 0;
    e.bandStep = 0;
    e.firstBand = std::clamp(int((centre.y - lo.y) * density) / e.bandRows, 0, e.bands - 1);
    // The fog the camera would see on the ground beneath it, laid evenly over the picture:
    // from each surface's own distance it would darken the map away from where it was drawn.
    const float fd = view.settings.fogDensity * std::min(depth, c.farClip);
    e.fog = view.settings.fogDensity > 0.0f
                ? glm::vec4(view.settings.fogColor, 1.0f - std::exp(-fd * fd))
                : glm::vec4(0.0f);
    e.viewProj = glm::ortho(lo.x, hi.x, lo.y, hi.y, 0.0f, 1.0f) * cam.view;
    e.view = cam.view;
    e.projection = cam.projection;
    e.viewport = {w, h};
    e.lightmap = baked_.lightmap.id;
    e.drawnKey = e.stillKey;
    e.drawnAt = view.time;
    device_.bindTarget(sceneTarget_);
    device_.viewport(0, 0, sceneWidth_, sceneHeight_);
    ++stats_.stillPictures;
}

void GlRenderer::drawStillBand(const SceneView& view, const ViewCamera& cam, CachedCamera& e) {
    const Camera& c = *cam.camera;
    // From the band under the camera outwards: the first, then one above, one below, ...
    int band = -1;
    while (band < 0 || band >= e.bands) {
        const int k = e.bandStep++;
        band = e.firstBand + ((k + 1) / 2) * (k % 2 ? 1 : -1);
    }
    const int ph = e.target.color.height, pw = e.target.color.width;
    const int y0 = band * e.bandRows, y1 = std::min(ph, y0 + e.bandRows);
    const float b = e.lo.y + (e.hi.y - e.lo.y) * float(y0) / float(ph);
    const float t = e.lo.y + (e.hi.y - e.lo.y) * float(y1) / float(ph);
    device_.bindTarget(&e.target);
    ViewCamera inBand = cam;
    inBand.viewport = {0, y0, pw, y1 - y0};
    const float nearClip = std::max(c.nearClip, 1e-4f);
    inBand.projection =
        glm::ortho(e.lo.x, e.hi.x, b, t, nearClip, std::max(c.farClip, nearClip * 1.001f));
    inBand.view = e.view;
    // The lamps that keep their place light the picture; a muzzle flash or a soldier's lamp
    // caught in it would stay on the map.
    stillView_.lights.clear();
    for (const ViewLight& l : view.lights)
        if (l.source && stationary(l.source->object())) stillView_.lights.push_back(l);
    stillView_.settings = view.settings;
    stillView_.lighting = view.lighting;
    stillView_.time = view.time;
    if (c.clearFlags != CameraClear::SolidColor) {  // the camera's own clear leaves depth
        device_.viewport(0, y0, pw, y1 - y0);
        device_.scissor(true, 0, y0, pw, y1 - y0);
        device_.clear(&c.backgroundColor, true);
    }
    drawCameraScene(stillView_, inBand, &e.still);
    if (e.fog.a > 0.0f) drawPlainQuad(inBand.viewport, e.fog);
    device_.scissor(false);
    e.drawnRows = e.drawnRows.x == e.drawnRows.y
                      ? glm::ivec2(y0, y1)
                      : glm::ivec2(std::min(e.drawnRows.x, y0), std::max(e.drawnRows.y, y1));
    if (++e.bandsDrawn == e.bands) device_.setDepth(e.target, false);
    device_.bindTarget(sceneTarget_);
    device_.viewport(0, 0, sceneWidth_, sceneHeight_);
    ++stats_.stillBands;
}

void GlRenderer::drawPlainQuad(const glm::ivec4& rect, const glm::vec4& color) {
    device_.viewport(rect.x, rect.y, rect.z, rect.w);
    device_.scissor(true, rect.x, rect.y, rect.z, rect.w);
    device_.depth(false, false);
    device_.blend(gl::Blend::Alpha);
    device_.cull(false, false);
    device_.useProgram(flat_->id);
    device_.set((*flat_)["uScreen"], glm::vec2(rect.z, rect.w));
    device_.set((*flat_)["uTex"], 0);
    device_.bindTexture(0, white_);
    quad_.clear();
    pushQuad(quad_, {0.0f, 0.0f}, {float(rect.z), float(rect.w)}, {0, 0}, {1, 1}, color, 0, 0);
    device_.drawStream(flatStream_, quad_.data(), quad_.size() * sizeof(float));
}

void GlRenderer::redrawCachedCamera(const SceneView& view, const ViewCamera& cam) {
    const Camera& c = *cam.camera;
    const int w = cam.viewport.z, h = cam.viewport.w;
    if (w <= 0 || h <= 0) return;
    CachedCamera& e = cachedCamera(c);
    e.frame = frame_;
    // The picture reaches a little past the viewport on every side, so that the camera's
    // move between redraws (a minimap following a running player) does not bare its edge;
    // whole pixels on each side, so that the picture's pixels fall on the window's. It
    // must fit in the target it is drawn in.
    const int mx =
        std::clamp(int(std::ceil(float(w) * 0.1f)), 0, std::max(0, (sceneWidth_ - w) / 2));
    const int my =
        std::clamp(int(std::ceil(float(h) * 0.1f)), 0, std::max(0, (sceneHeight_ - h) / 2));
    const int tw = std::min(w + 2 * mx, sceneWidth_), th = std::min(h + 2 * my, sceneHeight_);
    // A turn or a zoom can not be made up for by moving the picture: it is drawn anew.
    const bool due = !e.target.fbo || e.target.color.width != tw || e.target.color.height != th ||
                     view.time < e.drawnAt || view.time - e.drawnAt >= 1.0 / double(c.redrawRate) ||
                     e.projection != cam.projection || glm::mat3(e.view) != glm::mat3(cam.view);
    if (!due) return;
    device_.ensureTarget(e.target, tw, th, false);
    device_.bindTarget(sceneTarget_);  // making a target binds the window
    ViewCamera inPicture = cam;
    inPicture.viewport = {0, 0, tw, th};
    inPicture.projection =
        glm::scale(glm::mat4(1.0f), glm::vec3(float(w) / float(tw), float(h) / float(th), 1.0f)) *
        cam.projection;
    drawCameraScene(view, inPicture);
    device_.scissor(false);
    device_.copyTo(sceneTarget_, e.target, 0, 0, tw, th);
    device_.bindTarget(sceneTarget_);
    e.viewProj = inPicture.projection * inPicture.view;
    e.view = cam.view;
    e.projection = cam.projection;
    e.drawnAt = view.time;
}

void GlRenderer::drawCachedCamera(const SceneView& view, const ViewCamera& cam) {
    const Camera& c = *cam.camera;
    const int w = cam.viewport.z, h = cam.viewport.w;
    const CachedCamera* found = findCachedCamera(c);
    if (w <= 0 || h <= 0) return;
    if (!found || !found->target.fbo) {
        // The first picture is still to come: the camera's clear alone, so the view beneath
        // does not show through.
        if (c.clearFlags == CameraClear::SolidColor) {
            device_.scissor(true, cam.viewport.x, cam.viewport.y, w, h);
            device_.clear(&c.backgroundColor, true);
            device_.scissor(false);
        }
        return;
    }
    const CachedCamera& e = *found;

    // The picture's corners as the camera sees them now: exact for a camera that only moved
    // (the picture is a plane across its view; for a top-down orthographic one, the ground).
    const glm::mat4 toNow = cam.projection * cam.view * glm::inverse(e.viewProj);
    auto onScreen = [&](float x, float y) {
        glm::vec4 p = toNow * glm::vec4(x, y, 0.0f, 1.0f);
        p /= p.w;
        return glm::vec2(float(cam.viewport.x) + (p.x * 0.5f + 0.5f) * float(w),
                         float(cam.viewport.y) + (p.y * 0.5f + 0.5f) * float(h));
    };
    device_.viewport(0, 0, sceneWidth_, sceneHeight_);
    device_.scissor(true, cam.viewport.x, cam.viewport.y, w, h);
    if (c.clearFlags == CameraClear::SolidColor) device_.clear(&c.backgroundColor, true);
    device_.depth(false, false);
    device_.blend(gl::Blend::None);
    device_.cull(false, false);
    device_.useProgram(flat_->id);
    device_.set((*flat_)["uScreen"], glm::vec2(sceneWidth_, sceneHeight_));
    device_.set((*flat_)["uTex"], 0);
    device_.bindTexture(0, e.target.color);
    // Only the part of the picture under the viewport: a level's whole picture may be many
    // times the window, and the driver would set up all of it. Of a still picture still
    // being drawn, only its rows drawn so far.
    const glm::vec2 a = onScreen(-1.0f, -1.0f), b = onScreen(1.0f, 1.0f);
    glm::vec2 rows(0.0f, 1.0f);
    if (keepsStillPicture(c))
        rows = glm::vec2(e.drawnRows) / float(std::max(e.target.color.height, 1));
    const glm::vec2 low(a.x, a.y + (b.y - a.y) * rows.x), high(b.x, a.y + (b.y - a.y) * rows.y);
    const glm::vec2 from = glm::max(glm::min(low, high), glm::vec2(cam.viewport.x, cam.viewport.y));
    const glm::vec2 to =
        glm::min(glm::max(low, high), glm::vec2(cam.viewport.x + w, cam.viewport.y + h));
    if (from.x < to.x && from.y < to.y) {
        quad_.clear();
        pushQuad(quad_, from, to, (from - a) / (b - a), (to - a) / (b - a), glm::vec4(1), 0, 0);
        device_.drawStream(flatStream_, quad_.data(), quad_.size() * sizeof(float));
    }
    device_.viewport(cam.viewport.x, cam.viewport.y, w, h);
    drawMarkers(view, cam);
    device_.scissor(false);
}

void GlRenderer::dropUnusedCachedCameras() {
    // A camera not drawn this frame (gone with its scene, or switched off) gives its
    // picture back; one that comes back is drawn anew.
    for (auto it = cachedCameras_.begin(); it != cachedCameras_.end();) {
        if (it->frame == frame_) {
            ++it;
            continue;
        }
        device_.destroyTarget(it->target);
        it = cachedCameras_.erase(it);
    }
}

void GlRenderer::drawBillboards(const ViewCamera& cam, const std::vector<float>& vertices,
                                bool additive) {
    if (vertices.empty()) return;
    device_.useProgram(particle_->id);
    device_.set((*particle_)["uViewProj"], cam.projection * cam.view);
    device_.blend(additive ? gl::Blend::Additive : gl::Blend::Alpha);
    device_.drawStream(particleStream_, vertices.data(), vertices.size() * sizeof(float));
}

void GlRenderer::applyBlur(float strength, int width, int height) {
    // Half-size targets: cheaper, and the downscale blurs too.
    int w = std::max(1, width / 2), h = std::max(1, height / 2);
    device_.ensureTarget(blurA_, width, height);
    device_.ensureTarget(blurB_, w, h);
    device_.copyWindowTo(blurA_, 0, 0, width, height);
    device_.depth(false, false);
    device_.blend(gl::Blend::None);
    device_.useProgram(blur_->id);
    device_.set((*blur_)["uTex"], 0);
    auto pass = [&](const gl::Target* into, const gl::TextureId& from, int tw, int th,
                    glm::vec2 step) {
        device_.bindTarget(into);
        device_.viewport(0, 0, tw, th);
        device_.set((*blur_)["uScreen"], glm::vec2(tw, th));
        device_.set((*blur_)["uStep"], step);
        device_.bindTexture(0, from);
        quad_.clear();
        pushQuad(quad_, {0, 0}, {float(tw), float(th)}, {0, 0}, {1, 1}, glm::vec4(1), 0, 0);
        device_.drawStream(flatStream_, quad_.data(), quad_.size() * sizeof(float));
    };
    float s = strength * 0.5f;
    pass(&blurB_, blurA_.color, w, h, {s / float(width), 0.0f});
    pass(nullptr, blurB_.color, width, height, {0.0f, s / float(h)});
    device_.viewport(0, 0, width, height);
}

void GlRenderer::flush2d() {
    // The batch is a stretch of the vertices; all are uploaded at once at the end.
    const int end = int(batch_.size() / kFlatFloats);
    if (end > batchStart_)
        uiRanges_.push_back({batchTexture_, batchShapes_, batchStart_, end - batchStart_});
    batchStart_ = end;
}

void GlRenderer::drawUi(const DrawList2D& ui, int width, int height) {
    if (ui.items.empty()) return;
    device_.bindTarget(nullptr);
    device_.viewport(0, 0, width, height);
    device_.depth(false, false);
    device_.cull(false, false);
    device_.blend(gl::Blend::Alpha);
    device_.useProgram(flat_->id);
    device_.set((*flat_)["uScreen"], glm::vec2(width, height));
    device_.set((*flat_)["uTex"], 0);
    // Vertices of the whole list go up in one upload, then one draw per picture: a buffer
    // refilled between draws would make a software rasteriser finish the draws before.
    batch_.clear();
    uiRanges_.clear();
    batchStart_ = 0;
    batchTexture_ = white_.id;
    batchShapes_ = false;
    auto useTexture = [&](const gl::TextureId& t, bool shapes) {
        if (t.id == batchTexture_ && shapes == batchShapes_) return;
        flush2d();
        batchTexture_ = t.id;
        batchShapes_ = shapes;
    };
    for (auto& item : ui.items) {
        if (auto* r = std::get_if<DrawRect>(&item)) {
            if (r->color.a <= 0.0f) continue;
            float mode = r->shape == DrawShape::Disc   ? 2.0f
                         : r->shape == DrawShape::Ring ? 3.0f
                                                       : 0.0f;
            useTexture(r->image && !r->image->empty() ? texture(*r->image) : white_,
                       mode > 0.0f || r->dissolve > 0.0f);
            pushQuad(batch_, r->min, r->max, {r->uv.x, r->uv.y}, {r->uv.z, r->uv.w}, r->color, mode,
                     r->dissolve);
        } else if (auto* t = std::get_if<DrawText>(&item)) {
            if (t->color.a <= 0.0f || !font_.loaded()) continue;
            if (textIndex_ == textRuns_.size()) textRuns_.emplace_back();
            TextRun& run = textRuns_[textIndex_++];
            if (run.text != t->text || run.pixelSize != t->pixelSize || run.min != t->min ||
                run.max != t->max || run.anchor != t->anchor || run.atlasSize == 0) {
                run.text.assign(t->text);
                run.pixelSize = t->pixelSize;
                run.min = t->min;
                run.max = t->max;
                run.anchor = t->anchor;
                font_.layout(*t, run.atlasSize, run.quads);
                ++stats_.textLayouts;
            }
            const auto& quads = run.quads;
            const int size = run.atlasSize;
            if (quads.empty()) continue;
            auto& atlas = glyphAtlases_[size];
            if (!atlas.texture.id) {
                auto& a = font_.atlas(size);
                atlas.texture = device_.createTexture(font_.atlasWidth(a), font_.atlasHeight(a),
                                                      font_.atlasPixels(a).data(), 1, false, false);
                // The GPU's copy is the one drawn from; a megabyte at large sizes.
                font_.dropPixels(size);
            }
            atlas.lastFrame = frame_;
            useTexture(atlas.texture, false);
            for (auto& q : quads)
                pushQuad(batch_, q.min, q.max, q.uvMin, q.uvMax, t->color, 1.0f, 0.0f);
        }
    }
    flush2d();
    if (uiRanges_.empty()) return;
    device_.uploadStream(flatStream_, batch_.data(), batch_.size() * sizeof(float));
    bool shapesOn = false;
    for (const UiRange& r : uiRanges_) {
        if (r.shapes != shapesOn) {
            shapesOn = r.shapes;
            Program& p = shapesOn ? *shapes_ : *flat_;
            device_.useProgram(p.id);
            device_.set(p["uScreen"], glm::vec2(width, height));
            device_.set(p["uTex"], 0);
        }
        device_.bindTexture(0, gl::TextureId{r.texture, 0, 0});
        device_.drawStreamRange(flatStream_, r.first, r.count);
        ++stats_.uiBatches;
    }
}

Image8 GlRenderer::readFrame(int width, int height) {
    Image8 img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.rgba = device_.readPixels(0, 0, width, height);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace dusk
