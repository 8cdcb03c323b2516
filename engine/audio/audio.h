// The audio layer: clips, sources, the listener, the global pause and a record of what was
// played, on a backend that is silent unless the device layer installs one.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

namespace dusk {

class Context;
class Runtime;

// One play of a clip, for tests and diagnostics.
struct AudioPlay {
    std::string clip;     // asset name
    std::string source;   // object path of the source
    double time = 0.0;    // real seconds of the runtime when it started
    float volume = 0.0f;  // effective volume (one-shots: times their scale)
    bool oneShot = false;
};

// Audio state of one runtime (it lives as long as the runtime), reached through the
// runtime's context: `Audio(context()).setPaused(true)`. An Audio is a pointer wide; make
// one where it is used.
class Audio {
  public:
    explicit Audio(const Context& context);

    // Pauses or resumes all audio (the pause menu): while paused, no source's time runs.
    void setPaused(bool paused) const;
    bool paused() const;
    // Seconds of audio time: the real time of the runtime's frames less the time paused.
    double clock() const;

    // The backend installed in the runtime's context, else the silent one.
    AudioBackend& backend() const;

    // Recent plays and one-shots, oldest first (at most kPlayHistory).
    std::vector<AudioPlay> plays() const;
    std::vector<AudioPlay> oneShots() const;
    void clearPlays() const;
    static constexpr std::size_t kPlayHistory = 1000;

    // Used by the sources; fills in the time.
    void recordPlay(AudioPlay play) const;

    // The player's mix, each 0..1: every source plays at master times music (a clip named
    // under "music") or effects. Kept for the whole process, across runtimes.
    static void setMix(float master, float music, float effects);
    static float mixFor(const std::string& clipName);

    // Whether plays are kept (on by default, for tests), for the whole process. The game's
    // runner turns it off: each record copies names, which a steady frame must not allocate
    // for.
    static void setKeepingPlays(bool on);
    static bool keepingPlays();

  private:
    Runtime* runtime_;
};

// Registers the components for scene files and the "AudioClip" asset kind; call once at
// start-up (again is harmless).
void registerAudioComponents();

}  // namespace dusk
