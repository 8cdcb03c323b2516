// The soldier's figure: which clips its legs and upper body play for what the soldier does,
// and, on the shipped figure and clips, that a foot on the ground stays where it was put
// when the figure moves at the speed its clip is played for.
#include "engine/ai/soldier_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/skeletal_clip.h"
#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/render/render_components.h"
#include "engine/render/skinned_mesh.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

TEST(SoldierFigureChoice, LegsPlayTheClipOfTheWayTheSoldierMovesAtItsShareOfTheClipsSpeed) {
    SoldierFigure f;  // walk 2, run 4.5, crouched 1.3, backwards 1.6 m/s
    struct Case {
        float speed, heading;
        bool crouched, aiming;
        const char* state;
        float rate, yaw;
    } cases[] = {
        {0.1f, 0, false, false, "idle", 1.0f, 0},
        {0.1f, 90, true, false, "crouch_idle", 1.0f, 0},
        {2.0f, 0, false, false, "walk", 1.0f, 0},
        {1.0f, 0, false, false, "walk", 0.5f, 0},
        {3.0f, 0, false, false, "walk", 1.5f, 0},
        {4.5f, 0, false, false, "run", 1.0f, 0},
        {2.6f, 0, true, false, "crouch_walk", 2.0f, 0},   // faster than drawn for: capped
        {2.0f, 90, false, false, "walk", 1.0f, 90},       // a strafe: the legs turn to it
        {2.0f, -90, false, true, "walk", 1.0f, -30},      // aiming: the body stays on target
        {1.6f, 180, false, false, "walk_back", 1.0f, 0},  // backing away faces front
        {1.6f, -150, false, false, "walk_back", 1.0f, 30},
    };
    for (const Case& c : cases) {
        const SoldierFigure::Legs l = f.legsFor(c.speed, c.heading, c.crouched, c.aiming);
        SCOPED_TRACE(std::to_string(c.speed) + " m/s at " + std::to_string(c.heading));
        EXPECT_EQ(l.state, c.state);
        EXPECT_NEAR(l.rate, c.rate, 1e-4f);
        EXPECT_NEAR(l.yaw, c.yaw, 1e-3f);
    }
}

TEST(SoldierFigureChoice, TheUpperBodyReloadsThrowsFlinchesAndKicksOncePerShot) {
    SoldierFigure f;
    using Doing = SoldierFigure::Doing;
    EXPECT_EQ(f.upperFor(Doing{}, 1.0), "");
    EXPECT_EQ(f.upperFor(Doing{false, true}, 1.0), "aim");

    // Two shots in a burst take the two fire states in turn, so each starts its kick.
    Doing firing{false, true};
    firing.lastShot = 2.0;
    const std::string_view first = f.upperFor(firing, 2.01);
    EXPECT_EQ(f.upperFor(firing, 2.05), first) << "the same shot keeps its state";
    firing.lastShot = 2.1;
    const std::string_view second = f.upperFor(firing, 2.11);
    EXPECT_NE(first, second);
    EXPECT_TRUE((first == "fire" && second == "fire2") || (first == "fire2" && second == "fire"));
    EXPECT_EQ(f.upperFor(firing, 2.5), "aim") << "the kick is over";

    // A hit flinches for the clip's length, even if it shoots meanwhile.
    Doing hit = firing;
    hit.hit = true;
    EXPECT_EQ(f.upperFor(hit, 3.0), "hit");
    firing.lastShot = 3.1;
    EXPECT_EQ(f.upperFor(firing, 3.15), "hit");
    EXPECT_NE(f.upperFor(firing, 3.5), "hit");

    // A reload wins over everything; a grenade plays its throw to the end.
    Doing reload = hit;
    reload.reloading = true;
    EXPECT_EQ(f.upperFor(reload, 4.0), "reload");
    Doing thrown{false, true};
    thrown.lastGrenade = 5.0;
    EXPECT_EQ(f.upperFor(thrown, 5.1), "throw");
    EXPECT_EQ(f.upperFor(thrown, 5.8), "throw");
    EXPECT_EQ(f.upperFor(thrown, 6.0), "aim");
}

