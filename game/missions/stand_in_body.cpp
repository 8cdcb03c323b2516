// A plain walking body for the story scene.
#include "game/missions/stand_in_body.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"

namespace duskline {

// Walks the character capsule by two input axes flattened to the ground plane, and pulls it down
// at a constant 6 metres per second even when there is no input object.
void StandInBody::update() {
    auto& rt = dusk::Runtime::current();
    auto* cc = object().getComponent<dusk::CharacterController>();
    auto* input = context().input();
    if (!cc) return;
    glm::vec3 move(0.0f);
    if (input) {
        glm::vec3 flatForward = object().forward();
        flatForward.y = 0.0f;
        glm::vec3 flatRight = object().right();
        flatRight.y = 0.0f;
        move = flatForward * input->axis("Vertical") + flatRight * input->axis("Horizontal");
        // Full forward plus full right has length 1.41 and is cut to 1; smaller values keep their
        // size.
        if (glm::length(move) > 1.0f) move = glm::normalize(move);
    }
    const float dt = rt.time().deltaTime;
    cc->move((move * speed + glm::vec3(0.0f, -6.0f, 0.0f)) * dt);
}

}  // namespace duskline
