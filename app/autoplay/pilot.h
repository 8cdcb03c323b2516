// The autoplayer's body skills in play: walking to a point along a path with the movement
// stick, turning the view with the look axes toward where it walks or at an enemy, firing
// when the sights are on one, and getting unstuck. It learns how far a unit of look input
// turns the view by watching the view turn, so it needs no number from the game.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "app/autoplay/hands.h"
#include "app/autoplay/sight.h"
#include "engine/core/random.h"

namespace duskline::autoplay {

// The names of the controls, as the touch layer and the keyboard feed them.
struct ControlNames {
    static constexpr const char* move = "Horizontal";
    static constexpr const char* forward = "Vertical";
    static constexpr const char* lookX = "Mouse X";
    static constexpr const char* lookY = "Mouse Y";
    static constexpr const char* fire = "Fire1";
    static constexpr const char* aim = "Aim";
    static constexpr const char* run = "Fire2";
    static constexpr const char* jump = "Jump";
    static constexpr const char* reload = "Reload";
};

class Pilot {
  public:
    // The seed makes its little habits (when it steps aside, where it glances) the same on
    // every run of the same seed.
    explicit Pilot(std::uint64_t seed = 1) : rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

    // A new plan: walk this path (the last point is the goal) until within `radius` of each
    // point on the ground plane. An empty path stands still.
    void follow(std::vector<glm::vec3> path, float radius = 1.2f);
    const std::vector<glm::vec3>& path() const { return path_; }
    bool arrived() const { return path_.empty(); }

    // One frame: steer along the path; when `target` is given, look and shoot at it
    // instead of looking where it walks; with `scan`, look round (shot at from out of view).
    void drive(const Sight& s, Hands& hands, const SeenThing* target, bool scan = false);
    // Lets go of the controls (scripted scene, menus, paused).
    void idle(Hands& hands);

    // Turns seen so far that the pilot could not get out of by itself.
    int stuckCount() const { return stuck_; }

  private:
    // Look input for this frame: the view swings toward the error at a limited speed and
    // eases in with a little overshoot, the way a thumb on a stick does, instead of snapping.
    float turnAxis(float errorDegrees, float gain, float& velocity, float dt) const;
    void learn(const Sight& s);
    glm::vec3 steer(const Sight& s, glm::vec3 wanted) const;

    std::vector<glm::vec3> path_;
    float arriveRadius_ = 1.2f;
    // Degrees the view turns per frame for a full unit of look input, as watched.
    float yawGain_ = 2.0f, pitchGain_ = 2.0f;
    float lastYaw_ = 0.0f, lastPitch_ = 0.0f, lastLookX_ = 0.0f, lastLookY_ = 0.0f;
    bool haveLast_ = false;
    // Stuck watch: where the body was when the window began.
    glm::vec3 watchFrom_{0.0f};
    double watchSince_ = -1.0;
    double unstickUntil_ = -1.0;
    int stuck_ = 0;
    int stuckHere_ = 0;
    // Human habits: the view's turning speed (degrees a second), the side it strafes to in a
    // fight and until when, where it glances when nothing is in sight, and short steps aside
    // when it has stood still a while.
    dusk::Random rng_;
    float yawSpeed_ = 0.0f, pitchSpeed_ = 0.0f;
    double lastClock_ = -1.0;
    float strafe_ = 1.0f;
    double strafeUntil_ = -1.0;
    float glanceYaw_ = 0.0f, glancePitch_ = 0.0f;
    double glanceUntil_ = -1.0;
    double stillSince_ = -1.0, shuffleUntil_ = -1.0;
    float shuffle_ = 1.0f;
};

}  // namespace duskline::autoplay
