// The visible soldier: a skinned figure whose SkeletalAnimator it drives from what the soldier
// does. The legs walk, run or crouch at the soldier's own speed (the clip's rate is the
// speed's share of the speed the clip was drawn for, so a planted foot stays put), and turn
// toward where it goes; the upper body aims, fires, reloads, throws and flinches over them.
// Its muzzle flashes and a tracer streaks to where each shot went. On a body left after
// death it holds still.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace dusk {

class Soldier;
class SkeletalAnimator;

// On the soldier's child that carries the figure's renderer and animator. "Flash" (on the
// rifle's muzzle) and "Tracer" are found by name anywhere below it; missing ones are left
// out, and without an animator only the flash and tracer work.
class SoldierFigure : public Behaviour {
    DUSK_BEHAVIOUR(SoldierFigure)
  public:
    // The ground speeds the walk, run and crouched walk clips were drawn for (the figure
    // generator writes them beside the clips).
    float walkSpeed = 2.0f;
    float runSpeed = 4.5f;
    float crouchSpeed = 1.3f;
    float backSpeed = 1.6f;  // walking backwards
    float turnRate = 8.0f;   // how fast the legs turn toward the way the soldier goes, per second

    void fields(FieldVisitor& v) override {
        v("walkSpeed", walkSpeed);
        v("runSpeed", runSpeed);
        v("crouchSpeed", crouchSpeed);
        v("backSpeed", backSpeed);
        v("turnRate", turnRate);
    }
    void awake() override;
    void update() override;

    bool flashShown() const;
    bool tracerShown() const;

    // What the legs play for a soldier going at `speed` m/s, `heading` degrees off its facing
    // (positive: to its left), and how far the legs turn toward that way.
    struct Legs {
        std::string_view state;
        float rate = 1.0f;  // of the clip: the speed's share of the clip's own
        float yaw = 0.0f;   // degrees from the soldier's facing
    };
    Legs legsFor(float speed, float heading, bool crouched, bool aiming) const;

    // What the upper body shows at `now`, from what the soldier did; remembers a throw or
    // a flinch until it has played, and which of the two fire states the last shot took.
    struct Doing {
        bool reloading = false, aiming = false, hit = false;
        double lastShot = -1.0, lastGrenade = -1.0;
    };
    std::string_view upperFor(const Doing& d, double now);
    // What the legs and the upper body play now (empty when nothing does).
    std::string_view legsState() const { return legs_; }
    std::string_view upperState() const { return upper_; }
    float legsRate() const { return rate_; }

  private:
    void animate(const Soldier& s, double now, float dt);
    void streak(const Soldier& s, double now);

    Ref<Soldier> soldier_;  // empty once the soldier is gone (a body left behind)
    Ref<GameObject> flash_, tracer_;
    SkeletalAnimator* animator_ = nullptr;  // on this object, so it lives as long as we do
    std::string_view legs_, upper_;         // what the animator plays
    std::string_view chosen_;               // the upper body's last choice
    float rate_ = 1.0f;
    float yaw_ = 0.0f;  // of the legs from the soldier's facing, degrees
    float lastHealth_ = 0.0f;
    double upperUntil_ = -1.0;  // a throw or a flinch plays to its end
    double lastShot_ = -1.0;
    bool fireFlip_ = false;  // two fire states, so each shot starts its kick again
};

}  // namespace dusk
