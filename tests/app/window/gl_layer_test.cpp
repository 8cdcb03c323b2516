// The GL layer against bad input, in this process: the renderer on a real context (SDL's
// offscreen driver with Mesa's software OpenGL, no display needed) given a window of no
// pixels, a mesh that names vertices it does not have, meshes made in code and text sizes
// that go away; and the font and picture readers given damaged files. Renderer cases are skipped
// when no offscreen context can be had.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl/font.h"
#include "engine/render/gl/image_io.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

std::vector<char> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

int linesWith(const std::string& fragment) {
    int n = 0;
    for (const LogLine& l : Log::lines()) n += l.text.find(fragment) != std::string::npos;
    return n;
}

class GlRendererTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerRenderComponents();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (!up) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) GTEST_SKIP() << "no offscreen OpenGL context: " << SDL_GetError();
        renderer = std::make_unique<GlRenderer>(gl::Api::Core33);
        std::string error;
        ASSERT_TRUE(renderer->init(error)) << error;
        auto* cam = rt->createObject("Cam")->addComponent<Camera>();
        cam->object().localPosition = {0, 0, -5};
        effects = cam->object().addComponent<CameraEffects>();
    }
    void TearDown() override {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        RuntimeTest::TearDown();
    }
    void draw(int width = 64, int height = 64) {
        renderer->render(gatherScene(*rt, width, height), {}, width, height);
    }
    // An object showing a mesh made in code.
    GameObject* showing(std::shared_ptr<Mesh> mesh) {
        auto* r = rt->createObject(mesh->name)->addComponent<MeshRenderer>();
        r->mesh = AssetRef<Mesh>(std::shared_ptr<const Mesh>(std::move(mesh)));
        return &r->object();
    }
    std::shared_ptr<Mesh> triangle(const char* name, std::vector<std::uint32_t> indices) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
        m->indices = std::move(indices);
        m->computeBounds();
        return m;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    CameraEffects* effects = nullptr;
};

