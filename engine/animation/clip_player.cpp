// Clip player timing.
#include "engine/animation/clip_player.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {
// Steps are floats summed up; an end this close counts as reached.
constexpr double kEpsilon = 1e-6;
}  // namespace

// Clamps before the first key, then scans for the first key at or after `t` and eases from the key
// before it. With no keys the offset is zero, so the object stays at rest.
void ClipTrack::sample(float t, glm::vec3& position, glm::vec3& rotation) const {
    if (keys.empty()) {
        position = rotation = glm::vec3(0.0f);
        return;
    }
    if (t <= keys.front().time) {
        position = keys.front().position;
        rotation = keys.front().rotation;
        return;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const ClipKey& b = keys[i];
        // Two keys at one time make a jump: at exactly that time the earlier one is reached, just
        // after it the later one is where the next span starts.
        if (t > b.time) continue;
        const ClipKey& a = keys[i - 1];
        const float span = b.time - a.time;
        float u = span > 0.0f ? (t - a.time) / span : 1.0f;
        // With keys at 0 and 2 and t = 0.5, u goes from 0.25 to about 0.156, a slow start.
        u = u * u * (3.0f - 2.0f * u);  // ease in and out
        position = glm::mix(a.position, b.position, u);
        // The angles are mixed one by one, not as quaternions, so keys at 0 and 360 degrees give a
        // full turn instead of none.
        rotation = glm::mix(a.rotation, b.rotation, u);
        return;
    }
    position = keys.back().position;
    rotation = keys.back().rotation;
}

// Finds the objects of a clip's tracks on first use and keeps them with their rest poses. The
// result has one entry per track, in track order, which pose() relies on.
std::vector<ClipPlayer::Bound>& ClipPlayer::bind(int clip) {
    Bindings& b = bindings_;
    // A changed number of clips drops the bindings of all clips, since they are kept by index.
    if (b.clips.size() != clips.size()) {
        b.clips.assign(clips.size(), {});
        b.bound.assign(clips.size(), 0);
    }
    std::vector<Bound>& out = b.clips[std::size_t(clip)];
    if (b.bound[std::size_t(clip)]) return out;
    // Marked before the search, so a missing object is warned about once and not looked for on
    // every frame.
    b.bound[std::size_t(clip)] = 1;
    const auto& tracks = clips[std::size_t(clip)].tracks;
    out.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        GameObject* o = tracks[i].path.empty() ? gameObject() : gameObject()->find(tracks[i].path);
        if (!o) {
            Log::warning("ClipPlayer " + gameObject()->path() + ": clip \"" +
                         clips[std::size_t(clip)].name + "\" has no object \"" + tracks[i].path +
                         "\"");
            continue;
        }
        out[i].target = o;
        // The rest pose is what the object holds while no clip moves it.
        out[i].restPosition = o->localPosition;
        out[i].restRotation = o->localRotation;
    }
    return out;
}

// Each pose is computed from the stored rest pose, not from the last one, so errors do not add up
// over frames.
void ClipPlayer::pose(int clip, float time) {
    if (!gameObject() || clips[std::size_t(clip)].tracks.empty()) return;
    const auto& tracks = clips[std::size_t(clip)].tracks;
    std::vector<Bound>& bound = bind(clip);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        GameObject* o = bound[i].target.get();
        if (!o || !o->activeInHierarchy()) continue;  // hidden parts wait at rest
        glm::vec3 p, r;
        tracks[i].sample(time, p, r);
        o->localPosition = bound[i].restPosition + p;
        // The offset is multiplied on the right, so it turns about the object's own axes at rest.
        // The keys hold degrees, glm wants radians.
        o->localRotation = bound[i].restRotation * glm::quat(glm::radians(r));
    }
}

// Does nothing for -1 or for a clip that was never bound, such as one without tracks, so stop()
// can call it at any time.
void ClipPlayer::rest(int clip) {
    if (clip < 0 || std::size_t(clip) >= bindings_.clips.size() ||
        !bindings_.bound[std::size_t(clip)])
        return;
    for (Bound& b : bindings_.clips[std::size_t(clip)])
        if (GameObject* o = b.target.get()) {
            o->localPosition = b.restPosition;
            o->localRotation = b.restRotation;
        }
}

