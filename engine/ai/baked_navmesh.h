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

// The file of a scene's baked mesh under an assets folder.
std::filesystem::path bakedNavMeshPath(const std::filesystem::path& assetsDir,
                                       const std::string& scene);

enum class BakedRead { Ok, Missing, Damaged };
// Reads and checks the whole file; `why` says what is wrong with a damaged one.
BakedRead readBakedNavMesh(const std::filesystem::path& file, BakedNavMesh& out, std::string& why);
// Empty on success, else the error naming the file.
std::string writeBakedNavMesh(const std::filesystem::path& file, const BakedNavMesh& baked);

}  // namespace dusk
