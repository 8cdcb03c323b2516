// A runtime whose scenes get the collision world and the navigation, with helpers that lay
// out level boxes and soldiers in code.
#pragma once

#include <gtest/gtest.h>

#include "engine/ai/navigation.h"
#include "engine/ai/soldier.h"
#include "engine/physics/physics.h"
#include "tests/support/runtime_fixture.h"

namespace dusk::test {

class AiTest : public RuntimeTest {
  protected:
    void SetUp() override {
        registerPhysicsComponents();
        registerAiComponents();
        RuntimeTest::SetUp();
        Soldier::stats().clear();
    }

    GameObject* box(const char* name, glm::vec3 centre, glm::vec3 size) {
        GameObject* o = scene->createObject(name);
        o->localPosition = centre;
        o->addComponent<BoxCollider>()->setSize(size);
        return o;
    }
    // A 40 × 40 floor with its top at y = 0.
    void floor() { box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

    Soldier* soldier(const char* name, glm::vec3 at, std::int32_t team) {
        GameObject* o = scene->createObject(name);
        o->localPosition = at;
        auto* cc = o->addComponent<CharacterController>();
        cc->setCentre({0, 0.9f, 0});
        cc->setHeight(1.8f);
        cc->setRadius(0.4f);
        Soldier* s = o->addComponent<Soldier>();
        s->team = team;
        return s;
    }

    Navigation& nav() { return *scene->system<Navigation>(); }
};

}  // namespace dusk::test
