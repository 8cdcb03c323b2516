// The way from where the player stands to where it wants to be: the corners of a path over
// the navigation mesh the soldiers walk, when the scene has one, else the straight line (the
// pilot walks round what stands in it).
#pragma once

#include <glm/vec3.hpp>
#include <vector>

namespace dusk {
class Runtime;
}

namespace duskline::autoplay {

// Points to walk through in order, the last one `to` (or the nearest reachable place).
std::vector<glm::vec3> routeTo(const dusk::Runtime& rt, glm::vec3 from, glm::vec3 to);

}  // namespace duskline::autoplay
