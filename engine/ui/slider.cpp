// Slider values and their change handler.
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/control_group.h"

namespace dusk {

// Turns whatever number is stored into a usable slider value and reports changes. Reads go through
// fit(), which orders the bounds, clamps and optionally rounds, so value_ may hold a raw number
// from a scene file. The setters take the current fitted value first and hand it to assign(),
// which stores the new one and fires when the two differ.
float Slider::fit(float v) const {
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    // std::clamp would hand a NaN straight back, so it becomes the lower bound.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers_ ? std::round(v) : v;
}

float Slider::value() const {
    return fit(value_);
}

// Callers must read `before` ahead of changing the range or the rounding, since value() depends on
// both.
void Slider::assign(float before, float v, bool notify) {
    value_ = fit(v);
    if (notify && value_ != before) fire();
}

void Slider::fire() {
    GameObject* obj = gameObject();
    deliverBoundCalls(onValueChanged, MessageArg(value_), obj ? obj->path() : "Slider");
    valueListeners(value_);
}

void Slider::setValue(float value) {
    assign(this->value(), value, true);
}

void Slider::setValueWithoutNotify(float value) {
    assign(this->value(), value, false);
}

void Slider::setRange(float minValue, float maxValue) {
    const float before = value();
    minValue_ = minValue;
    maxValue_ = maxValue;
    // A value of 8 in 0..10 narrowed to 0..5 is stored as 5 and fires, because 5 differs from 8.
    assign(before, before, true);
}

void Slider::setWholeNumbers(bool on) {
    const float before = value();
    wholeNumbers_ = on;
    assign(before, before, true);
}

float Slider::normalizedValue() const {
    const float span = maxValue_ - minValue_;
    // A reversed range works too: 8 in 10..0 gives (8 - 10) / -10 = 0.2.
    return span == 0.0f ? 0.0f : (value() - minValue_) / span;
}

void Slider::setNormalizedValue(float t) {
    setValue(minValue_ + (maxValue_ - minValue_) * std::clamp(t, 0.0f, 1.0f));
}

bool Slider::isInteractable() const {
    return interactable && isActiveAndEnabled() &&
           ControlGroup::groupsAllowInteraction(*gameObject());
}

void Slider::validate(std::vector<std::string>& problems) const {
    // Negated so that a NaN bound is reported as well.
    if (!(minValue_ <= maxValue_))
        problems.push_back("minValue " + std::to_string(minValue_) + " is above maxValue " +
                           std::to_string(maxValue_));
    validateBoundCalls(onValueChanged, "onValueChanged", problems);
}

}  // namespace dusk
