// Scenes own their root objects and their per-scene systems.
#include "engine/core/scene.h"

#include "engine/core/check.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {
std::vector<Scene::SystemFactory>& factories() {
    static std::vector<Scene::SystemFactory> f;
    return f;
}
}  // namespace

void Scene::registerSystemFactory(SystemFactory f) {
    factories().push_back(std::move(f));
}

Scene::Scene(std::string name, int buildIndex, Runtime* runtime)
    : name_(std::move(name)), buildIndex_(buildIndex), runtime_(runtime) {
    for (auto& f : factories()) f(*this);
}

Scene::~Scene() {
    // Objects go before the systems they may still talk to while being torn down.
    roots_.clear();
    systemOrder_.clear();
    systems_.clear();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    // A parent of another scene would leave the child with the wrong scene: made a root here.
    if (parent && !DUSK_CHECK(parent->scene() == this, "the parent belongs to another scene"))
        parent = nullptr;
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* p = obj.get();
    if (parent) {
        p->parent_ = parent;
        p->scene_ = this;
        parent->children_.push_back(std::move(obj));
    } else {
        p->scene_ = this;
        roots_.push_back(std::move(obj));
    }
    if (live_ && runtime_) {
        runtime_->markOrderDirty();
        p->syncTagIndex();
    }
    return p;
}

GameObject* Scene::findPath(std::string_view path) const {
    auto slash = path.find('/');
    auto first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

void Scene::addSystem(std::type_index type, std::unique_ptr<SceneSystem> s) {
    // The first one stays: others already hold pointers to it.
    if (!DUSK_CHECK(!systems_.count(type), "a scene has one system of each type")) return;
    systemOrder_.push_back(s.get());
    systems_[type] = std::move(s);
}

void Scene::adoptRoot(std::unique_ptr<GameObject> obj, std::size_t index) {
    obj->parent_ = nullptr;
    obj->setSceneRecursive(this);
    if (index >= roots_.size())
        roots_.push_back(std::move(obj));
    else
        roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(obj));
}

std::unique_ptr<GameObject> Scene::releaseRoot(GameObject* obj) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == obj) {
            auto out = std::move(*it);
            roots_.erase(it);
            return out;
        }
    return nullptr;
}

}  // namespace dusk
