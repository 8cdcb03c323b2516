// Scene objects: name, tag, own active flag, parent, ordered children, placement and
// components. Parents own their children; scenes own their root objects.
#pragma once

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace dusk {

class Context;
class GameObject;
class Runtime;
class Scene;

// An object's tag: reads as a string, and assigning one keeps the runtime's tag index (which
// makes finds by tag cheap) up to date.
class ObjectTag {
  public:
    explicit ObjectTag(GameObject& owner) : owner_(owner) {}
    ObjectTag(const ObjectTag&) = delete;
    ObjectTag& operator=(const ObjectTag& other) { return *this = other.str(); }
    ObjectTag& operator=(std::string_view value);

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }
    operator std::string_view() const { return value_; }
    bool empty() const { return value_.empty(); }
    const char* c_str() const { return value_.c_str(); }
    friend bool operator==(const ObjectTag& a, std::string_view b) { return a.value_ == b; }

  private:
    GameObject& owner_;
    std::string value_ = "Untagged";
};

// A local placement value (position, rotation or scale) that reads and computes like its
// glm type, and on assignment marks the object's cached world placement, and its subtree's,
// as out of date. Assign whole values (`o->localPosition = p`, `+=`): the components read
// through x(), y(), z(), w(), because a write to one of them would not be seen.
template <class T>
class LocalValue : public T {
  public:
    LocalValue(GameObject* owner, const T& value) : T(value), owner_(owner) {}
    // A copy is a plain value, tied to no object.
    LocalValue(const LocalValue& other) : T(other), owner_(nullptr) {}
    LocalValue& operator=(const LocalValue& other) { return *this = static_cast<const T&>(other); }
    LocalValue& operator=(const T& value) {
        T::operator=(value);
        touch();
        return *this;
    }
    template <class U>
    LocalValue& operator+=(const U& v) {
        static_cast<T&>(*this) += v;
        touch();
        return *this;
    }
    template <class U>
    LocalValue& operator-=(const U& v) {
        static_cast<T&>(*this) -= v;
        touch();
        return *this;
    }
    template <class U>
    LocalValue& operator*=(const U& v) {
        static_cast<T&>(*this) *= v;
        touch();
        return *this;
    }
    template <class U>
    LocalValue& operator/=(const U& v) {
        static_cast<T&>(*this) /= v;
        touch();
        return *this;
    }

    const T& value() const { return *this; }
    float x() const { return T::x; }
    float y() const { return T::y; }
    float z() const { return T::z; }
    float w() const { return T::w; }
    float operator[](int i) const { return T::operator[](i); }

  private:
    void touch();
    GameObject* owner_;
};

class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    static const char* staticTypeName() { return "GameObject"; }

    std::string name;
    ObjectTag tag{*this};
    int layer = 0;

    // Activation. Hiding an object hides its subtree; showing it restores what was active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const;
    // Child a, its child b, ... (counted from 0); nullptr when any step is missing.
    GameObject* childAt(std::initializer_list<int> path) const;
    // Descendant by names separated by '/', e.g. "Panel/Ok".
    GameObject* find(std::string_view path) const;
    // The first object of that name below this one (depth first, children in order); not
    // this object itself. Bones and attachment points are found so.
    GameObject* findDescendant(std::string_view name) const;
    // Re-parents (nullptr: becomes a root of its scene). keepWorld keeps the world placement.
    void setParent(GameObject* parent, bool keepWorld = true);
    // Path of names from the scene root, for messages.
    std::string path() const;
    Scene* scene() const { return scene_; }
    GameObject* root();

    // The context of the runtime whose scene holds the object (context.h). An object outside
    // every runtime's scenes (a prefab template, one still being built, one made with `new`)
    // has no way to a runtime but the process's own, which it gets; nullptr only with none.
    Context* contextOrNull() const;
    Context& context() const;

    // Placement, local to the parent. The world placement is kept, computed when first read
    // after a change of the object's or a parent's placement or of its parent.
    LocalValue<glm::vec3> localPosition{this, glm::vec3(0.0f)};
    LocalValue<glm::quat> localRotation{this, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
    LocalValue<glm::vec3> localScale{this, glm::vec3(1.0f)};

    glm::mat4 localMatrix() const;
    const glm::mat4& worldMatrix() const {
        if (worldDirty_) updateWorld();
        return world_;
    }
    glm::vec3 position() const { return glm::vec3(worldMatrix()[3]); }
    glm::quat rotation() const {
        if (worldDirty_) updateWorld();
        return worldRotation_;
    }
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
        setPosition(p);
        setRotation(r);
    }
    glm::vec3 forward() const;  // +Z of the object in the world
    glm::vec3 right() const;    // +X
    glm::vec3 up() const;       // +Y
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 transformDirection(const glm::vec3& local) const;

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* p = c.get();
        attach(std::move(c));
        return p;
    }
    Component* attach(std::unique_ptr<Component> c);
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // In this object and its subtree, tree order; inactive objects included when asked.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        auto all = getComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Deferred destruction (end of frame); until then the object is still found.
    bool destroyPending() const { return destroyPending_; }

    Ref<GameObject> ref() { return Ref<GameObject>(this); }

  private:
    friend class Scene;
    friend class Runtime;
    friend class SceneBuilder;
    friend class ObjectTag;
    template <class T>
    friend class LocalValue;

    // The world placement of this object and its subtree is out of date.
    void placementChanged();
    void updateWorld() const;
    // The runtime whose tag index should hold this object: its scene's, when that is live.
    Runtime* indexOwner() const;
    // Brings this object's and its subtree's entries in the tag index in line with their
    // scene (after the scene changed or went live).
    void syncTagIndex();

    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->collect(out, includeInactive);
    }
    void setSceneRecursive(Scene* s);
    // Delivers set-up/enable or disable callbacks after the hierarchy's activity changed.
    void activityChanged(bool nowActive);

    bool activeSelf_ = true;
    bool destroyPending_ = false;
    mutable bool worldDirty_ = true;
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Runtime* tagIndexedIn_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
void LocalValue<T>::touch() {
    if (owner_) owner_->placementChanged();
}

}  // namespace dusk