TEST_F(GlRendererTest, AWindowOfNoPixelsDrawsAndReadsNothing) {
    effects->blurFor(5.0f);  // the blur divides by the size
    frames(1);
    for (auto [w, h] : {std::pair{0, 0}, {0, 720}, {-1, 720}, {1280, -3}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        draw(w, h);
        EXPECT_EQ(renderer->device().takeError(), "");
        Image8 frame = renderer->readFrame(w, h);
        EXPECT_EQ(frame.width, 0);
        EXPECT_TRUE(frame.rgba.empty());
    }
    draw();
    EXPECT_EQ(renderer->readFrame(64, 64).rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(renderer->device().takeError(), "");
}

TEST_F(GlRendererTest, AMeshThatNamesMissingVerticesIsReportedOnceAndNotDrawn) {
    showing(triangle("broken", {0, 1, 7}));
    showing(triangle("ragged", {0, 1, 2, 0}));
    frames(1);
    Log::clearLines();
    draw();
    draw();
    EXPECT_EQ(linesWith("Renderer: mesh \"broken\" has 3 indices that are not whole triangles "
                        "of its 3 vertices; it is not drawn"),
              1);
    EXPECT_EQ(linesWith("Renderer: mesh \"ragged\""), 1);
    EXPECT_EQ(renderer->device().takeError(), "");
    EXPECT_EQ(linesWith("GL error"), 0);
}

// Lamps past the per-pixel budget are summed at the vertices, not left out: three lamps of
// three colours light the wall in front of the camera with any budget, and changing the
// budget between frames makes the programs again without a GL error.
TEST_F(GlRendererTest, LampsBeyondThePerPixelBudgetStillLightTheirSurfaces) {
    auto* wall = rt->createObject("Wall")->addComponent<MeshRenderer>();
    wall->mesh = AssetRef<Mesh>(builtinMesh("box"));
    wall->object().localScale = {6, 6, 0.1f};
    const glm::vec3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        auto* lamp = rt->createObject("Lamp")->addComponent<Light>();
        lamp->type = LightType::Point;
        lamp->range = 20.0f;
        lamp->color = glm::vec4(colours[i], 1.0f);
        lamp->object().localPosition = {float(i - 1), 0, -2};
    }
    frames(1);
    for (int budget : {8, 1, 0, 2}) {
        SCOPED_TRACE("per-pixel lamps: " + std::to_string(budget));
        renderer->setPixelLamps(budget);
        EXPECT_EQ(renderer->pixelLamps(), budget);
        draw();
        const Image8 frame = renderer->readFrame(64, 64);
        const std::size_t centre = (32u * 64u + 32u) * 4u;  // ambient alone gives under 80
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(int(frame.rgba[centre + std::size_t(c)]), 110) << "channel " << c;
        EXPECT_EQ(renderer->device().takeError(), "");
    }
}

// Fog thickens with the depth in front of the camera: a wall square to the view is fogged
// alike at its middle and its corners (by distance, a corner here would be 80, not 128).
TEST_F(GlRendererTest, FogGoesByDepthSoAWallSquareToTheViewIsFoggedEvenly) {
    auto* settings = rt->createObject("Settings")->addComponent<RenderSettings>();
    settings->fog = true;
    settings->fogColor = {0, 0, 0, 1};
    settings->fogDensity = std::sqrt(std::log(2.0f)) / 4.95f;  // half the colour at the wall
    auto* wall = rt->createObject("Wall")->addComponent<MeshRenderer>();
    wall->mesh = AssetRef<Mesh>(builtinMesh("box"));
    wall->material.unlit = true;
    wall->object().localScale = {8, 8, 0.1f};  // its face 4.95 m in front of the camera
    frames(1);
    draw();
    const Image8 frame = renderer->readFrame(64, 64);
    for (auto [x, y] : {std::pair{32, 32}, {2, 2}, {61, 61}, {2, 61}}) {
        const std::size_t at = (std::size_t(y) * 64u + std::size_t(x)) * 4u;
        EXPECT_NEAR(int(frame.rgba[at]), 128, 6) << "pixel " << x << "," << y;
    }
    EXPECT_EQ(renderer->device().takeError(), "");
}

TEST_F(GlRendererTest, ARimGlowsInItsColourWithNoLightAndMostAtTheSilhouette) {
    auto ball = [&](float x, glm::vec4 rim) {
        auto* r = rt->createObject("Ball")->addComponent<MeshRenderer>();
        r->mesh = AssetRef<Mesh>(builtinMesh("sphere"));
        r->material.color = {0, 0, 0, 1};  // black: whatever light there is gives nothing
        r->material.rim = rim;
        r->object().localPosition = {x, 0, 0};
        r->object().localScale = {1.8f, 1.8f, 1.8f};
    };
    ball(-1.2f, {0.8f, 0.1f, 0.05f, 0.25f});
    ball(1.2f, {0, 0, 0, 0});
    frames(1);
    draw();
    const Image8 frame = renderer->readFrame(64, 64);
    auto red = [&](int x, int y) {
        return int(frame.rgba[(std::size_t(y) * 64u + std::size_t(x)) * 4u]);
    };
    auto green = [&](int x, int y) {
        return int(frame.rgba[(std::size_t(y) * 64u + std::size_t(x)) * 4u + 1u]);
    };
    // Find each ball's middle on the centre row as the run of pixels it covers (the view's
    // x may be mirrored): the glowing one is the row's reddest stretch.
    int brightest = 0, at = 0;
    for (int x = 0; x < 64; ++x)
        if (red(x, 32) > brightest) brightest = red(x, 32), at = x;
    ASSERT_GT(brightest, 100) << "the silhouette glows";
    int first = at, last = at;
    while (first > 0 && red(first - 1, 32) > 10) --first;
    while (last < 63 && red(last + 1, 32) > 10) ++last;
    const int middle = (first + last) / 2;
    EXPECT_GT(red(middle, 32), 25) << "a little glow on the faces towards the camera";
    EXPECT_LT(red(middle, 32), brightest - 40);
    EXPECT_GT(red(middle, 32), 3 * green(middle, 32));
    // The other ball, without a rim, stays black: it stands mirrored about the middle.
    EXPECT_LT(red(63 - middle, 32), 12);
    EXPECT_EQ(renderer->device().takeError(), "");
}

// What a scene can ask of the lit program is built at its load: lamps that switch on, a
// body that starts to dissolve and a sun over them all draw with prepared programs. A
// material changed in play to one nothing prepared is still drawn, and said.
TEST_F(GlRendererTest, APreparedSceneBuildsNoProgramInPlay) {
    auto* sun = rt->createObject("Sun")->addComponent<Light>();
    sun->type = LightType::Directional;
    std::vector<GameObject*> lamps;
    for (int i = 0; i < 5; ++i) {
        auto* lamp = rt->createObject("Lamp")->addComponent<Light>();
        lamp->type = LightType::Point;
        lamp->range = 20.0f;
        lamp->object().localPosition = {float(i - 2), 0, -2};
        lamp->object().setActive(false);
        lamps.push_back(&lamp->object());
    }
    auto* fog = rt->createObject("Settings")->addComponent<RenderSettings>();
    fog->fog = true;
    auto* wall = rt->createObject("Wall")->addComponent<MeshRenderer>();
    wall->mesh = AssetRef<Mesh>(builtinMesh("box"));
    wall->object().localScale = {6, 6, 0.1f};
    auto* body = rt->createObject("Body")->addComponent<MeshRenderer>();
    body->mesh = AssetRef<Mesh>(builtinMesh("sphere"));
    body->material.rim = {0.8f, 0.1f, 0.05f, 0.25f};
    auto* dissolve = body->object().addComponent<Dissolve>();
    dissolve->duration = 0.2f;
    body->object().setActive(false);
    // One fading in as it wakes (the main menu's figure) starts dissolved and ends whole.
    GameObject* arriving = rt->createObject("Arrival");
    arriving->setActive(false);
    auto* arrival = arriving->addComponent<MeshRenderer>();
    arrival->mesh = AssetRef<Mesh>(builtinMesh("sphere"));
    arrival->material.unlit = true;  // a material of its own: no other draw has its variant
    arrival->material.rim = {0.1f, 0.6f, 0.9f, 0.5f};
    arriving->localPosition = {1.5f, 0, -1};
    auto* fadeIn = arriving->addComponent<Dissolve>();
    fadeIn->duration = 0.05f;
    fadeIn->amount = 1.0f;
    fadeIn->dissolveOut = false;
    fadeIn->playOnAwake = true;
    arriving->setActive(true);
    frames(1);
    renderer->prepareFor(*rt);
    const int before = renderer->variantsBuiltByDraws();
    Log::clearLines();
    draw();
    for (GameObject* lamp : lamps) {
        lamp->setActive(true);  // one to six lights on the wall: every slot count
        frames(1);
        draw();
    }
    body->object().setActive(true);
    dissolve->play(true);
    for (int i = 0; i < 6; ++i) {
        frames(1);
        draw();
    }
    EXPECT_EQ(renderer->variantsBuiltByDraws(), before);
    EXPECT_EQ(linesWith("in play"), 0);

    wall->material.unlit = true;  // unlit with fog: nothing in the scene was
    frames(1);
    draw();
    EXPECT_EQ(renderer->variantsBuiltByDraws(), before + 1);
    EXPECT_EQ(linesWith("Renderer: built lit program variant"), 1);
    EXPECT_EQ(renderer->device().takeError(), "");
}

// A camera with a redraw rate shows its last picture between redraws, moved as the camera
// moved: the same picture as a camera drawing every frame, give or take an edge's pixel.
TEST_F(GlRendererTest, ACameraBetweenRedrawsShowsItsPictureMovedWithIt) {
    auto* cam = rt->findObjectOfType<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 3.0f;
    cam->backgroundColor = {0, 0, 0, 1};
    cam->viewportRect = {0.25f, 0.25f, 0.5f, 0.5f};  // 32 pixels a side, room for a margin
    for (float x : {-1.5f, 1.0f}) {
        auto* r = rt->createObject("Post")->addComponent<MeshRenderer>();
        r->mesh = AssetRef<Mesh>(builtinMesh("box"));
        r->material.unlit = true;
        r->material.color = {1, 0.5f + x * 0.2f, 0.2f, 1};
        r->object().localPosition = {x, 0.3f * x, 0};
    }
    auto pictureAt = [&](float x, float rate) {
        cam->redrawRate = rate;
        cam->object().localPosition = {x, 0, -5};
        frames(1);
        draw();
        return renderer->readFrame(64, 64);
    };
    const Image8 expected = pictureAt(0.375f, 0.0f);  // two pixels
    pictureAt(0.0f, 5.0f);
    EXPECT_EQ(renderer->stats().cameras, 1) << "the first frame draws the picture";
    const Image8 moved = pictureAt(0.375f, 5.0f);
    EXPECT_EQ(renderer->stats().cameras, 0) << "a sixtieth of a second on: not due";
    int differing = 0;
    for (std::size_t i = 0; i < moved.rgba.size(); i += 4)
        differing += std::abs(int(moved.rgba[i + 1]) - int(expected.rgba[i + 1])) > 40;
    EXPECT_LT(differing, 20) << "of 1024 pixels in the view";
    frames(12);  // past a fifth of a second
    draw();
    EXPECT_EQ(renderer->stats().cameras, 1);
    cam->object().localRotation = glm::quat(glm::vec3(0.0f, 0.0f, 0.3f));
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().cameras, 1) << "a turn is drawn anew at once";
    // Below full resolution the picture is drawn in the smaller target and shown alike.
    auto coloured = [](const Image8& f) {
        int n = 0;
        for (std::size_t i = 0; i < f.rgba.size(); i += 4) n += f.rgba[i] > 128;
        return n;
    };
    const int full = coloured(renderer->readFrame(64, 64));
    renderer->setRenderScale(0.5f);
    for (int i = 0; i < 2; ++i) {  // the frame it is made in, and one with the picture kept
        frames(1);
        draw();
        EXPECT_NEAR(coloured(renderer->readFrame(64, 64)), full, full / 4 + 4) << "frame " << i;
    }
    EXPECT_EQ(renderer->device().takeError(), "");
}

