// What the audio components tell the sound device. The state (what plays, for how long) is
// kept by the components themselves; a backend only makes it audible. Headless runs use the
// silent backend; the device layer installs its own as a runtime service:
//   runtime.context().setAudioBackend(&openAlBackend);
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace dusk {

class AudioClip;
class AudioSource;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // The source starts its clip from the beginning, or a one-shot on top of what it plays
    // (at `volumeScale` times the source's volume). Volume, pitch, loop and placement are
    // read from the source while it plays.
    virtual void play(AudioSource& source, const AudioClip& clip, bool oneShot,
                      float volumeScale) = 0;
    virtual void pause(AudioSource& source) = 0;
    virtual void resume(AudioSource& source) = 0;
    // Ends the clip and the one-shots of the source.
    virtual void stop(AudioSource& source) = 0;
    // Global pause of every source.
    virtual void setPausedAll(bool paused) = 0;
    virtual void setListener(const glm::vec3& position, const glm::quat& rotation) = 0;
};

class SilentAudioBackend final : public AudioBackend {
  public:
    void play(AudioSource&, const AudioClip&, bool, float) override {}
    void pause(AudioSource&) override {}
    void resume(AudioSource&) override {}
    void stop(AudioSource&) override {}
    void setPausedAll(bool) override {}
    void setListener(const glm::vec3&, const glm::quat&) override {}
};

}  // namespace dusk
