// First-person look: the look input (the look axes, the mouse's own motion and the rate
// axes of a stick) turns the player about the vertical axis and tilts the camera through its pitch
// rotator. `normalSens` applies normally and `aimSens` while the aim button is held. On a ladder
// (`climbing`) the player turns to face `ladderFacing`.
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/input/view_turner.h"
#include "engine/kit/camera_pitch_rotator.h"

namespace dusk {

class Input;

class LookRotator : public ViewTurner {
    DUSK_BEHAVIOUR(LookRotator)
  public:
    float normalSens = 2.0f;         // look speed
    float aimSens = 1.0f;            // the same while aiming down the sights
    float degreesPerUnit = 1.5f;     // degrees turned per unit of look input at speed 1
    float minPitch = -80.0f;         // degrees, looking down
    float maxPitch = 80.0f;          // degrees, looking up
    float degreesPerSecond = 90.0f;  // turning speed of a full rate axis at speed 1
    float ladderTurnSpeed = 6.0f;    // how fast the player turns to face a ladder
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    // Axes that give a turning speed (the gamepad's right stick) rather than a distance per
    // frame; the vertical one is turned round when the vertical look axis is (inverted look).
    std::string horizontalRateAxis = "Look X";
    std::string verticalRateAxis = "Look Y";
    std::string aimButton = "Aim";
    Ref<CameraPitchRotator> pitchRotator;  // the camera's pitch; none: no vertical look

    // Run time: set by the player controller on ladders.
    bool climbing = false;
    glm::vec3 ladderFacing{0.0f, 0.0f, 1.0f};
    float yaw = 0.0f;  // degrees about the vertical axis

    float sensitivityFor(bool aiming) const { return aiming ? aimSens : normalSens; }
    bool aiming(const Input& input) const;

    void awake() override;
    void update() override;
    void fields(FieldVisitor& v) override {
        v("normalSens", normalSens);
        v("aimSens", aimSens);
        v("degreesPerUnit", degreesPerUnit);
        v("minPitch", minPitch);
        v("maxPitch", maxPitch);
        v("degreesPerSecond", degreesPerSecond);
        v("horizontalRateAxis", horizontalRateAxis);
        v("verticalRateAxis", verticalRateAxis);
        v("ladderTurnSpeed", ladderTurnSpeed);
        v("horizontalAxis", horizontalAxis);
        v("verticalAxis", verticalAxis);
        v("aimButton", aimButton);
        v("pitchRotator", pitchRotator);
    }
    void validate(std::vector<std::string>& problems) const override;
};

}  // namespace dusk
