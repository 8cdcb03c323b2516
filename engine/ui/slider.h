// Sliders: a value between a minimum and a maximum. Setting the value, from a drag or from
// code, fires the change handler when the value changes; setValueWithoutNotify does not.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/bound_call.h"

namespace dusk {

class Slider : public Behaviour {
    DUSK_BEHAVIOUR(Slider)
  public:
    bool interactable = true;
    // Each bound operation gets the new value as a float (the call's argument is not used).
    std::vector<BoundCall> onValueChanged;
    Listeners<float> valueListeners;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    // These keep the value inside the new range, firing the handler if that moves it.
    void setRange(float minValue, float maxValue);
    void setWholeNumbers(bool on);

    // The value within the range (rounded with wholeNumbers).
    float value() const;
    void setValue(float value);
    void setValueWithoutNotify(float value);
    // 0..1 across the range (0 when the range is empty).
    float normalizedValue() const;
    void setNormalizedValue(float t);

    // Active, enabled, interactable and allowed by the governing control groups: whether a
    // drag may move it (code may always set the value).
    bool isInteractable() const;

    void fields(FieldVisitor& v) override {
        v("minValue", minValue_);
        v("maxValue", maxValue_);
        v("wholeNumbers", wholeNumbers_);
        v("value", value_);
        v("interactable", interactable);
        v("onValueChanged", onValueChanged);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    float fit(float v) const;
    // Stores `v` fitted to the range; fires when that differs from `before`.
    void assign(float before, float v, bool notify);
    void fire();

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;  // a scene file may hold any number; read through value()
};

}  // namespace dusk
