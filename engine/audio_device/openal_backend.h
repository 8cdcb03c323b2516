// The sound device: plays the audio layer's sources through OpenAL Soft. Voices (OpenAL
// sources) come from a pool with a cap; when it is full, priority decides which sound loses
// its voice. Clips are decoded once into buffers. Sounds play at their objects' positions,
// except looping clips (music, ambience), which are heard in the listener's head. With no
// sound device, opening gives nullptr and a warning, and the game stays on silent audio.
//
// In the app, once the runtime exists:
//   std::unique_ptr<dusk::OpenALBackend> audio = dusk::makeOpenALBackend();
//   if (audio) audio->install(runtime.context());
//   runtime.addFrameHook(dusk::Runtime::Stage::EndFrame, [&audio] {
//       if (audio) audio->update();
//   });
// The backend takes itself out of the context it was installed in when it is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"

namespace dusk {

class Context;

struct OpenALOptions {
    // Most sounds at once (OpenAL Soft itself stops at 255).
    int maxVoices = 32;
    // Distance falloff of positional sounds: full volume within `referenceDistance` metres,
    // then reference / (reference + rolloff * (distance - reference)), no quieter than at
    // `maxDistance`. Gentle, so that far stings and shots stay audible.
    float referenceDistance = 8.0f;
    float rolloff = 0.5f;
    float maxDistance = 40.0f;
    // The global pause: Auto pauses the device when OpenAL offers that, except on the WAV
    // file writer, which breaks its file when the device resumes; there (and on Sources) each
    // playing source is paused instead.
    enum class Pause { Auto, Device, Sources };
    Pause pause = Pause::Auto;
    // Whether a sound starting on `source` is heard at the object's position (true) or in the
    // listener's head. Empty: the source's spatialBlend decides (placed from 0.5 up).
    std::function<bool(const AudioSource& source, bool oneShot)> positional;
};

class OpenALBackend final : public AudioBackend {
  public:
    // Opens the default sound device; nullptr with a warning logged when there is none
    // (OpenAL's "No Output" device counts as none). One backend at a time: it makes its
    // OpenAL context the current one.
    static std::unique_ptr<OpenALBackend> open(const OpenALOptions& options = {});
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    void play(AudioSource& source, const AudioClip& clip, bool oneShot, float volumeScale) override;
    void pause(AudioSource& source) override;
    void resume(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void setPausedAll(bool paused) override;
    void setListener(const glm::vec3& position, const glm::quat& rotation) override;

    // Makes this the audio output of the context's runtime. The context must outlive the
    // backend or the backend be destroyed first, which takes it out again.
    void install(Context& context);

    // Once per frame, after the frame's updates: moves positional sounds to their objects,
    // applies volume, loop and priority, frees the voices of finished sounds and of sources
    // that are gone, and puts the listener on the main camera when no AudioListener placed
    // it this frame.
    void update();

    // Diagnostics and tests.
    struct VoiceInfo {
        Ref<AudioSource> source;  // empty once the source is gone
        std::string clip;         // asset name
        bool oneShot = false;
        std::int32_t priority = 0;
        bool positional = false;
    };
    // Voices holding a sound (playing, paused or waiting for a resume), oldest first.
    std::vector<VoiceInfo> voices() const;
    const std::string& deviceName() const;
    bool pausesDevice() const;

  private:
    struct Impl;
    explicit OpenALBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    Context* installedIn_ = nullptr;
};

// The app's entry point: OpenALBackend::open.
inline std::unique_ptr<OpenALBackend> makeOpenALBackend(const OpenALOptions& options = {}) {
    return OpenALBackend::open(options);
}

}  // namespace dusk
