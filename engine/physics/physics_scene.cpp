// The scene's collision world: keeping the collider components and the world in step, the
// fixed step, and handing trigger events to the behaviours of both objects.
#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigidbody.h"

namespace dusk {

namespace {

// Bit b of layers[a] says whether layers a and b collide, and the table is kept symmetric. The
// constructor sets all bits, since a zeroed table would let nothing collide. The list of scenes
// lets a changed setting reach worlds that already exist.
struct Shared {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<LayerMask, layerCount> layers{};
    std::vector<PhysicsScene*> scenes;
    Shared() { layers.fill(allLayers); }
};

// Built on first use, so it is ready whichever scene or setting asks for it first.
Shared& shared() {
    static Shared s;
    return s;
}

// A world collider names its component by the component's handle.
std::uint64_t userIdOf(const Object& o) {
    // The index fills the upper 32 bits and the generation the lower: index 5 with generation 2
    // becomes 0x0000000500000002. colliderOfUserId takes it apart the same way, so the two must
    // change together.
    const Handle h = o.handle();
    return (std::uint64_t{h.index} << 32) | h.generation;
}

bool finite(const Placement& p) {
    return std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
           std::isfinite(p.position.z) && std::isfinite(p.rotation.x) &&
           std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) &&
           std::isfinite(p.rotation.w);
}

bool validLayer(int layer) {
    return layer >= 0 && layer < layerCount;
}

// Compares exactly, without a tolerance, so that even a tiny edit reaches the world. A new field
// of Shape has to be added here, or refresh will not notice when it changes.
bool sameShape(const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.size == b.size && a.radius == b.radius && a.height == b.height &&
           a.axis == b.axis && a.mesh == b.mesh;
}

bool sameBody(const BodySettings& a, const BodySettings& b) {
    return a.mass == b.mass && a.useGravity == b.useGravity && a.linearDamping == b.linearDamping &&
           a.angularDamping == b.angularDamping && a.pushedByMovers == b.pushedByMovers;
}

// inWorld chooses the ending: a collider that already has an id keeps working with its old values,
// one without stays out.
void report(const Collider& c, const std::string& fault, bool inWorld) {
    Log::error(
        "physics: " + c.object().path() + ": " + c.typeName() + ": " + fault +
        (inWorld ? "; it keeps its previous values" : "; it is left out of the collision world"));
}

}  // namespace

PhysicsScene::PhysicsScene(Scene& scene) : scene_(&scene) {
    shared().scenes.push_back(this);
}

PhysicsScene::~PhysicsScene() {
    // Whatever is still listed belongs to objects that moved to another scene (kept across
    // a load) since the last step; they go on in that scene's world.
    const std::vector<Collider*> strays = std::move(members_);
    // The list was moved into a local first, so members_ no longer names colliders that are about
    // to join another scene.
    for (Collider* c : strays) {
        // The ids belong to the world that is going away. They must be cleared before attach,
        // which would take a remaining id as a collider to be re-enabled instead of creating it
        // anew.
        c->scene_ = nullptr;
        c->id_ = {};
        c->mover_ = {};
        c->inWorld_ = false;
        PhysicsScene* other = of(c->object());
        if (other && other != this && c->isActiveAndEnabled()) {
            c->scene_ = other;
            other->attach(*c);
        }
    }
    std::erase(shared().scenes, this);
}

PhysicsScene* PhysicsScene::of(const GameObject& object) {
    Scene* s = object.scene();
    return s ? s->system<PhysicsScene>() : nullptr;
}

// The world is made on first use and starts from the shared settings. Code that uses world_
// directly relies on a null check or on a collider with an id, which can only exist once the world
// does.
PhysicsWorld& PhysicsScene::world() {
    if (!world_) {
        world_ = std::make_unique<PhysicsWorld>();
        const Shared& s = shared();
        world_->setGravity(s.gravity);
        for (int a = 0; a < layerCount; ++a) {
            // Starting at b = a visits each pair once, because the table is symmetric: 3 with 5
            // also covers 5 with 3.
            for (int b = a; b < layerCount; ++b) {
                if (!(s.layers[a] & layerBit(b))) world_->setLayersCollide(a, b, false);
            }
        }
    }
    return *world_;
}

// ---- Settings shared by every world

void PhysicsScene::setGravity(glm::vec3 gravity) {
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        Log::error("physics: gravity is not a number; ignored");
        return;
    }
    // Stored first, so that worlds created later pick it up in world(); those that exist are told
    // directly.
    shared().gravity = gravity;
    for (PhysicsScene* s : shared().scenes) {
        if (s->world_) s->world_->setGravity(gravity);
    }
}

