// The GL renderer: draws one frame from a SceneView (cameras, lights, meshes, particles,
// minimap markers, camera effects) and a 2D draw list (the user interface) on the current
// context, through the thin layer in device.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/profile.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl/device.h"
#include "engine/render/gl/font.h"
#include "engine/render/gl/image_io.h"
#include "engine/render/scene_view.h"
#include "engine/render/visibility.h"

namespace dusk {

struct RenderStats {
    int cameras = 0;
    int meshes = 0;         // draw calls of meshes
    int skinned = 0;        // draw calls of skinned meshes (also counted in meshes)
    int culled = 0;         // meshes left out: outside their camera's view
    int lightsPerDraw = 0;  // summed over the mesh draws
    int lightUploads = 0;   // draws that needed a light set other than the draw before
    int textLayouts = 0;    // text runs laid out again this frame (changed or new)
    int particles = 0;
    int uiBatches = 0;
    int gpuMeshes = 0;      // meshes held on the GPU after the frame
    int glyphAtlases = 0;   // text sizes held on the GPU after the frame
    int stillPictures = 0;  // still pictures begun anew this frame (Camera::stillPicture)
    int stillBands = 0;     // bands of rows of still pictures drawn this frame
};

class Runtime;

class GlRenderer {
  public:
    explicit GlRenderer(gl::Api api);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the programs and loads the UI font. False with `error` when the context can
    // not draw; a missing font is only logged (text is then not drawn).
    bool init(std::string& error);

    void render(const SceneView& view, const DrawList2D& ui, int width, int height);
    // How many lamps (besides a directional light) each draw sums per pixel, 0 to
    // kMaxLightsPerDraw; a draw's further lamps are summed per vertex. Fewer is faster on a
    // software rasteriser or a phone, more gives sharper pools of light on large faces.
    static constexpr int kDefaultPixelLamps = 2;
    void setPixelLamps(int lamps);
    int pixelLamps() const { return pixelLamps_; }
    // The 3D view's resolution as a fraction of the window's, kMinRenderScale to 1: below 1
    // the cameras draw into an off-screen picture that is scaled up to the window, and the
    // interface is drawn over it at the window's own resolution, always sharp. A phone's
    // fill rate is what limits it; a quarter of the pixels is near a quarter of that cost.
    static constexpr float kMinRenderScale = 0.25f;
    // The largest still picture on a side (Camera::stillPicture): RGBA8, 16 MB at most.
    static constexpr int kMaxStillPicture = 2048;
    // Still pictures (Camera::stillPicture) are drawn from their camera's second frame on, a
    // band of rows a frame; whole, they are drawn at once in the frame they are due (a run
    // that draws a single frame, a screenshot).
    void setStillPicturesWhole(bool whole) { stillWhole_ = whole; }
    // The size of the camera's still picture, 0 x 0 when it has none.
    glm::ivec2 stillPictureSize(const Camera& camera) const;
    // Whether the camera's still picture is drawn whole (all its bands).
    bool stillPictureComplete(const Camera& camera) const;
    void setRenderScale(float scale);
    float renderScale() const { return renderScale_; }
    // Lit program variants (bits, see kLitShaded) the loaded scenes can ask for: each
    // material of their renderers, active or not (templates are copied in play), with every
    // light count and first light their lamps allow. A new variant bit is added here too.
    static void litVariantsFor(Runtime& rt, std::set<unsigned>& out);
    // Builds those variants now, the scene's load being the time for it: a driver's compile
    // in play is a hitch of tens of milliseconds. Each variant built later, in play, is
    // logged ("Renderer: built lit program variant ... in play").
    void prepareFor(Runtime& rt);
    // The variants the last prepareFor found, for warmUp on a worker's context.
    const std::vector<unsigned>& preparedVariants() const { return preparedVariants_; }
    // Draws each of `variants` once in each state the scenes draw lit meshes in (opaque and
    // blended; into a picture of its own too when `offscreen`), and the particle and
    // interface programs in theirs, each with a triangle of no area. A driver that compiles
    // a program's machine code at its first draw in a state (Mesa's software rasteriser)
    // keeps that code in its shader cache, where the window's context finds it at its own
    // first draw instead of compiling in play. For a renderer on a worker thread's context
    // of the window's pixel format; stops between draws once `stop` is set. Returns the
    // draws made.
    int warmUp(const std::vector<unsigned>& variants, bool offscreen,
               const std::atomic<bool>& stop);
    // Variants built by draws, not prepared (first use in play, or before any prepareFor).
    int variantsBuiltByDraws() const { return builtByDraws_; }
    // The window's picture as last drawn; empty for a size without pixels.
    Image8 readFrame(int width, int height);
    // Waits until the GPU has drawn everything asked of it (the profile's GPU wait).
    void finish() {
        ProfileScope p(ProfileSection::GpuWait);
        device_.finish();
    }