void ClipPlayer::stop() {
    rest(pb_.current);
    pb_.current = -1;
}

const ClipInfo* ClipPlayer::findClip(std::string_view name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// An unknown name returns before stop(), so the clip that is playing goes on undisturbed.
bool ClipPlayer::play(std::string_view name, float speed) {
    const ClipInfo* clip = findClip(name);
    if (!clip) {
        Log::error("ClipPlayer " + (gameObject() ? gameObject()->path() : std::string("?")) +
                   ": no clip \"" + std::string(name) + "\"");
        return false;
    }
    // Must come before pose(): the new clip may bind objects the old one has moved, and would
    // otherwise take a moved pose for their rest pose.
    stop();
    pb_.current = int(clip - clips.data());
    pb_.speed = std::abs(speed);
    pb_.elapsed = 0.0;
    Context* cx = contextOrNull();
    pb_.startFrame = cx ? cx->time().frameCount : 0;
    // Posed at once, so the first key shows without waiting for the next update().
    pose(pb_.current, 0.0f);
    return true;
}

void ClipPlayer::onDestroy() {
    stop();
}

void ClipPlayer::stop(std::string_view name) {
    if (playingClip() == name) stop();
}

// Worked out from the elapsed time, so it can turn false before update() has put the objects back.
// At speed 2 a clip of length 1 ends after 0.5 elapsed seconds.
bool ClipPlayer::isPlaying() const {
    if (pb_.current < 0 || pb_.current >= int(clips.size())) return false;
    const ClipInfo& c = clips[pb_.current];
    return c.loop || pb_.elapsed * pb_.speed + kEpsilon < c.length;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    return isPlaying() && clips[pb_.current].name == name;
}

// The view points into `clips` and is good only while that clip's name stays unchanged.
std::string_view ClipPlayer::playingClip() const {
    return isPlaying() ? std::string_view(clips[pb_.current].name) : std::string_view();
}

float ClipPlayer::time() const {
    if (!isPlaying()) return 0.0f;
    const ClipInfo& c = clips[pb_.current];
    const double t = pb_.elapsed * pb_.speed;
    // A loop of length 2 at speed 2 stands at 1 after 2.5 elapsed seconds (5 modulo 2). A loop of
    // zero length skips fmod, which would give NaN.
    return float(c.loop && c.length > 0.0f ? std::fmod(t, double(c.length)) : t);
}

void ClipPlayer::onEnable() {
    if (playAutomatically && !defaultClip.empty()) play();
}

// Time is added before the end is tested, so the frame that reaches the end of a clip shows the
// rest pose, not the last key.
void ClipPlayer::update() {
    if (pb_.current < 0) return;
    const Time& t = context().time();
    if (t.frameCount != pb_.startFrame) pb_.elapsed += t.deltaTime;
    if (!isPlaying())
        stop();
    else
        pose(pb_.current, time());
}

void ClipPlayer::validate(std::vector<std::string>& problems) const {
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const ClipInfo& c = clips[i];
        std::string where = "clips[" + std::to_string(i) + "]: ";
        if (c.name.empty())
            problems.push_back(where + "no name");
        else if (!names.insert(c.name).second)
            problems.push_back(where + "clip \"" + c.name + "\" declared twice");
        // Written as a negated comparison so that NaN is reported too; the key times below are
        // tested the same way.
        if (!(c.length >= 0.0f)) problems.push_back(where + "negative length");
        for (std::size_t k = 0; k < c.tracks.size(); ++k) {
            const ClipTrack& track = c.tracks[k];
            const std::string at = where + "tracks[" + std::to_string(k) + "]: ";
            if (!track.path.empty() && gameObject() && !gameObject()->find(track.path))
                problems.push_back(at + "no object \"" + track.path + "\"");
            for (std::size_t j = 1; j < track.keys.size(); ++j)
                if (!(track.keys[j].time >= track.keys[j - 1].time)) {
                    problems.push_back(at + "keys out of time order at keys[" + std::to_string(j) +
                                       "]");
                    break;
                }
        }
    }
    if (!defaultClip.empty() && !names.count(defaultClip))
        problems.push_back("defaultClip: no clip \"" + defaultClip + "\"");
}

}  // namespace dusk