glm::vec3 PhysicsScene::gravity() {
    return shared().gravity;
}

void PhysicsScene::setLayersCollide(int layerA, int layerB, bool collide) {
    if (!validLayer(layerA) || !validLayer(layerB)) {
        Log::error("physics: layer pair " + std::to_string(layerA) + ", " + std::to_string(layerB) +
                   " ignored: layers are 0..31");
        return;
    }
    // Both rows change together, because layersCollide reads only the row of its first argument.
    auto& layers = shared().layers;
    if (collide) {
        layers[layerA] |= layerBit(layerB);
        layers[layerB] |= layerBit(layerA);
    } else {
        layers[layerA] &= ~layerBit(layerB);
        layers[layerB] &= ~layerBit(layerA);
    }
    for (PhysicsScene* s : shared().scenes) {
        if (s->world_) s->world_->setLayersCollide(layerA, layerB, collide);
    }
}

bool PhysicsScene::layersCollide(int layerA, int layerB) {
    return validLayer(layerA) && validLayer(layerB) &&
           (shared().layers[layerA] & layerBit(layerB)) != 0;
}

// ---- Components coming and going

bool PhysicsScene::describe(Collider& c, ColliderDesc& d, ObjectPose& pose) {
    // Here this means that the collider has an id, even if it is disabled at the moment; it only
    // selects the wording of the report.
    const bool inWorld = static_cast<bool>(c.id_);
    GameObject& o = c.object();
    pose = worldPose(o);
    // Sizes use the scale without its sign, while the centre below keeps it, so a mirrored object
    // mirrors its offset but not its extents. A scale of -2 on x turns a centre of 1 into -2, and
    // the shape is scaled by 2.
    const glm::vec3 size = glm::abs(pose.scale);
    std::string fault = c.shapeProblem();
    if (fault.empty() && !validLayer(o.layer))
        fault = "the object's layer " + std::to_string(o.layer) + " is outside 0..31";
    if (!fault.empty()) {
        report(c, fault, inWorld);
        return false;
    }
    d.shape = c.worldShape(size);
    d.position = pose.position;
    d.rotation = pose.rotation;
    d.centre = c.centre() * pose.scale;
    d.layer = o.layer;
    d.trigger = c.isTrigger();
    Rigidbody* body = c.attachedRigidbody();
    // A disabled Rigidbody counts as none for the motion, yet its settings are still copied below.
    if (body && body->enabled()) {
        d.motion = body->isKinematic() ? Motion::Kinematic : Motion::Dynamic;
    } else {
        d.motion = Motion::Static;
    }
    if (body) d.body = body->bodySettings();
    d.userId = userIdOf(c);
    // The whole description is checked before the caller touches the world, so refresh does not
    // stop halfway through with some values applied.
    fault = PhysicsWorld::validate(d);
    if (!fault.empty()) {
        report(c, fault, inWorld);
        return false;
    }
    return true;
}

// A collider with an id only needs to be placed and enabled again; one without is created and
// joins members_. Callers set scene_ beforehand, because the ignore rules are applied only to
// colliders whose scene_ is this one. If creation fails the id stays empty, and refresh tries
// again later.
void PhysicsScene::attach(Collider& c) {
    GameObject& o = c.object();
    if (c.id_) {
        // Back after being hidden or disabled: to where its object is now, then in.
        place(c, worldPose(o));
        world_->setEnabled(c.id_, true);
        c.inWorld_ = true;
        return;
    }
    ObjectPose pose;
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        pose = worldPose(o);
        std::string fault = cc->shapeProblem();
        if (fault.empty() && !validLayer(o.layer))
            fault = "the object's layer " + std::to_string(o.layer) + " is outside 0..31";
        if (!fault.empty()) {
            report(c, fault, false);
            return;
        }
        MoverDesc d;
        d.position = pose.position;
        d.settings = cc->settings();
        d.layer = o.layer;
        d.userId = userIdOf(c);
        c.mover_ = world().addMover(d);
        if (!c.mover_) return;
        c.id_ = world_->moverCollider(c.mover_);
        // Marked kinematic so that fixedStep, which reads back dynamic bodies only, leaves the
        // controller's object alone.
        c.motion_ = Motion::Kinematic;
        // This comes after the id is set so that the rule can take effect at once. If the other
        // collider is not in the world yet, the pair is remembered and applied when that one
        // attaches.
        if (Collider* other = cc->ignoreCollider_.get()) setIgnoreCollision(c, *other, true);
    } else {
        ColliderDesc d;
        if (!describe(c, d, pose)) return;
        c.id_ = world().addCollider(d);
        if (!c.id_) return;
        c.motion_ = d.motion;
    }
    // slot_ is the collider's index in members_, which lets forget remove it without a search.
    c.slot_ = members_.size();
    members_.push_back(&c);
    // Recording the pose that was just used keeps the next sync from seeing a move.
    c.synced_ = pose;
    c.syncedLayer_ = o.layer;
    c.inWorld_ = true;
    applyIgnores(c);
}