// The shipped figure, posed by sampling a clip on bone objects made from its skeleton.
class FigureClips : public test::RuntimeTest {
  protected:
    void SetUp() override {
        registerRenderComponents();
        registerAnimationComponents();
        RuntimeTest::SetUp();
        assets = std::make_unique<AssetDatabase>(assetsDir);
        std::string error;
        mesh = assets->load<SkinnedMesh>("figures/soldier_a", error);
        ASSERT_TRUE(mesh) << error;
        figure = scene->createObject("Figure");
        for (const SkinBone& b : mesh->bones) {
            GameObject* parent = b.parent < 0 ? figure : bones[std::size_t(b.parent)];
            GameObject* o = scene->createObject(b.name, parent);
            o->localPosition = b.position;
            o->localRotation = b.rotation;
            bones.push_back(o);
        }
    }
    GameObject* bone(const std::string& name) const {
        const int i = mesh->boneIndex(name);
        return i < 0 ? nullptr : bones[std::size_t(i)];
    }
    void pose(const AnimationClip& clip, float t) {
        for (const BoneTrack& track : clip.tracks)
            if (GameObject* b = bone(track.bone)) b->localRotation = clip.sample(track, t);
        if (!clip.root.empty()) bone("Root")->localPosition = clip.sampleRoot(t);
    }

    std::unique_ptr<AssetDatabase> assets;
    std::shared_ptr<const SkinnedMesh> mesh;
    GameObject* figure = nullptr;
    std::vector<GameObject*> bones;
};

// The ground speed of a story state as its StagePose moves the staged figure.
float stagedSpeed(const std::filesystem::path& assetsDir, const std::string& state) {
    std::ifstream in(assetsDir / "prefabs" / "StagedFigure.json");
    // Scene files open with // comment lines.
    const nlohmann::json prefab = nlohmann::json::parse(in, nullptr, false, true);
    for (const auto& c : prefab.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "StagePose")
            for (const auto& clip : c["clips"])
                if (clip.value("name", "") == state) return clip.value("speed", 0.0f);
    return 0.0f;
}

TEST_F(FigureClips, AFootOnTheGroundStaysPutAtTheSpeedItsClipIsPlayedFor) {
    const SoldierFigure soldier;
    struct Case {
        const char* clip;
        float speed;  // what moves the figure: the soldier's clip speeds, the story's StagePose
    } cases[] = {
        {"soldier/walk", soldier.walkSpeed},
        {"soldier/run", soldier.runSpeed},
        {"soldier/crouch_walk", soldier.crouchSpeed},
        {"soldier/walk_back", -soldier.backSpeed},
        {"figure/walking", stagedSpeed(assetsDir, "walking")},
        {"figure/running", stagedSpeed(assetsDir, "running")},
        {"figure/running1", stagedSpeed(assetsDir, "running1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        std::string error;
        auto clip = assets->load<AnimationClip>(c.clip, error);
        ASSERT_TRUE(clip) << error;
        ASSERT_NE(c.speed, 0.0f);
        for (const char* foot : {"FootL", "FootR"}) {
            // The ankle through one cycle, with the figure carried along at the speed.
            std::vector<glm::vec3> at;
            const int steps = 240;
            for (int i = 0; i <= steps; ++i) {
                const float t = clip->length * float(i) / float(steps);
                figure->localPosition = glm::vec3(0.0f, 0.0f, c.speed * t);
                pose(*clip, t);
                at.push_back(bone(foot)->position());
            }
            float low = 1e9f;
            for (const glm::vec3& p : at) low = std::min(low, p.y);
            EXPECT_NEAR(low, 0.08f, 0.01f) << foot << ": the sole on the ground, not in it";
            // Flat on the ground: within 3 mm of the lowest. Over each such run of frames
            // the ankle may not move along the ground.
            float worst = 0.0f;
            std::size_t runStart = 0;
            for (std::size_t i = 0; i < at.size(); ++i) {
                const bool down = at[i].y < low + 0.003f;
                if (!down) {
                    runStart = i + 1;
                    continue;
                }
                const glm::vec3 d = at[i] - at[runStart];
                worst = std::max(worst, glm::length(glm::vec2(d.x, d.z)));
            }
            EXPECT_LT(worst, 0.01f) << foot << " slides " << worst << " m";
        }
    }
}

TEST_F(FigureClips, EveryFigureKeepsToItsTriangleBudgetWithAFarLevelOfLessDetail) {
    for (const char* name : {"figures/soldier_a", "figures/soldier_b", "figures/soldier_c",
                             "figures/staged_a", "figures/staged_b"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto m = assets->load<SkinnedMesh>(name, error);
        ASSERT_TRUE(m) << error;
        ASSERT_EQ(m->lods.size(), 2u);
        const std::size_t near = m->lods[0].indices.size() / 3, far = m->lods[1].indices.size() / 3;
        EXPECT_GE(near, 2000u);
        EXPECT_LE(near, 4000u);
        EXPECT_LT(far, near / 3);
        EXPECT_EQ(m->bones.size(), mesh->bones.size()) << "one skeleton for every figure";
    }
}

}  // namespace
}  // namespace dusk
