#include "app/autoplay/route.h"

#include <glm/geometric.hpp>

#include "engine/ai/navigation.h"
#include "engine/core/runtime.h"

namespace duskline::autoplay {

std::vector<glm::vec3> routeTo(const dusk::Runtime& rt, glm::vec3 from, glm::vec3 to) {
    // Only a mesh the scene already has: one made for its soldiers or asked for by its
    // settings. The autoplayer reads the level, it does not add to it.
    dusk::Navigation* nav = dusk::Navigation::active(rt.context());
    if (nav && (!nav->soldiers().empty() || rt.findObjectOfType<dusk::NavMeshSettings>()))
        if (const dusk::NavMesh* mesh = nav->mesh()) {
            std::vector<glm::vec3> corners = mesh->findPath(from, to);
            if (corners.size() >= 2) {
                corners.erase(corners.begin());  // where it stands
                // The mesh ends a little short of walls and objects: go the last bit straight.
                if (glm::distance(corners.back(), to) > 0.3f) corners.push_back(to);
                return corners;
            }
        }
    return {to};
}

}  // namespace duskline::autoplay
