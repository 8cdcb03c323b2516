// A stand-in soldier for the skinning benches: the humanoid skeleton's twenty bones with a
// tube of 168 triangles along each (3,192 in all, a lower level of 684),
// weights blended across the joints, and a looping walk and an aim for the upper body.
#pragma once

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/skeletal_animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/skinned_mesh.h"

namespace benchfigure {

// One row of the skeleton table that the whole figure derives from. mesh() turns the rows into
// bind-pose bones and skinned tubes, the clips address bones by these names, and build() makes one
// scene object for each mesh bone. A renamed bone therefore has to be renamed in walk() and aim()
// too.
struct BoneSpec {
    const char* name;
    const char* parent;
    glm::vec3 position;  // local to the parent
    // For a limb this equals the next bone's position, so the tubes meet at the joint: UpperArmL
    // ends at y -0.28, where ForearmL starts.
    glm::vec3 tip;       // where its tube ends, local to the bone
    float radius;
};

// Parents must come before their children, because mesh() looks a parent up among the bones
// already added and build() indexes the objects already made. Root must stay first: it has no
// length or radius, and mesh() skips index 0 when it makes tubes.
inline const std::vector<BoneSpec>& bones() {
    static const std::vector<BoneSpec> b{
        {"Root", "", {0, 0, 0}, {0, 0, 0}, 0},
        {"Hips", "Root", {0, 0.95f, 0}, {0, 0.1f, 0}, 0.16f},
        {"Spine", "Hips", {0, 0.1f, 0}, {0, 0.2f, 0}, 0.15f},
        {"Chest", "Spine", {0, 0.2f, 0}, {0, 0.25f, 0}, 0.17f},
        {"Neck", "Chest", {0, 0.25f, 0}, {0, 0.1f, 0}, 0.06f},
        {"Head", "Neck", {0, 0.1f, 0}, {0, 0.24f, 0}, 0.11f},
        {"ShoulderL", "Chest", {-0.06f, 0.2f, 0}, {-0.14f, 0, 0}, 0.06f},
        {"UpperArmL", "ShoulderL", {-0.14f, 0, 0}, {0, -0.28f, 0}, 0.055f},
        {"ForearmL", "UpperArmL", {0, -0.28f, 0}, {0, -0.25f, 0}, 0.045f},
        {"HandL", "ForearmL", {0, -0.25f, 0}, {0, -0.15f, 0}, 0.04f},
        {"ShoulderR", "Chest", {0.06f, 0.2f, 0}, {0.14f, 0, 0}, 0.06f},
        {"UpperArmR", "ShoulderR", {0.14f, 0, 0}, {0, -0.28f, 0}, 0.055f},
        {"ForearmR", "UpperArmR", {0, -0.28f, 0}, {0, -0.25f, 0}, 0.045f},
        {"HandR", "ForearmR", {0, -0.25f, 0}, {0, -0.15f, 0}, 0.04f},
        {"ThighL", "Hips", {-0.1f, -0.05f, 0}, {0, -0.42f, 0}, 0.08f},
        {"ShinL", "ThighL", {0, -0.42f, 0}, {0, -0.42f, 0}, 0.06f},
        {"FootL", "ShinL", {0, -0.42f, 0}, {0, -0.04f, 0.2f}, 0.05f},
        {"ThighR", "Hips", {0.1f, -0.05f, 0}, {0, -0.42f, 0}, 0.08f},
        {"ShinR", "ThighR", {0, -0.42f, 0}, {0, -0.42f, 0}, 0.06f},
        {"FootR", "ShinR", {0, -0.42f, 0}, {0, -0.04f, 0.2f}, 0.05f},
    };
    return b;
}

inline std::shared_ptr<dusk::SkinnedMesh> mesh() {
    using namespace dusk;
    auto m = std::make_shared<SkinnedMesh>();
    m->name = "benchfigure";
    const auto& spec = bones();
    for (const BoneSpec& s : spec) {
        SkinBone b;
        b.name = s.name;
        // A negative index marks a bone without a parent; the next steps and build() both test for
        // it.
        b.parent = m->boneIndex(s.parent);
        b.position = s.position;
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), b.position);
        // Bind transforms are pure translations accumulated down the chain: Hips at y 0.95, Spine
        // at 1.05, Chest at 1.25. With no rotation in them, a tip local to a bone can be added
        // directly to its bind position below.
        b.bindWorld = b.parent < 0 ? local : m->bones[std::size_t(b.parent)].bindWorld * local;
        b.inverseBind = glm::inverse(b.bindWorld);
        m->bones.push_back(b);
    }
    constexpr int sides = 12, rings = 8;  // 7 bands of 24 triangles
    m->lods.resize(2);
    m->lods[0].maxDistance = 25.0f;
    m->lods[1].maxDistance = 1e6f;
    // Starts past Root, whose zero tip can't be normalised.
    for (std::size_t i = 1; i < spec.size(); ++i) {
        const BoneSpec& s = spec[i];
        const glm::vec3 start = glm::vec3(m->bones[i].bindWorld[3]);
        const glm::vec3 axis = glm::normalize(s.tip);
        // The helper axis must not be parallel to the tube or the cross product vanishes: upright
        // bones take X, while shoulders (along X) and feet (mostly along Z) take Y.
        const glm::vec3 side = std::abs(axis.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 u = glm::normalize(glm::cross(axis, side)), v = glm::cross(axis, u);
        // Both detail levels index the same vertices, 96 per tube, so the Spine's (i = 2) start at
        // 96.
        const std::uint32_t base = std::uint32_t(m->vertices.size());
        const int parent = m->bones[i].parent;
        for (int r = 0; r < rings; ++r) {
            // Runs from 0 at the joint to exactly 1 at the tip.
            const float f = float(r) / float(rings - 1);
            // The first quarter of a tube shares its weight with the parent's bone.
            const float own = parent > 0 ? std::min(1.0f, 0.5f + 2.0f * f) : 1.0f;
            for (int k = 0; k < sides; ++k) {
                const float a = 6.2831853f * float(k) / float(sides);
                const glm::vec3 out = u * std::cos(a) + v * std::sin(a);
                SkinVertex vert;
                vert.position = start + s.tip * f + out * s.radius;
                vert.normal = out;
                vert.uv = {float(k) / float(sides), f};
                // The clamp keeps the second joint a valid index; the two weights add up to 1.
                vert.joints = {float(i), float(std::max(parent, 0)), 0, 0};
                vert.weights = {own, 1.0f - own, 0, 0};
                m->vertices.push_back(vert);
            }
        }
        for (int lod = 0; lod < 2; ++lod) {
            // The coarse level takes every second ring and side: 3 bands of 6 quads, 36 triangles
            // a tube, against 168.
            const int step = lod == 0 ? 1 : 2;
            for (int r = 0; r + step < rings; r += step)
                for (int k = 0; k < sides; k += step) {
                    const std::uint32_t a = base + std::uint32_t(r * sides + k);
                    // The modulo closes the ring: after side 11 (or 10 at step 2) comes side 0
                    // again.
                    const std::uint32_t b = base + std::uint32_t(r * sides + (k + step) % sides);
                    const std::uint32_t c = a + std::uint32_t(step * sides);
                    const std::uint32_t d = b + std::uint32_t(step * sides);
                    // Both triangles wind counter-clockwise seen from outside, matching the
                    // outward normals; swapping two indices would turn the faces inward.
                    for (std::uint32_t idx : {a, b, c, b, d, c})
                        m->lods[std::size_t(lod)].indices.push_back(idx);
                }
        }
    }
    m->computeBounds();
    return m;
}

