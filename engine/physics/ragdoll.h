// A ragdoll on a humanoid figure: when it falls, a rigid body for each major bone (pelvis,
// chest, head, upper and lower arms, thighs, shins), held together by hinges at the elbows
// and knees and cone-twist joints at the hips, shoulders, waist and neck with the limits of
// a person, starting from the pose the figure has at that moment. After each step it writes
// the bone objects' world placement from the bodies, so whatever is skinned or hung on the
// bones falls with them.
#pragma once

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/handle.h"
#include "engine/physics/physics_types.h"

namespace dusk {

class Rigidbody;

// On the figure's object. Its bones are found by name below it: Hips, Spine, Chest, Neck,
// Head, UpperArmL/R, ForearmL/R, HandL/R, ThighL/R, ShinL/R, FootL/R (the other bones of the
// skeleton follow their parents). The bodies are child objects of the figure named
// "Ragdoll.<bone>", on the figure's layer unless `layer` says otherwise; the bodies of one
// ragdoll never touch each other, and character capsules pass through them.
class Ragdoll : public Behaviour {
    DUSK_BEHAVIOUR(Ragdoll)
  public:
    // --- scene data ---
    float mass = 75.0f;          // kilograms, shared out over the bodies as a person's
    std::int32_t layer = -1;     // of the bodies; -1: the figure's own
    float shotPush = 2.5f;       // a hit's push is this many times its impulse (a fall reads)
    float maxImpulse = 60.0f;    // newton-seconds: the most a single shot gives
    float maxBlastSpeed = 4.0f;  // metres per second: the most a blast gives the whole body
    float maxSpeed = 8.0f;       // metres per second: no body goes faster
    float drag = 0.1f;           // of each body (Rigidbody drag)
    float angularDrag = 1.5f;

    void fields(FieldVisitor& v) override;
    // Its values, and the bones below its object (a scene's figure must have them all).
    void validate(std::vector<std::string>& problems) const override;
    void fixedUpdate() override;
    void lateUpdate() override;

    // Names of the bones a figure must have for a ragdoll.
    static const std::vector<std::string>& requiredBones();
    // The required bones this figure lacks, empty when it can fall.
    std::vector<std::string> missingBones() const;

    // Makes the bodies where the bones are now, all moving at `velocity`, and gives them the
    // hit's push (a shot at its point, a blast to the whole body). False, with the missing
    // bones logged, when the figure can not fall; one falling already goes on as it is.
    bool fall(glm::vec3 velocity, const HitImpact& hit = {});
    // The bodies go at the end of the frame; the bones keep the pose they have.
    void stop();
    bool simulating() const { return simulating_; }

    // --- for tests ---
    // The body object of a bone with a body ("Hips", "ShinL", ...); nullptr when stopped.
    GameObject* body(std::string_view bone) const;
    Rigidbody* rigidbody(std::string_view bone) const;
    // The joint holding a bone's body to its parent's (none for "Hips").
    JointId joint(std::string_view bone) const;
    std::size_t bodyCount() const;

  private:
    struct Part {
        Ref<GameObject> bone;
        Ref<GameObject> body;
        Ref<Rigidbody> rigidbody;
        glm::vec3 bonePosition{0.0f};  // the bone's placement in the body's frame
        glm::quat boneRotation{1.0f, 0.0f, 0.0f, 0.0f};
        JointId joint;
    };
    // A bone between two bodies (Spine, Neck) turns half way from one to the other.
    struct Between {
        Ref<GameObject> bone;
        int from = 0, to = 0;      // parts
        glm::vec3 position{0.0f};  // in `from`'s body frame
        glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f}, toRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    GameObject* bone(std::string_view name) const;
    std::string missingList() const;  // the missing bones, comma separated
    void writeBones();

    std::vector<Part> parts_;  // parents before children, in the order of the body table
    std::vector<Between> between_;
    bool simulating_ = false;
};

}  // namespace dusk
