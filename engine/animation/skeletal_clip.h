// Skeletal animation clips as assets (animations/NAME.anim.json): per bone a track of
// absolute local rotations at key times, an optional track of the "Root" bone's position
// (root motion) and named events. Sampling and blending are plain maths, used by the
// SkeletalAnimator and by tests.
#pragma once

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"

namespace dusk {

struct BoneTrack {
    std::string bone;
    std::vector<float> times;  // increasing, within the clip
    std::vector<glm::quat> rotations;
};

struct RootTrack {
    std::vector<float> times;
    std::vector<glm::vec3> positions;  // of "Root", local to its parent
    bool empty() const { return times.empty(); }
};

struct ClipEvent {
    float time = 0.0f;
    std::string name;
};

class AnimationClip : public Asset {
  public:
    static constexpr const char* assetKind = "AnimationClip";
    float length = 1.0f;  // seconds
    bool loop = false;
    std::vector<BoneTrack> tracks;
    RootTrack root;
    std::vector<ClipEvent> events;  // by time

    // Clip time at `playing` seconds since the start: a looping clip wraps, another holds
    // its end.
    float clipTime(double playing) const;
    // A track's rotation at clip time t: between keys along the shorter arc; before the
    // first key and after the last it holds, except that a looping clip turns from its last
    // key back to its first over the wrap.
    glm::quat sample(const BoneTrack& track, float t) const;
    glm::vec3 sampleRoot(float t) const;  // zero without a root track
};

// Parses the JSON text of a .anim.json file; false with `error` naming the field.
bool parseAnimationClip(std::string_view text, AnimationClip& clip, std::string& error);
// animations/NAME.anim.json under the asset folder; errors name the file.
std::shared_ptr<Asset> loadAnimationClip(const std::filesystem::path& assetsRoot,
                                         const std::string& name, std::string& error);

// The rotation `weight` of the way from `a` to `b` (0: a, 1: b) along the shorter arc.
glm::quat blendRotation(const glm::quat& a, const glm::quat& b, float weight);

}  // namespace dusk