// Only switches the collider off. Its id and its place in members_ remain, which is what allows
// attach to take the short way back; forget is the real removal.
void PhysicsScene::detach(Collider& c) {
    if (!c.id_ || !c.inWorld_) return;
    world_->setEnabled(c.id_, false);
    c.inWorld_ = false;
}

void PhysicsScene::forget(Collider& c) {
    if (c.id_) {
        if (c.mover_)
            world_->removeMover(c.mover_);
        else
            world_->removeCollider(c.id_);
        // Fills the gap with the last member: of five, removing slot 1 moves the collider from
        // slot 4 there. If c is itself the last, the same lines still work. Since this reorders
        // and shortens members_, it must not happen while a loop is running over that list.
        Collider* last = members_.back();
        members_[c.slot_] = last;
        last->slot_ = c.slot_;
        members_.pop_back();
    }
    c.id_ = {};
    c.mover_ = {};
    c.inWorld_ = false;
    c.scene_ = nullptr;
}

// Brings an existing collider in line with its component, sending only what differs. If describe
// finds a fault, the world keeps the previous values.
void PhysicsScene::refresh(Collider& c) {
    if (!c.id_) {
        // Values that kept it out may be usable now.
        if (c.isActiveAndEnabled()) attach(c);
        return;
    }
    PhysicsWorld& w = *world_;
    // A controller has no shape, motion or centre to compare here; its settings are handed over as
    // a whole, and position and layer follow through place.
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        if (std::string fault = cc->shapeProblem(); !fault.empty()) {
            report(c, fault, true);
            return;
        }
        w.setMoverSettings(c.mover_, cc->settings());
        return;
    }
    ColliderDesc d;
    ObjectPose pose;
    if (!describe(c, d, pose)) return;
    if (!sameShape(w.shape(c.id_), d.shape)) w.setShape(c.id_, d.shape);
    if (w.centre(c.id_) != d.centre) w.setCentre(c.id_, d.centre);
    if (w.isTrigger(c.id_) != d.trigger) w.setTrigger(c.id_, d.trigger);
    if (!sameBody(w.bodySettings(c.id_), d.body)) w.setBodySettings(c.id_, d.body);
    if (c.motion_ != d.motion) {
        w.setMotion(c.id_, d.motion);
        c.motion_ = d.motion;
    }
    // Comes last, and compares against synced_, so a pose that changed together with the
    // component's values is not left waiting for the next step.
    if (pose != c.synced_) place(c, pose);
}

void PhysicsScene::setIgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    // The pair has no order: (a, b) and (b, a) are the same rule, so it is stored at most once and
    // can be lifted from either side.
    auto found = std::find_if(ignored_.begin(), ignored_.end(), [&](const auto& p) {
        return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
    });
    if (ignore && found == ignored_.end()) ignored_.emplace_back(&a, &b);
    if (!ignore && found != ignored_.end()) ignored_.erase(found);
    // The rule is stored in any case, but the world can be told only when both colliders have ids
    // in it; applyIgnores makes up for the rest.
    if (a.id_ && b.id_ && a.scene_ == this && b.scene_ == this)
        world_->setIgnoreCollision(a.id_, b.id_, ignore);
}

void PhysicsScene::applyIgnores(Collider& c) {
    // Pairs with a destroyed collider go first, because the loop below dereferences both sides.
    std::erase_if(ignored_, [](const auto& p) { return !p.first || !p.second; });
    for (auto& [a, b] : ignored_) {
        if (a.get() != &c && b.get() != &c) continue;
        if (a->id_ && b->id_ && a->scene_ == this && b->scene_ == this)
            world_->setIgnoreCollision(a->id_, b->id_, true);
    }
}

// ---- The step

