// Scene objects: hierarchy, activation callbacks and placement.
#include "engine/core/game_object.h"

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <utility>

#include "engine/core/check.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scratch.h"

namespace dusk {

GameObject::GameObject(std::string n) : name(std::move(n)) {}

Context* GameObject::contextOrNull() const {
    if (scene_ && scene_->runtime()) return &scene_->runtime()->context();
    // An object in no scene of a runtime yet (being built, or a prefab's) has none of its
    // own: the process's runtime.
    Runtime* rt = Runtime::currentOrNull();
    return rt ? &rt->context() : nullptr;
}

Context& GameObject::context() const {
    Context* c = contextOrNull();
    if (!DUSK_CHECK(c, "a runtime exists")) std::abort();
    return *c;
}

GameObject::~GameObject() {
    // Children first, then components, so that a component's destructor still sees its
    // object intact.
    children_.clear();
    components_.clear();
    if (tagIndexedIn_) tagIndexedIn_->unindexTag(*this, tag.str());
}

ObjectTag& ObjectTag::operator=(std::string_view value) {
    if (value_ == value) return *this;
    std::string old = std::exchange(value_, std::string(value));
    if (Runtime* rt = owner_.tagIndexedIn_) {
        rt->unindexTag(owner_, old);
        rt->indexTag(owner_);
    }
    return *this;
}

Runtime* GameObject::indexOwner() const {
    return scene_ && scene_->live() ? scene_->runtime() : nullptr;
}

void GameObject::syncTagIndex() {
    Runtime* want = indexOwner();
    if (want != tagIndexedIn_) {
        if (tagIndexedIn_) tagIndexedIn_->unindexTag(*this, tag.str());
        if (want) want->indexTag(*this);
    }
    for (auto& ch : children_) ch->syncTagIndex();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now && scene_ && scene_->live()) activityChanged(now);
}

namespace {

// Shared by the activity walks of all objects (see scratch.h).
std::vector<Ref<Component>> gActivityComponents;
std::vector<Ref<GameObject>> gActivityChildren;

}  // namespace

