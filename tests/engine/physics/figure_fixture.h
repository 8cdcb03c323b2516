// A humanoid skeleton of bare bone objects, 1.8 m tall, standing on y = 0 and facing +Z
// with its arms hanging: what a skinned figure's prefab holds, for the ragdoll tests.
#pragma once

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace dusk::test {

struct FigureBone {
    const char* name;
    const char* parent;  // "" for the root
    glm::vec3 at;        // world position, standing at the origin
};

// The figure's left is +X (it faces +Z with Y up).
inline const std::vector<FigureBone>& figureBones() {
    static const std::vector<FigureBone> bones = {
        {"Root", "", {0, 0, 0}},
        {"Hips", "Root", {0, 0.95f, 0}},
        {"Spine", "Hips", {0, 1.07f, 0}},
        {"Chest", "Spine", {0, 1.25f, 0}},
        {"Neck", "Chest", {0, 1.5f, 0}},
        {"Head", "Neck", {0, 1.6f, 0}},
        {"ShoulderL", "Chest", {0.08f, 1.45f, 0}},
        {"UpperArmL", "ShoulderL", {0.2f, 1.45f, 0}},
        {"ForearmL", "UpperArmL", {0.22f, 1.17f, 0}},
        {"HandL", "ForearmL", {0.24f, 0.92f, 0}},
        {"ShoulderR", "Chest", {-0.08f, 1.45f, 0}},
        {"UpperArmR", "ShoulderR", {-0.2f, 1.45f, 0}},
        {"ForearmR", "UpperArmR", {-0.22f, 1.17f, 0}},
        {"HandR", "ForearmR", {-0.24f, 0.92f, 0}},
        {"ThighL", "Hips", {0.1f, 0.9f, 0}},
        {"ShinL", "ThighL", {0.1f, 0.48f, 0}},
        {"FootL", "ShinL", {0.1f, 0.08f, 0}},
        {"ThighR", "Hips", {-0.1f, 0.9f, 0}},
        {"ShinR", "ThighR", {-0.1f, 0.48f, 0}},
        {"FootR", "ShinR", {-0.1f, 0.08f, 0}},
    };
    return bones;
}

// Adds the bones below `figure` (which stands where it is), leaving out those in `without`
// (their children then hang from the figure itself). Returns the bones by table order.
inline std::vector<GameObject*> addSkeleton(GameObject& figure,
                                            const std::vector<std::string>& without = {}) {
    std::map<std::string, std::pair<GameObject*, glm::vec3>> made;
    std::vector<GameObject*> out;
    for (const FigureBone& b : figureBones()) {
        if (std::find(without.begin(), without.end(), b.name) != without.end()) continue;
        GameObject* parent = &figure;
        glm::vec3 parentAt(0.0f);
        if (auto found = made.find(b.parent); found != made.end()) {
            parent = found->second.first;
            parentAt = found->second.second;
        }
        GameObject* o = figure.scene()->createObject(b.name, parent);
        o->localPosition = b.at - parentAt;
        made[b.name] = {o, b.at};
        out.push_back(o);
    }
    return out;
}

// The bone's distance from its parent bone, as built.
inline float restLength(const FigureBone& b) {
    for (const FigureBone& q : figureBones())
        if (*b.parent && q.name == std::string(b.parent)) return glm::distance(b.at, q.at);
    return 0.0f;
}

}  // namespace dusk::test
