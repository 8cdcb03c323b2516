// The global audio state (pause, clock, play record) and the layer's registration.
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Audio's pause, clock and play record are global by design (one pause for all sound) and
// reached through static functions with no object at hand: they use the process's runtime.

// Kept in the runtime's persistent scene so that it lives and dies with the runtime: a new
// runtime (each test has one) starts unpaused with an empty record.
struct AudioState final : SceneSystem {
    bool paused = false;
    double pausedAt = 0.0;   // real time when the pause began
    double heldTotal = 0.0;  // real seconds of earlier pauses
    std::deque<AudioPlay> plays;
};

// The Audio calls are static (pause and resume come from menus, the app and tests with no
// object at hand): their state lives in the persistent scene of the process's runtime.
AudioState* state() {
    Runtime* rt = Runtime::currentOrNull();
    if (!rt) return nullptr;
    Scene& scene = rt->persistentScene();
    if (auto* s = scene.system<AudioState>()) return s;
    auto s = std::make_unique<AudioState>();
    AudioState* p = s.get();
    scene.addSystem(typeid(AudioState), std::move(s));
    return p;
}

// Only reached through state(), which found the process's runtime.
double realNow() {
    return Runtime::current().time().unscaledTime;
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

void Audio::setPaused(bool paused) {
    AudioState* s = state();
    if (!s || s->paused == paused) return;
    if (paused) {
        s->pausedAt = realNow();
    } else {
        s->heldTotal += realNow() - s->pausedAt;
    }
    s->paused = paused;
    backend().setPausedAll(paused);
}

bool Audio::paused() {
    AudioState* s = state();
    return s && s->paused;
}

double Audio::clock() {
    AudioState* s = state();
    if (!s) return 0.0;
    return (s->paused ? s->pausedAt : realNow()) - s->heldTotal;
}

AudioBackend& Audio::backend() {
    static SilentAudioBackend silent;
    // Static too: the backend the app installed in the process's runtime, else silence.
    if (Runtime* rt = Runtime::currentOrNull())
        if (AudioBackend* b = rt->context().audioBackend()) return *b;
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

void Audio::recordPlay(AudioPlay play) {
    AudioState* s = state();
    if (!s) return;
    play.time = realNow();
    if (s->plays.size() >= kPlayHistory) s->plays.pop_front();
    s->plays.push_back(std::move(play));
}

std::vector<AudioPlay> Audio::plays() {
    AudioState* s = state();
    return s ? std::vector<AudioPlay>(s->plays.begin(), s->plays.end()) : std::vector<AudioPlay>{};
}

std::vector<AudioPlay> Audio::oneShots() {
    std::vector<AudioPlay> out;
    for (auto& p : plays())
        if (p.oneShot) out.push_back(p);
    return out;
}

void Audio::clearPlays() {
    if (AudioState* s = state()) s->plays.clear();
}

void registerAudioComponents() {
    registerComponent<AudioSource>();
    registerComponent<AudioListener>();
    AssetDatabase::registerKind(AudioClip::assetKind, loadAudioClip, listAudioClips);
}

}  // namespace dusk
