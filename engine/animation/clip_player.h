// Clip player: plays one named clip at a time at a speed, for the clip's length divided by
// the speed in scaled time (looping clips: until stopped). A clip may carry tracks: key poses
// of objects below the player's own (or of that object itself), each an offset of position
// and rotation from the object's rest pose. While the clip plays the offset is sampled and
// applied every frame; when it ends, stops or gives way to another clip its objects go back
// to rest.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace dusk {

// One key pose: at `time` (clip seconds) the object stands `position` away from its rest
// place and is turned by the Euler angles `rotation` (degrees) from its rest turn. Between
// keys the pose eases in and out; before the first and after the last it holds.
struct ClipKey {
    float time = 0.0f;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};

    void fields(FieldVisitor& v) {
        v("time", time);
        v("position", position);
        v("rotation", rotation);
    }
};

struct ClipTrack {
    std::string path;  // below the player's object; "" for the object itself
    std::vector<ClipKey> keys;

    void fields(FieldVisitor& v) {
        v("path", path);
        v("keys", keys);
    }
    // The offset at clip time t (keys in time order, as validate() demands).
    void sample(float t, glm::vec3& position, glm::vec3& rotation) const;
};

struct ClipInfo {
    std::string name;
    float length = 1.0f;  // seconds at speed 1
    bool loop = false;
    std::vector<ClipTrack> tracks;

    void fields(FieldVisitor& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("tracks", tracks);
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
    // The length of clip `name` in seconds, 0 when there is no such clip.
    float lengthOf(std::string_view name) const {
        const ClipInfo* c = findClip(name);
        return c ? c->length : 0.0f;
    }

    void onEnable() override;
    void onDisable() override { stop(); }
    void update() override;
    void onDestroy() override;

    void fields(FieldVisitor& v) override {
        v("clips", clips);
        v("defaultClip", defaultClip);
        v("playAutomatically", playAutomatically);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    // A track's object and the rest pose its offsets start from, found when its clip first
    // plays (so later plays neither search nor allocate).
    struct Bound {
        Ref<GameObject> target;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Bound>& bind(int clip);
    void pose(int clip, float time);
    void rest(int clip);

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
    struct Bindings {
        std::vector<std::vector<Bound>> clips;  // per clip, per track; empty until played
        std::vector<char> bound;

        Bindings() = default;
        // A copy of the object binds its own objects.
        Bindings(const Bindings&) {}
        Bindings& operator=(const Bindings&) { return *this; }
    };
    Bindings bindings_;
};

}  // namespace dusk
