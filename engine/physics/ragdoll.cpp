// The ragdoll: bodies sized from the figure's bones, a person's joints between them, the
// hit's push, and the bones written back from the bodies.
#include "engine/physics/ragdoll.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"

namespace dusk {
namespace {

// Turns a posed figure into jointed rigid bodies and carries their motion back to its bones.
// fall() reads the bones' world placements, makes one child object with a collider and a Rigidbody
// for each row of kBodies, joins each to its parent row and then applies the starting velocity and
// the hit. While simulating_ is set, fixedUpdate() caps the speeds before the step and
// lateUpdate() places the bones through offsets recorded at the fall. parts_ has the same order as
// kBodies, so one index serves the table, the joints and the lookups by name. stop() destroys the
// bodies and empties the lists, after which fall() can start afresh.
enum class Form { Box, Capsule };

// One body. It covers the stretch from `from` to `to` (begun `start` of the way along it,
// or before `from` when negative, and carried `extend` metres past `to`); boxes are as wide
// as the bones `widthA`..`widthB` lie apart plus `widthAdd`. Sizes in metres are those of
// a figure 1.8 m tall and scale with the figure's legs.
struct BodySpec {
    const char* bone;
    int parent;  // index in kBodies, -1 for the root body
    const char* from;
    const char* to;
    float start, extend;
    Form form;
    float radius;  // capsule radius, or box half depth
    const char* widthA = nullptr;
    const char* widthB = nullptr;
    float widthAdd = 0.0f;
    float share = 0.0f;  // of the mass
    JointKind joint = JointKind::ConeTwist;
    // Cone twist: swing and twist half-angles. Hinge: the most it bends, towards `bend`
    // (+1 the figure's forward, -1 its back) from straight. Degrees.
    float swing = 0.0f, twist = 0.0f, maxBend = 0.0f;
    int bend = 0;
};

// Parents before children. Shares add up to 1; the limits are those of a relaxed person.
const BodySpec kBodies[] = {
    {"Hips", -1, "Hips", "Spine", -0.6f, 0.0f, Form::Box, 0.1f, "ThighL", "ThighR", 0.16f, 0.14f},
    {"Chest", 0, "Spine", "Neck", 0.0f, 0.0f, Form::Box, 0.11f, "UpperArmL", "UpperArmR", -0.08f,
     0.35f, JointKind::ConeTwist, 30.0f, 25.0f},
    {"Head", 1, "Neck", "Head", 1.0f, 0.22f, Form::Capsule, 0.1f, nullptr, nullptr, 0.0f, 0.08f,
     JointKind::ConeTwist, 40.0f, 45.0f},
    {"UpperArmL", 1, "UpperArmL", "ForearmL", 0.0f, 0.0f, Form::Capsule, 0.055f, nullptr, nullptr,
     0.0f, 0.03f, JointKind::ConeTwist, 75.0f, 45.0f},
    {"ForearmL", 3, "ForearmL", "HandL", 0.0f, 0.1f, Form::Capsule, 0.045f, nullptr, nullptr, 0.0f,
     0.025f, JointKind::Hinge, 0.0f, 0.0f, 145.0f, 1},
    {"UpperArmR", 1, "UpperArmR", "ForearmR", 0.0f, 0.0f, Form::Capsule, 0.055f, nullptr, nullptr,
     0.0f, 0.03f, JointKind::ConeTwist, 75.0f, 45.0f},
    {"ForearmR", 5, "ForearmR", "HandR", 0.0f, 0.1f, Form::Capsule, 0.045f, nullptr, nullptr, 0.0f,
     0.025f, JointKind::Hinge, 0.0f, 0.0f, 145.0f, 1},
    {"ThighL", 0, "ThighL", "ShinL", 0.0f, 0.0f, Form::Capsule, 0.075f, nullptr, nullptr, 0.0f,
     0.1f, JointKind::ConeTwist, 55.0f, 20.0f},
    {"ShinL", 7, "ShinL", "FootL", 0.0f, 0.06f, Form::Capsule, 0.055f, nullptr, nullptr, 0.0f,
     0.06f, JointKind::Hinge, 0.0f, 0.0f, 150.0f, -1},
    {"ThighR", 0, "ThighR", "ShinR", 0.0f, 0.0f, Form::Capsule, 0.075f, nullptr, nullptr, 0.0f,
     0.1f, JointKind::ConeTwist, 55.0f, 20.0f},
    {"ShinR", 9, "ShinR", "FootR", 0.0f, 0.06f, Form::Capsule, 0.055f, nullptr, nullptr, 0.0f,
     0.06f, JointKind::Hinge, 0.0f, 0.0f, 150.0f, -1},
};
constexpr int kBodyCount = static_cast<int>(std::size(kBodies));

// Bones between two bodies, turned half way from one to the other.
struct BetweenSpec {
    const char* bone;
    int from, to;
};
// The numbers are rows of kBodies: Spine lies between Hips (0) and Chest (1), Neck between Chest
// (1) and Head (2). A row inserted in that table shifts these and the parent indices alike.
const BetweenSpec kBetween[] = {{"Spine", 0, 1}, {"Neck", 1, 2}};

// The leg of the figure the sizes above are for: thigh and shin.
constexpr float kReferenceLeg = 0.85f;
// About four full turns a second.
constexpr float kMaxAngularSpeed = 25.0f;  // radians per second

// Matches only the `bone` of a row, so a name that merely ends a stretch, such as "HandL" or
// "Spine", gives -1 and the lookups by name then report nothing.
int indexOf(std::string_view bone) {
    for (int i = 0; i < kBodyCount; ++i)
        if (bone == kBodies[i].bone) return i;
    return -1;
}

// Takes away the part of `v` that runs along `to`, which must be of unit length. The result is not
// normalised: for a unit `v` its length is the sine of the angle between the two.
glm::vec3 perpendicular(glm::vec3 v, glm::vec3 to) {
    return v - to * glm::dot(v, to);
}

// A unit vector across `axis`: `hint` made square to it, else `spare` (when `hint` runs along it).
glm::vec3 across(glm::vec3 axis, glm::vec3 hint, glm::vec3 spare) {
    glm::vec3 v = perpendicular(hint, axis);
    // With a unit hint, 0.2 is reached about 11.5 degrees from the axis; nearer than that the
    // direction left over is too short to be steady. `spare` must not run along the axis as well,
    // or the normalize below divides by almost nothing.
    if (glm::length(v) < 0.2f) v = perpendicular(spare, axis);
    return glm::normalize(v);
}

// The rotation whose axes are x, y and z (orthonormal, right-handed).
glm::quat axesRotation(glm::vec3 x, glm::vec3 y, glm::vec3 z) {
    // The three vectors become the matrix columns. quat_cast expects a pure rotation, so a
    // left-handed set would give a wrong turn; the normalize only removes rounding.
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::vec3 nearestOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // The clamp keeps the point between the ends. A segment shorter than 0.1 mm counts as its
    // point `a`, which avoids a division by nearly zero.
    const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// Shortens a vector to `most` and keeps its direction; a shorter one comes back unchanged.
glm::vec3 capped(glm::vec3 v, float most) {
    const float len = glm::length(v);
    return len > most && len > 0 ? v * (most / len) : v;
}

}  // namespace

void Ragdoll::fields(FieldVisitor& v) {
    v("mass", mass);
    v("layer", layer);
    v("shotPush", shotPush);
    v("maxImpulse", maxImpulse);
    v("maxBlastSpeed", maxBlastSpeed);
    v("maxSpeed", maxSpeed);
    v("drag", drag);
    v("angularDrag", angularDrag);
}

void Ragdoll::validate(std::vector<std::string>& problems) const {
    const struct {
        const char* name;
        float value;
        // Mass divides the blast's impulse in fall(), and a maxSpeed of 0 would hold the bodies
        // still, so these two must be above zero while the others may be zero.
        bool positive;
    } checks[] = {{"mass", mass, true},
                  {"shotPush", shotPush, false},
                  {"maxImpulse", maxImpulse, false},
                  {"maxBlastSpeed", maxBlastSpeed, false},
                  {"maxSpeed", maxSpeed, true},
                  {"drag", drag, false},
                  {"angularDrag", angularDrag, false}};
    for (const auto& c : checks)
        if (!std::isfinite(c.value) || c.value < 0 || (c.positive && c.value == 0))
            problems.push_back(std::string(c.name) + " " + std::to_string(c.value) + " must be " +
                               (c.positive ? "above 0" : "0 or more"));
    if (layer < -1 || layer >= layerCount)
        problems.push_back("layer " + std::to_string(layer) + " must be -1 or within 0..31");
    // Without an object there is nothing to search, so a component not yet attached has only its
    // values checked.
    if (gameObject())
        if (const std::string missing = missingList(); !missing.empty())
            problems.push_back("the figure has no bone " + missing + " below it");
}

const std::vector<std::string>& Ragdoll::requiredBones() {
    // Built once, on the first call, from the same tables fall() reads, so a bone named in a new
    // row is required without further work.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        auto add = [&](const char* n) {
            // Capsule rows have no width bones, hence the null test. A name used by several rows
            // is kept once, at its first mention: "Spine" ends the Hips row, begins the Chest row
            // and stands in kBetween.
            if (n && std::find(out.begin(), out.end(), n) == out.end()) out.emplace_back(n);
        };
        for (const BodySpec& b : kBodies) {
            add(b.bone);
            add(b.from);
            add(b.to);
            add(b.widthA);
            add(b.widthB);
        }
        for (const BetweenSpec& b : kBetween) add(b.bone);
        return out;
    }();
    return names;
}

