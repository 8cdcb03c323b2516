// The navigation mesh of one scene: the walkable surface of its level geometry, path queries
// over it, cover spots along its walls and crowd steering for the agents that walk it.
// Built with Recast and queried with Detour, which stay behind this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dusk {

class Random;

// What a scene says about its walkers; the mesh follows from the geometry.
struct NavAgentSize {
    float radius = 0.4f;
    float height = 1.8f;
    float climb = 0.4f;        // highest step
    float maxSlope = 45.0f;    // degrees
    float cellSize = 0.3f;     // horizontal resolution of the walkable surface
    float cellHeight = 0.15f;  // vertical resolution
};

// Triangles in world units, three indices per triangle.
struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;
    void addBox(const glm::vec3& centre, const glm::vec3 axes[3], const glm::vec3& halfSize);
    void addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
};

// A place to stand behind something tall: `normal` points away from the wall, towards the
// open side where the soldier stands.
struct CoverSpot {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
};

class NavMesh {
  public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Empty with `error` set when the geometry has no walkable surface or Recast fails.
    static std::unique_ptr<NavMesh> build(const NavGeometry& geometry, const NavAgentSize& agent,
                                          std::string* error = nullptr);

    // A mesh from data() of an earlier build (a baked file); empty with `error` when the
    // bytes are not such data. Detour trusts what passes its header check, so files are
    // checked whole (a checksum) before they come here.
    static std::unique_ptr<NavMesh> fromData(const std::vector<unsigned char>& bytes,
                                             const NavAgentSize& agent,
                                             std::string* error = nullptr);
    std::vector<unsigned char> data() const;

    const NavAgentSize& agent() const { return agent_; }
    int polygonCount() const;
    float buildMilliseconds() const { return buildMs_; }

    // The nearest point of the mesh within `reach` (horizontal) of `p`.
    std::optional<glm::vec3> nearest(const glm::vec3& p, float reach = 2.0f) const;
    // Corners of the path from `from` to `to`, both ends included. When `to` can not be
    // reached the path ends at the nearest reachable point; empty when `from` is off the mesh.
    std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to) const;
    // Length of findPath's corners; negative when there is no path.
    float pathLength(const glm::vec3& from, const glm::vec3& to) const;
    // Whether the straight walk from `from` to `to` stays on the mesh.
    bool walkableLine(const glm::vec3& from, const glm::vec3& to) const;
    // A random point of the mesh (by area), from `random`.
    std::optional<glm::vec3> randomPoint(Random& random) const;
    // Points along the mesh's border edges, every `spacing` units, each with the outward
    // direction across the border. `blocked(point, direction)` tells whether the geometry
    // beyond the border is tall enough to hide behind; only those become cover spots.
    std::vector<CoverSpot> findCover(
        float spacing,
        const std::function<bool(const glm::vec3&, const glm::vec3&)>& blocked) const;

    // ---- Crowd steering: agents that keep apart and follow their corridors.
    // Returns the agent's index, or -1 when the crowd is full or the point is off the mesh.
    int addAgent(const glm::vec3& position, float maxSpeed);
    void removeAgent(int agent);
    // Asks the agent to walk to `target` (the nearest mesh point to it); false when off mesh.
    bool setTarget(int agent, const glm::vec3& target);
    void stopAgent(int agent);
    void setAgentSpeed(int agent, float maxSpeed);
    // The agent's body has been moved elsewhere (by its collider): the crowd follows.
    void placeAgent(int agent, const glm::vec3& position);
    glm::vec3 agentVelocity(int agent) const;
    glm::vec3 agentPosition(int agent) const;
    int agentCount() const;
    void updateCrowd(float dt);

    static constexpr int kMaxAgents = 64;

  private:
    NavMesh();
    // Takes `data` (Detour's allocation) in every case.
    static std::unique_ptr<NavMesh> fromOwnedData(unsigned char* data, int size,
                                                  const NavAgentSize& agent, std::string* error);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    NavAgentSize agent_;
    float buildMs_ = 0.0f;
};

}  // namespace dusk
