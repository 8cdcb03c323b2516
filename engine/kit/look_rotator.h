// First-person look: how far the view turns per unit of look input, normally and while
// aiming, and how far it may pitch. The camera motion comes with the weapon kit's movement.
#pragma once

#include "engine/core/component.h"

namespace dusk {

class LookRotator : public Behaviour {
    DUSK_BEHAVIOUR(LookRotator)
  public:
    float sensitivity = 2.0f;     // degrees per unit of look input
    float aimSensitivity = 1.0f;  // the same while aiming down the sights
    float minPitch = -80.0f;      // degrees, looking down
    float maxPitch = 80.0f;       // degrees, looking up

    float sensitivityFor(bool aiming) const { return aiming ? aimSensitivity : sensitivity; }

    void fields(FieldVisitor& v) override {
        v("sensitivity", sensitivity);
        v("aimSensitivity", aimSensitivity);
        v("minPitch", minPitch);
        v("maxPitch", maxPitch);
    }
    void validate(std::vector<std::string>& problems) const override;
};

}  // namespace dusk
