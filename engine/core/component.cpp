// Behaviour plumbing (sequences, calls, message tables) and the component registry.
#include "engine/core/component.h"

#include <map>
#include <typeindex>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace dusk {

Context* Component::contextOrNull() const {
    if (owner_) return owner_->contextOrNull();
    // A component on no object yet (being made or copied) has no runtime of its own.
    Runtime* rt = Runtime::currentOrNull();
    return rt ? &rt->context() : nullptr;
}

Context& Component::context() const {
    // As contextOrNull: the process's runtime only for a component on no object.
    return owner_ ? owner_->context() : Runtime::current().context();
}

Runtime& Component::runtime() const {
    return context().runtime();
}

Behaviour::~Behaviour() {
    // A scene that goes whole may not deliver onDisable first.
    if (liveLists_)
        for (LiveListBase* list : *liveLists_) list->remove(*this);
    // Sequences and calls hold raw pointers to their owner; drop them with it.
    if (Context* cx = contextOrNull()) {
        cx->runtime().stopSequences(*this);
        cx->runtime().cancelCalls(*this);
    }
}

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    GameObject* go = gameObject();
    if (!go || !go->scene() || !go->scene()->live() || !go->activeInHierarchy()) return;
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            awake();
        }
        if (!enabledCalled_) callEnable();
    } else if (enabledCalled_) {
        callDisable();
    }
}

void Behaviour::callEnable() {
    enabledCalled_ = true;
    if (Context* cx = contextOrNull()) cx->runtime().liveJoin(*this);
    onEnable();
}

void Behaviour::callDisable() {
    enabledCalled_ = false;
    if (liveLists_)
        for (LiveListBase* list : *liveLists_) list->remove(*this);
    liveLists_ = nullptr;
    onDisable();
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

SequenceId Behaviour::startSequence(Sequence seq) {
    return context().runtime().startSequence(*this, std::move(seq));
}
void Behaviour::stopSequence(SequenceId id) {
    context().runtime().stopSequence(id);
}
void Behaviour::stopAllSequences() {
    context().runtime().stopSequences(*this);
}

Behaviour::CallId Behaviour::invoke(std::function<void()> fn, float delay) {
    return context().runtime().addCall(*this, std::move(fn), delay, -1.0f);
}
Behaviour::CallId Behaviour::invokeRepeating(std::function<void()> fn, float delay, float period) {
    return context().runtime().addCall(*this, std::move(fn), delay, period);
}
void Behaviour::cancelInvoke(CallId id) {
    context().runtime().cancelCall(id);
}
void Behaviour::cancelAllInvokes() {
    context().runtime().cancelCalls(*this);
}
bool Behaviour::isInvoking() const {
    return context().runtime().hasCalls(*this);
}

const MessageTable& Behaviour::messageTable() const {
    // One table per class, built from the first instance that is asked; declareMessages only
    // records member pointers, so any instance builds the same table.
    static std::map<std::type_index, std::unique_ptr<MessageTable>> tables;
    auto key = std::type_index(typeid(*this));
    auto it = tables.find(key);
    if (it == tables.end()) {
        auto t = std::make_unique<MessageTable>();
        const_cast<Behaviour*>(this)->declareMessages(*t);
        it = tables.emplace(key, std::move(t)).first;
    }
    return *it->second;
}

namespace {
struct RegistryEntry {
    ComponentRegistry::Factory factory;
    bool (*isA)(const Component*);
};
std::map<std::string, RegistryEntry, std::less<>>& registry() {
    static std::map<std::string, RegistryEntry, std::less<>> r;
    return r;
}
}  // namespace

void ComponentRegistry::add(const char* name, Factory f, bool (*isA)(const Component*)) {
    registry()[name] = {f, isA};
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::has(std::string_view name) {
    return registry().count(name) > 0;
}

std::vector<std::string> ComponentRegistry::names() {
    std::vector<std::string> out;
    for (auto& [n, e] : registry()) out.push_back(n);
    return out;
}

}  // namespace dusk
