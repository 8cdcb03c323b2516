// Audio sources and the listener. A source plays its clip for the clip's length divided by
// the pitch (looping: until stopped), plus any one-shots on top. The time counts the real
// time of the runtime's frames (the time scale does not slow sounds) and stands still while
// the source or all audio is paused, so `isPlaying` is the same headless as on a device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"

namespace dusk {

class AudioSource : public Behaviour {
    DUSK_BEHAVIOUR(AudioSource)
  public:
    AssetRef<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;          // 0..1
    float pitch = 1.0f;           // speed factor; its size counts, read when a play starts
    std::int32_t priority = 128;  // 0 (most important) .. 256
    bool playOnAwake = true;      // plays the clip whenever the source becomes enabled
    bool mute = false;
    // 0: heard in the listener's head (music, stings, interface); 1: heard at the object's
    // position (shots, steps of others). The device places sounds from 0.5 up.
    float spatialBlend = 0.0f;

    // Starts the clip from the beginning (also when paused); nothing without a clip.
    void play();
    // Plays `clip` once on top, without touching the source's own clip.
    void playOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    void playOneShot(const AssetRef<AudioClip>& clip, float volumeScale = 1.0f);
    void pause();
    void unPause();
    // Ends the clip and the one-shots.
    void stop();

    // The clip or a one-shot is playing and the source is not paused. True during a global
    // pause: the sound is held, not over.
    bool isPlaying() const;
    bool isPaused() const { return pb_.paused; }
    // Position in the playing clip, in clip seconds (0 when it is not playing).
    float time() const;

    // As the device should apply them: volume clamped and 0 when muted; priority clamped.
    float effectiveVolume() const;
    std::int32_t effectivePriority() const;

    void onEnable() override;
    void onDisable() override;

    void fields(FieldVisitor& v) override {
        v("clip", clip);
        v("loop", loop);
        v("volume", volume);
        v("pitch", pitch);
        v("priority", priority);
        v("playOnAwake", playOnAwake);
        v("mute", mute);
        v("spatialBlend", spatialBlend);
    }

  private:
    // Seconds this source has run: the audio clock less the time this source was paused.
    double elapsed() const;
    double durationOf(const AudioClip& c) const;
    bool clipPlaying() const;

    struct Playback {
        bool playing = false;  // the clip was started and not stopped
        bool paused = false;
        double pausedAt = 0.0;  // audio clock when paused
        double held = 0.0;      // audio-clock seconds spent paused
        double clipStart = 0.0;
        double clipDuration = 0.0;
        double clipSpeed = 1.0;
        // When each one-shot still sounding ends. Kept in place (a shot must not allocate);
        // past kMostOneShots at once the soonest to end gives way.
        static constexpr int kMostOneShots = 16;
        std::array<double, kMostOneShots> oneShotEnds{};
        int oneShots = 0;

        Playback() = default;
        // A copy of the object (instantiate) does not take over what the original plays.
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) { return *this; }
    };
    Playback pb_;
};

// The AudioSource on child `index` of `set` (a set of voice lines, one source a child), or
// nullptr when either is missing.
AudioSource* childAudioSource(const GameObject* set, std::size_t index);

// Where the sound is heard from (usually on the camera); its placement goes to the device
// after each frame's updates. The static pause is the global pause of all audio.
class AudioListener : public Behaviour {
    DUSK_BEHAVIOUR(AudioListener)
  public:
    // All audio of the context's runtime.
    static void setPaused(const Context& context, bool paused);
    static bool paused(const Context& context);

    void lateUpdate() override;
};

}  // namespace dusk
