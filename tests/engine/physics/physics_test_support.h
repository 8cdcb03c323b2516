// Shared pieces of the physics component tests: a probe that records trigger callbacks, a
// walker that drives its character controller, and a runtime fixture with the physics
// layer registered before the first scene is made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "tests/support/runtime_fixture.h"

namespace dusk::test {

class TriggerProbe : public Behaviour {
    DUSK_BEHAVIOUR(TriggerProbe)
  public:
    struct Call {
        bool enter;
        std::string other;  // the other collider's object
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
    std::vector<Call>* also = nullptr;       // a record that outlives the probe
    std::function<void(Collider&)> onEnter;  // an action run after recording an entry

    void onTriggerEnter(Collider& other) override {
        record({true, other.object().name});
        if (onEnter) onEnter(other);
    }
    void onTriggerExit(Collider& other) override { record({false, other.object().name}); }

  private:
    void record(const Call& c) {
        calls.push_back(c);
        if (also) also->push_back(c);
    }
};

// Walks at `velocity` (units per second) each frame, falling at 2 units per second.
class Walker : public Behaviour {
    DUSK_BEHAVIOUR(Walker)
  public:
    glm::vec3 velocity{0.0f};
    void update() override {
        if (auto* cc = object().getComponent<CharacterController>())
            cc->move((velocity + glm::vec3(0, -2, 0)) * Runtime::current().time().deltaTime);
    }
    void fields(FieldVisitor& v) override { v("velocity", velocity); }
};

inline void registerPhysicsTestComponents() {
    registerPhysicsComponents();
    registerComponent<TriggerProbe>();
    registerComponent<Walker>();
}

class PhysicsTest : public RuntimeTest {
  protected:
    void SetUp() override {
        registerPhysicsTestComponents();
        RuntimeTest::SetUp();
    }
};

}  // namespace dusk::test
