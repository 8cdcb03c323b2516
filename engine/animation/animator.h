// Animation state machine: named parameters (float, int, bool, trigger) that game code sets,
// and an optional list of states with transitions on those parameters. Entering a state
// plays its clip on the ClipPlayer of the same object, when that has one of the name, and
// enters the state of its name (or of its clip's name) on a SkeletalAnimator there.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace dusk {

class ClipPlayer;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
template <>
struct EnumNames<AnimatorParameterType> {
    static constexpr std::array names{"Float", "Int", "Bool", "Trigger"};
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr std::array names{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    std::int32_t defaultInt = 0;
    bool defaultBool = false;

    void fields(FieldVisitor& v) {
        v("name", name);
        v("type", type);
        v("defaultFloat", defaultFloat);
        v("defaultInt", defaultInt);
        v("defaultBool", defaultBool);
    }
};

// If / IfNot test a bool or trigger; Greater / Less a float or int; Equals / NotEqual an int.
struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;

    void fields(FieldVisitor& v) {
        v("parameter", parameter);
        v("mode", mode);
        v("threshold", threshold);
    }
};

struct AnimatorState {
    std::string name;
    std::string clip;
    float length = 1.0f;  // seconds of the clip at speed 1
    float speed = 1.0f;
    bool loop = true;

    void fields(FieldVisitor& v) {
        v("name", name);
        v("clip", clip);
        v("length", length);
        v("speed", speed);
        v("loop", loop);
    }
};

// Taken when all conditions hold (and, with an exit time, once the state has played that
// fraction of its clip). Triggers in the conditions are used up by taking it.
struct AnimatorTransition {
    std::string from;  // empty: from any state (but never into the state it is in)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the state

    void fields(FieldVisitor& v) {
        v("from", from);
        v("to", to);
        v("conditions", conditions);
        v("hasExitTime", hasExitTime);
        v("exitTime", exitTime);
    }
};

class Animator : public Behaviour {
    DUSK_BEHAVIOUR(Animator)
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
    float speed = 1.0f;

    // Setting a parameter that is not declared declares it with the setter's type; setting
    // one of another type is a warning and changes nothing. Unknown names read as 0 / false.
    void setFloat(std::string_view name, float value);
    // Moves the parameter toward `value` as a critically damped spring that takes about
    // `dampTime` seconds, by one step of `deltaTime` (call once per frame).
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void setInteger(std::string_view name, std::int32_t value);
    void setBool(std::string_view name, bool value);
    // A trigger stays set until a transition uses it or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    float getFloat(std::string_view name) const;
    std::int32_t getInteger(std::string_view name) const;
    bool getBool(std::string_view name) const;  // bools and triggers
    bool hasParameter(std::string_view name) const;

    // The state machine (empty without states).
    const std::string& currentState() const;
    bool isInState(std::string_view name) const {
        return !states.empty() && currentState() == name;
    }
    // Seconds of scaled time in the current state, and that as a fraction of its clip.
    float stateTime() const { return float(live_.stateTime); }
    float normalizedTime() const;
    // Jumps to a state at once; false with an error logged when there is no such state.
    bool play(std::string_view state);

    void update() override;
    void fields(FieldVisitor& v) override {
        v("parameters", parameters);
        v("states", states);
        v("transitions", transitions);
        v("defaultState", defaultState);
        v("speed", speed);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    struct Value {
        AnimatorParameterType type = AnimatorParameterType::Float;
        float f = 0.0f;
        std::int32_t i = 0;
        bool b = false;
        float velocity = 0.0f;  // of the damped float
    };
    using Values = std::map<std::string, Value, std::less<>>;

    Values& values() const;
    Value* slot(std::string_view name, AnimatorParameterType type);
    const Value* peek(std::string_view name) const;
    int stateIndex(std::string_view name) const;
    void enter(int index);
    bool holds(const AnimatorCondition& c) const;

    struct Live {
        Values values;
        bool valuesReady = false;  // built from `parameters` on first use
        int current = -1;
        double stateTime = 0.0;
        std::uint64_t enteredFrame = 0;  // the frame a state is entered in adds no time to it
        // The clip player of the state's clip when that clip loops: a hidden object stops
        // it, and it goes on when the object shows again.
        Ref<ClipPlayer> loopingClips;

        Live() = default;
        // A copy of the object (instantiate) starts from the declared parameters.
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    mutable Live live_;
};

}  // namespace dusk
