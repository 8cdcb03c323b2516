// Clip player: plays one named clip at a time at a speed, for the clip's length divided by
// the speed in scaled time (looping clips: until stopped). No poses yet; the drawing layer
// will sample the clip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace dusk {

struct ClipInfo {
    std::string name;
    float length = 1.0f;  // seconds at speed 1
    bool loop = false;

    void fields(FieldVisitor& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
    }
};

class ClipPlayer : public Behaviour {
    DUSK_BEHAVIOUR(ClipPlayer)
  public:
    std::vector<ClipInfo> clips;
    std::string defaultClip;
    bool playAutomatically = true;  // plays defaultClip whenever the player becomes enabled

    // Starts the clip from its beginning, replacing what played; the size of `speed` counts
    // (0 holds the clip). False with an error logged when there is no such clip.
    bool play(std::string_view name, float speed = 1.0f);
    bool play() { return play(defaultClip); }
    // Headless this is play(): the blend of the fade is the drawing layer's business.
    bool crossFade(std::string_view name, float fadeLength = 0.3f, float speed = 1.0f) {
        (void)fadeLength;
        return play(name, speed);
    }
    void stop();
    void stop(std::string_view name);

    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;
    // The playing clip's name, empty when none plays.
    std::string_view playingClip() const;
    // Position in the playing clip, in clip seconds.
    float time() const;
    const ClipInfo* findClip(std::string_view name) const;

    void onEnable() override;
    void onDisable() override { stop(); }
    void update() override;

    void fields(FieldVisitor& v) override {
        v("clips", clips);
        v("defaultClip", defaultClip);
        v("playAutomatically", playAutomatically);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    struct Playback {
        int current = -1;
        float speed = 1.0f;
        double elapsed = 0.0;          // scaled seconds since it started
        std::uint64_t startFrame = 0;  // the frame it starts in adds no time to it

        Playback() = default;
        // A copy of the object (instantiate) does not take over what the original plays.
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) { return *this; }
    };
    Playback pb_;
};

}  // namespace dusk
