// Skinned meshes drawn by the GL renderer on an offscreen context (SDL's offscreen driver with
// Mesa's software OpenGL), in both the desktop's and the phones' API: a bar of two bones bends on
// screen when its upper bone turns, a figure is culled by its posed bounds, and far away the lower
// level of detail is drawn. Skipped when no offscreen context can be had. With DUSK_SKIN_SHOTS set
// to a folder, the pictures are written there to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "app/alloc_count.h"
#include "engine/animation/animation.h"
#include "engine/render/gl/image_io.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"
#include "engine/render/skinned_mesh.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

const fs::path kSkinData =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "skin";

class SkinnedDrawTest : public test::RuntimeTest, public ::testing::WithParamInterface<gl::Api> {
  protected:
    static constexpr int kSide = 96;

    void SetUp() override {
        RuntimeTest::SetUp();
        registerRenderComponents();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (!up) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
        const bool es = GetParam() == gl::Api::Es30;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        window =
            SDL_CreateWindow("test", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) GTEST_SKIP() << "no offscreen OpenGL context: " << SDL_GetError();
        renderer = std::make_unique<GlRenderer>(GetParam());
        std::string error;
        ASSERT_TRUE(renderer->init(error)) << error;
        camera = rt->createObject("Cam")->addComponent<Camera>();
        camera->object().localPosition = {0, 1, -5};
        camera->backgroundColor = {0, 0, 0, 1};
        database = std::make_unique<AssetDatabase>(kSkinData);
    }
    void TearDown() override {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        RuntimeTest::TearDown();
    }

    // The bar standing at the origin with its bones as child objects in their rest pose.
    SkinnedMeshRenderer* bar() {
        std::string error;
        auto mesh = database->load<SkinnedMesh>("bar", error);
        EXPECT_TRUE(mesh) << error;
        auto* r = rt->createObject("Bar")->addComponent<SkinnedMeshRenderer>();
        r->mesh = AssetRef<SkinnedMesh>(mesh);
        r->material.unlit = true;
        std::vector<GameObject*> made;
        for (const SkinBone& b : mesh->bones) {
            GameObject* parent = b.parent < 0 ? &r->object() : made[std::size_t(b.parent)];
            GameObject* o = rt->createObject(b.name, parent);
            o->localPosition = b.position;
            o->localRotation = b.rotation;
            made.push_back(o);
        }
        return r;
    }

