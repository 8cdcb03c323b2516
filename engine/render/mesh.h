// Meshes and textures as assets: the built-in shapes (box, plane, quad, sphere, capsule,
// cylinder) generated in code, Wavefront OBJ files under models/, and PNG textures under
// textures/. CPU data only; the GL layer uploads what it draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"

namespace dusk {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

class Mesh : public Asset {
  public:
    static constexpr const char* assetKind = "Mesh";
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    void computeBounds();
};

// Shapes of unit size centred on the origin (the plane is 10 x 10 on XZ, facing +Y, the
// quad 1 x 1 on XY facing -Z, towards a camera looking along +Z); nullptr for other names.
// Shared: every call with one name returns the same mesh.
std::shared_ptr<const Mesh> builtinMesh(std::string_view name);
const std::vector<std::string>& builtinMeshNames();

// Parses OBJ text (v, vt, vn, f with polygons fanned into triangles, negative indices;
// other statements ignored). Missing normals are computed. False with `error` naming the
// line when the text is broken.
bool parseObj(std::string_view text, Mesh& mesh, std::string& error);

// Models larger than this are refused rather than read into memory.
inline constexpr std::uintmax_t kMaxModelBytes = std::uintmax_t(64) << 20;
// The largest texture side the game takes; the GL renderer also keeps to its GPU's own.
inline constexpr std::uint32_t kMaxTextureSide = 8192;

// Built-in names first, else models/NAME.obj under the asset folder.
std::shared_ptr<Asset> loadMesh(const std::filesystem::path& assetsRoot, const std::string& name,
                                std::string& error);

// A picture for materials: textures/NAME.png. Only the file's head is checked here (PNG
// signature, a size of 1..kMaxTextureSide on each side); the GL layer decodes it when it
// uploads.
class Texture : public Asset {
  public:
    static constexpr const char* assetKind = "Texture";
    std::filesystem::path file;
};

std::shared_ptr<Asset> loadTexture(const std::filesystem::path& assetsRoot, const std::string& name,
                                   std::string& error);

}  // namespace dusk
