// Animator parameters, damping and the state machine step.
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/animation/clip_player.h"
#include "engine/animation/skeletal_animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Holds named parameter values and steps a state machine that reads them. Setters go through
// slot() and getters through peek(); both reach the table through values(), which builds it on
// first use, so parameters work before the first update. update() enters a starting state if none
// is current, ages it, then takes the first transition in list order that qualifies. That path and
// play() both end in enter(), which resets the clock and starts the clip on the players beside it.
// validate() only reports mistakes in the data; the step itself skips transitions it can't take.
const char* typeText(AnimatorParameterType t) {
    return EnumNames<AnimatorParameterType>::names[int(t)];
}

// Critically damped spring toward `target` (the usual series approximation of exp), so a
// damped parameter eases in without overshooting.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // A floor on the time keeps `omega` finite.
    smoothTime = std::max(smoothTime, 1e-4f);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    // From rest at 0 toward 1, with a smooth time of 0.2 and a step of 0.02, omega is 10, decay
    // about 0.819 and temp -0.2, so the first step reaches only about 0.017. The velocity it
    // leaves, about 1.64, makes the following step larger.
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // One comparison serves both directions: rising, both sides are true once `out` is beyond the
    // target; falling, both are false once it has reached or passed it.
    if ((target > current) == (out > target)) {  // passed it: stop there
        out = target;
        velocity = 0.0f;
    }
    return out;
}

// Shared by holds() and validate(), so a pairing that is reported as a problem is also one that
// never holds at run time.
bool fits(AnimatorConditionMode mode, AnimatorParameterType type) {
    using M = AnimatorConditionMode;
    using T = AnimatorParameterType;
    switch (mode) {
        case M::If:
        case M::IfNot:
            return type == T::Bool || type == T::Trigger;
        case M::Greater:
        case M::Less:
            return type == T::Float || type == T::Int;
        case M::Equals:
        case M::NotEqual:
            return type == T::Int;
    }
    return false;
}

}  // namespace

// Callable from const getters because `live_` is mutable. The flag marks the table as built even
// when no parameters are declared, and later edits to `parameters` are not picked up.
Animator::Values& Animator::values() const {
    if (!live_.valuesReady) {
        live_.valuesReady = true;
        // try_emplace keeps the first of two parameters with the same name. A trigger starts unset
        // whatever its defaultBool says.
        for (auto& p : parameters)
            live_.values.try_emplace(
                p.name,
                Value{p.type, p.defaultFloat, p.defaultInt,
                      p.type == AnimatorParameterType::Trigger ? false : p.defaultBool, 0.0f});
    }
    return live_.values;
}

Animator::Value* Animator::slot(std::string_view name, AnimatorParameterType type) {
    auto& vals = values();
    auto it = vals.find(name);
    if (it == vals.end()) {
        Value v;
        v.type = type;
        // Map nodes don't move, so the returned pointer survives later insertions.
        return &vals.emplace(std::string(name), v).first->second;
    }
    if (it->second.type != type) {
        Log::warning("Animator " + (gameObject() ? gameObject()->path() : std::string("?")) +
                     ": parameter \"" + std::string(name) + "\" is " + typeText(it->second.type) +
                     ", not " + typeText(type));
        return nullptr;
    }
    return &it->second;
}

// Adds nothing for an unknown name, unlike slot(), so hasParameter() doesn't create what it asks
// about. The type isn't checked either: getFloat() on an Int reads its separate float member, not
// the integer.
const Animator::Value* Animator::peek(std::string_view name) const {
    auto& vals = values();
    auto it = vals.find(name);
    return it == vals.end() ? nullptr : &it->second;
}

void Animator::setFloat(std::string_view name, float value) {
    if (Value* v = slot(name, AnimatorParameterType::Float)) {
        v->f = value;
        // A value set outright drops the old momentum, so a later damped call starts from rest.
        v->velocity = 0.0f;
    }
}

void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    Value* v = slot(name, AnimatorParameterType::Float);
    if (!v) return;
    // Written as a negation so that a NaN damp time also sets the value at once. With damping on,
    // a step of zero or less changes nothing.
    if (!(dampTime > 0.0f)) {
        v->f = value;
        v->velocity = 0.0f;
    } else if (deltaTime > 0.0f) {
        v->f = smoothDamp(v->f, value, v->velocity, dampTime, deltaTime);
    }
}

