// Collider components: their fields, their shapes in world units, and their hand-over to
// the scene's collision world when they are enabled, disabled or destroyed.
#include "engine/physics/colliders.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"

namespace dusk {

namespace {

std::string shown(glm::vec3 v) {
    std::ostringstream out;
    out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
    return out.str();
}

std::string shown(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Zero passes here, so a box may be flat on an axis; the sphere and capsule radii have their own
// stricter tests. The finite test is needed because infinity would pass the comparisons with zero.
bool usableSize(glm::vec3 v) {
    return finite(v) && v.x >= 0 && v.y >= 0 && v.z >= 0;
}

// The limit itself still counts as inside. A NaN compares false and so fails too.
bool withinLimit(float v) {
    return std::abs(v) <= worldLimit;
}

bool withinLimit(glm::vec3 v) {
    return withinLimit(v.x) && withinLimit(v.y) && withinLimit(v.z);
}

std::string beyondLimit() {
    return " is beyond the world's limit of " + shown(worldLimit);
}

float largest(glm::vec3 v) {
    return std::max({v.x, v.y, v.z});
}

}  // namespace

// Starts from the object's own local values and folds in one parent at a time, nearest first, so
// each pass turns a pose in a's frame into one in the frame of a's parent. An object without a
// parent returns its local values unchanged.
ObjectPose worldPose(const GameObject& object) {
    ObjectPose p{object.localPosition, object.localRotation, object.localScale};
    for (const GameObject* a = object.parent(); a; a = a->parent()) {
        // Scale comes first, then rotation, then the parent's offset. With a parent at (10, 0, 0),
        // unrotated and scaled by 2, a child at (1, 0, 0) lands at 12 on x.
        p.position = a->localPosition + a->localRotation * (a->localScale * p.position);
        p.rotation = a->localRotation * p.rotation;
        // Scales multiply axis by axis and ignore the rotations between them, so the skew from an
        // unevenly scaled parent above a turned child is lost.
        p.scale = a->localScale * p.scale;
    }
    return p;
}

// ---- Collider

Collider::Collider(const Collider& other)
    : Behaviour(other), isTrigger_(other.isTrigger_), centre_(other.centre_) {}

// By now the subclass part is already gone, so forget must not call worldShape or another virtual
// of the subclass. A copy starts with a null scene_, and one destroyed before it was ever enabled
// has nothing to undo.
Collider::~Collider() {
    if (scene_) scene_->forget(*this);
}

void Collider::setTrigger(bool trigger) {
    // The cast covers a controller whose mover_ is not set yet. Clearing the flag on a controller
    // returns quietly; only setting it is reported.
    if (mover_ || dynamic_cast<CharacterController*>(this)) {
        if (trigger)
            Log::error("physics: " + object().path() +
                       ": CharacterController: a character controller can not be a trigger");
        return;
    }
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::setCentre(glm::vec3 centre) {
    if (centre_ == centre) return;
    centre_ = centre;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    GameObject* o = gameObject();
    if (!o) return nullptr;
    Rigidbody* body = o->getComponent<Rigidbody>();
    // The match must hold both ways: a second collider on the same object finds the body, but the
    // body names another collider, so the answer is null.
    return body && body->collider() == this ? body : nullptr;
}

void Collider::onEnable() {
    PhysicsScene* ps = PhysicsScene::of(object());
    // The object may have come under another scene since the last enable. The old scene has to let
    // go first, because scene_ is about to be overwritten and is the one link back to it.
    if (scene_ && scene_ != ps) scene_->forget(*this);
    if (!ps) {
        // One flag serves the whole process, so a scene full of colliders gives one message
        // instead of one for each.
        static bool told = false;
        if (!told) {
            told = true;
            Log::error("physics: " + object().path() + ": " + typeName() +
                       ": the scene has no collision world (registerPhysicsComponents() must be "
                       "called before the scene is made)");
        }
        return;
    }
    scene_ = ps;
    ps->attach(*this);
}

void Collider::onDisable() {
    // scene_ stays set after this, so a later setter or the destructor still reaches the scene
    // while the collider is disabled.
    if (scene_) scene_->detach(*this);
}

void Collider::validate(std::vector<std::string>& problems) const {
    // The centre is looked at only when the shape itself is good, while the layer test below runs
    // regardless. One call therefore adds two messages at most.
    if (std::string p = shapeProblem(); !p.empty())
        problems.push_back(p);
    else if (!finite(centre_) || !withinLimit(centre_))
        problems.push_back("centre: " + shown(centre_) + " must be a point within " +
                           shown(worldLimit) + " of the object");
    if (GameObject* o = gameObject(); o && (o->layer < 0 || o->layer >= layerCount))
        problems.push_back("the object's layer " + std::to_string(o->layer) +
                           " is outside 0..31, so it can not collide");
}

// The visitor gets the members themselves and bypasses the setters, so shapeChanged does not run
// for values written this way.
void Collider::commonFields(FieldVisitor& v) {
    v("isTrigger", isTrigger_);
    v("centre", centre_);
}

// Before the first enable scene_ is null, and a setter then only stores its value.
void Collider::shapeChanged() {
    if (scene_) scene_->refresh(*this);
}

// ---- BoxCollider

void BoxCollider::setSize(glm::vec3 size) {
    if (size_ == size) return;
    size_ = size;
    shapeChanged();
}

Shape BoxCollider::worldShape(glm::vec3 scale) const {
    return Shape::box(size_ * scale);
}

void BoxCollider::fields(FieldVisitor& v) {
    commonFields(v);
    v("size", size_);
}

std::string BoxCollider::shapeProblem() const {
    if (!usableSize(size_)) return "size: " + shown(size_) + " must be finite and not negative";
    if (!withinLimit(size_)) return "size: " + shown(size_) + beyondLimit();
    return {};
}

// ---- SphereCollider

void SphereCollider::setRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    shapeChanged();
}

Shape SphereCollider::worldShape(glm::vec3 scale) const {
    // A sphere can not stretch, so the largest axis wins: radius 0.5 under scale (1, 3, 2) becomes
    // 1.5.
    return Shape::sphere(radius_ * largest(scale));
}

void SphereCollider::fields(FieldVisitor& v) {
    commonFields(v);
    v("radius", radius_);
}

std::string SphereCollider::shapeProblem() const {
    if (!std::isfinite(radius_) || radius_ <= 0)
        return "radius: " + shown(radius_) + " must be positive";
    if (!withinLimit(radius_)) return "radius: " + shown(radius_) + beyondLimit();
    return {};
}

// ---- CapsuleCollider

void CapsuleCollider::setRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    if (height_ == height) return;
    height_ = height;
    shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleDirection direction) {
    if (direction_ == direction) return;
    direction_ = direction;
    shapeChanged();
}

Shape CapsuleCollider::worldShape(glm::vec3 scale) const {
    const int axis = static_cast<int>(direction_);
    glm::vec3 across = scale;
    // Clearing the capsule's own axis keeps a stretch along its length from thickening it. With
    // direction Y, radius 0.5, height 2 and scale (1, 3, 2), across is (1, 0, 2), which gives
    // radius 1 and height 6.
    across[axis] = 0.0f;
    return Shape::capsule(radius_ * largest(across), height_ * scale[axis], axis);
}

void CapsuleCollider::fields(FieldVisitor& v) {
    commonFields(v);
    v("radius", radius_);
    v("height", height_);
    v("direction", direction_);
}

std::string CapsuleCollider::shapeProblem() const {
    if (!std::isfinite(radius_) || radius_ <= 0)
        return "radius: " + shown(radius_) + " must be positive";
    if (!std::isfinite(height_) || height_ < 0)
        return "height: " + shown(height_) + " must not be negative";
    if (!withinLimit(radius_)) return "radius: " + shown(radius_) + beyondLimit();
    if (!withinLimit(height_)) return "height: " + shown(height_) + beyondLimit();
    // worldShape uses this number to index the scale vector, so a value outside 0..2 must be
    // refused here.
    const int axis = static_cast<int>(direction_);
    if (axis < 0 || axis > 2) return "direction: must be X, Y or Z";
    return {};
}

// ---- MeshCollider

void MeshCollider::setBoxes(std::vector<MeshBox> boxes) {
    boxes_ = std::move(boxes);
    // The cached mesh has to go before shapeChanged, or a worldShape call made during the refresh
    // would return the old geometry.
    mesh_.reset();
    shapeChanged();
}

void MeshCollider::setTriangles(std::vector<glm::vec3> vertices,
                                std::vector<std::int32_t> triangles) {
    // Both lists are replaced before the single shapeChanged, so the world is not handed new
    // vertices with old indices. Index ranges are left to shapeProblem.
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    mesh_.reset();
    shapeChanged();
}

// Boxes come first, then the loose triangles, all in one vertex list. Callers share the result,
// and a mesh they hold stays alive after mesh_ is reset, since a change builds a new one.
std::shared_ptr<const TriangleMesh> MeshCollider::localMesh() const {
    if (mesh_) return mesh_;
    auto mesh = std::make_shared<TriangleMesh>();
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; two triangles per face.
    static constexpr std::uint32_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6,
                                                0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3,
                                                0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    for (const MeshBox& b : boxes_) {
        // Taken before this box's corners are added, it shifts the face table to them: for the
        // second box first is 8, so corner 3 becomes index 11.
        const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
        const glm::vec3 half = b.size * 0.5f;
        // A quaternion that is not unit length would distort the corners as well as turn them.
        const glm::quat turn = glm::normalize(b.rotation);
        for (int i = 0; i < 8; ++i) {
            // For a box of size (2, 4, 6), i = 5 has bits 0 and 2 set and gives (1, -2, 3).
            const glm::vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                   (i & 4) ? half.z : -half.z);
            mesh->vertices.push_back(b.centre + turn * corner);
        }
        for (std::uint32_t f : faces) mesh->indices.push_back(first + f);
    }
    // Triangle indices count from the start of vertices_, so they move past the box corners: after
    // two boxes, index 0 becomes 16. The cast relies on indices that are not negative, which
    // shapeProblem checks.
    const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
    mesh->vertices.insert(mesh->vertices.end(), vertices_.begin(), vertices_.end());
    for (std::int32_t i : triangles_)
        mesh->indices.push_back(first + static_cast<std::uint32_t>(i));
    mesh_ = std::move(mesh);
    return mesh_;
}

