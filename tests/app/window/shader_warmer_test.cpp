// The background warm-up of a scene's programs, on a second context of an offscreen window
// (SDL's offscreen driver with Mesa's software OpenGL): it draws each program in each state
// and tells so, stops when asked, and leaves the window's own context drawing.
#include "app/shader_warmer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

int linesWith(const std::string& fragment) {
    int n = 0;
    for (const dusk::LogLine& l : dusk::Log::lines())
        n += l.text.find(fragment) != std::string::npos;
    return n;
}

class ShaderWarmerTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        dusk::registerRenderComponents();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        opened = dusk::Window::open({"test", 64, 48, false, false, false});
        unsetenv("SDL_VIDEODRIVER");
        if (!opened.window) GTEST_SKIP() << "no offscreen window: " << opened.message;
    }
    void TearDown() override {
        opened = {};
        RuntimeTest::TearDown();
    }
    dusk::Window::Opened opened;
};

TEST_F(ShaderWarmerTest, DrawsEachProgramInEachStateOnASecondContextAndStopsWhenAsked) {
    dusk::GlRenderer renderer(dusk::gl::Api::Core33);
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    rt->createObject("Cam")->addComponent<dusk::Camera>()->object().localPosition = {0, 0, -5};
    auto* wall = rt->createObject("Wall")->addComponent<dusk::MeshRenderer>();
    wall->mesh = dusk::AssetRef<dusk::Mesh>(dusk::builtinMesh("box"));
    rt->createObject("Lamp")->addComponent<dusk::Light>()->type = dusk::LightType::Point;
    std::set<unsigned> found;
    dusk::GlRenderer::litVariantsFor(*rt, found);
    const std::vector<unsigned> variants(found.begin(), found.end());
    ASSERT_GE(variants.size(), 2u);
    const int n = int(variants.size());

    dusk::Log::clearLines();
    {
        ShaderWarmer warmer(*opened.window, dusk::gl::Api::Core33);
        warmer.start(variants, false);
        warmer.waitUntilDone();
        // Opaque and blended per program; two particle blends; four pictures for each of
        // the interface's two programs.
        EXPECT_EQ(linesWith("Shader warm-up: " + std::to_string(n) + " lit programs, " +
                            std::to_string(2 * n + 10) + " draws"),
                  1);
        warmer.start(variants, true);  // and again into a picture of its own
        warmer.waitUntilDone();
        EXPECT_EQ(linesWith(std::to_string(4 * n + 10) + " draws"), 1);
        warmer.start(variants, true);
        warmer.stop();  // returns after the draw it is in, if any
    }
    // The window's context is current again and draws as before.
    frames(1);
    renderer.render(dusk::gatherScene(*rt, 64, 48), {}, 64, 48);
    EXPECT_EQ(renderer.device().takeError(), "");
    EXPECT_GT(renderer.stats().meshes, 0);
}

}  // namespace
}  // namespace duskline