// A still-picture camera draws the level's still surfaces once, all of them, and shows the
// part under it as it moves: a post far outside its first view comes into view without a
// redraw. The picture is drawn from the second frame on, a band of rows a frame, the one
// under the camera first.
// Something that moves (here an object with a marker, as a soldier has) is not in the
// picture; a still surface switched on later, a turn or a zoom draw it anew.
TEST_F(GlRendererTest, AStillPictureHoldsTheWholeStillLevelAndIsDrawnOnlyWhenItChanges) {
    auto* cam = rt->findObjectOfType<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 3.0f;
    cam->backgroundColor = {0, 0, 0, 1};
    cam->viewportRect = {0.25f, 0.25f, 0.5f, 0.5f};
    auto box = [&](const char* name, glm::vec4 colour, float x) {
        auto* r = rt->createObject(name)->addComponent<MeshRenderer>();
        r->mesh = AssetRef<Mesh>(builtinMesh("box"));
        r->material.unlit = true;
        r->material.color = colour;
        r->object().localPosition = {x, 0, 0};
        return &r->object();
    };
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    box("Post", red, 0.0f);
    box("FarPost", red, 12.0f);
    box("Tower", red, 0.0f)->localPosition = {0, 14, 0};  // a second band of rows
    GameObject* soldier = box("Soldier", green, 1.5f);
    soldier->addComponent<MinimapMarker>();
    GameObject* later = box("Shed", blue, -1.5f);
    later->setActive(false);
    auto count = [&](const glm::vec4& colour) {
        const Image8 f = renderer->readFrame(64, 64);
        int n = 0;
        for (std::size_t i = 0; i < f.rgba.size(); i += 4) {
            bool match = true;
            for (int k = 0; k < 3; ++k) match &= (f.rgba[i + k] > 128) == (colour[k] > 0.5f);
            n += match;
        }
        return n;
    };
    auto frameAt = [&](float x, bool still) {
        cam->stillPicture = still;
        cam->object().localPosition = {x, 0, -5};
        frames(1);
        draw();
        return count(red);
    };
    // Each position as a camera drawing every frame sees the still posts, give or take an
    // edge's pixel.
    std::vector<int> expected;
    for (float x : {0.0f, 0.4f, 6.0f, 12.0f}) {
        expected.push_back(frameAt(x, false));
        if (x == 0.0f) {
            EXPECT_GT(count(green), 0) << "the camera drawing every frame sees the soldier";
        }
    }
    ASSERT_GT(expected[0], 20);
    ASSERT_EQ(expected[2], 0);
    EXPECT_EQ(frameAt(0.0f, true), 0) << "the first picture waits for the second frame";
    EXPECT_EQ(renderer->stats().stillPictures, 0);
    EXPECT_NEAR(frameAt(0.0f, true), expected[0], 12) << "the band under the camera comes first";
    EXPECT_EQ(renderer->stats().stillPictures, 1);
    EXPECT_FALSE(renderer->stillPictureComplete(*cam));
    EXPECT_EQ(count(green), 0) << "the soldier is not in the still picture";
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().stillBands, 1);
    EXPECT_TRUE(renderer->stillPictureComplete(*cam));
    const glm::ivec2 size = renderer->stillPictureSize(*cam);
    EXPECT_GT(size.x, 12 * 32 / 6) << "the picture reaches the far post, at the camera's density";
    EXPECT_LE(size.x, 15 * 32 / 6);
    int i = 0;
    for (float x : {0.0f, 0.4f, 6.0f, 12.0f}) {
        SCOPED_TRACE("camera at " + std::to_string(x));
        EXPECT_NEAR(frameAt(x, true), expected[std::size_t(i++)], 12);
        EXPECT_EQ(renderer->stats().stillBands, 0) << "a camera that only moved";
        EXPECT_EQ(renderer->stats().cameras, 0);
    }
    frameAt(0.0f, true);
    later->setActive(true);
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().stillPictures, 1) << "a still surface switched on";
    EXPECT_GT(count(blue), 20);
    for (bool on : {false, true}) {  // a moving thing's renderer leaves and comes back
        soldier->setActive(on);
        frames(1);
        draw();
        EXPECT_EQ(renderer->stats().stillPictures, 0) << "the still set is the same";
    }
    cam->orthographicSize = 4.0f;
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().stillPictures, 1) << "a zoom is drawn anew";
    EXPECT_FALSE(renderer->stillPictureComplete(*cam));
    renderer->setStillPicturesWhole(true);  // a screenshot's single frame
    cam->orthographicSize = 3.0f;
    frames(1);
    draw();
    EXPECT_TRUE(renderer->stillPictureComplete(*cam));
    EXPECT_EQ(renderer->stats().stillBands, 2);
    cam->object().localRotation = glm::quat(glm::vec3(0.0f, 0.0f, 0.3f));
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().stillPictures, 1) << "a turn is drawn anew";
    EXPECT_EQ(renderer->device().takeError(), "");
}

