// What a renderer is handed each frame: cameras in depth order with their viewports and the
// placement convention, lights, drawables, and the timed effects (particles, fade, blur,
// dissolve) that run without a renderer.
#include "engine/render/scene_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_file.h"
#include "engine/render/render_components.h"
#include "engine/render/skinned_mesh.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Builds small scenes in a test runtime and checks both what gatherScene hands to a renderer and
// how timed components change as frames pass. A test creates objects and sets component fields,
// then either gathers a view for a given target size or moves time on with advance or frames and
// reads the components back. The gathered cameras, meshes and markers are compared with the live
// components by address, so a view is only meaningful while its scene exists. One test goes
// through scene files instead and reads the problems that checkAssets reports.
class SceneViewTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerRenderComponents();
    }
    Camera* camera(const char* name, float depth) {
        auto* c = rt->createObject(name)->addComponent<Camera>();
        c->depth = depth;
        return c;
    }
};

TEST_F(SceneViewTest, CamerasComeInDepthOrderWithTheirViewports) {
    // Created in the order 1, 0, 2, so a list left in creation order would fail the checks below.
    auto* arms = camera("Arms", 1);
    arms->clearFlags = CameraClear::DepthOnly;
    auto* main = camera("Main", 0);
    auto* map = camera("Map", 2);
    map->viewportRect = {0.75f, 0.75f, 0.25f, 0.25f};
    // With depth 3 it would come last; being disabled, it must be missing altogether, which leaves
    // three cameras.
    camera("Off", 3)->setEnabled(false);

    SceneView v = gatherScene(*rt, 1280, 720);
    ASSERT_EQ(v.cameras.size(), 3u);
    EXPECT_EQ(v.cameras[0].camera, main);
    EXPECT_EQ(v.cameras[1].camera, arms);
    EXPECT_EQ(v.cameras[2].camera, map);
    EXPECT_EQ(v.cameras[0].viewport, glm::ivec4(0, 0, 1280, 720));
    // The rect is in fractions of the target: 0.75 * 1280 = 960 and 0.75 * 720 = 540 for the
    // corner, 0.25 * 1280 = 320 and 0.25 * 720 = 180 for the size.
    EXPECT_EQ(v.cameras[2].viewport, glm::ivec4(960, 540, 320, 180));
}

TEST_F(SceneViewTest, ObjectsToTheCamerasRightAndAheadLandOnTheRightInFront) {
    auto* c = camera("Main", 0);
    c->object().localPosition = {10, 0, 0};
    // A quarter turn about y carries +Z to +X and +X to -Z. An unturned camera therefore looks
    // along +Z with +X on its right.
    c->object().localRotation = glm::quat(glm::radians(glm::vec3(0, 90, 0)));  // faces +X
    SceneView v = gatherScene(*rt, 800, 600);
    glm::mat4 vp = v.cameras[0].projection * v.cameras[0].view;
    // Ahead is +X now; the camera's right is -Z.
    glm::vec4 ahead = vp * glm::vec4(20, 0, 0, 1);
    glm::vec4 right = vp * glm::vec4(20, 0, -3, 1);
    // The origin is 10 units behind the camera, which stands at x = 10. In a perspective
    // projection w grows with the distance ahead, so it is negative here, and the sign must be
    // checked before dividing by w means anything.
    glm::vec4 behind = vp * glm::vec4(0, 0, 0, 1);
    EXPECT_GT(ahead.w, 0.0f);
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-4f);
    EXPECT_GT(right.x / right.w, 0.1f);
    EXPECT_LT(behind.w, 0.0f);
}

