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

// Gives the short way round: from 179 to -179 degrees the difference of -358 becomes 2.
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

// Zero along +z and 90 along +x, the same measure as Sight::yaw, from which it is subtracted.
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

// Positive degrees raise the yaw: +z turned by 90 gives +x.
glm::vec3 turned(glm::vec3 dir, float degrees) {
    const float r = degrees / 57.29578f, c = std::cos(r), sn = std::sin(r);
    return {dir.x * c + dir.z * sn, 0.0f, -dir.x * sn + dir.z * c};
}

}  // namespace

// Starts the stuck watch afresh, so a path handed over every frame would never let its 1.5 second
// window run out.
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
    yawSpeed_ = pitchSpeed_ = 0.0f;
    lastClock_ = -1.0;
    stillSince_ = -1.0;
}

float Pilot::turnAxis(float errorDegrees, float gain, float& velocity, float dt) const {
    // A spring a little short of critically damped: about a tenth past the mark, then back.
    constexpr float kStiffness = 14.0f, kResponse = 22.0f, kMaxSpeed = 360.0f;
    const float wanted = std::clamp(kStiffness * errorDegrees, -kMaxSpeed, kMaxSpeed);
    velocity += (wanted - velocity) * std::min(1.0f, kResponse * dt);
    if (std::fabs(errorDegrees) < 0.2f && std::fabs(velocity) < 3.0f) velocity = 0.0f;
    return std::clamp(velocity * dt / gain, -1.0f, 1.0f);
}

void Pilot::learn(const Sight& s) {
    if (haveLast_) {
        auto update = [](float& gain, float moved, float input) {
            // Dividing by a tiny input would blow up small movements of the view that the stick
            // did not cause.
            if (std::fabs(input) < 0.15f) return;
            const float seen = moved / input;
            if (std::fabs(seen) < 0.02f || std::fabs(seen) > 60.0f) return;
            // A gain of 2 and a turn of 3 degrees for an input of 0.5 (6 per unit) give 1.4 + 1.8
            // = 3.2.
            gain = 0.7f * gain + 0.3f * seen;
            // turnAxis divides by the gain, so it is kept off zero with its sign.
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
    // Blocked all round: push on and leave it to the stuck watch.
    return wanted;
}

void Pilot::drive(const Sight& s, Hands& hands, const SeenThing* target, bool scan) {
    if (!s.hasBody || s.paused) {
        idle(hands);
        return;
    }
    learn(s);
    const float dt =
        lastClock_ < 0.0 ? 1.0f / 60.0f : std::clamp(float(s.clock - lastClock_), 0.001f, 0.1f);
    lastClock_ = s.clock;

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
    const bool walking = glm::length(move) > 0.1f;
    glm::vec3 step = move;
    if (target && target->inSight) {
        // In a fight nobody stands still: step side to side, turning at a wall.
        if (s.clock >= strafeUntil_) {
            strafe_ = -strafe_;
            strafeUntil_ = s.clock + rng_.range(0.6f, 1.5f);
        }
        if (blocked(s, r * strafe_, 1.0f)) strafe_ = -strafe_;
        step += r * (strafe_ * 0.55f);
        stillSince_ = -1.0;
    } else if (walking) {
        stillSince_ = -1.0;
    } else {
        // Standing about (holding a spot, waiting for the night to pass): now and then a
        // short step to one side and, the next time, back.
        if (stillSince_ < 0.0) stillSince_ = s.clock;
        if (s.clock - stillSince_ > 1.2 && s.clock >= shuffleUntil_) {
            shuffle_ = -shuffle_;
            shuffleUntil_ = s.clock + 0.35;
            stillSince_ = s.clock + 0.35;
        }
        if (s.clock < shuffleUntil_ && !blocked(s, r * shuffle_, 1.0f))
            step += r * (shuffle_ * 0.5f);
    }
    hands.axis(C::forward, std::clamp(glm::dot(step, f), -1.0f, 1.0f));
    hands.axis(C::move, std::clamp(glm::dot(step, r), -1.0f, 1.0f));

    float wantYaw = s.yaw, wantPitch = 0.0f;
    if (target) {
        const glm::vec3 d = target->aimPoint - s.eye;
        wantYaw = yawOf(d);
        wantPitch = std::atan2(d.y, glm::length(flat(d))) * 57.29578f;
        glanceUntil_ = -1.0;
    } else if (scan) {
        wantYaw = s.yaw + 25.0f;
        glanceUntil_ = -1.0;
    } else if (walking) {
        // Eyes ahead with a little sway, as a walker's do.
        wantYaw = yawOf(move) + 6.0f * float(std::sin(s.clock * 0.9));
        glanceUntil_ = -1.0;
    } else {
        // Nothing to do: look round a little, now here, now there.
        if (s.clock >= glanceUntil_) {
            glanceYaw_ = s.yaw + rng_.range(-40.0f, 40.0f);
            glancePitch_ = rng_.range(-6.0f, 4.0f);
            glanceUntil_ = s.clock + rng_.range(1.0f, 2.2f);
        }
        wantYaw = glanceYaw_;
        wantPitch = glancePitch_;
    }
    const float yawErr = wrap(wantYaw - s.yaw), pitchErr = wantPitch - s.pitch;
    hands.axis(C::lookX, turnAxis(yawErr, yawGain_, yawSpeed_, dt));
    hands.axis(C::lookY, turnAxis(pitchErr, pitchGain_, pitchSpeed_, dt));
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
