#include "app/autoplay/pilot.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace duskline::autoplay {

namespace {

using C = ControlNames;

// Beyond this a gun's shots scatter too wide to be worth the rounds.
constexpr float kFireRange = 45.0f;

float wrap(float degrees) {
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees < -180.0f) degrees += 360.0f;
    return degrees;
}

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

float flatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(flat(a - b));
}

float yawOf(glm::vec3 dir) {
    return std::atan2(dir.x, dir.z) * 57.29578f;
}

bool isInside(const dusk::GameObject* obj, const dusk::GameObject* root) {
    for (; obj; obj = obj->parent())
        if (obj == root) return true;
    return false;
}

// Something solid in the way within `reach` along `dir` at knee and chest height; ground
// a person can walk up does not count.
bool blocked(const Sight& s, glm::vec3 dir, float reach) {
    for (float h : {0.5f, 1.2f}) {
        for (const auto& hit :
             dusk::Physics(s.body->context()).raycastAll(s.feet + glm::vec3(0, h, 0), dir, reach)) {
            if (isInside(&hit.object(), s.body)) continue;
            if (hit.normal.y > 0.6f) break;  // a slope
            return true;
        }
    }
    return false;
}

glm::vec3 turned(glm::vec3 dir, float degrees) {
    const float r = degrees / 57.29578f, c = std::cos(r), sn = std::sin(r);
    return {dir.x * c + dir.z * sn, 0.0f, -dir.x * sn + dir.z * c};
}

}  // namespace

void Pilot::follow(std::vector<glm::vec3> path, float radius) {
    path_ = std::move(path);
    arriveRadius_ = radius;
    stuckHere_ = 0;
    watchSince_ = -1.0;
}

void Pilot::idle(Hands& hands) {
    hands.releaseAll();
    haveLast_ = false;
    watchSince_ = -1.0;
}

float Pilot::turnAxis(float errorDegrees, float gain) const {
    if (std::fabs(errorDegrees) < 0.2f) return 0.0f;
    // Close about half the gap each frame: quick, and calm enough not to swing past.
    return std::clamp(0.5f * errorDegrees / gain, -1.0f, 1.0f);
}

void Pilot::learn(const Sight& s) {
    if (haveLast_) {
        auto update = [](float& gain, float moved, float input) {
            if (std::fabs(input) < 0.15f) return;
            const float seen = moved / input;
            if (std::fabs(seen) < 0.02f || std::fabs(seen) > 60.0f) return;
            gain = 0.7f * gain + 0.3f * seen;
            if (std::fabs(gain) < 0.05f) gain = std::copysign(0.05f, gain);
        };
        update(yawGain_, wrap(s.yaw - lastYaw_), lastLookX_);
        update(pitchGain_, s.pitch - lastPitch_, lastLookY_);
    }
    lastYaw_ = s.yaw;
    lastPitch_ = s.pitch;
    haveLast_ = true;
}

glm::vec3 Pilot::steer(const Sight& s, glm::vec3 wanted) const {
    if (!blocked(s, wanted, 1.6f)) return wanted;
    for (float a : {35.0f, -35.0f, 70.0f, -70.0f, 105.0f, -105.0f}) {
        const glm::vec3 d = turned(wanted, a);
        if (!blocked(s, d, 1.6f)) return d;
    }
    return wanted;
}

void Pilot::drive(const Sight& s, Hands& hands, const SeenThing* target, bool scan) {
    if (!s.hasBody || s.paused) {
        idle(hands);
        return;
    }
    learn(s);

    while (!path_.empty() && flatDistance(s.feet, path_.front()) < arriveRadius_)
        path_.erase(path_.begin());

    glm::vec3 move(0.0f);
    float goalDistance = 0.0f;
    if (!path_.empty()) {
        const glm::vec3 to = flat(path_.front() - s.feet);
        goalDistance = flatDistance(s.feet, path_.back());
        if (glm::length(to) > 1e-3f) move = steer(s, glm::normalize(to));

        // Stuck watch: walking but hardly moving for a second and a half.
        if (watchSince_ < 0.0 || s.clock - watchSince_ > 1.5) {
            if (watchSince_ >= 0.0 && flatDistance(s.feet, watchFrom_) < 0.4f &&
                s.clock >= unstickUntil_) {
                ++stuck_;
                ++stuckHere_;
                unstickUntil_ = s.clock + 0.8;
                hands.tap(C::jump);
                if (stuckHere_ >= 5 && path_.size() > 1) {
                    path_.erase(path_.begin());  // this point is out of reach: go on
                    stuckHere_ = 0;
                }
            }
            watchFrom_ = s.feet;
            watchSince_ = s.clock;
        }
        if (s.clock < unstickUntil_)  // side-step, each time the other way
            move = glm::normalize(turned(move, stuck_ % 2 ? 80.0f : -80.0f) + move * 0.3f);
    } else {
        watchSince_ = -1.0;
    }

    glm::vec3 f = flat(s.forward);
    f = glm::length(f) > 1e-3f ? glm::normalize(f) : glm::vec3(0, 0, 1);
    const glm::vec3 r(f.z, 0.0f, -f.x);
    hands.axis(C::forward, glm::dot(move, f));
    hands.axis(C::move, glm::dot(move, r));

    float wantYaw = s.yaw, wantPitch = 0.0f;
    if (target) {
        const glm::vec3 d = target->aimPoint - s.eye;
        wantYaw = yawOf(d);
        wantPitch = std::atan2(d.y, glm::length(flat(d))) * 57.29578f;
    } else if (scan) {
        wantYaw = s.yaw + 25.0f;
    } else if (glm::length(move) > 0.1f) {
        wantYaw = yawOf(move);
    }
    const float yawErr = wrap(wantYaw - s.yaw), pitchErr = wantPitch - s.pitch;
    hands.axis(C::lookX, turnAxis(yawErr, yawGain_));
    hands.axis(C::lookY, turnAxis(pitchErr, pitchGain_));
    lastLookX_ = hands.axisValue(C::lookX);
    lastLookY_ = hands.axisValue(C::lookY);

    hands.hold(C::run, !target && goalDistance > 8.0f && std::fabs(yawErr) < 25.0f);
    bool onTarget = false;
    if (target && target->inSight) {
        // Within about half a body's width of the aim point.
        const float tolerance =
            std::clamp(std::atan2(0.35f, target->distance) * 57.29578f, 1.0f, 8.0f);
        onTarget = std::fabs(yawErr) < tolerance && std::fabs(pitchErr) < tolerance * 1.5f;
    }
    hands.hold(C::fire, onTarget && target->distance < kFireRange);
    // Down the sights for anything but close work: the shots go much straighter.
    hands.hold(C::aim,
               target && target->inSight && target->distance > 8.0f && std::fabs(yawErr) < 10.0f);
}

}  // namespace duskline::autoplay