GameObject* Ragdoll::bone(std::string_view name) const {
    // Depth first below the figure; the body objects are skipped by their names.
    auto search = [&](auto&& self, const GameObject& o) -> GameObject* {
        for (std::size_t i = 0; i < o.childCount(); ++i) {
            GameObject* c = o.child(i);
            // Whole names are compared and the first match in child order wins, so when two bones
            // share a name the later one is not reached. The figure itself is not a candidate.
            if (c->name == name) return c;
            if (GameObject* found = self(self, *c)) return found;
        }
        return nullptr;
    };
    return search(search, object());
}

std::vector<std::string> Ragdoll::missingBones() const {
    std::vector<std::string> out;
    for (const std::string& n : requiredBones())
        if (!bone(n)) out.push_back(n);
    return out;
}

// An empty result means that nothing is missing; validate() and fall() both test for that.
std::string Ragdoll::missingList() const {
    std::string list;
    for (const std::string& n : missingBones()) list += (list.empty() ? "" : ", ") + n;
    return list;
}

bool Ragdoll::fall(glm::vec3 velocity, const HitImpact& hit) {
    // A second call drops its velocity and its hit and still reports success.
    if (simulating_) return true;
    if (const std::string missing = missingList(); !missing.empty()) {
        Log::error("Ragdoll " + object().path() + ": the figure has no bone " + missing +
                   "; it can not fall");
        return false;
    }
    GameObject& figure = object();
    Runtime& rt = context().runtime();
    // Uses the bone without a null check. The test for missing bones above must therefore stay
    // ahead of the first use, and it covers each name the tables mention.
    auto at = [&](const char* name) { return bone(name)->position(); };
    const float leg =
        glm::distance(at("ThighL"), at("ShinL")) + glm::distance(at("ShinL"), at("FootL"));
    // Only the left leg is measured, in world space, so the figure's scale is included. A leg of
    // 0.85 m gives 1; one of 1.7 m gives 2 and turns a 0.055 m capsule radius into 0.11 m. The
    // clamp bounds the sizes for very odd skeletons.
    const float s = std::clamp(leg / kReferenceLeg, 0.2f, 5.0f);
    const glm::vec3 side = figure.right();
    const glm::vec3 forward = figure.forward();
    const glm::vec3 up = figure.up();
    const glm::mat4& fm = figure.worldMatrix();
    const glm::vec3 figureScale(glm::length(glm::vec3(fm[0])), glm::length(glm::vec3(fm[1])),
                                glm::length(glm::vec3(fm[2])));
    const int bodyLayer = layer >= 0 ? layer : figure.layer;

    // The centre line of a body and its unit direction, kept past the first loop because the
    // joints and the search for the body nearest to a hit need them.
    struct Segment {
        glm::vec3 a, b, dir;
    };
    std::array<Segment, kBodyCount> segments{};
    parts_.clear();
    parts_.resize(kBodyCount);
    for (int i = 0; i < kBodyCount; ++i) {
        const BodySpec& spec = kBodies[i];
        const glm::vec3 from = at(spec.from), to = at(spec.to);
        glm::vec3 dir = to - from;
        // Two bones at one place have no direction, and normalize would divide by zero.
        if (glm::length(dir) < 1e-4f) dir = up;
        dir = glm::normalize(dir);
        // Hips starts at -0.6, so its box begins below the hip bone by 0.6 of the distance to
        // Spine. Head starts at 1.0, so its capsule begins at the Head bone and covers only the
        // 0.22 m beyond, while its direction still comes from Neck to Head.
        const glm::vec3 a = from + (to - from) * spec.start;
        const glm::vec3 b = to + dir * (spec.extend * s);
        segments[i] = {a, b, dir};
        const float len = std::max(glm::distance(a, b), 0.05f * s);
        // The body's y runs along the bone and its x stays as near to the figure's right as it
        // can, so a box's width goes sideways and its depth front to back. An arm held straight
        // out runs along `side`, and `forward` takes over.
        const glm::vec3 x = across(dir, side, forward);
        const glm::quat frame = axesRotation(x, dir, glm::cross(x, dir));

        GameObject* body = rt.createObject(std::string("Ragdoll.") + spec.bone, &figure);
        body->layer = bodyLayer;
        // The body is a child of the figure and would inherit its scale; the inverse cancels it. A
        // figure scaled by 2 gives 0.5. The lower bound avoids dividing by a zero scale.
        body->localScale = 1.0f / glm::max(figureScale, glm::vec3(1e-4f));
        body->setPositionAndRotation(a, frame);
        const float r = spec.radius * s;
        if (spec.form == Form::Box) {
            auto box = std::make_unique<BoxCollider>();
            // With thighs 0.2 m apart and s = 1, the hip box is 0.2 + 0.16 = 0.36 m wide. The
            // chest's negative addition makes it narrower than the shoulder joints. The next line
            // keeps the width from falling below the depth.
            const float width = glm::distance(at(spec.widthA), at(spec.widthB)) + spec.widthAdd * s;
            box->setSize({std::max(width, 2.0f * r), len, 2.0f * r});
            // The object's origin is the start of the stretch, so the shape is moved up by half
            // its length to cover y from 0 to `len`.
            box->setCentre({0.0f, len * 0.5f, 0.0f});
            body->attach(std::move(box));
        } else {
            auto capsule = std::make_unique<CapsuleCollider>();
            capsule->setRadius(r);
            capsule->setHeight(std::max(len, 2.0f * r));
            capsule->setCentre({0.0f, len * 0.5f, 0.0f});
            body->attach(std::move(capsule));
        }
        // Attached after the collider because Rigidbody::onEnable() looks for one and warns when
        // it finds none. The setters run before the attach, so they only store their values.
        auto rb = std::make_unique<Rigidbody>();
        // At 75 kg the chest gets 26.25 kg and a forearm 1.875 kg.
        rb->setMass(mass * spec.share);
        rb->setDrag(drag);
        rb->setAngularDrag(angularDrag);
        rb->setPushedByCharacters(false);
        Rigidbody* rigidbody = static_cast<Rigidbody*>(body->attach(std::move(rb)));

        GameObject* b0 = bone(spec.bone);
        const glm::quat inverse = glm::inverse(frame);
        Part& p = parts_[i];
        p.bone = b0;
        p.body = body;
        p.rigidbody = rigidbody;
        // The bone's offset in the body's frame, which writeBones() applies in reverse, so an
        // unmoved body returns the bone to its present place. It is zero where the body starts at
        // its own bone, as for the limbs, but not for Chest, whose body starts at Spine.
        p.bonePosition = inverse * (b0->position() - a);
        p.boneRotation = inverse * b0->rotation();
    }

    // Every collider must be in the world before the joints can hold them.
    std::vector<Collider*> colliders;
    for (Part& p : parts_) {
        Collider* c = p.rigidbody->collider();
        if (!c || !c->id() || !c->physicsScene()) {
            Log::error("Ragdoll " + figure.path() +
                       ": its bodies are not in a collision world "
                       "(the figure is hidden or outside a scene); it can not fall");
            // Bodies made so far are destroyed and parts_ emptied, so a failed fall leaves nothing
            // half built.
            stop();
            return false;
        }
        colliders.push_back(c);
    }
    PhysicsScene& scene = *colliders.front()->physicsScene();
    PhysicsWorld& world = scene.world();
    // Each pair once, 55 for the 11 bodies. Neighbours overlap where they meet, and contacts there
    // would push against the joints.
    for (std::size_t i = 0; i < colliders.size(); ++i)
        for (std::size_t j = i + 1; j < colliders.size(); ++j)
            scene.setIgnoreCollision(*colliders[i], *colliders[j], true);

    for (int i = 0; i < kBodyCount; ++i) {
        const BodySpec& spec = kBodies[i];
        if (spec.parent < 0) continue;
        const Segment& child = segments[i];
        const Segment& parent = segments[spec.parent];
        JointDesc d;
        d.kind = spec.joint;
        d.first = colliders[spec.parent]->id();
        d.second = colliders[i]->id();
        // The joint sits at the bone where the child's stretch is measured from: the elbow for a
        // forearm, and Neck for the head, though the head's capsule starts further on.
        d.anchor = at(spec.from);
        if (spec.joint == JointKind::ConeTwist) {
            // The joint's x axis lies along the child as it is now, so the twist is about the limb
            // itself and the swing is about the two axes across it.
            const glm::vec3 y = across(child.dir, side, forward);
            d.rotation = axesRotation(child.dir, y, glm::cross(child.dir, y));
            d.swingY = d.swingZ = glm::radians(spec.swing);
            d.twist = glm::radians(spec.twist);
        } else {
            // The hinge turns about the axis that carries the parent's direction towards the
            // way this joint bends; the pose now is somewhere along that arc.
            const glm::vec3 bendWay = forward * float(spec.bend);
            // `up` matters when the parent already points forward or back. For a thigh held out
            // forward, the shin's way (-1) becomes down; for an upper arm held out forward, the
            // forearm's way (+1) becomes up.
            const glm::vec3 toward = across(parent.dir, bendWay, up * float(spec.bend));
            const glm::vec3 axis = glm::normalize(glm::cross(parent.dir, toward));
            const glm::vec3 x = glm::normalize(perpendicular(parent.dir, axis));
            d.rotation = axesRotation(x, glm::cross(axis, x), axis);
            const glm::vec3 c = perpendicular(child.dir, axis);
            // The signed angle from straight, positive in the way the joint bends, measured after
            // flattening the child's direction into the hinge's plane. A child lying along the
            // axis has no angle there and counts as straight.
            const float bent = glm::length(c) > 1e-4f
                                   ? std::atan2(glm::dot(glm::cross(x, c), axis), glm::dot(x, c))
                                   : 0.0f;
            const float most = glm::radians(spec.maxBend);
            // The limits count from the present pose. An elbow bent 30 degrees with a most of 145
            // gets -30 to 115. If it is 5 degrees past straight the wrong way, it gets 0 to 150:
            // min and max widen the range to take in the pose, so the joint does not snap at the
            // first step.
            d.lower = std::min(0.0f, bent) - bent;
            d.upper = std::max(most, bent) - bent;
        }
        parts_[i].joint = world.addJoint(d);
    }

    between_.clear();
    for (const BetweenSpec& b : kBetween) {
        GameObject* o = bone(b.bone);
        const Part& from = parts_[b.from];
        const Part& to = parts_[b.to];
        Between e;
        e.bone = o;
        e.from = b.from;
        e.to = b.to;
        const glm::quat fromInv = glm::inverse(from.body->rotation());
        e.position = fromInv * (o->position() - from.body->position());
        e.fromRotation = fromInv * o->rotation();
        // Both stored rotations give back the bone's present rotation, one seen from each body, so
        // the blend in writeBones() starts exactly at the current pose.
        e.toRotation = glm::inverse(to.body->rotation()) * o->rotation();
        between_.push_back(e);
    }

    // Comes before the hit because it replaces the velocity, while the pushes below add to it.
    for (Part& p : parts_) p.rigidbody->setVelocity(velocity);
    if (hit.kind == HitImpact::Kind::Point) {
        int nearest = 0;
        float best = 1e30f;
        glm::vec3 point = hit.point;
        for (int i = 0; i < kBodyCount; ++i) {
            // Distances go to the centre lines and ignore thickness. The push is then applied at
            // the nearest point on that line, so a hit point lying off the body does not lengthen
            // the lever.
            const glm::vec3 q = nearestOnSegment(hit.point, segments[i].a, segments[i].b);
            const float d = glm::distance(q, hit.point);
            if (d < best) {
                best = d;
                nearest = i;
                point = q;
            }
        }
        // An impulse of 10 becomes 25 newton-seconds; one of 30 would become 75 and is cut to 60.
        // On an upper arm of 2.25 kg, 60 means over 26 m/s, which fixedUpdate() then brings down
        // to maxSpeed.
        parts_[nearest].rigidbody->addForceAtPosition(capped(hit.impulse * shotPush, maxImpulse),
                                                      point, ForceMode::Impulse);
    } else if (hit.kind == HitImpact::Kind::Blast) {
        // An impulse of 600 on 75 kg would be 8 m/s and is cut to 4. Each body gets the same
        // change of speed whatever its own mass, so the blast does not pull the joints apart.
        const glm::vec3 change = capped(hit.impulse / mass, maxBlastSpeed);
        for (Part& p : parts_) p.rigidbody->addForce(change, ForceMode::VelocityChange);
    }
    simulating_ = true;
    return true;
}

