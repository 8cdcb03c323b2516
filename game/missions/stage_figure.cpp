// Staged characters: the keyframed clips of their states.
#include "game/missions/stage_figure.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace duskline {

// Poses a staged figure from the state of its Animator. Each late update finds the clip that the
// current state refers to, turns state time into clip time and writes the sampled rotation of each
// track to its pivot. It then walks and turns the whole figure in per-frame steps; turned_ holds
// how much of the turn is done and restarts when the state name changes.
const PoseClip* StagePose::findClip(const std::string& name) const {
    for (const PoseClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

void StagePose::validate(std::vector<std::string>& problems) const {
    auto* anim = object().getComponent<dusk::Animator>();
    if (!anim) {
        problems.push_back("StagePose needs an Animator on the same object");
        return;
    }
    for (const auto& s : anim->states)
        if (!findClip(s.clip))
            problems.push_back("state \"" + s.name + "\": no clip \"" + s.clip + "\"");
    for (const PoseClip& c : clips) {
        // Looping takes the time modulo the length, and fmod by 0 gives NaN rotations.
        if (c.length <= 0.0f) problems.push_back("clip \"" + c.name + "\": length must be above 0");
        for (const PoseTrack& t : c.tracks)
            if (!t.part.empty() && !object().find(t.part))
                problems.push_back("clip \"" + c.name + "\": no part \"" + t.part + "\"");
    }
}

glm::vec3 StagePose::sample(const PoseTrack& track, float time) {
    const auto& k = track.keys;
    if (k.empty()) return glm::vec3(0.0f);
    if (time <= k.front().time) return k.front().rotation;
    for (std::size_t i = 1; i < k.size(); ++i) {
        if (time <= k[i].time) {
            // Keys must be in ascending time. Between 0 degrees at 1 s and 90 at 3 s, time 1.5
            // gives f = 0.25 and 22.5 degrees. Each axis blends as a plain number, so 350 to 10
            // sweeps back through 180.
            const float span = k[i].time - k[i - 1].time;
            const float f = span > 0.0f ? (time - k[i - 1].time) / span : 1.0f;
            return k[i - 1].rotation + (k[i].rotation - k[i - 1].rotation) * f;
        }
    }
    return k.back().rotation;
}

void StagePose::lateUpdate() {
    auto* anim = object().getComponent<dusk::Animator>();
    if (!anim || anim->states.empty()) return;
    const std::string& state = anim->currentState();
    const dusk::AnimatorState* info = nullptr;
    for (const auto& s : anim->states)
        if (s.name == state) info = &s;
    const PoseClip* clip = info ? findClip(info->clip) : nullptr;
    if (!clip) return;
    if (state != lastState_) {
        lastState_ = state;
        turned_ = 0.0f;
    }
    // With a length of 2 and a state time of 5, a looping clip is sampled at 1 and a single one
    // holds its end at 2.
    const float stateTime = anim->stateTime();
    const float t =
        clip->loop ? std::fmod(stateTime, clip->length) : std::min(stateTime, clip->length);
    for (const PoseTrack& track : clip->tracks)
        if (dusk::GameObject* part = track.part.empty() ? &object() : object().find(track.part))
            part->localRotation = glm::quat(glm::radians(sample(track, t)));

    const float dt = context().runtime().time().deltaTime;
    // Tested on state time, not clip time, so a looping clip does not reopen the window on each
    // round.
    if (clip->speed != 0.0f && stateTime >= clip->moveFrom && stateTime < clip->moveUntil)
        object().localPosition += object().forward() * (clip->speed * dt);
    if (clip->turn != 0.0f && std::abs(turned_) < std::abs(clip->turn)) {
        float step = clip->turnTime > 0.0f ? clip->turn * dt / clip->turnTime : clip->turn;
        // Absolute values serve both directions: -90 degrees over 0.5 s at a dt of 0.1 steps by
        // -18, and the last step is cut to what is left.
        if (std::abs(turned_ + step) > std::abs(clip->turn)) step = clip->turn - turned_;
        turned_ += step;
        object().localRotation =
            glm::angleAxis(glm::radians(step), glm::vec3(0, 1, 0)) * object().localRotation;
    }
}

}  // namespace duskline