void PhysicsScene::place(Collider& c, const ObjectPose& pose) {
    PhysicsWorld& w = *world_;
    GameObject& o = c.object();
    // syncedLayer_ is updated even when the layer is out of range, so the error is logged once per
    // change and not on every step.
    if (o.layer != c.syncedLayer_) {
        c.syncedLayer_ = o.layer;
        if (validLayer(o.layer))
            w.setLayer(c.id_, o.layer);
        else
            Log::error("physics: " + o.path() + ": " + c.typeName() + ": the object's layer " +
                       std::to_string(o.layer) + " is outside 0..31; the collider keeps layer " +
                       std::to_string(w.layer(c.id_)));
    }
    if (c.mover_) {
        // The controller owns its position; only a jump of its object (a spawn) moves it,
        // and turning the object leaves the upright capsule alone.
        if (pose.position != c.synced_.position) w.setPosition(c.mover_, pose.position);
        c.synced_ = pose;
        return;
    }
    // Only a new scale needs a new shape and centre; plain movement gets by with setPlacement.
    if (pose.scale != c.synced_.scale) {
        w.setShape(c.id_, c.worldShape(glm::abs(pose.scale)));
        w.setCentre(c.id_, c.centre() * pose.scale);
    }
    if (pose.position != c.synced_.position || pose.rotation != c.synced_.rotation)
        w.setPlacement(c.id_, pose.position, pose.rotation);
    c.synced_ = pose;
}

void PhysicsScene::syncTransforms() {
    if (!world_) return;
    bool strays = false;
    // Strays are only noted here. Moving them calls forget, which reorders the list this loop is
    // walking.
    for (Collider* c : members_) {
        GameObject& o = c->object();
        if (o.scene() != scene_) {
            strays = true;
            continue;
        }
        // A collider that is switched off needs no syncing, since attach places it when it
        // returns.
        if (!c->inWorld_) continue;
        const ObjectPose pose = worldPose(o);
        if (pose != c->synced_ || o.layer != c->syncedLayer_) place(*c, pose);
    }
    if (strays) migrateStrays();
}

void PhysicsScene::migrateStrays() {
    // Objects kept across a scene load are moved to the persistent scene without notice;
    // their colliders follow them to that scene's world.
    std::vector<Ref<Collider>> strays;
    for (Collider* c : members_) {
        if (c->object().scene() != scene_) strays.emplace_back(c);
    }
    // Works from the copied references, so members_ is free to change, and a collider destroyed
    // along the way is skipped.
    for (auto& r : strays) {
        Collider* c = r.get();
        if (!c) continue;
        // forget clears scene_, so the new scene has to be set after it and before attach.
        forget(*c);
        if (!c->isActiveAndEnabled()) continue;
        if (PhysicsScene* other = of(c->object())) {
            c->scene_ = other;
            other->attach(*c);
        }
    }
}

// The order matters: moves made by game code go in before the simulation, and its results come
// back out after it. Events are sent last, once the loop over members_ is done, because a callback
// may add or remove colliders.
void PhysicsScene::fixedStep(float dt) {
    if (!world_) return;
    syncTransforms();
    world_->step(dt);
    for (Collider* c : members_) {
        // Static and kinematic colliders follow their objects, so only dynamic bodies write back
        // to theirs.
        if (!c->inWorld_ || c->motion_ != Motion::Dynamic) continue;
        const Placement p = world_->placement(c->id_);
        if (!finite(p)) {
            stall(*c);
            continue;
        }
        GameObject& o = c->object();
        o.setPosition(p.position);
        o.setRotation(p.rotation);
        // Read back as the sync reads it, so that the next sync sees no move of its own.
        c->synced_ = worldPose(o);
    }
    dispatch();
}

// Returns the body to synced_, the last pose recorded for it, and clears both velocities so that
// broken numbers do not carry over into the next step. The flag limits the message to once per
// collider, while the reset itself is repeated whenever it is needed.
void PhysicsScene::stall(Collider& c) {
    // The simulation's numbers ran away (a body far too light or too small for what pushes
    // it): the body stops where it last was, and its object keeps that placement.
    if (!c.stalled_) {
        c.stalled_ = true;
        Log::error("physics: " + c.object().path() + ": " + c.typeName() +
                   ": its body's motion is no longer a number (its Rigidbody's mass or its size "
                   "is too small to simulate); it stops where it was");
    }
    world_->setPlacement(c.id_, c.synced_.position, c.synced_.rotation);
    world_->setLinearVelocity(c.id_, glm::vec3(0.0f));
    world_->setAngularVelocity(c.id_, glm::vec3(0.0f));
}

// ---- Trigger events