// Below full resolution the scene is drawn smaller and scaled up to the whole window, while
// the interface keeps the window's own pixels: a line one pixel wide stays one pixel wide.
TEST_F(GlRendererTest, TheRenderScaleShrinksTheSceneButNotTheInterface) {
    auto* r = rt->createObject("Block")->addComponent<MeshRenderer>();
    r->mesh = AssetRef<Mesh>(builtinMesh("box"));
    r->material.unlit = true;
    r->object().localScale = {2, 2, 2};
    rt->findObjectOfType<Camera>()->backgroundColor = {0, 0, 0, 1};
    frames(1);
    DrawList2D ui;
    ui.rect(plainRect({31, 0}, {32, 64}, {0, 0, 1, 1}));
    auto lit = [](const Image8& f) {
        int n = 0;
        for (std::size_t i = 0; i < f.rgba.size(); i += 4) n += f.rgba[i] > 128;
        return n;
    };
    renderer->render(gatherScene(*rt, 64, 64), ui, 64, 64);
    const int full = lit(renderer->readFrame(64, 64));
    ASSERT_GT(full, 200);
    renderer->setRenderScale(0.0f);
    EXPECT_EQ(renderer->renderScale(), GlRenderer::kMinRenderScale);
    for (float scale : {0.5f, 0.3f, 1.0f}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        renderer->setRenderScale(scale);
        renderer->render(gatherScene(*rt, 64, 64), ui, 64, 64);
        const Image8 f = renderer->readFrame(64, 64);
        EXPECT_NEAR(lit(f), full, full / 6) << "the block covers the same part of the window";
        for (int y : {5, 32, 60}) {
            auto blue = [&](int x) {
                return int(f.rgba[(std::size_t(y) * 64u + std::size_t(x)) * 4u + 2u]);
            };
            EXPECT_GT(blue(31), 240);
            EXPECT_EQ(f.rgba[(std::size_t(y) * 64u + 30u) * 4u + 2u],
                      f.rgba[(std::size_t(y) * 64u + 30u) * 4u])
                << "the scene beside it is grey";
        }
        EXPECT_EQ(renderer->device().takeError(), "");
    }
}

