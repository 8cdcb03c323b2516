// Clip player timing.
#include "engine/animation/clip_player.h"

#include <cmath>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {
// Steps are floats summed up; an end this close counts as reached.
constexpr double kEpsilon = 1e-6;
}  // namespace

const ClipInfo* ClipPlayer::findClip(std::string_view name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool ClipPlayer::play(std::string_view name, float speed) {
    const ClipInfo* clip = findClip(name);
    if (!clip) {
        Log::error("ClipPlayer " + (gameObject() ? gameObject()->path() : std::string("?")) +
                   ": no clip \"" + std::string(name) + "\"");
        return false;
    }
    pb_.current = int(clip - clips.data());
    pb_.speed = std::abs(speed);
    pb_.elapsed = 0.0;
    Context* cx = contextOrNull();
    pb_.startFrame = cx ? cx->time().frameCount : 0;
    return true;
}

void ClipPlayer::stop() {
    pb_.current = -1;
}

void ClipPlayer::stop(std::string_view name) {
    if (playingClip() == name) stop();
}

bool ClipPlayer::isPlaying() const {
    if (pb_.current < 0 || pb_.current >= int(clips.size())) return false;
    const ClipInfo& c = clips[pb_.current];
    return c.loop || pb_.elapsed * pb_.speed + kEpsilon < c.length;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    return isPlaying() && clips[pb_.current].name == name;
}

std::string_view ClipPlayer::playingClip() const {
    return isPlaying() ? std::string_view(clips[pb_.current].name) : std::string_view();
}

float ClipPlayer::time() const {
    if (!isPlaying()) return 0.0f;
    const ClipInfo& c = clips[pb_.current];
    const double t = pb_.elapsed * pb_.speed;
    return float(c.loop && c.length > 0.0f ? std::fmod(t, double(c.length)) : t);
}

void ClipPlayer::onEnable() {
    if (playAutomatically && !defaultClip.empty()) play();
}

void ClipPlayer::update() {
    if (pb_.current < 0) return;
    const Time& t = context().time();
    if (t.frameCount != pb_.startFrame) pb_.elapsed += t.deltaTime;
    if (!isPlaying()) pb_.current = -1;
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
        if (!(c.length >= 0.0f)) problems.push_back(where + "negative length");
    }
    if (!defaultClip.empty() && !names.count(defaultClip))
        problems.push_back("defaultClip: no clip \"" + defaultClip + "\"");
}

}  // namespace dusk
