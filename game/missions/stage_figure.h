// Staged characters of the cutscene rigs. A figure is built from plain meshes on pivot
// objects (body, head, arms, legs); its state machine (the engine's Animator) picks a state
// by the scene's trigger names, and StagePose plays the keyframed clip of that state on the
// pivots: rotations keyed in time, plus a walk of the whole figure along its facing and a
// turn about its up axis for the clips that move it.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace dusk {
class Animator;
}

namespace duskline {

struct PoseKey {
    float time = 0.0f;      // seconds into the clip
    glm::vec3 rotation{0};  // local rotation of the pivot, degrees (as scene files write)

    void fields(dusk::FieldVisitor& v) {
        v("time", time);
        v("rotation", rotation);
    }
};

struct PoseTrack {
    std::string part;  // pivot path below the figure ("Hips/ArmL"); empty: the figure itself
    std::vector<PoseKey> keys;

    void fields(dusk::FieldVisitor& v) {
        v("part", part);
        v("keys", keys);
    }
};

struct PoseClip {
    std::string name;
    float length = 1.0f;
    bool loop = true;
    std::vector<PoseTrack> tracks;
    float speed = 0.0f;     // metres per second along the figure's facing
    float moveFrom = 0.0f;  // seconds of the state in which it moves
    float moveUntil = 1e9f;
    float turn = 0.0f;  // degrees about up, spread over `turnTime` from the state's start
    float turnTime = 0.5f;

    void fields(dusk::FieldVisitor& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("tracks", tracks);
        v("speed", speed);
        v("moveFrom", moveFrom);
        v("moveUntil", moveUntil);
        v("turn", turn);
        v("turnTime", turnTime);
    }
};

class StagePose : public dusk::Behaviour {
    DUSK_BEHAVIOUR(StagePose)
  public:
    std::vector<PoseClip> clips;

    void fields(dusk::FieldVisitor& v) override { v("clips", clips); }
    void validate(std::vector<std::string>& problems) const override;
    void lateUpdate() override;

    // The pivot rotation `track` gives at `time` (keys held outside their range).
    static glm::vec3 sample(const PoseTrack& track, float time);
    const PoseClip* findClip(const std::string& name) const;

  private:
    std::string lastState_;
    float turned_ = 0.0f;  // of the current state's turn
};

}  // namespace duskline
