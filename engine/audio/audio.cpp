// The global audio state (pause, clock, play record) and the layer's registration.
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Kept in the runtime's persistent scene so that it lives and dies with the runtime: a new
// runtime (each test has one) starts unpaused with an empty record.
struct AudioState final : SceneSystem {
    bool paused = false;
    double pausedAt = 0.0;   // real time when the pause began
    double heldTotal = 0.0;  // real seconds of earlier pauses
    std::deque<AudioPlay> plays;
};

// One pause for all the sound of a runtime: the state lives in its persistent scene, made on
// first use.
AudioState* state(Runtime& rt) {
    Scene& scene = rt.persistentScene();
    if (auto* s = scene.system<AudioState>()) return s;
    auto s = std::make_unique<AudioState>();
    AudioState* p = s.get();
    scene.addSystem(typeid(AudioState), std::move(s));
    return p;
}

double realNow(const Runtime& rt) {
    return rt.time().unscaledTime;
}

}  // namespace

namespace {
struct Mix {
    float master = 1.0f, music = 1.0f, effects = 1.0f;
};
Mix& mix() {
    static Mix m;
    return m;
}
float unit(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void Audio::setMix(float master, float music, float effects) {
    mix() = {unit(master), unit(music), unit(effects)};
}

float Audio::mixFor(const std::string& clipName) {
    const bool isMusic = clipName.rfind("music", 0) == 0;
    return mix().master * (isMusic ? mix().music : mix().effects);
}

Audio::Audio(const Context& context) : runtime_(&context.runtime()) {}

void Audio::setPaused(bool paused) const {
    AudioState* s = state(*runtime_);
    if (!s || s->paused == paused) return;
    if (paused) {
        s->pausedAt = realNow(*runtime_);
    } else {
        s->heldTotal += realNow(*runtime_) - s->pausedAt;
    }
    s->paused = paused;
    backend().setPausedAll(paused);
}

bool Audio::paused() const {
    AudioState* s = state(*runtime_);
    return s && s->paused;
}

double Audio::clock() const {
    AudioState* s = state(*runtime_);
    if (!s) return 0.0;
    return (s->paused ? s->pausedAt : realNow(*runtime_)) - s->heldTotal;
}

AudioBackend& Audio::backend() const {
    // Silence has no state: one for every runtime without a device.
    static SilentAudioBackend silent;
    if (AudioBackend* b = runtime_->context().audioBackend()) return *b;
    return silent;
}

namespace {
bool gKeepPlays = true;
}

void Audio::setKeepingPlays(bool on) {
    gKeepPlays = on;
}

bool Audio::keepingPlays() {
    return gKeepPlays;
}

void Audio::recordPlay(AudioPlay play) const {
    AudioState* s = state(*runtime_);
    if (!s) return;
    play.time = realNow(*runtime_);
    if (s->plays.size() >= kPlayHistory) s->plays.pop_front();
    s->plays.push_back(std::move(play));
}

std::vector<AudioPlay> Audio::plays() const {
    AudioState* s = state(*runtime_);
    return s ? std::vector<AudioPlay>(s->plays.begin(), s->plays.end()) : std::vector<AudioPlay>{};
}

std::vector<AudioPlay> Audio::oneShots() const {
    std::vector<AudioPlay> out;
    for (auto& p : plays())
        if (p.oneShot) out.push_back(p);
    return out;
}

void Audio::clearPlays() const {
    if (AudioState* s = state(*runtime_)) s->plays.clear();
}

void registerAudioComponents() {
    registerComponent<AudioSource>();
    registerComponent<AudioListener>();
    AssetDatabase::registerKind(AudioClip::assetKind, loadAudioClip, listAudioClips);
}

}  // namespace dusk
