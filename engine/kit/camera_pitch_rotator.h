// The camera's pitch: the look rotator's vertical input and the recoil of shots and hits
// raise or lower it, within limits. It sits on the object that carries the cameras.
#pragma once

#include "engine/core/component.h"

namespace dusk {

class CameraPitchRotator : public Behaviour {
    DUSK_BEHAVIOUR(CameraPitchRotator)
  public:
    float pitch = 0.0f;  // degrees, looking up is positive
    float minPitch = -80.0f;
    float maxPitch = 80.0f;

    // Turns the camera up by `degrees` (down when negative), kept within the limits.
    void addPitch(float degrees);
    void setPitch(float degrees);
    // Message "dorecoil": raises the pitch by value x the frame's scaled step x 2 degrees.
    void dorecoil(float value);

    void awake() override { setPitch(pitch); }
    void declareMessages(MessageTable& t) override {
        t.on("dorecoil", &CameraPitchRotator::dorecoil);
    }
    void fields(FieldVisitor& v) override {
        v("pitch", pitch);
        v("minPitch", minPitch);
        v("maxPitch", maxPitch);
    }
    void validate(std::vector<std::string>& problems) const override;
};

}  // namespace dusk