// A positive angle swings a hanging limb towards -Z, a negative one towards +Z, where the feet
// point.
inline glm::quat aboutX(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}

// A one-second walk: legs and arms swing in opposite phase, shins bend on the way forward.
inline std::shared_ptr<dusk::AnimationClip> walk() {
    auto c = std::make_shared<dusk::AnimationClip>();
    c->name = "benchwalk";
    c->length = 1.0f;
    c->loop = true;
    // Samples a sine into nine keys, 0 to 1 inclusive. The last key repeats the first pose, so the
    // loop closes without a jump.
    auto track = [&](const char* bone, float swing, float phase, float offset) {
        dusk::BoneTrack t;
        t.bone = bone;
        for (int k = 0; k <= 8; ++k) {
            const float time = float(k) / 8.0f;
            t.times.push_back(time);
            t.rotations.push_back(aboutX(offset + swing * std::sin(6.2831853f * (time + phase))));
        }
        c->tracks.push_back(t);
    };
    track("ThighL", 25, 0, 0);
    track("ThighR", 25, 0.5f, 0);
    // An offset equal to the swing keeps the knee between 0 and 40 degrees, so it never bends the
    // wrong way.
    track("ShinL", 20, 0.25f, 20);
    track("ShinR", 20, 0.75f, 20);
    // Each arm shares the phase of the opposite leg.
    track("UpperArmL", 20, 0.5f, 0);
    track("UpperArmR", 20, 0, 0);
    track("Spine", 3, 0, 0);
    c->events = {{0.0f, "Footstep"}, {0.5f, "Footstep"}};
    return c;
}

