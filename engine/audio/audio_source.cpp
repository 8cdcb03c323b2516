// Audio source timing and the listener.
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"

namespace dusk {
namespace {
// The frames' real steps are floats summed up; an end this close counts as reached.
constexpr double kEpsilon = 1e-6;
// The end time computed from this is never reached, so a clip at pitch 0 counts as playing until
// it is stopped or started again.
constexpr double kForever = std::numeric_limits<double>::infinity();
}  // namespace

// While paused the value freezes at pausedAt. With held at 0, a pause at clock 10 resumed at clock
// 14 adds 4 to held, so this reads 10 before, during and right after the pause.
double AudioSource::elapsed() const {
    return (pb_.paused ? pb_.pausedAt : Audio(context()).clock()) - pb_.held;
}

double AudioSource::durationOf(const AudioClip& c) const {
    const double speed = std::abs(double(pitch));
    return speed > 0.0 ? c.length / speed : kForever;  // pitch 0 holds the sound
}

bool AudioSource::clipPlaying() const {
    // Looping ignores the stored duration. Otherwise a 1 s clip at pitch 2 ends 0.5 s after
    // clipStart.
    return pb_.playing && (loop || elapsed() + kEpsilon < pb_.clipStart + pb_.clipDuration);
}

void AudioSource::play() {
    const AudioClip* c = clip.get();
    if (!c) return;
    // A source left paused would keep elapsed() frozen, and the new clip would never advance.
    if (pb_.paused) unPause();
    pb_.playing = true;
    pb_.clipStart = elapsed();
    // Duration and speed are fixed at the start, so a later pitch change does not alter when
    // isPlaying() turns false or how time() counts.
    pb_.clipDuration = durationOf(*c);
    pb_.clipSpeed = std::abs(double(pitch));
    Audio(context()).backend().play(*this, *c, false, 1.0f);
    if (Audio::keepingPlays())
        Audio(context()).recordPlay(
            {clip.name(), gameObject() ? gameObject()->path() : "", 0.0, effectiveVolume(), false});
}

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
    const double now = elapsed();
    auto& ends = pb_.oneShotEnds;
    int kept = 0;
    // Drops the ended shots in place: kept never passes i, so no end is overwritten before it is
    // read.
    for (int i = 0; i < pb_.oneShots; ++i)
        if (ends[std::size_t(i)] > now + kEpsilon) ends[std::size_t(kept++)] = ends[std::size_t(i)];
    pb_.oneShots = kept;
    if (kept == Playback::kMostOneShots) {
        // All slots are live here, so the whole array may be searched; with fewer shots, stale
        // ends would take part.
        auto soonest = std::min_element(ends.begin(), ends.end());
        *soonest = now + durationOf(c);
    } else {
        ends[std::size_t(pb_.oneShots++)] = now + durationOf(c);
    }
    Audio(context()).backend().play(*this, c, true, volumeScale);
    if (Audio::keepingPlays())
        Audio(context()).recordPlay({c.name, gameObject() ? gameObject()->path() : "", 0.0,
                                     effectiveVolume() * std::max(0.0f, volumeScale), true});
}

void AudioSource::playOneShot(const AssetRef<AudioClip>& c, float volumeScale) {
    if (const AudioClip* p = c.get()) playOneShot(*p, volumeScale);
}

void AudioSource::pause() {
    if (pb_.paused) return;
    pb_.pausedAt = Audio(context()).clock();
    pb_.paused = true;
    Audio(context()).backend().pause(*this);
}

void AudioSource::unPause() {
    if (!pb_.paused) return;
    pb_.held += Audio(context()).clock() - pb_.pausedAt;
    pb_.paused = false;
    Audio(context()).backend().resume(*this);
}

void AudioSource::stop() {
    // Read before the flags are cleared. A clip that ran out by itself still has playing set, so
    // the backend is told to stop then too.
    const bool wasSounding = pb_.playing || pb_.oneShots > 0;
    pb_.playing = false;
    pb_.oneShots = 0;
    // playOneShot() does not lift a pause, so one left standing here would hold later shots.
    if (pb_.paused) unPause();
    if (wasSounding) Audio(context()).backend().stop(*this);
}

bool AudioSource::isPlaying() const {
    if (pb_.paused) return false;
    if (clipPlaying()) return true;
    const double now = elapsed();
    // Slots from oneShots onwards hold stale ends and must stay out of the search.
    return std::any_of(pb_.oneShotEnds.begin(), pb_.oneShotEnds.begin() + pb_.oneShots,
                       [&](double end) { return now + kEpsilon < end; });
}

float AudioSource::time() const {
    const AudioClip* c = clip.get();
    if (!c || !clipPlaying() || c->length <= 0.0f) return 0.0f;
    // For a 2 s clip looping at pitch 2, 1.5 s after its start t is 3, which wraps to 1.
    const double t = (elapsed() - pb_.clipStart) * pb_.clipSpeed;
    return float(loop ? std::fmod(t, double(c->length)) : std::min(t, double(c->length)));
}

float AudioSource::effectiveVolume() const {
    // NaN is caught here because std::clamp would pass it through.
    if (mute || std::isnan(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f) * Audio::mixFor(clip.name());
}

std::int32_t AudioSource::effectivePriority() const {
    return std::clamp(priority, 0, 256);
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioListener::setPaused(const Context& context, bool paused) {
    Audio(context).setPaused(paused);
}

bool AudioListener::paused(const Context& context) {
    return Audio(context).paused();
}

// Sent every frame: the OpenAL backend forgets after each update that a listener was placed and
// would fall back to the main camera.
void AudioListener::lateUpdate() {
    Audio(context()).backend().setListener(gameObject()->position(), gameObject()->rotation());
}

AudioSource* childAudioSource(const GameObject* set, std::size_t index) {
    GameObject* line = set ? set->child(index) : nullptr;
    return line ? line->getComponent<AudioSource>() : nullptr;
}

}  // namespace dusk
