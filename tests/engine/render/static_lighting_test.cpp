// Baked light at load: which surfaces and lamps a bake holds, the key that ties a bake to
// them, the file read whole or refused, the probes sampled between cells, and a scene that
// finds its bake drawing its baked lamps no more (and one whose lamp moved finding none).
#include "engine/render/static_lighting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/render_components.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Checks that baked light is used while it fits the scene and left alone once it does not. The
// fixture's helpers fill a scene; gatherLightScene picks the surfaces and lamps a bake covers,
// lightBakeKey turns them into a number, and that number is in the name of the bake's file. A test
// therefore places its objects first, writes the bake, and only then resolves the lighting and
// gathers the view. Other tests take the key, the file format and the probe grid on their own.
bool logged(LogLevel level, std::string_view part) {
    for (const LogLine& l : Log::lines())
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

// A behaviour of the game's kind beside a light or a mesh: it might move or animate them.
class Script : public Behaviour {
    // Overrides nothing: its presence on an object is enough to keep that object's mesh or lamp
    // out of the gathered scene.
    DUSK_BEHAVIOUR(Script)
};

// Switches the level on as it starts, as the story's controller does.
class SwitchOnLevel : public Behaviour {
    DUSK_BEHAVIOUR(SwitchOnLevel)
  public:
    void start() override { switchOn(*context().runtime().activeScene()); }
    // Static, so a test can bring a scene to the state the controller will produce without running
    // a frame. It looks at root objects, not at their children.
    static void switchOn(Scene& scene) {
        for (const auto& root : scene.roots())
            if (root->name == "Level") root->setActive(true);
    }
};

class StaticLightingTest : public test::RuntimeTest {
  protected:
    test::TempDir assets{"duskline-lightmaps"};
    void SetUp() override {
        RuntimeTest::SetUp();
        // The last test's scene file names its components as strings, so the types are registered
        // before that scene loads.
        registerRenderComponents();
        registerComponent<Script>();
        registerComponent<SwitchOnLevel>();
        // The runtime takes its assets folder from the config it is made with, so the base
        // fixture's runtime is replaced by one that looks in this test's folder. The scene is made
        // afterwards because it belongs to the new runtime.
        RuntimeConfig c = config();
        c.assetsDir = assets.path();
        rt = std::make_unique<Runtime>(c);
        scene = &rt->createEmptyScene("Yard");
    }
    MeshRenderer* mesh(const char* name, const char* shape, glm::vec3 at) {
        GameObject* o = rt->createObject(name);
        o->localPosition = at;
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = builtinMesh(shape);
        return r;
    }
    Light* lamp(const char* name, glm::vec3 at) {
        GameObject* o = rt->createObject(name);
        o->localPosition = at;
        auto* l = o->addComponent<Light>();
        l->type = LightType::Point;
        return l;
    }
    // A bake file that fits the scene as it stands (what the baker writes, probes aside).
    void writeBake() {
        // The key is of the scene at this moment. An object added or a lamp moved after this call
        // leaves the file with a key that no longer matches.
        const LightScene s = gatherLightScene(*scene);
        BakedLighting b;
        b.key = lightBakeKey(s);
        b.atlasWidth = b.atlasHeight = 64;
        // One list per lightmapped surface, in the order the surfaces were gathered, with one
        // point per vertex. Surfaces lit by the probes get no list.
        for (const StaticSurface& x : s.surfaces)
            if (x.lightmapped) b.uv2.emplace_back(x.mesh->vertices.size(), glm::vec2(0.5f));
        b.probes.size = {1, 1, 1};
        b.probes.colors.assign(6, glm::vec3(0.2f));
        // The writer returns its error text, empty on success. A failure here leaves this helper
        // but not the calling test, which goes on.
        ASSERT_EQ(writeBakedLighting(bakedLightingPath(assets.path(), "Yard", b.key), b), "");
    }
};

TEST_F(StaticLightingTest, GathersStillLitSurfacesAndLoneLampsOnly) {
    MeshRenderer* floor = mesh("Floor", "plane", {0, 0, 0});
    MeshRenderer* barrel = mesh("Barrel", "cylinder", {2, 0.5f, 0});
    // From here each mesh misses one condition: Crate has a script, Bulb is unlit, Glass is
    // see-through and Gone is inactive.
    mesh("Crate", "box", {0, 0.5f, 3})->object().addComponent<Script>();
    mesh("Bulb", "sphere", {0, 4, 0})->material.unlit = true;
    mesh("Glass", "box", {1, 1, 1})->material.color.a = 0.5f;
    mesh("Gone", "box", {5, 0, 5})->object().setActive(false);
    Light* post = lamp("Post", {0, 4, 0});
    // A scripted lamp may change as the game runs, and one of zero intensity adds no light, so
    // neither is baked.
    lamp("Flicker", {3, 4, 0})->object().addComponent<Script>();
    lamp("Dark", {6, 4, 0})->intensity = 0.0f;

    const LightScene s = gatherLightScene(*scene);
    ASSERT_EQ(s.surfaces.size(), 2u);
    EXPECT_EQ(s.surfaces[0].renderer, floor);
    EXPECT_TRUE(s.surfaces[0].lightmapped);
    EXPECT_EQ(s.surfaces[1].renderer, barrel);
    EXPECT_FALSE(s.surfaces[1].lightmapped) << "round: a caster lit by the probes";
    ASSERT_EQ(s.lamps.size(), 1u);
    EXPECT_EQ(s.lamps[0], post);
}

TEST_F(StaticLightingTest, TheKeyChangesWithGeometryLampsAndColoursOnly) {
    MeshRenderer* floor = mesh("Floor", "plane", {0, 0, 0});
    Light* post = lamp("Post", {0, 4, 0});
    const std::uint64_t key = lightBakeKey(gatherLightScene(*scene));
    // Gathering again must give the same key, or a bake could not be found by the scene it was
    // made from.
    EXPECT_EQ(lightBakeKey(gatherLightScene(*scene)), key);
    struct Case {
        const char* change;
        std::function<void()> apply, undo;
    };
    // The undo values are those the helpers leave in place, colour 1 and range 10 among them, so
    // each case starts from the same scene.
    const Case cases[] = {
        {"the floor moved", [&] { floor->object().localPosition = glm::vec3(0, 0.1f, 0); },
         [&] { floor->object().localPosition = glm::vec3(0.0f); }},
        {"the floor's colour", [&] { floor->material.color.r = 0.5f; },
         [&] { floor->material.color.r = 1.0f; }},
        {"the lamp moved", [&] { post->object().localPosition = glm::vec3(1, 4, 0); },
         [&] { post->object().localPosition = glm::vec3(0, 4, 0); }},
        {"the lamp's range", [&] { post->range = 12.0f; }, [&] { post->range = 10.0f; }},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_NE(lightBakeKey(gatherLightScene(*scene)), key) << c.change;
        c.undo();
        // The old key comes back once the old state does: it depends on what the scene holds, not
        // on how often it was changed.
        EXPECT_EQ(lightBakeKey(gatherLightScene(*scene)), key) << c.change;
    }
}

TEST_F(StaticLightingTest, ABakeFileReadsBackOrIsRefusedWithTheReason) {
    BakedLighting b;
    b.key = 0x1234;
    b.atlasWidth = 128;
    b.atlasHeight = 64;
    // The second surface has no points. It must come back as an empty list, or the lists after it
    // would belong to the wrong surfaces.
    b.uv2 = {{{0.1f, 0.2f}, {0.3f, 0.4f}}, {}};
    b.probes.origin = {1, 2, 3};
    b.probes.cell = {2, 2, 2};
    b.probes.size = {2, 1, 1};
    // Six colours per cell: 2 * 1 * 1 cells make 12.
    b.probes.colors.assign(12, glm::vec3(0.5f));
    const auto file = bakedLightingPath(assets.path(), "Yard", b.key);
    // The key is written as 16 hex digits, padded with zeros, and the picture differs from it in
    // the extension alone.
    EXPECT_EQ(file.filename(), "Yard.0000000000001234.lightmap");
    EXPECT_EQ(bakedLightmapPicture(file).filename(), "Yard.0000000000001234.png");
    ASSERT_EQ(writeBakedLighting(file, b), "");
    BakedLighting back;
    std::string why;
    ASSERT_EQ(readBakedLighting(file, back, why), LightingRead::Ok) << why;
    EXPECT_EQ(back.key, b.key);
    EXPECT_EQ(back.atlasWidth, 128);
    EXPECT_EQ(back.uv2, b.uv2);
    EXPECT_EQ(back.probes.size, b.probes.size);
    EXPECT_EQ(back.probes.colors, b.probes.colors);

    const std::string whole = *readFile(file);
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    std::string flipped = whole;
    // One bit differs and the length is unchanged, so the size cannot give it away; the checksum
    // has to.
    flipped[30] ^= 1;
    const Case cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), "checksum"},
        {"a byte changed", flipped, "checksum"},
        {"another file", "not a bake at all, just some text here", "not a baked light file"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(writeFileAtomic(file, c.bytes));
        why.clear();
        // `back` still holds the bake read above, so the status and the reason are what is
        // compared.
        EXPECT_EQ(readBakedLighting(file, back, why), LightingRead::Damaged) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    // No file is a different answer from a damaged one, so a caller can tell a scene never baked
    // from a bake gone bad.
    EXPECT_EQ(readBakedLighting(assets.path() / "none.lightmap", back, why), LightingRead::Missing);
}