// Both arms raised forward, as if holding a gun to the shoulder.
inline std::shared_ptr<dusk::AnimationClip> aim() {
    auto c = std::make_shared<dusk::AnimationClip>();
    c->name = "benchaim";
    c->length = 0.5f;
    c->loop = true;
    // The first entry spells out std::pair so that the list's type can be deduced; the plain
    // braces after it rely on that.
    for (auto [bone, deg] : {std::pair{"UpperArmR", -80.0f},
                             {"UpperArmL", -70.0f},
                             {"ForearmL", -20.0f},
                             {"Chest", 5.0f}}) {
        dusk::BoneTrack t;
        t.bone = bone;
        // A single key makes a held pose.
        t.times = {0.0f};
        t.rotations = {aboutX(deg)};
        c->tracks.push_back(t);
    }
    return c;
}

// A figure at `at`: the renderer, the bone objects in their rest pose, and an animator
// walking (and aiming when `aiming`).
inline dusk::SkinnedMeshRenderer* build(dusk::Runtime& rt,
                                        const std::shared_ptr<const dusk::SkinnedMesh>& m,
                                        const std::shared_ptr<const dusk::AnimationClip>& walking,
                                        const std::shared_ptr<const dusk::AnimationClip>& aiming,
                                        glm::vec3 at, bool aimingNow) {
    using namespace dusk;
    GameObject* figure = rt.createObject("Figure");
    figure->localPosition = at;
    auto* r = figure->addComponent<SkinnedMeshRenderer>();
    r->mesh = AssetRef<SkinnedMesh>(m);
    r->material.color = {0.35f, 0.4f, 0.3f, 1};
    r->material.rim = {0.2f, 0.3f, 0.6f, 0.2f};
    // Parallel to m->bones, so a bone's parent index finds its object directly.
    std::vector<GameObject*> made;
    for (const SkinBone& b : m->bones) {
        GameObject* parent = b.parent < 0 ? figure : made[std::size_t(b.parent)];
        GameObject* o = rt.createObject(b.name, parent);
        o->localPosition = b.position;
        made.push_back(o);
    }
    auto* a = figure->addComponent<SkeletalAnimator>();
    SkeletalState w;
    w.name = "walk";
    w.clip = AssetRef<AnimationClip>(walking);
    SkeletalState u;
    u.name = "aim";
    u.clip = AssetRef<AnimationClip>(aiming);
    u.upperBody = true;
    // Both states are set on every figure, before playUpper names one; aimingNow only decides
    // whether the upper-body state starts.
    a->states = {w, u};
    a->defaultState = "walk";
    if (aimingNow) a->playUpper("aim", 0.0f);
    return r;
}

}  // namespace benchfigure