TEST_F(GlRendererTest, MeshesMadeInCodeGiveTheirBuffersBackWhenTheirObjectsGo) {
    showing(triangle("kept", {0, 1, 2}));
    GameObject* shard = showing(triangle("shard", {0, 1, 2}));
    frames(1);
    draw();
    const int before = renderer->stats().gpuMeshes;
    rt->destroy(shard);
    frames(1);
    draw();
    EXPECT_EQ(renderer->stats().gpuMeshes, before - 1);
}

TEST_F(GlRendererTest, TextSizesThatAreNoLongerDrawnGiveTheirAtlasesBack) {
    // A window dragged larger draws its texts at one pixel size after another.
    auto text = [](float size) {
        DrawList2D ui;
        ui.text({{0, 0}, {64, 64}, "Duskline", size, TextAnchor::UpperLeft, glm::vec4(1.0f)});
        return ui;
    };
    const SceneView view = gatherScene(*rt, 64, 64);
    for (int size = 20; size < 30; ++size) renderer->render(view, text(float(size)), 64, 64);
    EXPECT_EQ(renderer->stats().glyphAtlases, 10);
    // Ten seconds of frames at the final size: only its atlas is left.
    for (int i = 0; i < 601; ++i) renderer->render(view, text(29), 64, 64);
    EXPECT_EQ(renderer->stats().glyphAtlases, 1);
    EXPECT_EQ(renderer->device().takeError(), "");
}

