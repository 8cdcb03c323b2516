// A scene: its name and build position, its root objects and its per-scene systems (the
// collision world, for instance). Objects of a scene that is still being built are not live:
// they get no callbacks and are not found until the scene is switched in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"

namespace dusk {

class Runtime;
class Scene;

// Per-scene engine subsystem, created with each scene by a registered factory.
class SceneSystem {
  public:
    virtual ~SceneSystem() = default;
    // Called once per fixed step, after the behaviours' fixedUpdate.
    virtual void fixedStep(float dt) { (void)dt; }
    // An object's activity in the hierarchy changed, or it is about to be destroyed
    // (active = false then).
    virtual void objectActivityChanged(GameObject& obj, bool active) {
        (void)obj;
        (void)active;
    }
    // The scene was switched in: live objects exist now.
    virtual void sceneStarted() {}
};

class Scene {
  public:
    // `runtime`: the runtime that made the scene, whose context its objects reach; none for
    // staging scenes (prefabs being built, the scene checker).
    Scene(std::string name, int buildIndex, Runtime* runtime = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool live() const { return live_; }
    Runtime* runtime() const { return runtime_; }

    // A new empty root object (or child of `parent`, which must belong to this scene).
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Root by name, then descendants by '/' path: "Canvas/Pause/Resume".
    GameObject* findPath(std::string_view path) const;

    template <class T>
    T* system() const {
        auto it = systems_.find(std::type_index(typeid(T)));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // One system per type; it lives as long as the scene.
    void addSystem(std::type_index type, std::unique_ptr<SceneSystem> s);
    // Systems added while this runs (the audio state is made on first use, maybe from a
    // trigger callback) are left to the next pass.
    template <class Fn>
    void forEachSystem(Fn&& fn) const {
        const std::size_t n = systemOrder_.size();
        for (std::size_t i = 0; i < n; ++i) fn(*systemOrder_[i]);
    }

    using SystemFactory = std::function<void(Scene&)>;
    // Called for every new scene (the physics layer adds its world this way).
    static void registerSystemFactory(SystemFactory f);

  private:
    friend class GameObject;
    friend class Runtime;
    friend class SceneBuilder;

    void adoptRoot(std::unique_ptr<GameObject> obj, std::size_t index = SIZE_MAX);
    std::unique_ptr<GameObject> releaseRoot(GameObject* obj);

    std::string name_;
    int buildIndex_;
    Runtime* runtime_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
};

}  // namespace dusk