Shape MeshCollider::worldShape(glm::vec3 scale) const {
    std::shared_ptr<const TriangleMesh> local = localMesh();
    // An unscaled object shares the cached mesh without copying it. Any other scale works on a
    // copy, since the cached one is shared and must stay in local units.
    if (scale == glm::vec3(1.0f)) return Shape::triangles(local);
    auto scaled = std::make_shared<TriangleMesh>(*local);
    for (glm::vec3& p : scaled->vertices) p *= scale;
    return Shape::triangles(std::move(scaled));
}

void MeshCollider::fields(FieldVisitor& v) {
    commonFields(v);
    v("boxes", boxes_);
    v("vertices", vertices_);
    v("triangles", triangles_);
    // A visitor may have written the lists.
    mesh_.reset();
}

std::string MeshCollider::shapeProblem() const {
    // Vertices alone do not count, as nothing is built from them without indices.
    if (boxes_.empty() && triangles_.empty()) return "it has no boxes and no triangles";
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (!usableSize(boxes_[i].size) || !finite(boxes_[i].centre))
            return "boxes[" + std::to_string(i) + "]: size " + shown(boxes_[i].size) +
                   " and centre " + shown(boxes_[i].centre) +
                   " must be finite, the size not negative";
        // Every corner stays within the limit: half the size out from the centre.
        if (!withinLimit(glm::abs(boxes_[i].centre) + boxes_[i].size * 0.5f))
            return "boxes[" + std::to_string(i) + "]: size " + shown(boxes_[i].size) +
                   " at centre " + shown(boxes_[i].centre) + beyondLimit();
    }
    if (triangles_.size() % 3 != 0)
        return "triangles: " + std::to_string(triangles_.size()) +
               " indices, but a triangle takes three";
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        // The sign is tested first because a negative index cast to size_t would turn into a huge
        // number. With 4 vertices the valid indices are 0 to 3.
        if (triangles_[i] < 0 || static_cast<std::size_t>(triangles_[i]) >= vertices_.size())
            return "triangles[" + std::to_string(i) + "]: vertex " + std::to_string(triangles_[i]) +
                   " does not exist (there are " + std::to_string(vertices_.size()) + " vertices)";
    }
    // Vertices that no triangle uses are checked too, because localMesh copies the whole list.
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        if (!finite(vertices_[i]))
            return "vertices[" + std::to_string(i) + "]: " + shown(vertices_[i]) +
                   " is not a number";
        if (!withinLimit(vertices_[i]))
            return "vertices[" + std::to_string(i) + "]: " + shown(vertices_[i]) + beyondLimit();
    }
    return {};
}

}  // namespace dusk