// An error that recurs every frame is logged the first time only, and each kind once.
TEST_F(GlRendererTest, ARecurringGlErrorIsLoggedOncePerKind) {
    using Enable = void (*)(unsigned);
    using Viewport = void (*)(int, int, int, int);
    auto enable = reinterpret_cast<Enable>(SDL_GL_GetProcAddress("glEnable"));
    auto viewport = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
    ASSERT_TRUE(enable && viewport);
    frames(1);
    Log::clearLines();
    for (int i = 0; i < 5; ++i) {
        draw();
        enable(0xffffu);  // GL_INVALID_ENUM, reported with the next frame
        draw();
        viewport(0, 0, -1, -1);  // GL_INVALID_VALUE
    }
    draw();
    EXPECT_EQ(linesWith("GL error 0x0500"), 1);
    EXPECT_EQ(linesWith("GL error 0x0501"), 1);
}

TEST(FontFile, DamagedFilesAreRefusedNamingTheFile) {
    const fs::path good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(good)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const fs::path dir = test::makeTempDir("duskline-font");
    const std::vector<char> whole = bytesOf(good);
    gl::Font font;
    std::string error;
    // Cut off anywhere (a broken download, a full disk), or no font at all.
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(11), std::size_t(78),
                               std::size_t(300), whole.size() / 2}) {
        SCOPED_TRACE(length);
        write(dir / "cut.ttf", std::vector<char>(whole.begin(), whole.begin() + long(length)));
        error.clear();
        EXPECT_FALSE(font.load(dir / "cut.ttf", error));
        EXPECT_NE(error.find("font " + (dir / "cut.ttf").string() + " is damaged"),
                  std::string::npos)
            << error;
    }
    write(dir / "text.ttf", std::vector<char>(4000, 'x'));
    EXPECT_FALSE(font.load(dir / "text.ttf", error));
    EXPECT_FALSE(font.load(dir / "missing.ttf", error));
    EXPECT_NE(error.find("can not read font " + (dir / "missing.ttf").string()), std::string::npos)
        << error;
    EXPECT_FALSE(font.loaded());

    // A damaged or missing DUSKLINE_FONT is said, and the packaged font draws the text.
    const char* before = std::getenv("DUSKLINE_FONT");
    const std::string saved = before ? before : "";
    for (const fs::path& named : {dir / "cut.ttf", dir / "missing.ttf"}) {
        setenv("DUSKLINE_FONT", named.c_str(), 1);
        gl::Font fallback;
        EXPECT_TRUE(fallback.loadDefault(error));
        EXPECT_NE(error.find(named.string()), std::string::npos) << error;
        EXPECT_NE(error.find("using " + good.string() + " instead"), std::string::npos) << error;
        EXPECT_GT(fallback.lineWidth("Rank 3", 24), 20.0f);
    }
    if (before)
        setenv("DUSKLINE_FONT", saved.c_str(), 1);
    else
        unsetenv("DUSKLINE_FONT");

    EXPECT_TRUE(font.load(good, error)) << error;
    fs::remove_all(dir);
}

