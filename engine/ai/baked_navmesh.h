// A navigation mesh built ahead of time (tools/bake_navmesh), so a level starts without
// running Recast: the Detour data and cover spots, with a key of the level geometry and
// walker size they were built from, and a checksum of the whole file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ai/navmesh.h"

namespace dusk {

struct BakedNavMesh {
    std::uint64_t key = 0;  // navBakeKey of what it was built from
    std::vector<unsigned char> mesh;
    std::vector<CoverSpot> cover;
};

// Names the geometry and walker size: a baked mesh with another key is of another level.
// Positions count to a thousandth of a unit, so two compilers' last bits agree.
std::uint64_t navBakeKey(const NavGeometry& geometry, const NavAgentSize& agent);

// The file of a scene's baked mesh of one level geometry under an assets folder,
// "navmesh/SCENE.KEY.navmesh" with the key in hex: a scene that shows one of several levels
// (the story scene) has a file for each, and a level loads the one of its own geometry.
std::filesystem::path bakedNavMeshPath(const std::filesystem::path& assetsDir,
                                       const std::string& scene, std::uint64_t key);
// Every baked file of a scene, whatever geometry it is of, in name order.
std::vector<std::filesystem::path> bakedNavMeshFiles(const std::filesystem::path& assetsDir,
                                                     const std::string& scene);

enum class BakedRead { Ok, Missing, Damaged };
// Reads and checks the whole file; `why` says what is wrong with a damaged one.
BakedRead readBakedNavMesh(const std::filesystem::path& file, BakedNavMesh& out, std::string& why);
// Empty on success, else the error naming the file.
std::string writeBakedNavMesh(const std::filesystem::path& file, const BakedNavMesh& baked);

}  // namespace dusk