TEST(ProbeGrid, SamplesBetweenCellsAndHoldsItsEdgeOutside) {
    ProbeGrid g;
    g.origin = {0, 0, 0};
    g.cell = {2, 2, 2};
    g.size = {2, 1, 1};
    g.colors.assign(12, glm::vec3(0.0f));
    // Colours 0 to 5 belong to the cell at x = 0 and stay black; 6 to 11 belong to the one at x =
    // 2 and turn white.
    for (int i = 0; i < 6; ++i) g.colors[6 + std::size_t(i)] = glm::vec3(1.0f);
    struct Case {
        glm::vec3 at;
        float expected;
    };
    // Between the two cells the value is x / 2: 1 gives 0.5 and 1.5 gives 0.75. Y and Z have a
    // single cell, so 5 and -3 change nothing. At 9 and -9 the nearest end cell holds.
    for (const Case& c : {Case{{0, 0, 0}, 0.0f}, Case{{1, 0, 0}, 0.5f}, Case{{1.5f, 5, -3}, 0.75f},
                          Case{{9, 0, 0}, 1.0f}, Case{{-9, 0, 0}, 0.0f}}) {
        glm::vec3 out[6];
        g.sample(c.at, out);
        EXPECT_NEAR(out[2].x, c.expected, 1e-5f) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    ProbeGrid empty;
    glm::vec3 out[6];
    // A grid without cells still has to write zeros; a caller's array must not keep what it held
    // before.
    empty.sample({1, 2, 3}, out);
    EXPECT_EQ(out[0], glm::vec3(0.0f));
}

TEST_F(StaticLightingTest, ASceneWithItsBakeDrawsItsBakedLampsFromItOnly) {
    MeshRenderer* floor = mesh("Floor", "plane", {0, 0, 0});
    lamp("Post", {0, 4, 0});
    Light* flicker = lamp("Flicker", {3, 4, 0});
    flicker->object().addComponent<Script>();
    writeBake();
    auto* lighting = StaticLighting::of(*scene);
    ASSERT_NE(lighting, nullptr);
    lighting->resolve();
    ASSERT_TRUE(lighting->loaded());
    // The index of the floor's list in the bake's uv2. A renderer without baked light has -1, as
    // the next test shows.
    EXPECT_EQ(floor->lightmapSurface, 0);
    EXPECT_TRUE(logged(LogLevel::Info, "Light map of Yard: 1 surfaces, 1 lamps"));
    const SceneView v = gatherScene(*rt, 64, 64);
    EXPECT_EQ(v.lighting, lighting);
    ASSERT_EQ(v.lights.size(), 1u) << "the scripted lamp stays dynamic, the other is baked";
    // The position tells which lamp is left: Flicker stands at (3, 4, 0), Post at (0, 4, 0).
    EXPECT_EQ(v.lights[0].position, glm::vec3(3, 4, 0));
}

TEST_F(StaticLightingTest, ALampMovedSinceTheBakeLeavesTheSceneLitAsBefore) {
    MeshRenderer* floor = mesh("Floor", "plane", {0, 0, 0});
    Light* post = lamp("Post", {0, 4, 0});
    writeBake();
    // Changes the key, while the file with the old one stays in the folder. That is why the log
    // speaks of other geometry or lamps.
    post->object().localPosition = glm::vec3(0, 5, 0);
    auto* lighting = StaticLighting::of(*scene);
    lighting->resolve();
    EXPECT_FALSE(lighting->loaded());
    EXPECT_EQ(floor->lightmapSurface, -1);
    EXPECT_TRUE(
        logged(LogLevel::Warning, "the scene's baked files are of other geometry or lamps"));
    const SceneView v = gatherScene(*rt, 64, 64);
    EXPECT_EQ(v.lighting, nullptr);
    // With no bake loaded the lamp is drawn like any other light; left out here, it would light
    // nothing at all.
    EXPECT_EQ(v.lights.size(), 1u);
}

// The bake is looked for once the scene's behaviours have started, whatever the first frame:
// a window's first frame is long (the load) and runs fixed steps before the starts, when the
// level a controller switches on is still off.
TEST_F(StaticLightingTest, ALongFirstFrameStillFindsTheBakeOfTheLevelSwitchedOnAtStart) {
    const char* yard = R"({"objects": [
        {"name": "Controller", "components": [{"type": "SwitchOnLevel"}]},
        {"name": "Level", "active": false, "children": [
            {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": "plane"}]},
            {"name": "Post", "position": [0, 4, 0], "components": [{"type": "Light"}]}]}]})";
    std::filesystem::create_directories(assets.path() / "scenes");
    ASSERT_FALSE(writeFileAtomic(assets.path() / "scenes" / "Night.json", yard));
    ASSERT_TRUE(rt->loadSceneNow("Night"));
    // Gathered with the level still off, the scene would have no surface and another key than the
    // one the running game arrives at.
    SwitchOnLevel::switchOn(*rt->activeScene());
    const LightScene lit = gatherLightScene(*rt->activeScene());
    ASSERT_EQ(lit.surfaces.size(), 1u);
    // Filled by hand because writeBake works on the fixture's own scene and the name "Yard".
    BakedLighting b;
    b.key = lightBakeKey(lit);
    b.atlasWidth = b.atlasHeight = 64;
    b.uv2.emplace_back(lit.surfaces[0].mesh->vertices.size(), glm::vec2(0.5f));
    b.probes.size = {1, 1, 1};
    b.probes.colors.assign(6, glm::vec3(0.2f));
    ASSERT_EQ(writeBakedLighting(bakedLightingPath(assets.path(), "Night", b.key), b), "");

    // The bake must be found without a view being gathered, and a view gathered in the first frame
    // must not settle the question too early.
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "headless");
        // Loading again puts the level back to off, so the second round does not profit from the
        // first.
        ASSERT_TRUE(rt->loadSceneNow("Night"));
        rt->frame(0.25f);  // fixed steps first, then the controller's start
        if (drawn) gatherScene(*rt, 64, 64);
        rt->frame(1.0f / 60.0f);
        rt->frame(1.0f / 60.0f);
        EXPECT_TRUE(StaticLighting::of(*rt->activeScene())->loaded());
    }
}

}  // namespace
}  // namespace dusk
