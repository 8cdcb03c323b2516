// Skinned meshes: the asset (models/NAME.skin.json: a skeleton of named bones in its rest
// pose, vertices with up to four bone weights, triangle lists for each level of detail) and
// the SkinnedMeshRenderer that shows one on a hierarchy of bone objects below its own. The
// bones are ordinary GameObjects, so animation, ragdolls and designers move them like any
// other; the renderer only reads their world transforms. CPU data and maths only; the GL
// layer uploads and draws.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/render_components.h"

namespace dusk {

// Most bones one skinned mesh may have: the skinning uniforms of 64 bones (three rows each)
// with the rest of the lit program stay inside OpenGL ES 3.0's 256 vertex uniform vectors.
inline constexpr int kMaxSkinBones = 64;

// Interleaved as the GPU reads it: 16 floats.
struct SkinVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 joints{0.0f};  // bone indices, whole numbers
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

struct SkinBone {
    std::string name;
    int parent = -1;  // index of a bone listed earlier; -1 for the first
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 bindWorld{1.0f};    // rest pose in mesh space
    glm::mat4 inverseBind{1.0f};  // mesh space to the bone's rest space
    // Mesh-space rest box of the vertices the bone moves, for animated bounds.
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    bool hasBounds = false;
};

struct SkinLod {
    float maxDistance = 1e6f;  // camera distance up to which this level is drawn
    std::vector<std::uint32_t> indices;
};

class SkinnedMesh : public Asset {
  public:
    static constexpr const char* assetKind = "SkinnedMesh";
    std::vector<SkinBone> bones;
    std::vector<SkinVertex> vertices;
    std::vector<SkinLod> lods;  // level 0 (most detail) first, maxDistance increasing
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // rest pose

    int boneIndex(std::string_view name) const;
    // The rest bounds, of the whole and of each bone's vertices (a mesh made in code calls
    // this once its vertices are in; the reader does).
    void computeBounds();
    // The level to draw at `distance` from the camera: the first whose maxDistance reaches
    // it, else the last.
    int lodFor(float distance) const;
};

// Parses the JSON text of a .skin.json file. False with `error` naming the field
// ("weights[13]: ...") when it is broken; `mesh` is then unspecified.
bool parseSkinnedMesh(std::string_view text, SkinnedMesh& mesh, std::string& error);
// models/NAME.skin.json under the asset folder; errors name the file.
std::shared_ptr<Asset> loadSkinnedMesh(const std::filesystem::path& assetsRoot,
                                       const std::string& name, std::string& error);

// Draws its mesh bent by the bone objects of the same names below its object (found once,
// when first drawn or checked). Bones it can not find stay in their rest place.
class SkinnedMeshRenderer : public Behaviour {
    DUSK_BEHAVIOUR(SkinnedMeshRenderer)
  public:
    AssetRef<SkinnedMesh> mesh;
    Material material;
    float lodBias = 1.0f;  // camera distances are multiplied by this before picking a level
    // The farthest camera distance of each level in place of the mesh's own (a figure seen
    // only from afar in a cutscene, say); empty, or a level past the list: the mesh's.
    std::vector<float> lods;

    // The level to draw at `distance` metres from the camera.
    int lodFor(float distance) const;

    // Skin matrix of each bone, relative to this object's world transform:
    // inverse(objectWorld) * boneWorld * inverseBind. `out` is resized to the bone count
    // (kept from call to call, so a steady frame allocates nothing once it has grown).
    void skinMatrices(std::vector<glm::mat4>& out) const;
    // The posed mesh's box in this object's space, from the bones' boxes and `skin`.
    void animatedBounds(const std::vector<glm::mat4>& skin, glm::vec3& min, glm::vec3& max) const;
    // The bone objects in the mesh's order; null where the hierarchy lacks one.
    const std::vector<Ref<GameObject>>& bones() const;

    void fields(FieldVisitor& v) override {
        v("mesh", mesh);
        v("material", material);
        v("lodBias", lodBias);
        v("lods", lods);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    struct Binding {
        const SkinnedMesh* mesh = nullptr;
        std::vector<Ref<GameObject>> bones;
        Binding() = default;
        // A copy of the object finds its own bones.
        Binding(const Binding&) {}
        Binding& operator=(const Binding&) { return *this; }
    };
    mutable Binding binding_;
};

}  // namespace dusk