void Animator::setInteger(std::string_view name, std::int32_t value) {
    if (Value* v = slot(name, AnimatorParameterType::Int)) v->i = value;
}

void Animator::setBool(std::string_view name, bool value) {
    if (Value* v = slot(name, AnimatorParameterType::Bool)) v->b = value;
}

void Animator::setTrigger(std::string_view name) {
    if (Value* v = slot(name, AnimatorParameterType::Trigger)) v->b = true;
}

void Animator::resetTrigger(std::string_view name) {
    if (Value* v = slot(name, AnimatorParameterType::Trigger)) v->b = false;
}

float Animator::getFloat(std::string_view name) const {
    const Value* v = peek(name);
    return v ? v->f : 0.0f;
}

std::int32_t Animator::getInteger(std::string_view name) const {
    const Value* v = peek(name);
    return v ? v->i : 0;
}

bool Animator::getBool(std::string_view name) const {
    const Value* v = peek(name);
    return v && v->b;
}

bool Animator::hasParameter(std::string_view name) const {
    return peek(name) != nullptr;
}

int Animator::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Before any state is entered this names the one update() will start in. An unknown defaultState
// gives index -1, which is raised to 0, the first state.
const std::string& Animator::currentState() const {
    static const std::string none;
    if (live_.current >= 0 && live_.current < int(states.size())) return states[live_.current].name;
    if (states.empty()) return none;
    const int d = defaultState.empty() ? 0 : stateIndex(defaultState);
    return states[std::max(d, 0)].name;
}

float Animator::normalizedTime() const {
    int i = stateIndex(currentState());
    if (i < 0 || !(states[i].length > 0.0f)) return 0.0f;
    // Two seconds into a 4 s clip at speed 1.5 gives 0.75. It isn't wrapped, so a loop counts on
    // past 1, and a clip played in reverse still counts upward. A length of zero gives 0 above, so
    // a positive exit time isn't reached.
    return float(live_.stateTime * std::abs(states[i].speed * speed) / states[i].length);
}

// `index` must be a valid state, as it is used unchecked. Entering the current state again
// restarts its clock.
void Animator::enter(int index) {
    live_.current = index;
    live_.stateTime = 0.0;
    Context* cx = contextOrNull();
    live_.enteredFrame = cx ? cx->time().frameCount : 0;
    // The state's clip poses the objects when a clip player beside it has that clip.
    const AnimatorState& st = states[std::size_t(index)];
    // Cleared first, or update() could resume looping on behalf of a state that has been left.
    live_.loopingClips = nullptr;
    if (GameObject* o = gameObject(); o && !st.clip.empty())
        if (auto* clips = o->getComponent<ClipPlayer>())
            if (const ClipInfo* c = clips->findClip(st.clip)) {
                clips->play(st.clip, st.speed * speed);
                // Looping is decided by the clip's own flag, not by the state's `loop`.
                if (c->loop) live_.loopingClips = clips;
            }
    // A skinned figure's animator plays the state's skeletal clip, cross-faded.
    if (GameObject* o = gameObject())
        if (auto* skeletal = o->getComponent<SkeletalAnimator>())
            skeletal->enterState(st.name, st.clip, st.speed * speed);
}

bool Animator::play(std::string_view state) {
    int i = stateIndex(state);
    if (i < 0) {
        Log::error("Animator " + (gameObject() ? gameObject()->path() : std::string("?")) +
                   ": no state \"" + std::string(state) + "\"");
        return false;
    }
    enter(i);
    return true;
}

bool Animator::holds(const AnimatorCondition& c) const {
    const Value* v = peek(c.parameter);
    // An unknown parameter or an unsuitable type fails every mode, so IfNot on a missing name is
    // false, not true.
    if (!v || !fits(c.mode, v->type)) return false;
    // Lets Greater and Less share one comparison for both number types.
    const float number = v->type == AnimatorParameterType::Int ? float(v->i) : v->f;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v->b;
        case AnimatorConditionMode::IfNot:
            return !v->b;
        case AnimatorConditionMode::Greater:
            return number > c.threshold;
        case AnimatorConditionMode::Less:
            return number < c.threshold;
        case AnimatorConditionMode::Equals:
            // The threshold is a float and is rounded to the nearest integer, halves away from
            // zero: 2.5 matches 3.
            return v->i == std::lround(c.threshold);
        case AnimatorConditionMode::NotEqual:
            return v->i != std::lround(c.threshold);
    }
    return false;
}