TEST_F(SceneViewTest, LayersLightsAndHiddenThingsAreSortedOut) {
    auto* lamp = rt->createObject("Lamp")->addComponent<Light>();
    lamp->type = LightType::Spot;
    lamp->color = {1, 0.5f, 0, 1};
    lamp->intensity = 2;
    lamp->spotAngle = 60;
    // A light of no intensity adds nothing and is left out of the list, so only the lamp remains.
    rt->createObject("Dark")->addComponent<Light>()->intensity = 0;
    auto* box = rt->createObject("Box")->addComponent<MeshRenderer>();
    box->mesh = AssetRef<Mesh>(builtinMesh("box"));
    auto* gone = rt->createObject("Gone")->addComponent<MeshRenderer>();
    gone->mesh = AssetRef<Mesh>(builtinMesh("box"));
    // Fully dissolved means nothing is left to draw: the object is active and has a mesh, yet it
    // is not gathered.
    gone->material.dissolve = 1;
    auto* hidden = rt->createObject("Hidden")->addComponent<MeshRenderer>();
    hidden->mesh = AssetRef<Mesh>(builtinMesh("box"));
    hidden->object().setActive(false);
    auto* marker = rt->createObject("Marker")->addComponent<MinimapMarker>();
    rt->createObject("Hid")->addComponent<MinimapMarker>()->hide();

    SceneView v = gatherScene(*rt, 100, 100);
    ASSERT_EQ(v.lights.size(), 1u);
    // Colour and intensity arrive already multiplied: (1, 0.5, 0) * 2 = (2, 1, 0).
    EXPECT_EQ(v.lights[0].color, glm::vec3(2, 1, 0));
    // spotAngle is the full width of the cone, while the cutoff is measured from its axis: 60
    // degrees becomes the cosine of 30.
    EXPECT_NEAR(v.lights[0].cosCutoff, std::cos(glm::radians(30.0f)), 1e-5f);
    EXPECT_EQ(v.meshes, std::vector<const MeshRenderer*>{box});
    EXPECT_EQ(v.markers, std::vector<const MinimapMarker*>{marker});

    Camera arms;
    arms.cullingMask = 1 << 8;
    EXPECT_TRUE(arms.seesLayer(8));
    EXPECT_FALSE(arms.seesLayer(0));
    // Layer 40 is chosen with care: a shift count that wrapped at 32 would turn it into 8, the one
    // bit that is set. Numbers outside the mask must be refused, not wrapped.
    EXPECT_FALSE(arms.seesLayer(40));
}

TEST_F(SceneViewTest, SceneFilesDeclareRenderComponentsAndBadValuesAreReported) {
    auto dir = test::makeTempDir("duskline-render-scene");
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "BoxP5.json") << R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 40, "clearFlags": "DepthOnly"}]},
        {"name": "Lamp", "components": [{"type": "Light", "lightType": "Point", "range": 4}]},
        {"name": "Gun", "components": [{"type": "MeshRenderer", "mesh": "cylinder",
                                        "material": {"color": [1, 0, 0, 1]}}]},
        {"name": "Bad", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}
    ]})";
    std::ofstream(dir / "scenes" / "NightP5.json") << R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 200}]},
        {"name": "Map", "components": [{"type": "Camera", "orthographic": true,
                                        "orthographicSize": 0}]},
        {"name": "Eye", "components": [{"type": "Camera", "stillPicture": true}]},
        {"name": "Fire", "components": [{"type": "ParticleSystem", "maxParticles": 2000000000,
                                         "emissionRate": -5, "lifetime": 0}]}
    ]})";
    auto problems = checkAssets(dir, test::gameSceneList());
    std::string all;
    // Joined into one text so that the checks do not depend on the order in which problems are
    // found.
    for (auto& p : problems) all += p.text() + "\n";
    EXPECT_NE(all.find("teapot"), std::string::npos) << all;
    EXPECT_NE(all.find("fieldOfView must be between"), std::string::npos) << all;
    // A particle system that would fill memory, or never let a particle go.
    for (const char* bad : {"object Map: field Camera: orthographicSize must be above 0",
                            "object Eye: field Camera: stillPicture needs an orthographic camera",
                            "object Fire: field ParticleSystem.maxParticles: 2000000000 is outside",
                            "object Fire: field ParticleSystem.emissionRate: must be a number",
                            "object Fire: field ParticleSystem.lifetime: must be above 0"})
        EXPECT_NE(all.find(bad), std::string::npos) << bad << "\n" << all;
    // Both files have an object called Cam, and only the one in NightP5 has a bad field of view.
    // The file name in the search keeps the two apart and shows that good values raise no
    // complaint.
    EXPECT_EQ(all.find("BoxP5.json: object Cam"), std::string::npos) << all;
    std::filesystem::remove_all(dir);
}

