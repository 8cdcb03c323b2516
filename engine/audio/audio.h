// The audio layer: clips, sources, the listener, the global pause and a record of what was
// played, on a backend that is silent unless the device layer installs one.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

namespace dusk {

// One play of a clip, for tests and diagnostics.
struct AudioPlay {
    std::string clip;     // asset name
    std::string source;   // object path of the source
    double time = 0.0;    // real seconds of the runtime when it started
    float volume = 0.0f;  // effective volume (one-shots: times their scale)
    bool oneShot = false;
};

// Audio state of the current runtime (it lives as long as the runtime). Without a runtime
// nothing is paused and nothing is recorded.
class Audio {
  public:
    // Pauses or resumes all audio (the pause menu): while paused, no source's time runs.
    static void setPaused(bool paused);
    static bool paused();
    // Seconds of audio time: the real time of the runtime's frames less the time paused.
    static double clock();

    // The player's mix, each 0..1: every source plays at master times music (a clip named
    // under "music") or effects. Kept for the whole process, across runtimes.
    static void setMix(float master, float music, float effects);
    static float mixFor(const std::string& clipName);

    // The backend installed as a runtime service, else the silent one.
    static AudioBackend& backend();

    // Recent plays and one-shots, oldest first (at most kPlayHistory).
    static std::vector<AudioPlay> plays();
    static std::vector<AudioPlay> oneShots();
    static void clearPlays();
    static constexpr std::size_t kPlayHistory = 1000;

    // Whether plays are kept (on by default, for tests). The game's runner turns it off:
    // each record copies names, which a steady frame must not allocate for.
    static void setKeepingPlays(bool on);
    static bool keepingPlays();

    // Used by the sources; fills in the time.
    static void recordPlay(AudioPlay play);
};

// Registers the components for scene files and the "AudioClip" asset kind; call once at
// start-up (again is harmless).
void registerAudioComponents();

}  // namespace dusk