// Bytes changed anywhere in a real font: each copy is refused or loads, and one that loads
// bakes and lays out text within its atlas (the sanitizer build checks every access).
TEST(FontFile, CorruptedFontsLoadOrFailButNeverReadOutOfBounds) {
    const fs::path good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(good)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::vector<char> whole = bytesOf(good);
    std::mt19937 pick(7);
    for (int round = 0; round < 24; ++round) {
        std::string bytes(whole.begin(), whole.end());
        // The table directory and the first tables take most hits: that is where the
        // offsets and lengths are.
        for (int hit = 0; hit < 8; ++hit) {
            const std::size_t at = hit < 4 ? pick() % 512 : pick() % bytes.size();
            bytes[at] = char(pick());
        }
        gl::Font font;
        std::string error;
        if (!font.loadBytes(bytes, "corrupt.ttf", error)) {
            EXPECT_NE(error.find("corrupt.ttf is damaged"), std::string::npos) << error;
            continue;
        }
        DrawText run;
        run.text = "Mission 1: reach the gate \xc3\xa9";
        run.min = {0, 0};
        run.max = {200, 100};
        run.pixelSize = 18;
        int size = 0;
        for (const gl::GlyphQuad& q : font.layout(run, size)) {
            EXPECT_GE(q.uvMin.x, 0.0f);
            EXPECT_LE(q.uvMax.x, 1.0f);
        }
        const auto& atlas = font.atlas(size);
        EXPECT_EQ(font.atlasPixels(atlas).size(),
                  std::size_t(font.atlasWidth(atlas)) * std::size_t(font.atlasHeight(atlas)));
    }
}