    gl::Device& device() { return device_; }
    gl::Font& font() { return font_; }
    const RenderStats& stats() const { return stats_; }

  private:
    struct Program;
    struct GpuMeshEntry {
        std::shared_ptr<const Asset> asset;  // kept alive while its buffers are held
        gl::GpuMesh gpu;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    // One mesh draw of a camera: what it draws, where, and what lights it.
    struct MeshDraw {
        const MeshRenderer* renderer;
        const GpuMeshEntry* mesh;
        glm::mat4 model;
        std::uint64_t key;  // opaque: depth band, texture, mesh
        float depth;        // along the camera's view
        unsigned texture;
        unsigned variant;  // of the lit program
        bool mirrored;
        LightPick lights;
        std::array<glm::vec3, 6> probe;  // kLitProbe: the light from +X, -X, +Y, -Y, +Z, -Z
    };
    // Lit program variants: what a material needs of the shader, and how many light slots
    // it has (bits 4-6: an index into kLightSlots, counts rounded up so that few variants
    // are built), the first of them a directional light or not.
    static constexpr unsigned kLitShaded = 1, kLitTextured = 2, kLitDissolve = 4, kLitFog = 8;
    static constexpr unsigned kLitSunFirst = 128, kLitRim = 256, kLitSkinned = 512;
    // Baked light instead of the ambient and the baked lamps: from the light map on its
    // second uv (still surfaces), or from the probe grid at the draw's centre (the rest).
    static constexpr unsigned kLitLightmap = 1024, kLitProbe = 2048, kLitVariants = 4096;
    static constexpr std::array<int, 8> kLightSlots{0, 1, 2, 4, 8, 8, 8, 8};
    static unsigned litSlotsFor(const SceneView& view, const LightPick& pick);
    // The bits a material asks for, the lights' apart.
    static unsigned materialBits(const Material& mat, bool fog);
    // A lit variant's program with its uniforms' places, the camera whose frame uniforms
    // it holds and the lights last uploaded to it.
    struct LitProgram {
        unsigned id = 0;
        bool failed = false;  // did not build (logged once)
        std::uint64_t cameraStamp = 0;
        bool lightsKnown = false;
        LightPick lights;
        int viewProj = -1, ambient = -1, cameraPos = -1, fogColor = -1, fogDensity = -1, tex = -1,
            viewDepth = -1;
        int lightPos = -1, lightDir = -1, lightColor = -1, model = -1, normalMat = -1;
        int color = -1, tiling = -1, emission = -1, dissolve = -1, dissolveEdge = -1, rim = -1;
        int bones = -1, lightmap = -1, probe = -1;
    };
    // The variant's program, made on first use; nullptr when it does not build (logged).
    LitProgram* litProgram(unsigned variant);
    LitProgram* buildLitProgram(unsigned variant);
    const GpuMeshEntry& gpuMesh(const std::shared_ptr<const Asset>& mesh);
    void dropUnusedMeshes();
    // Baked light (renderer_baked.cpp): the view's light map and its surfaces' meshes with
    // their second uv, made when a scene with another bake is drawn first.
    void useBakedLighting(const SceneView& view);
    const GpuMeshEntry* lightmappedMesh(const SceneView& view, const MeshRenderer& r);
    void bakedLight(const SceneView& view, const MeshRenderer& r, const Sphere& bounds,
                    MeshDraw& d);
    // Under baked light, a draw not on the light map takes the probe grid's light at its
    // centre (the probe variant and its six colours).
    void probeLight(const SceneView& view, const Material& mat, const Sphere& bounds,
                    unsigned& variant, std::array<glm::vec3, 6>& probe);
    void dropBakedLighting();
    const gl::TextureId& texture(const std::filesystem::path& file);
    void drawCamera(const SceneView& view, const ViewCamera& cam);
    // Clears the camera's viewport and draws its meshes and particles into the bound target.
    // A still pass draws `still`'s meshes alone, with no fog.
    void drawCameraScene(const SceneView& view, const ViewCamera& cam,
                         const std::vector<const MeshRenderer*>* still = nullptr);
    void drawMarkers(const SceneView& view, const ViewCamera& cam);
    // A camera with a redraw rate: its picture drawn anew when due (before the other
    // cameras, in the corner of the same target they draw into, then copied out: the
    // driver's code for that target's format serves both), and the last one shown where
    // the camera's move since then puts it.
    void redrawCachedCamera(const SceneView& view, const ViewCamera& cam);
    void drawCachedCamera(const SceneView& view, const ViewCamera& cam);
    void dropUnusedCachedCameras();
    struct CachedCamera;
    const CachedCamera* findCachedCamera(const Camera& camera) const;
    CachedCamera& cachedCamera(const Camera& camera);  // found or made
    // A still-picture camera (Camera::stillPicture): its picture of the still surfaces, drawn
    // straight into its own target when it is missing or what it shows has changed, a band
    // of rows a frame (a whole level's picture is several frames' worth of pixels).
    static bool keepsStillPicture(const Camera& camera);
    void updateStillPicture(const SceneView& view, const ViewCamera& cam);
    void startStillPicture(const SceneView& view, const ViewCamera& cam, CachedCamera& e);
    void drawStillBand(const SceneView& view, const ViewCamera& cam, CachedCamera& e);
    // A quad of `color` over the bound target's `rect` (x, y, width, height).
    void drawPlainQuad(const glm::ivec4& rect, const glm::vec4& color);
    // Gathers the opaque and transparent draws of `meshes` the camera sees.
    void collectDraws(const SceneView& view, const ViewCamera& cam,
                      const std::vector<const MeshRenderer*>& meshes);
    void drawMeshes(const SceneView& view, const ViewCamera& cam,
                    const std::vector<MeshDraw>& draws);
    // The variant's program in use, with this camera's frame uniforms; nullptr when it does
    // not build.
    LitProgram* beginLit(unsigned variant, const SceneView& view, const ViewCamera& cam);
    void setLights(LitProgram& p, unsigned variant, const SceneView& view, const LightPick& lights);
    void setMaterial(LitProgram& p, unsigned variant, const Material& mat, const glm::mat4& model);

