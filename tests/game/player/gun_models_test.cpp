// The modelled guns as the player holds them: every hand lies on its gun, and the flash and
// smoke come out of the muzzle's end, not beside or inside the barrel.
#include <algorithm>
#include <glm/glm.hpp>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "game/progress/guns.h"
#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

class GunModels : public test::PlayerTest {};

// Where the vertices of every mesh at or under `root` are in the world.
std::vector<glm::vec3> vertices(const dusk::GameObject& root) {
    std::vector<glm::vec3> out;
    for (auto* r : root.getComponentsInChildren<dusk::MeshRenderer>(true)) {
        const dusk::Mesh* mesh = r->mesh.get();
        if (!mesh) {
            ADD_FAILURE() << "no mesh on " << r->object().path();
            continue;
        }
        const glm::mat4& world = r->object().worldMatrix();
        for (const dusk::Vertex& v : mesh->vertices)
            out.push_back(glm::vec3(world * glm::vec4(v.position, 1.0f)));
    }
    return out;
}

// The least distance between the two sets of points, or a large one when none of `to` lies
// within `reach` of the box round `from` (only those are compared).
float nearest(const std::vector<glm::vec3>& from, const std::vector<glm::vec3>& to,
              float reach = 0.02f) {
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& a : from) {
        lo = glm::min(lo, a - reach);
        hi = glm::max(hi, a + reach);
    }
    float best = std::numeric_limits<float>::max();
    for (const glm::vec3& b : to) {
        if (glm::any(glm::lessThan(b, lo)) || glm::any(glm::greaterThan(b, hi))) continue;
        for (const glm::vec3& a : from) best = std::min(best, glm::distance(a, b));
    }
    return best;
}

TEST_F(GunModels, HandsHoldTheGunAndTheFlashLeavesTheMuzzle) {
    for (const GunRow& row : kGunTable) {
        SCOPED_TRACE(std::string(row.name));
        GameManager::Instance().Gun1 = row.index + 1;
        GameManager::Instance().Gun2 = row.index == 2 ? 1 : 3;
        yard("PlayerYard");
        advance(0.6);  // drawn and at rest
        dusk::GameObject* arms = inventory().currentWeapon();
        ASSERT_TRUE(arms);
        dusk::GameObject* model = arms->find("Sway/Model");
        ASSERT_TRUE(model);
        dusk::GameObject* gun = model->find("Gun");
        ASSERT_TRUE(gun);
        const std::vector<glm::vec3> metal = vertices(*gun);
        ASSERT_FALSE(metal.empty());

        // A hand whose glove comes no nearer than this to the gun is floating beside it.
        int hands = 0;
        for (const char* side : {"RightArm/Hand", "LeftArm/Hand"}) {
            dusk::GameObject* hand = model->find(side);
            if (!hand) continue;
            ++hands;
            EXPECT_LT(nearest(vertices(*hand), metal), 0.005f) << side;
        }
        EXPECT_GE(hands, 1);

        // The flash at the muzzle: on the barrel's end, with nothing of the gun ahead of it.
        const glm::vec3 ahead = glm::normalize(glm::vec3(arms->worldMatrix()[2]));
        for (const char* name : {"Muzzle", "Muzzle2", "Smoke"}) {
            dusk::GameObject* m = arms->find(name);
            if (!m) continue;
            const glm::vec3 at = m->position();
            EXPECT_LT(nearest({at}, metal), 0.01f) << name;
            float front = -1.0f;
            for (const glm::vec3& v : metal) front = std::max(front, glm::dot(v - at, ahead));
            EXPECT_LT(front, 0.004f) << name << " lies inside the barrel";
        }
    }
}

}  // namespace
}  // namespace duskline