// A font whose line is one font unit high scales every glyph to tens of thousands of
// pixels: such glyphs are measured and left out before anything is drawn (drawing them
// first took minutes and gigabytes; the fuzzer found it).
TEST(FontFile, GlyphsScaledBeyondReasonAreLeftOutBeforeTheyAreDrawn) {
    const fs::path good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(good)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::vector<char> whole = bytesOf(good);
    std::string bytes(whole.begin(), whole.end());
    auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
        return v;
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        bytes[at] = char(v >> 8);
        bytes[at + 1] = char(v & 0xff);
    };
    for (std::uint32_t i = 0, n = be(4, 2); i < n; ++i) {
        const std::size_t record = 12 + 16 * std::size_t(i);
        const std::size_t table = be(record + 8, 4);
        const std::string tag = bytes.substr(record, 4);
        if (tag == "hhea") put16(table + 4, 1), put16(table + 6, 0);  // ascender, descender
        if (tag == "OS/2")  // typo and win ascender and descender
            put16(table + 68, 1), put16(table + 70, 0), put16(table + 74, 1), put16(table + 76, 0);
    }
    gl::Font font;
    std::string error;
    ASSERT_TRUE(font.loadBytes(bytes, "tiny-line.ttf", error)) << error;
    const auto& atlas = font.atlas(16);
    EXPECT_LE(font.atlasWidth(atlas), 4096);
    DrawText run;
    run.text = "Mission";
    run.max = {200, 50};
    run.pixelSize = 16;
    int size = 0;
    EXPECT_TRUE(font.layout(run, size).empty()) << "every glyph is far too big to draw";
}

TEST(PictureFile, DamagedOrOversizedPicturesAreRefusedBeforeDecoding) {
    const fs::path dir = test::makeTempDir("duskline-picture");
    Image8 one;
    one.width = one.height = 1;
    one.rgba = {10, 20, 30, 255};
    std::string error;
    ASSERT_TRUE(writePng(dir / "one.png", one, error)) << error;
    const std::vector<char> png = bytesOf(dir / "one.png");
    ASSERT_GT(png.size(), 24u);
    // The header's width and height, with its checksum made to match again.
    auto sized = [&](std::uint32_t w, std::uint32_t h) {
        std::vector<char> b = png;
        for (std::size_t i = 0; i < 4; ++i) {
            b[16 + i] = char(w >> (24 - 8 * i));
            b[20 + i] = char(h >> (24 - 8 * i));
        }
        std::uint32_t crc = 0xffffffffu;
        for (std::size_t i = 12; i < 29; ++i) {  // chunk type and data
            crc ^= std::uint8_t(b[i]);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        for (std::size_t i = 0; i < 4; ++i) b[29 + i] = char(crc >> (24 - 8 * i));
        return b;
    };
    // Signature and header, then a zero-length image data chunk and the end chunk.
    auto emptyData = [&] {
        std::vector<char> b(png.begin(), png.begin() + 33);
        const char tail[] = "\0\0\0\0IDAT\x35\xaf\x06\x1e\0\0\0\0IEND\xae\x42\x60\x82";
        b.insert(b.end(), tail, tail + sizeof tail - 1);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
        const char* fragment;
    };
    const Case cases[] = {
        {"empty", {}, "is damaged or not a picture"},
        {"cut off", std::vector<char>(png.begin(), png.begin() + 40), "is damaged"},
        {"no pixels", sized(0, 0), "is damaged"},
        {"only an empty image data chunk", emptyData(), "is damaged"},
        // A few bytes that claim a picture of a gigabyte.
        {"vast", sized(16000, 16000), "is 16000x16000 pixels; pictures have at most 8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dir / "bad.png", c.bytes);
        Image8 out;
        error.clear();
        EXPECT_FALSE(loadImage(dir / "bad.png", out, error));
        EXPECT_NE(error.find((dir / "bad.png").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_TRUE(out.rgba.empty());
    }
    Image8 back;
    EXPECT_TRUE(loadImage(dir / "one.png", back, error)) << error;
    EXPECT_EQ(back.rgba, one.rgba);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dusk