    // Skinned meshes (skinned_draw.cpp): their own vertex layout and buffers, drawn after
    // the plain meshes of each pass with the lit program's skinned variant.
    struct GpuSkinEntry {
        std::shared_ptr<const Asset> asset;
        gl::GpuMesh gpu;
        std::vector<int> lodFirst, lodCount;  // stretches of the index buffer
    };
    struct SkinDraw {
        const SkinnedMeshRenderer* renderer;
        const GpuSkinEntry* mesh;
        glm::mat4 model;
        float depth;
        unsigned texture;
        unsigned variant;
        bool mirrored;
        int firstIndex, indexCount;
        int firstRow, bones;  // in boneRows_
        LightPick lights;
        std::array<glm::vec3, 6> probe;  // kLitProbe: as MeshDraw's
    };
    const GpuSkinEntry& gpuSkin(const std::shared_ptr<const Asset>& mesh);
    void dropUnusedSkins();
    void reserveSkinned();
    void collectSkinned(const SceneView& view, const ViewCamera& cam);
    void drawSkinned(const SceneView& view, const ViewCamera& cam,
                     const std::vector<SkinDraw>& draws);
    std::map<const Asset*, GpuSkinEntry> skins_;
    std::vector<SkinDraw> skinOpaque_, skinTransparent_;
    std::vector<glm::mat4> skinScratch_;
    std::vector<glm::vec4> boneRows_;  // three per bone, for every skinned draw of a camera
    void drawBillboards(const ViewCamera& cam, const std::vector<float>& vertices, bool additive);
    void applyBlur(float strength, int width, int height);
    void drawUi(const DrawList2D& ui, int width, int height);
    void flush2d();

