// Components and behaviours.
//
// The frame, in this order (tested in tests/engine/core/runtime_test.cpp):
//   0. begin-frame hooks, in the order the app added them: the input frame starts (this
//      frame's presses are cleared); the input script's due events (presses, axes, touches,
//      clicks on buttons, whose handlers run here); rewarded-ad completion callbacks; on a
//      desktop then the device input (mouse motion to the look axes) and the pointer
//      dispatch (queued mouse and touch events hit the canvas, laid out once for them all:
//      buttons click, sliders drag, touch controls and look pads feed the input);
//   1. a finished scene load is switched in (old scene destroyed, new one set up);
//   2. time advances (real step, time scale, scaled step);
//   3. fixed steps: one per 0.02 s of accrued scaled time: fixedUpdate, then the scene
//      systems (physics step, trigger entry/exit callbacks);
//   4. start for behaviours that have not started, then update, in tree order;
//   5. repeating and delayed calls that are due (scaled time);
//   6. timed sequences whose wait is over;
//   7. lateUpdate;
//   8. render hooks: the desktop gathers the scene and the canvas and draws; headless
//      nothing;
//   9. deferred destruction; the preference store is written if it changed;
//  10. end-frame hooks: the input frame ends; the audio device follows its sources.
// Anything created during a pass gets its first per-frame calls in the next frame.
// Behaviours of objects that are not active in the hierarchy get no callbacks; a disabled
// behaviour gets no per-frame calls but keeps its sequences; deactivating or destroying the
// object stops its sequences and cancels its repeating calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/handle.h"
#include "engine/core/live_list.h"
#include "engine/core/messages.h"
#include "engine/core/sequence.h"

namespace dusk {

class GameObject;
class Collider;
class Context;
class Runtime;

class Component : public Object {
  public:
    Component() = default;
    Component(const Component&) = default;
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    GameObject& object() const { return *owner_; }

    // The game's way to the runtime, prefs, random, input, audio and services (context.h):
    // that of the runtime whose scene holds the object. contextOrNull() is nullptr only with
    // no runtime at all; context() then is a fatal check.
    Context& context() const;
    Context* contextOrNull() const;
    // context().runtime(): scenes, objects, time, prefs.
    Runtime& runtime() const;

    virtual const char* typeName() const = 0;
    virtual std::unique_ptr<Component> clone() const = 0;
    virtual void fields(FieldVisitor&) {}
    virtual bool isBehaviour() const { return false; }
    // Checks made once a scene file is built and its references resolved (a button's bound
    // operation exists, say); each problem is one message, the loader adds file and path.
    virtual void validate(std::vector<std::string>& problems) const { (void)problems; }

    static const char* staticTypeName() { return "Component"; }

  private:
    friend class GameObject;
    friend class Runtime;
    GameObject* owner_ = nullptr;
};

// Which callbacks a behaviour class overrides, so that the frame skips the rest.
enum CallbackBits : unsigned {
    kAwake = 1u << 0,
    kStart = 1u << 1,
    kUpdate = 1u << 2,
    kFixedUpdate = 1u << 3,
    kLateUpdate = 1u << 4,
    kEnable = 1u << 5,
    kDisable = 1u << 6,
    kTrigger = 1u << 7,
    kDestroy = 1u << 8,
};

class Behaviour : public Component {
  public:
    Behaviour() = default;
    // A copy starts fresh: not awake, not started, no sequences or calls.
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}
    ~Behaviour() override;

    bool isBehaviour() const override { return true; }
    static const char* staticTypeName() { return "Behaviour"; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Callbacks; override what you need.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onDestroy() {}

    // Messages this class answers (see messages.h); called once per class.
    virtual void declareMessages(MessageTable&) {}
    // The table of this behaviour's class, built on first use.
    const MessageTable& messageTable() const;

    // Timed sequences: the body runs at once up to its first wait.
    SequenceId startSequence(Sequence seq);
    void stopSequence(SequenceId id);
    void stopAllSequences();

    // Repeating and delayed calls on scaled time; a delay of 0 runs in this frame's step 5.
    using CallId = std::uint64_t;
    CallId invoke(std::function<void()> fn, float delay);
    CallId invokeRepeating(std::function<void()> fn, float delay, float period);
    void cancelInvoke(CallId id);
    void cancelAllInvokes();
    bool isInvoking() const;

    virtual unsigned callbackMask() const = 0;

    // Engine bookkeeping.
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

  private:
    friend class GameObject;
    friend class Runtime;
    // Deliver onEnable / onDisable, the behaviour joining or leaving the live lists first.
    void callEnable();
    void callDisable();

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and not yet matched by onDisable
    // The runtime's live lists of this behaviour's type, while it is in them.
    const std::vector<LiveListBase*>* liveLists_ = nullptr;
};

namespace detail {
template <class T>
constexpr unsigned callbackMaskOf() {
    unsigned m = 0;
    if (!std::is_same_v<decltype(&T::awake), void (Behaviour::*)()>) m |= kAwake;
    if (!std::is_same_v<decltype(&T::start), void (Behaviour::*)()>) m |= kStart;
    if (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kUpdate;
    if (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) m |= kFixedUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) m |= kLateUpdate;
    if (!std::is_same_v<decltype(&T::onEnable), void (Behaviour::*)()>) m |= kEnable;
    if (!std::is_same_v<decltype(&T::onDisable), void (Behaviour::*)()>) m |= kDisable;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), void (Behaviour::*)(Collider&)>)
        m |= kTrigger;
    if (!std::is_same_v<decltype(&T::onTriggerExit), void (Behaviour::*)(Collider&)>) m |= kTrigger;
    if (!std::is_same_v<decltype(&T::onDestroy), void (Behaviour::*)()>) m |= kDestroy;
    return m;
}
}  // namespace detail

// Put in every concrete component class: its type name (as scene files write it) and copy.
#define DUSK_COMPONENT(Type)                                    \
  public:                                                       \
    static const char* staticTypeName() {                       \
        return #Type;                                           \
    }                                                           \
    const char* typeName() const override {                     \
        return #Type;                                           \
    }                                                           \
    std::unique_ptr<::dusk::Component> clone() const override { \
        return std::make_unique<Type>(*this);                   \
    }

// For behaviours: as DUSK_COMPONENT, plus the callback mask.
#define DUSK_BEHAVIOUR(Type)                           \
    DUSK_COMPONENT(Type)                               \
    unsigned callbackMask() const override {           \
        return ::dusk::detail::callbackMaskOf<Type>(); \
    }

// Component registry: scene files name components by class name.
class ComponentRegistry {
  public:
    using Factory = std::unique_ptr<Component> (*)();
    static void add(const char* name, Factory f, bool (*isA)(const Component*));
    static std::unique_ptr<Component> create(std::string_view name);
    static bool has(std::string_view name);
    static std::vector<std::string> names();
};

// Each layer lists its components in one registration function (registerUiComponents and
// so on), called once at start-up; explicit calls survive static linking, where
// self-registering globals would be dropped.
template <class T>
void registerComponent() {
    ComponentRegistry::add(
        T::staticTypeName(), []() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
        [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

template <class T>
const RefTarget& refTargetOf() {
    static const RefTarget target{
        T::staticTypeName(), [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; },
        std::is_same_v<T, GameObject>};
    return target;
}

}  // namespace dusk
