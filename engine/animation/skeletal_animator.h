// Skeletal animator: plays clips on the bone objects below its own (found by name), on two
// layers. The base layer poses the whole skeleton and cross-fades from what it showed to a
// new state; the upper-body layer poses the bones from `upperBodyBone` up (spine, arms,
// head) over the base by a weight, so a figure aims, fires or reloads while its legs walk.
// States are named clips; the Animator of the same object enters them by its state names
// (or its states' clip names), and code plays them directly. Clip events reach the object's
// behaviours as messages of the event's name, and a listener when one is set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/skeletal_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace dusk {

struct SkeletalState {
    std::string name;
    AssetRef<AnimationClip> clip;
    float speed = 1.0f;
    bool upperBody = false;  // entered on the upper-body layer

    void fields(FieldVisitor& v) {
        v("name", name);
        v("clip", clip);
        v("speed", speed);
        v("upperBody", upperBody);
    }
};

class SkeletalAnimator : public Behaviour {
    DUSK_BEHAVIOUR(SkeletalAnimator)
  public:
    std::vector<SkeletalState> states;
    std::string defaultState;             // played on the base layer at start; empty: none
    float fadeTime = 0.2f;                // seconds of a cross-fade unless one is given
    std::string upperBodyBone = "Spine";  // it and the bones below it form the upper body
    // Off: the clip's root track places "Root" (a bob, a crouch) and the object stays.
    // On: the track's level movement moves this object (turned as it faces) and "Root"
    // keeps only its height.
    bool rootMotion = false;
    float speed = 1.0f;  // of both layers

    // The base layer cross-fades to `state` over `fade` seconds (negative: fadeTime) and
    // plays it from its start; a state that plays already goes on. False with an error
    // logged when there is no such state.
    bool play(std::string_view state, float fade = -1.0f);
    // The upper-body layer: the same, and its weight eases to 1 over the fade.
    bool playUpper(std::string_view state, float fade = -1.0f);
    // Eases the upper-body layer's weight to 0 over the fade; the base shows alone again.
    void stopUpper(float fade = -1.0f);
    // The upper layer's largest weight (0..1): aiming half-way, for instance.
    void setUpperWeight(float weight) { live_.upperMax = std::clamp(weight, 0.0f, 1.0f); }
    float upperWeight() const { return live_.upper.weight * live_.upperMax; }
    // Multiplies the base layer's speed: a walk cycle kept in step with the ground speed.
    void setBaseSpeed(float s) { live_.base.rate = s; }

    // An Animator entering its state: the state of that name, else one whose clip has the
    // name `clip`, on its layer, at `speed`. Entering a base state eases out an upper-body
    // state the Animator entered before. Nothing happens (and true is returned) when neither
    // is known; false only for an empty name.
    bool enterState(std::string_view name, std::string_view clip, float speed);

    std::string_view baseState() const;   // empty when none plays
    std::string_view upperState() const;  // empty when the layer is off
    // Seconds the base layer's state has played (scaled), and that as a share of its clip.
    float baseTime() const { return float(live_.base.time); }
    float baseNormalizedTime() const;
    // The root motion the object was moved by in the last update, in its parent's space.
    glm::vec3 lastRootMotion() const { return live_.lastMotion; }

    using EventListener = std::function<void(std::string_view event)>;
    void setEventListener(EventListener listener) { listener_ = std::move(listener); }

    // Poses the bones for the time passed; called from lateUpdate, after game code has
    // chosen the states in update. Public for tests that step it by hand.
    void advance(float deltaTime);

    void start() override;
    void lateUpdate() override;
    void fields(FieldVisitor& v) override {
        v("states", states);
        v("defaultState", defaultState);
        v("fadeTime", fadeTime);
        v("upperBodyBone", upperBodyBone);
        v("rootMotion", rootMotion);
        v("speed", speed);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    // A bone some clip moves, with its rest rotation for clips that do not.
    struct Slot {
        Ref<GameObject> bone;
        glm::quat rest{1.0f, 0.0f, 0.0f, 0.0f};
        bool upper = false;
    };
    struct Layer {
        int state = -1;
        double time = 0.0;  // scaled seconds in the state
        float rate = 1.0f;  // set by code on the base layer
        // The pose shown when the last fade began, faded out over `fade` seconds.
        float fade = 0.0f, fadeLeft = 0.0f;
        // Upper layer: its weight now and where it eases to over `weightFade` seconds.
        float weight = 0.0f, weightTarget = 0.0f, weightFade = 0.0f;
    };

    void bind();
    bool needsBind() const { return !live_.bound || live_.trackSlots.size() != states.size(); }
    // The state's index with the bones bound, or -1 (logged) when there is no such state.
    int boundState(std::string_view state);
    int stateIndex(std::string_view name) const;
    float fadeOf(float fade) const { return fade < 0.0f ? fadeTime : fade; }
    void begin(Layer& layer, std::vector<glm::quat>& frozen, const std::vector<glm::quat>& shown,
               bool holdRoot, int state, float fade);
    // The layer's state's pose of every slot (rest where it has no track).
    void sample(const Layer& layer, std::vector<glm::quat>& out) const;
    void fireEvents(const Layer& layer, double from, double to);
    void moveRoot(double from, double to, float weight);

    struct Live {
        bool bound = false;
        std::vector<Slot> slots;
        std::vector<std::vector<int>> trackSlots;  // per state, per track: the slot or -1
        Ref<GameObject> root;                      // the "Root" bone, when there is one
        glm::vec3 rootRest{0.0f};
        std::vector<glm::quat> pose, basePose, upperPose, baseFrozen, upperFrozen;
        glm::vec3 rootFrozen{0.0f};
        Layer base, upper;
        float upperMax = 1.0f;
        bool upperByMachine = false;  // the upper layer's state was entered by the Animator
        glm::vec3 lastMotion{0.0f};

        Live() = default;
        // A copy of the object binds its own bones and starts from its default state.
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    Live live_;
    EventListener listener_;
};

}  // namespace dusk
