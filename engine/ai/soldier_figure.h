// The visible soldier: limbs of its own meshes moved by what the soldier does. Legs swing
// with its speed, arms come up to aim, it sinks when crouched, its muzzle flashes and a
// tracer streaks to where each shot went. On a body left after death it holds still.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace dusk {

class Soldier;

// On the soldier's child that holds the figure's parts, found by name among its children:
// "Torso", "Head", "ArmL", "ArmR", "LegL", "LegR", "Gun", "Flash", "Tracer"; missing parts
// are left out.
class SoldierFigure : public Behaviour {
    DUSK_BEHAVIOUR(SoldierFigure)
  public:
    float strideRate = 2.4f;  // leg swings per metre
    void fields(FieldVisitor& v) override { v("strideRate", strideRate); }
    void awake() override;
    void update() override;

    float legSwing() const { return legSwing_; }
    bool flashShown() const;
    bool tracerShown() const;

  private:
    GameObject* part(const char* name) const;
    Ref<Soldier> soldier_;  // empty once the soldier is gone (a body left behind)
    Ref<GameObject> armL_, armR_, legL_, legR_, gun_, flash_, tracer_;
    float phase_ = 0.0f;
    float legSwing_ = 0.0f;
    float baseY_ = 0.0f;
};

}  // namespace dusk