TEST_F(SceneViewTest, ParticlesBurstEmitAndRunOut) {
    auto* p = rt->createObject("Smoke")->addComponent<ParticleSystem>();
    // Keeps the system from starting by itself, so the explicit play() below is what releases the
    // burst.
    p->playOnAwake = false;
    p->looping = false;
    p->duration = 0.5f;
    p->emissionRate = 20;
    p->burst = 5;
    p->lifetime = 0.4f;
    p->play();
    // The burst is out as soon as play() returns, before a frame has run.
    EXPECT_EQ(p->particles().size(), 5u);
    // A quarter of a second at 20 per second adds about 5 to the burst, and none of the first 5
    // has reached its lifetime of 0.4 yet.
    advance(0.25);
    EXPECT_GT(p->particles().size(), 5u);
    EXPECT_TRUE(p->isPlaying());
    // At 0.75 s the duration of 0.5 is over and emission has stopped. Particles born near the end
    // may live until about 0.9 s, so emptiness is checked only after the next advance.
    advance(0.5);
    EXPECT_FALSE(p->isPlaying());
    advance(1.0);
    EXPECT_TRUE(p->particles().empty());
    EXPECT_FALSE(p->isAlive());

    // Set from code past what a scene file may say: still bounded, never a wild count.
    p->maxParticles = 2000000000;
    // A single frame at this rate asks for more particles than an integer can hold, and converting
    // such a float is undefined in C++. The amount has to be bounded while it is still a float.
    p->emissionRate = 1e30f;
    p->looping = true;
    p->play();
    frames(3);
    EXPECT_EQ(p->particles().size(), std::size_t(ParticleSystem::maxParticlesLimit));
}

TEST_F(SceneViewTest, FadeAndBlurRunOnRealTimeEvenWhenPaused) {
    auto* fx = rt->createObject("Cam")->addComponent<CameraEffects>();
    frames(1);
    rt->time().timeScale = 0;
    fx->fadeTo({0, 0, 0, 1}, 1.0f);
    fx->blurFor(1.0f, 8.0f);
    // With the game clock stopped, only real time can move these. At 0.5 s the fade is halfway and
    // the blur still at full strength; at 0.9 s the blur is easing off; at 1.1 s both have passed
    // their one second and finished.
    advance(0.5);
    EXPECT_NEAR(fx->fadeColor.a, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(fx->blurStrength(), 8.0f);
    advance(0.4);
    EXPECT_GT(fx->blurStrength(), 0.0f);
    EXPECT_LT(fx->blurStrength(), 8.0f);
    advance(0.2);
    EXPECT_FLOAT_EQ(fx->fadeColor.a, 1.0f);
    EXPECT_FALSE(fx->fading());
    EXPECT_EQ(fx->blurStrength(), 0.0f);
}

TEST_F(SceneViewTest, DissolveDrivesTheMaterialOverItsDuration) {
    auto* obj = rt->createObject("Crate");
    auto* r = obj->addComponent<MeshRenderer>();
    auto* d = obj->addComponent<Dissolve>();
    auto* figure = rt->createObject("Figure");
    auto* skinned = figure->addComponent<SkinnedMeshRenderer>();
    auto* fades = figure->addComponent<Dissolve>();
    // The same component has to find its material on either kind of renderer, plain or skinned, so
    // both run side by side with equal settings.
    for (Dissolve* each : {d, fades}) {
        each->duration = 1.0f;
        each->play(true);
    }
    advance(0.5);
    EXPECT_NEAR(r->material.dissolve, 0.5f, 0.05f);
    EXPECT_NEAR(skinned->material.dissolve, 0.5f, 0.05f);
    // The total is now 1.5 s for a duration of 1, so the value must stop at exactly 1 instead of
    // running on to 1.5.
    advance(1.0);
    EXPECT_FLOAT_EQ(r->material.dissolve, 1.0f);
    EXPECT_FLOAT_EQ(skinned->material.dissolve, 1.0f);
    EXPECT_FALSE(d->playing());
}

TEST_F(SceneViewTest, EachRendererOwnsItsMaterial) {
    auto* gun = rt->createObject("Gun");
    gun->addComponent<MeshRenderer>()->material.color = {1, 0, 0, 1};
    // The copy is made after the gun turned red, and then only the copy is painted green. Were the
    // material shared between the two, the gun would change colour as well.
    auto* copy = rt->instantiate(*gun);
    copy->getComponent<MeshRenderer>()->material.color = {0, 1, 0, 1};
    EXPECT_EQ(gun->getComponent<MeshRenderer>()->material.color, glm::vec4(1, 0, 0, 1));
}

}  // namespace
}  // namespace dusk