void GameObject::activityChanged(bool nowActive) {
    // Handles, not pointers: a callback may destroy or re-parent anything.
    Ref<GameObject> self(this);
    ScratchStretch comps(gActivityComponents);
    for (auto& c : components_) comps.push(Ref<Component>(c.get()));
    const std::size_t compsEnd = comps.end();
    // A callback that flips the activity back has delivered what that needs itself.
    auto changedAgain = [&] { return !self || activeInHierarchy() != nowActive; };
    for (std::size_t i = comps.start(); i < compsEnd; ++i) {
        if (changedAgain()) return;
        Component* c = comps[i].get();
        if (!c || !c->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (nowActive) {
            if (!b->awoken_) {
                b->awoken_ = true;
                b->awake();
            }
            if (b->enabled_ && !b->enabledCalled_ && !changedAgain()) b->callEnable();
        } else {
            if (b->enabledCalled_) b->callDisable();
            if (changedAgain()) return;
            if (Context* cx = contextOrNull()) {
                cx->runtime().stopSequences(*b);
                cx->runtime().cancelCalls(*b);
            }
        }
    }
    if (changedAgain()) return;
    if (Context* cx = contextOrNull()) cx->runtime().notifyActivity(*this, nowActive);
    ScratchStretch kids(gActivityChildren);
    for (auto& ch : children_) kids.push(Ref<GameObject>(ch.get()));
    const std::size_t kidsEnd = kids.end();
    for (std::size_t i = kids.start(); i < kidsEnd; ++i) {
        GameObject* ch = kids[i].get();
        if (!ch || ch->parent_ != this || !ch->activeSelf_) continue;
        if (nowActive != activeInHierarchy()) break;  // changed again by a callback
        ch->activityChanged(nowActive);
    }
}

GameObject* GameObject::child(std::size_t i) const {
    return i < children_.size() ? children_[i].get() : nullptr;
}

GameObject* GameObject::childAt(std::initializer_list<int> path) const {
    const GameObject* cur = this;
    for (int i : path) {
        if (i < 0) return nullptr;
        cur = cur->child(static_cast<std::size_t>(i));
        if (!cur) return nullptr;
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::findDescendant(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name == name) return c.get();
        if (GameObject* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

std::string GameObject::path() const {
    std::string p = name;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

void GameObject::setSceneRecursive(Scene* s) {
    auto set = [s](auto&& self, GameObject& o) -> void {
        o.scene_ = s;
        for (auto& ch : o.children_) self(self, *ch);
    };
    set(set, *this);
    syncTagIndex();
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // Refused, not done: a cycle would cut the subtree off its scene and make every walk up
    // the parents endless.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (!DUSK_CHECK(p != this, "an object can not become its own descendant")) return;
    // Each runtime's frame holds its own objects' behaviours: one can not move between them.
    if (newParent && newParent->scene_ && scene_ &&
        !DUSK_CHECK(newParent->scene_->runtime() == scene_->runtime(),
                    "an object stays in its own runtime's scenes"))
        return;
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = localScale;
    for (GameObject* p = parent_; p; p = p->parent_) ws *= p->localScale.value();
    bool was = activeInHierarchy();

    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& sib = parent_->children_;
        for (auto it = sib.begin(); it != sib.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                sib.erase(it);
                break;
            }
    } else if (scene_) {
        self = scene_->releaseRoot(this);
    }
    // Not owned (a template outside any scene): nothing to move, and nothing changed yet.
    if (!DUSK_CHECK(self, "the object is owned by its parent or its scene")) return;
    Scene* target = newParent ? newParent->scene_ : scene_;
    parent_ = newParent;
    placementChanged();
    if (newParent)
        newParent->children_.push_back(std::move(self));
    else if (target)
        target->adoptRoot(std::move(self));
    if (target != scene_) setSceneRecursive(target);

    if (keepWorld) {
        glm::vec3 ps(1.0f);
        for (GameObject* p = parent_; p; p = p->parent_) ps *= p->localScale.value();
        localScale = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
        setPosition(wp);
        setRotation(wr);
    }
    if (Context* cx = contextOrNull()) cx->runtime().markOrderDirty();
    bool now = activeInHierarchy();
    if (!scene_ || !scene_->live()) return;
    // Also when the activity stays: moved out of a subtree that a showing pass has not
    // reached yet, the object would otherwise never hear its set-up (it is idempotent).
    if (now)
        activityChanged(true);
    else if (was)
        activityChanged(false);
}

glm::mat4 GameObject::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition.value());
    m *= glm::mat4_cast(localRotation.value());
    return glm::scale(m, localScale.value());
}

void GameObject::placementChanged() {
    // A dirty object's subtree is dirty already (the world is computed top down), so the
    // walk stops there: a second change before the next read costs nothing.
    if (worldDirty_) return;
    worldDirty_ = true;
    for (auto& ch : children_) ch->placementChanged();
}

void GameObject::updateWorld() const {
    if (parent_) {
        const glm::mat4& pw = parent_->worldMatrix();
        world_ = pw * localMatrix();
        worldRotation_ = parent_->worldRotation_ * localRotation.value();
    } else {
        world_ = localMatrix();
        worldRotation_ = localRotation;
    }
    worldDirty_ = false;
}

void GameObject::setPosition(const glm::vec3& world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    localPosition = glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f));
}

void GameObject::setRotation(const glm::quat& world) {
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

glm::vec3 GameObject::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 GameObject::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 GameObject::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 GameObject::transformPoint(const glm::vec3& local) const {
    return glm::vec3(worldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 GameObject::inverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 GameObject::transformDirection(const glm::vec3& local) const {
    return rotation() * local;
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* p = c.get();
    p->owner_ = this;
    // The class's message table is made as the behaviour joins an object (from a scene file
    // or in code), not by a first message in play (a panel shown late, a soldier's first
    // shot at the player).
    if (p->isBehaviour()) static_cast<Behaviour*>(p)->messageTable();
    components_.push_back(std::move(c));
    if (Context* cx = contextOrNull()) cx->runtime().markOrderDirty();
    if (p->isBehaviour() && scene_ && scene_->live() && activeInHierarchy()) {
        auto* b = static_cast<Behaviour*>(p);
        Ref<Component> keep(p);
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
        }
        if (keep && b->enabled_ && !b->enabledCalled_ && activeInHierarchy()) b->callEnable();
    }
    return p;
}

}  // namespace dusk