    Image8 draw(const char* shot) {
        renderer->render(gatherScene(*rt, kSide, kSide), {}, kSide, kSide);
        Image8 img = renderer->readFrame(kSide, kSide);
        if (const char* dir = std::getenv("DUSK_SKIN_SHOTS")) {
            std::string error;
            const char* api = GetParam() == gl::Api::Es30 ? "-es" : "";
            writePng(fs::path(dir) / (std::string(shot) + api + ".png"), img, error);
        }
        return img;
    }
    // Lit pixels in a box of the picture (x, y from the lower left, half-open).
    static int litIn(const Image8& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += img.rgba[std::size_t((y * img.width + x) * 4)] > 128;
        return n;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<AssetDatabase> database;
    Camera* camera = nullptr;
};

TEST_P(SkinnedDrawTest, TheBarBendsWhereItsUpperBoneTurns) {
    SkinnedMeshRenderer* r = bar();
    // The camera looks at the joint (1 m up) from 5 m: the bar's upper half stands in the
    // picture's upper middle, and turned a quarter about Z it lies out to one side.
    const int mid = kSide / 2;
    const Image8 straight = draw("skin-straight");
    EXPECT_EQ(renderer->stats().skinned, 1);
    EXPECT_GT(litIn(straight, mid - 3, mid + 8, mid + 3, mid + 16), 20);
    const int sidesStraight = litIn(straight, 0, mid - 2, mid - 6, mid + 2) +
                              litIn(straight, mid + 6, mid - 2, kSide, mid + 2);
    EXPECT_EQ(sidesStraight, 0);

    r->object().findDescendant("Upper")->localRotation =
        glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    const Image8 bent = draw("skin-bent");
    EXPECT_EQ(litIn(bent, mid - 3, mid + 8, mid + 3, mid + 16), 0) << "the upper half still stands";
    const int sidesBent =
        litIn(bent, 0, mid - 2, mid - 6, mid + 2) + litIn(bent, mid + 6, mid - 2, kSide, mid + 2);
    EXPECT_GT(sidesBent, 20) << "the upper half does not lie to the side";
    // The lower half has not moved.
    EXPECT_EQ(litIn(bent, mid - 3, mid - 16, mid + 3, mid - 8),
              litIn(straight, mid - 3, mid - 16, mid + 3, mid - 8));
}

TEST_P(SkinnedDrawTest, PosedBoundsDecideCullingAndDistanceTheLevelOfDetail) {
    SkinnedMeshRenderer* r = bar();
    // Off to the side of the view at rest: culled. Its upper bone swung back into view, the
    // bent half is drawn, as its posed bounds reach into the frustum.
    r->object().localPosition = {-6.5f, 0, 0};
    draw("skin-aside");
    EXPECT_EQ(renderer->stats().skinned, 0);
    EXPECT_EQ(renderer->stats().culled, 1);
    GameObject* upper = r->object().findDescendant("Upper");
    upper->localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
    upper->localScale = {1, 6, 1};  // a long reach, so the tip comes into view
    draw("skin-reaching");
    EXPECT_EQ(renderer->stats().skinned, 1);

    // Far away the bar is drawn with its lower level, which has no caps: from above, the
    // near level shows its top cap, the far one none.
    upper->localRotation = glm::quat(1, 0, 0, 0);
    upper->localScale = {1, 1, 1};
    r->object().localPosition = {0, 0, 0};
    camera->object().localPosition = {0, 6, 0};
    camera->object().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    const int mid = kSide / 2;
    EXPECT_GT(litIn(draw("skin-near"), mid - 2, mid - 2, mid + 2, mid + 2), 0);
    r->lodBias = 10.0f;  // 4 m seen as 40 m: past the first level's 20 m
    EXPECT_EQ(litIn(draw("skin-far"), mid - 2, mid - 2, mid + 2, mid + 2), 0);
}

TEST_P(SkinnedDrawTest, ASteadyFrameOfAnimatedFiguresAllocatesNothing) {
    if (!duskline::alloc::available()) GTEST_SKIP() << "this build counts no allocations";
    registerAnimationComponents();
    std::string error;
    auto bend = database->load<AnimationClip>("bend", error);
    ASSERT_TRUE(bend) << error;
    for (int i = 0; i < 4; ++i) {
        SkinnedMeshRenderer* r = bar();
        r->object().localPosition = {-1.5f + float(i), 0, 0};
        r->material.unlit = i % 2 == 0;  // lit ones too
        auto* a = r->object().addComponent<SkeletalAnimator>();
        a->states = {{"bend", AssetRef<AnimationClip>(bend), 1.0f, false},
                     {"lean", AssetRef<AnimationClip>(bend), 0.5f, true}};
        a->defaultState = "bend";
        a->upperBodyBone = "Upper";
        a->rootMotion = i == 3;
    }
    rt->createObject("Sun")->addComponent<Light>();
    std::vector<SkeletalAnimator*> animators;
    for (auto* a : rt->liveList<SkeletalAnimator>()) animators.push_back(a);
    SceneView view;
    auto frame = [&] {
        frames(1);
        gatherScene(*rt, kSide, kSide, view);
        renderer->render(view, {}, kSide, kSide);
    };
    // The first frames make the programs, buffers and lists; later ones, with fades and the
    // upper layer going on and off and clip events, reuse them.
    for (int i = 0; i < 20; ++i) frame();
    const std::uint64_t before = duskline::alloc::count();
    for (int i = 0; i < 60; ++i) {
        for (auto* a : animators) {
            if (i == 10) a->playUpper("lean");
            if (i == 40) a->stopUpper();
        }
        frame();
    }
    EXPECT_EQ(renderer->stats().skinned, 4);
    EXPECT_EQ(duskline::alloc::count() - before, 0u);
}

// The phones' API and the desktop's: the skinning uniforms must fit ES 3.0's limits.
INSTANTIATE_TEST_SUITE_P(BothApis, SkinnedDrawTest,
                         ::testing::Values(gl::Api::Core33, gl::Api::Es30), [](const auto& info) {
                             return std::string(info.param == gl::Api::Es30 ? "Es30" : "Core33");
                         });

}  // namespace
}  // namespace dusk