    gl::Device device_;
    gl::Font font_;
    std::array<LitProgram, kLitVariants> lit_{};
    int pixelLamps_ = kDefaultPixelLamps;
    bool prepared_ = false;  // a scene's variants were built: a later build is in play
    std::vector<unsigned> preparedVariants_;
    int builtByDraws_ = 0;
    float renderScale_ = 1.0f;
    gl::Target scaled3d_;  // the 3D view below full resolution
    const gl::Target* sceneTarget_ =
        nullptr;                            // where the cameras draw this frame (nullptr: window)
    int sceneWidth_ = 0, sceneHeight_ = 0;  // its size
    struct CachedCamera {
        const Camera* camera = nullptr;
        gl::Target target;                       // the picture, a margin wider than the viewport
        glm::mat4 viewProj{1.0f};                // what drew it, margin included
        glm::mat4 view{1.0f}, projection{1.0f};  // the camera's own then
        double drawnAt = 0.0;
        std::uint64_t frame = 0;  // the last frame that showed it
        // A still picture's: its surfaces as of the view's mesh changes counted, a key of
        // that set (in no order), and the viewport and light map it was drawn for.
        std::uint64_t meshChanges = ~std::uint64_t(0);
        std::vector<const MeshRenderer*> still;
        std::uint64_t stillKey = 0, drawnKey = 0;
        glm::ivec2 viewport{0};
        unsigned lightmap = 0;
        // The picture's extent across the camera's view, its bands of rows, how many are
        // drawn (from the one under the camera outwards) and the fog laid over them.
        glm::vec2 lo{0.0f}, hi{0.0f};
        int bandRows = 0, bands = 0, bandsDrawn = 0, firstBand = 0, bandStep = 0;
        glm::vec4 fog{0.0f};
        glm::ivec2 drawnRows{0};  // the rows that hold the picture so far (the bands are next
                                  // to each other), shown; those outside are not yet drawn
        std::uint64_t since = 0;  // the frame the camera first showed in
    };
    std::vector<CachedCamera> cachedCameras_;
    SceneView stillView_;  // a still picture's view: the scene's, with its stationary lights
    std::string litError_;
    std::uint64_t cameraStamp_ = 0;  // counts cameras drawn, to know a program's uniforms
    float cameraFog_ = 0.0f;         // the fog density of the camera being drawn
    bool stillWhole_ = false;
    std::unique_ptr<Program> particle_, flat_, shapes_, blur_;
    gl::Stream particleStream_, flatStream_;
    gl::TextureId white_;
    gl::Target blurA_, blurB_;
    std::map<const Asset*, GpuMeshEntry> meshes_;
    struct BakedGpu {
        const StaticLighting* owner = nullptr;
        std::filesystem::path picture;
        gl::TextureId lightmap;  // none: the picture did not load, surfaces use the probes
        std::vector<GpuMeshEntry> surfaces;
    } baked_;
    std::map<std::string, gl::TextureId, std::less<>> textures_;
    // Lists kept from frame to frame, so a steady frame allocates nothing.
    std::vector<MeshDraw> opaque_, transparent_;
    std::vector<std::uint16_t> viewLights_;  // the camera's lights that reach into its view
    std::vector<float> blended_, added_, dots_, quad_;
    DrawList2D fade_;
    // Text runs as laid out last time, by their place among the frame's texts: a run is
    // laid out again only when its text, size, box or anchor changed.
    struct TextRun {
        std::string text;
        float pixelSize = 0.0f;
        glm::vec2 min{0.0f}, max{0.0f};
        TextAnchor anchor = TextAnchor::UpperLeft;
        int atlasSize = 0;
        std::vector<gl::GlyphQuad> quads;
    };
    std::vector<TextRun> textRuns_;
    std::size_t textIndex_ = 0;
    struct GlyphAtlas {
        gl::TextureId texture;
        std::uint64_t lastFrame = 0;  // the frame that last drew with it
    };
    void dropUnusedAtlases();
    std::map<int, GlyphAtlas> glyphAtlases_;  // by pixel size
    std::set<std::string> loggedGlErrors_;    // each kind is logged the first time only
    std::uint64_t frame_ = 0;
    std::vector<float> batch_;  // the 2D list's vertices
    unsigned batchTexture_ = 0;
    bool batchShapes_ = false;  // the batch under way has discs, rings or a dissolve
    int batchStart_ = 0;        // first vertex of the batch under way
    struct UiRange {
        unsigned texture;
        bool shapes;
        int first, count;
    };
    std::vector<UiRange> uiRanges_;
    RenderStats stats_;
};

}  // namespace dusk