void PhysicsScene::objectActivityChanged(GameObject& object, bool active) {
    if (!world_) return;
    if (active) {
        // An object let go of by a dying parent (or moved back into play some other way)
        // was taken out with that subtree but heard no onEnable: bring its colliders back.
        for (auto& comp : object.components())
            if (auto* c = dynamic_cast<Collider*>(comp.get());
                c && c->scene_ == this && c->id_ && !c->inWorld_ && c->isActiveAndEnabled())
                attach(*c);
        return;
    }
    // A destroyed object gets no other notice before its components go, and a hidden one's
    // children hear theirs only after this: take the whole subtree out now.
    auto takeOut = [&](auto&& self, GameObject& o) -> void {
        // detach ignores colliders that are already out, so the children's own later notices do no
        // harm.
        for (auto& comp : o.components()) {
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->scene_ == this) detach(*c);
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    takeOut(takeOut, object);
    // One root going away is ordinary; when all roots are waiting to be destroyed, the whole scene
    // is going. The flag then stays set, so the roots are not examined again.
    if (object.destroyPending() && !object.parent() && !tearingDown_) {
        const auto& roots = scene_->roots();
        tearingDown_ = std::all_of(roots.begin(), roots.end(),
                                   [](const auto& r) { return r->destroyPending(); });
    }
    if (!world_->hasTriggerEvents()) return;
    if (tearingDown_) {
        // The scene is being unloaded: nobody is told.
        world_->dispatchTriggerEvents({});
        return;
    }
    // Saved and put back because a callback may hide another object and come through here again
    // before this call is done.
    const GameObject* saved = leaving_;
    leaving_ = &object;
    dispatch();
    leaving_ = saved;
}

void PhysicsScene::dispatch() {
    // A callback that disables or hides something raises more events; the running pass
    // hands them out, so none is nested.
    if (dispatching_ || !world_ || !world_->hasTriggerEvents()) return;
    // The handler adds no protection of its own: the flag is cleared only after the queue has run
    // empty, including events raised by callbacks on the way.
    dispatching_ = true;
    world_->dispatchTriggerEvents([this](const TriggerEvent& e) { deliver(e); });
    dispatching_ = false;
}

// The walk up the parents also refuses descendants of the object being taken out, which may still
// report themselves as active at this point.
bool PhysicsScene::receives(const GameObject& object) const {
    if (!object.activeInHierarchy() || object.scene() != scene_) return false;
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (o == leaving_) return false;
    }
    return true;
}

// Tells the trigger's object first, then the other one. If either component can no longer be
// resolved, neither side is told.
void PhysicsScene::deliver(const TriggerEvent& e) {
    // Handles throughout: a callback may destroy, hide or disable anything.
    const Ref<Collider> trigger(colliderOfUserId(e.triggerUserId));
    const Ref<Collider> other(colliderOfUserId(e.otherUserId));
    if (!trigger || !other) return;
    const bool enter = e.phase == TriggerPhase::Enter;
    auto tell = [&](const Ref<Collider>& self, const Ref<Collider>& with) {
        Collider* s = self.get();
        if (!s || !with || !receives(s->object())) return;
        const Ref<GameObject> object(s->gameObject());
        // Listeners are gathered before any is called, because a callback may add or remove
        // components and upset a loop over them.
        std::vector<Ref<Behaviour>> listeners;
        for (auto& comp : object->components()) {
            if (!comp->isBehaviour()) continue;
            auto* b = static_cast<Behaviour*>(comp.get());
            if (b->callbackMask() & kTrigger) listeners.emplace_back(b);
        }
        for (const Ref<Behaviour>& r : listeners) {
            Behaviour* b = r.get();
            Collider* w = with.get();
            // Checked again before each call, since the previous listener may have destroyed or
            // hidden either side; that ends the round. A listener that is itself gone is merely
            // skipped.
            if (!object || !w || !receives(*object)) return;
            if (!b) continue;
            if (enter)
                b->onTriggerEnter(*w);
            else
                b->onTriggerExit(*w);
        }
    };
    tell(trigger, other);
    tell(other, trigger);
}

// ---- Lookups

Collider* PhysicsScene::colliderOfUserId(std::uint64_t userId) {
    // The narrowing cast keeps the lower 32 bits, which hold the generation. A handle that leads
    // to some other kind of object gives null through the dynamic_cast.
    const Handle h{static_cast<std::uint32_t>(userId >> 32), static_cast<std::uint32_t>(userId)};
    return dynamic_cast<Collider*>(Object::resolve(h));
}

Collider* PhysicsScene::collider(ColliderId id) const {
    return world_ ? colliderOfUserId(world_->userId(id)) : nullptr;
}

// Counts what is in the world now; members_ also holds colliders that are switched off, so its
// size would be too large.
std::size_t PhysicsScene::colliderCount() const {
    return static_cast<std::size_t>(
        std::count_if(members_.begin(), members_.end(), [](Collider* c) { return c->inWorld_; }));
}

}  // namespace dusk