void Animator::update() {
    if (states.empty()) return;
    // Also catches an index left out of range after `states` has shrunk.
    if (live_.current < 0 || live_.current >= int(states.size())) enter(stateIndex(currentState()));
    const Time& t = context().time();
    if (t.frameCount != live_.enteredFrame) live_.stateTime += t.deltaTime;
    // A looping state clip stopped while its object was hidden goes on when it shows again.
    if (ClipPlayer* clips = live_.loopingClips.get(); clips && !clips->isPlaying()) {
        const AnimatorState& st = states[live_.current];
        clips->play(st.clip, st.speed * speed);
    }
    const std::string& here = states[live_.current].name;
    for (auto& tr : transitions) {
        // With no `from`, only a transition into the current state is skipped. One that names the
        // current state as both `from` and `to` is allowed and restarts it.
        if (tr.from.empty() ? tr.to == here : tr.from != here) continue;
        // The small tolerance keeps rounding from delaying an exit by a frame.
        if (tr.hasExitTime && normalizedTime() + 1e-6f < tr.exitTime) continue;
        // An empty condition list counts as met, so without an exit time such a transition is
        // taken at the first chance.
        if (!std::all_of(tr.conditions.begin(), tr.conditions.end(),
                         [&](const AnimatorCondition& c) { return holds(c); }))
            continue;
        const int to = stateIndex(tr.to);
        if (to < 0) continue;
        // Triggers are used up only once the target is known to exist; a transition to an unknown
        // state leaves them set for those after it.
        for (auto& c : tr.conditions)
            if (auto it = live_.values.find(c.parameter);
                it != live_.values.end() && it->second.type == AnimatorParameterType::Trigger)
                it->second.b = false;
        enter(to);
        // At most one transition is taken per update, so going through a middle state needs at
        // least two updates.
        return;
    }
}

void Animator::validate(std::vector<std::string>& problems) const {
    // Keeps the first type declared for a name, as values() does, so conditions are checked
    // against the type used at run time.
    std::map<std::string, AnimatorParameterType, std::less<>> declared;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = parameters[i];
        std::string where = "parameters[" + std::to_string(i) + "]: ";
        if (p.name.empty())
            problems.push_back(where + "no name");
        else if (!declared.emplace(p.name, p.type).second)
            problems.push_back(where + "parameter \"" + p.name + "\" declared twice");
    }
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto& s = states[i];
        std::string where = "states[" + std::to_string(i) + "]: ";
        if (s.name.empty())
            problems.push_back(where + "no name");
        else if (!names.insert(s.name).second)
            problems.push_back(where + "state \"" + s.name + "\" declared twice");
        // The negated test reports a NaN length as well.
        if (!(s.length >= 0.0f)) problems.push_back(where + "negative length");
    }
    // Checked after all the states are gathered, so order in the list doesn't matter here or for
    // transitions.
    if (!defaultState.empty() && !names.count(defaultState))
        problems.push_back("defaultState: no state \"" + defaultState + "\"");
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& tr = transitions[i];
        std::string where = "transitions[" + std::to_string(i) + "]: ";
        if (!tr.from.empty() && !names.count(tr.from))
            problems.push_back(where + "no state \"" + tr.from + "\"");
        // Unlike `from`, an empty `to` has no special meaning and is reported, because empty names
        // don't enter the set.
        if (!names.count(tr.to)) problems.push_back(where + "no state \"" + tr.to + "\"");
        for (std::size_t k = 0; k < tr.conditions.size(); ++k) {
            const auto& c = tr.conditions[k];
            std::string cwhere = where + "conditions[" + std::to_string(k) + "]: ";
            auto it = declared.find(c.parameter);
            // A parameter that game code would declare through a setter is still reported, since
            // only the declared list is consulted.
            if (it == declared.end())
                problems.push_back(cwhere + "no parameter \"" + c.parameter + "\"");
            else if (!fits(c.mode, it->second))
                problems.push_back(cwhere + std::string(enumName(c.mode)) + " does not apply to " +
                                   typeText(it->second) + " parameter \"" + c.parameter + "\"");
        }
    }
}

}  // namespace dusk