// Also the way out of a failed fall(). Without a context there is no runtime to destroy the bodies
// through, but the lists are cleared all the same.
void Ragdoll::stop() {
    if (Context* cx = contextOrNull())
        for (Part& p : parts_)
            if (GameObject* b = p.body.get()) cx->runtime().destroy(b);
    parts_.clear();
    between_.clear();
    simulating_ = false;
}

void Ragdoll::fixedUpdate() {
    // Before the step: a blast or a shot at a light limb can give a body far more speed
    // than a person flies at, and joints pulled that hard tear and jitter.
    if (!simulating_) return;
    for (Part& p : parts_) {
        Rigidbody* rb = p.rigidbody.get();
        if (!rb) continue;
        const glm::vec3 v = rb->velocity();
        // Written back only when over the limit, so slower bodies keep exactly what the simulation
        // gave them.
        if (glm::length(v) > maxSpeed) rb->setVelocity(capped(v, maxSpeed));
        const glm::vec3 w = rb->angularVelocity();
        if (glm::length(w) > kMaxAngularSpeed) rb->setAngularVelocity(capped(w, kMaxAngularSpeed));
    }
}

void Ragdoll::lateUpdate() {
    if (simulating_) writeBones();
}

void Ragdoll::writeBones() {
    // Parents first, so that each world placement written stays as written.
    for (int i = 0; i < static_cast<int>(parts_.size()); ++i) {
        // A between bone is placed just before the body it leads to: Spine ahead of Chest, Neck
        // ahead of Head. Placed later, it would drag along the bones below it that had already
        // been written.
        for (const Between& e : between_) {
            if (e.to != i) continue;
            GameObject* o = e.bone.get();
            const GameObject* from = parts_[e.from].body.get();
            const GameObject* to = parts_[e.to].body.get();
            if (!o || !from || !to) continue;
            const glm::quat rf = from->rotation();
            // The position follows `from` alone; the rotation is half way between what each body
            // would give. A chest turned 40 degrees against the hips turns Spine by 20.
            o->setPositionAndRotation(
                from->position() + rf * e.position,
                glm::slerp(rf * e.fromRotation, to->rotation() * e.toRotation, 0.5f));
        }
        const Part& p = parts_[i];
        GameObject* b = p.bone.get();
        const GameObject* body = p.body.get();
        if (!b || !body) continue;
        const glm::quat r = body->rotation();
        b->setPositionAndRotation(body->position() + r * p.bonePosition, r * p.boneRotation);
    }
}

// After stop() parts_ is empty, so the bounds test gives nullptr even for a known name.
GameObject* Ragdoll::body(std::string_view name) const {
    const int i = indexOf(name);
    return i >= 0 && i < static_cast<int>(parts_.size()) ? parts_[i].body.get() : nullptr;
}

Rigidbody* Ragdoll::rigidbody(std::string_view name) const {
    const int i = indexOf(name);
    return i >= 0 && i < static_cast<int>(parts_.size()) ? parts_[i].rigidbody.get() : nullptr;
}

// "Hips" has a part but no joint, so it yields the same default id as an unknown name.
JointId Ragdoll::joint(std::string_view name) const {
    const int i = indexOf(name);
    return i >= 0 && i < static_cast<int>(parts_.size()) ? parts_[i].joint : JointId{};
}

// Counts the bodies that still exist, so the number drops if one is destroyed from elsewhere.
std::size_t Ragdoll::bodyCount() const {
    return static_cast<std::size_t>(
        std::count_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.body.get(); }));
}

}  // namespace dusk
