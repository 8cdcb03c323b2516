// Plain value types of the collision world: handles, layers, shapes, collider, body and
// mover settings, query results and trigger events. Nothing here needs Bullet, so the
// component layer can hold and pass these freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <vector>

namespace dusk {

// A handle names one collider or mover of one world. The empty handle (generation 0) names
// nothing. Slots are reused with a new generation, so a handle whose collider was removed
// reads as empty ever after and never reaches a newer collider.
template <class Tag>
struct PhysicsHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const PhysicsHandle&, const PhysicsHandle&) = default;
    friend auto operator<=>(const PhysicsHandle&, const PhysicsHandle&) = default;
};
using ColliderId = PhysicsHandle<struct ColliderTag>;
using MoverId = PhysicsHandle<struct MoverTag>;
using JointId = PhysicsHandle<struct JointTag>;

// Layers 0..31; a mask has one bit per layer.
using LayerMask = std::uint32_t;
inline constexpr int layerCount = 32;
inline constexpr LayerMask allLayers = 0xffffffffu;
constexpr LayerMask layerBit(int layer) {
    return LayerMask{1} << layer;
}

// A ray length without limit.
inline constexpr float infiniteDistance = std::numeric_limits<float>::infinity();

// The largest size, and the farthest distance from the origin, of anything in a world, in
// world units. Floats still hold millimetres out here; far beyond it rays and sweeps lose
// their precision and Bullet drops moving things from its simulation, so larger values
// are refused like values that are not numbers.
inline constexpr float worldLimit = 1.0e5f;

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// Triangles of level geometry in the collider's local frame, in world units. One mesh may
// back many colliders; the world builds its search structure once per mesh.
struct TriangleMesh {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
};

// Sizes are in world units: the component layer applies its object's scale before passing
// them on. Boxes thinner than 1 mm are treated as 1 mm thick.
struct Shape {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 size{1.0f};  // box: full size along its local axes
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule: full height, both end caps included
    int axis = 1;          // capsule: the local axis it runs along (0 x, 1 y, 2 z)
    std::shared_ptr<const TriangleMesh> mesh;  // mesh only

    static Shape box(glm::vec3 size);
    static Shape sphere(float radius);
    static Shape capsule(float radius, float height, int axis = 1);
    static Shape triangles(std::shared_ptr<const TriangleMesh> mesh);
};

// Static: level geometry; it may be moved, but that is the rare case.
// Kinematic: moved by setting its placement; it pushes bodies and is not pushed.
// Dynamic: a rigid body, moved by the simulation (not allowed for meshes).
enum class Motion : std::uint8_t { Static, Kinematic, Dynamic };

struct BodySettings {
    float mass = 1.0f;
    bool useGravity = true;
    float linearDamping = 0.0f;  // fraction of the velocity lost per second, 0..1
    float angularDamping = 0.05f;
    // False: character movers pass through it without shoving it (a ragdoll's limbs).
    bool pushedByMovers = true;
};

struct ColliderDesc {
    Shape shape;
    glm::vec3 position{0.0f};  // world placement of the owning object
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 centre{0.0f};  // shape centre in the object's local axes, world units
    int layer = 0;           // 0..31
    bool enabled = true;
    bool trigger = false;
    Motion motion = Motion::Static;
    BodySettings body;  // used while the motion is Dynamic
    float friction = 0.5f;
    float restitution = 0.0f;
    std::uint64_t userId = 0;  // the component layer's key: an object id or a pointer
};

// A joint holds two colliders together at one point and limits how they turn about it.
// Hinge: they turn about one axis only (an elbow, a knee). ConeTwist: the second may swing
// within a cone round the twist axis and twist about it (a shoulder, a hip, the neck).
enum class JointKind : std::uint8_t { Hinge, ConeTwist };

// The joint's frame is given in the world at the time it is added, with both colliders where
// they are then: `anchor` is the point they share, `rotation` its axes. A hinge turns about
// the frame's z axis; its angle (second relative to first, right-handed about z) is 0 as
// added and stays within lower..upper. A cone-twist joint's twist axis is the frame's x
// axis: the second collider's x may swing from the first's by up to swingY about y and
// swingZ about z, and twist about x by up to `twist` either way. Angles in radians.
struct JointDesc {
    JointKind kind = JointKind::Hinge;
    ColliderId first, second;
    glm::vec3 anchor{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float lower = -3.14159265f, upper = 3.14159265f;   // hinge, within -pi..pi
    float swingY = 0.5f, swingZ = 0.5f, twist = 0.5f;  // cone twist, within 0..pi
    bool collideConnected = false;                     // whether the two still touch each other
};

struct Placement {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class ForceMode : std::uint8_t {
    Force,           // newtons (newton-metres for torque), spread over the next step
    Acceleration,    // like Force, without the mass
    Impulse,         // newton-seconds, a change of momentum at once
    VelocityChange,  // like Impulse, without the mass
};

// The axes a force or torque is given in: the world's, or the body's own.
enum class Space : std::uint8_t { World, Local };

// Whether a query sees trigger colliders.
enum class TriggerQuery : std::uint8_t { Ignore, Collide };

struct RayHit {
    ColliderId collider;
    std::uint64_t userId = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit length, facing the ray's origin
    float distance = 0.0f;
};

enum class TriggerPhase : std::uint8_t { Enter, Exit };

// `trigger` is the trigger collider, `other` the collider that entered or left it (for
// two triggers, the one added first is `trigger`). The user ids are copied when the event
// is raised, so they still name the objects when a collider has been removed since.
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    ColliderId trigger;
    ColliderId other;
    std::uint64_t triggerUserId = 0;
    std::uint64_t otherUserId = 0;
};

using TriggerHandler = std::function<void(const TriggerEvent&)>;

// The character capsule. `centre` is the capsule's centre relative to the mover's position
// (its object's position), so with the defaults the position is at the soles of the feet.
// A height below twice the radius gives a sphere. The skin is a gap the mover keeps from
// everything it touches; it rests that far above the floor.
struct MoverSettings {
    float height = 2.0f;
    float radius = 0.5f;
    glm::vec3 centre{0.0f, 1.0f, 0.0f};
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees from level; steeper surfaces are walls
    float skinWidth = 0.08f;
};

struct MoverDesc {
    glm::vec3 position{0.0f};
    MoverSettings settings;
    int layer = 0;
    bool enabled = true;
    std::uint64_t userId = 0;
};

// What a move touched: walls (sides), a ceiling (above), the ground (below).
struct CollisionFlags {
    bool sides = false;
    bool above = false;
    bool below = false;

    bool none() const { return !sides && !above && !below; }
    friend bool operator==(const CollisionFlags&, const CollisionFlags&) = default;
};

}  // namespace dusk

template <class Tag>
struct std::hash<dusk::PhysicsHandle<Tag>> {
    std::size_t operator()(const dusk::PhysicsHandle<Tag>& h) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{h.generation} << 32) | h.slot);
    }
};
