// Reading .skin.json files, and the skin matrices and bounds of a posed skinned mesh.
#include "engine/render/skinned_mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/game_object.h"

namespace dusk {
namespace {

using Json = nlohmann::json;

// Builds the place used in error messages, so at("weights", 13) gives "weights[13]". Callers
// append ".name" or ": ..." to it.
std::string at(const char* field, std::size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

// Reads a list of numbers; false with `error` naming the field when it is not one.
bool numbers(const Json& root, const char* field, bool required, std::vector<float>& out,
             std::string& error) {
    auto it = root.find(field);
    // An absent optional list succeeds and leaves `out` as it was passed in. readVertices passes
    // an empty vector, so empty afterwards means the file has no such values.
    if (it == root.end()) {
        if (required) error = std::string(field) + ": missing";
        return !required;
    }
    if (!it->is_array()) {
        error = std::string(field) + ": expected a list of numbers";
        return false;
    }
    out.resize(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& v = (*it)[i];
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            error = at(field, i) + ": expected a number";
            return false;
        }
        out[i] = v.get<float>();
    }
    return true;
}

// Wants exactly `size` finite numbers and writes them straight through `out`, so a failure part of
// the way leaves the earlier ones written. The callers then give up the whole parse. It sets no
// error text, because the caller knows the field's full path.
bool vector(const Json& j, int size, float* out) {
    if (!j.is_array() || int(j.size()) != size) return false;
    for (int i = 0; i < size; ++i) {
        if (!j[std::size_t(i)].is_number()) return false;
        out[i] = j[std::size_t(i)].get<float>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// Appends the bones in file order and works out their rest matrices on the way. It needs
// mesh.bones to start empty, since names are looked up among the bones already added, and
// parseSkinnedMesh clears the list for this.
bool readBones(const Json& root, SkinnedMesh& mesh, std::string& error) {
    auto it = root.find("bones");
    if (it == root.end() || !it->is_array() || it->empty()) {
        error = "bones: expected a list of at least one bone";
        return false;
    }
    if (it->size() > std::size_t(kMaxSkinBones)) {
        error = "bones: " + std::to_string(it->size()) + " bones; a skinned mesh has at most " +
                std::to_string(kMaxSkinBones);
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& b = (*it)[i];
        const std::string where = at("bones", i);
        if (!b.is_object()) {
            error = where + ": expected an object";
            return false;
        }
        SkinBone bone;
        auto name = b.find("name");
        if (name == b.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            error = where + ".name: expected the bone's name";
            return false;
        }
        bone.name = name->get<std::string>();
        // The name is a bone's identity: parents here and the renderer's bone objects are both
        // found by it, and boneIndex returns the first match, so a second bone of the same name
        // could not be reached.
        if (mesh.boneIndex(bone.name) >= 0) {
            error = where + ".name: bone \"" + bone.name + "\" is listed twice";
            return false;
        }
        auto parent = b.find("parent");
        std::string parentName;
        // A missing parent, a null and "" all leave parentName empty, which means no parent.
        if (parent != b.end() && !parent->is_null()) {
            if (!parent->is_string()) {
                error = where + ".parent: expected a bone's name or \"\"";
                return false;
            }
            parentName = parent->get<std::string>();
        }
        if (i == 0 && !parentName.empty()) {
            error = where + ".parent: the first bone has no parent (\"\")";
            return false;
        }
        if (i > 0) {
            // The current bone is not in the list yet, so this finds earlier bones only. A bone
            // naming itself or a later one gets -1 and is refused, which rules out cycles. An
            // empty name gives -1 too, because empty bone names are refused above, so there is one
            // root.
            bone.parent = mesh.boneIndex(parentName);
            if (bone.parent < 0) {
                error = where + ".parent: " +
                        (parentName.empty() ? std::string("only the first bone has no parent")
                                            : "unknown bone \"" + parentName +
                                                  "\" (a parent is listed before its children)");
                return false;
            }
        }
        // Position and rotation are optional; a bone without them keeps the SkinBone defaults, no
        // offset and no turn.
        if (auto p = b.find("position"); p != b.end() && !vector(*p, 3, &bone.position.x)) {
            error = where + ".position: expected [x, y, z]";
            return false;
        }
        if (auto r = b.find("rotation"); r != b.end()) {
            float q[4];
            if (!vector(*r, 4, q)) {
                error = where + ".rotation: expected a quaternion [x, y, z, w]";
                return false;
            }
            // The file stores x, y, z, w but this constructor takes w first, so [0, 0, 0, 1]
            // becomes quat(1, 0, 0, 0), no rotation.
            bone.rotation = glm::quat(q[3], q[0], q[1], q[2]);
            // Allows for rounding in the file: a length of 1.008 passes and is normalised below,
            // one of 1.02 is refused. Without the normalising, mat4_cast would give a matrix that
            // is not a pure rotation.
            if (std::abs(glm::length(bone.rotation) - 1.0f) > 0.01f) {
                error = where + ".rotation: not a unit quaternion (length " +
                        std::to_string(glm::length(bone.rotation)) + ")";
                return false;
            }
            bone.rotation = glm::normalize(bone.rotation);
        }
        const glm::mat4 local =
            glm::translate(glm::mat4(1.0f), bone.position) * glm::mat4_cast(bone.rotation);
        // The parent was pushed in an earlier turn, so its bindWorld is final. With no rotations,
        // a root at y = 1 and a child offset by 0.5 put the child's bindWorld at y = 1.5, and its
        // inverseBind moves points down by 1.5.
        bone.bindWorld =
            bone.parent < 0 ? local : mesh.bones[std::size_t(bone.parent)].bindWorld * local;
        bone.inverseBind = glm::inverse(bone.bindWorld);
        mesh.bones.push_back(std::move(bone));
    }
    return true;
}

// Runs after readBones, because joint indices are checked against the number of bones. The flat
// lists are read whole and their lengths compared first, so the loop below can index them without
// further checks.
bool readVertices(const Json& root, SkinnedMesh& mesh, std::string& error) {
    std::vector<float> pos, nor, uv, joints, weights;
    if (!numbers(root, "positions", true, pos, error) ||
        !numbers(root, "normals", true, nor, error) || !numbers(root, "uvs", false, uv, error) ||
        !numbers(root, "joints", true, joints, error) ||
        !numbers(root, "weights", true, weights, error))
        return false;
    if (pos.empty() || pos.size() % 3) {
        error = "positions: " + std::to_string(pos.size()) +
                " numbers; expected three (x, y, z) for each of at least one vertex";
        return false;
    }
    const std::size_t n = pos.size() / 3;
    auto counts = [&](const char* field, const std::vector<float>& v, std::size_t per) {
        if (v.size() == n * per) return true;
        error = std::string(field) + ": " + std::to_string(v.size()) + " numbers; expected " +
                std::to_string(per) + " for each of the " + std::to_string(n) + " vertices";
        return false;
    };
    // Texture coordinates may be left out or given as an empty list; the vertices then keep uv (0,
    // 0).
    if (!counts("normals", nor, 3) || (!uv.empty() && !counts("uvs", uv, 2)) ||
        !counts("joints", joints, 4) || !counts("weights", weights, 4))
        return false;
    const std::size_t boneCount = mesh.bones.size();
    mesh.vertices.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
        SkinVertex& o = mesh.vertices[v];
        o.position = {pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]};
        glm::vec3 normal{nor[3 * v], nor[3 * v + 1], nor[3 * v + 2]};
        const float len = glm::length(normal);
        // A normal of nearly no length has no direction and dividing by it would give huge or NaN
        // values, so it becomes straight up.
        o.normal = len > 1e-6f ? normal / len : glm::vec3(0.0f, 1.0f, 0.0f);
        if (!uv.empty()) o.uv = {uv[2 * v], uv[2 * v + 1]};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = 4 * v + std::size_t(k);
            const float j = joints[i], w = weights[i];
            // The index stays a float in the vertex, so it must be a whole number within the bone
            // list: with 3 bones, 2 passes while 2.5 and 3 are refused. All four slots are
            // checked, even those with weight 0.
            if (j < 0.0f || j != std::floor(j) || j >= float(boneCount)) {
                error = at("joints", i) + ": " + std::to_string(j) +
                        " is not the index of one of the " + std::to_string(boneCount) + " bones";
                return false;
            }
            if (w < 0.0f) {
                error = at("weights", i) + ": a weight is 0 or more";
                return false;
            }
            o.joints[k] = j;
            o.weights[k] = w;
            sum += w;
        }
        // Weights of 0.5 and 0.495 sum to 0.995, pass, and are scaled to about 0.5025 and 0.4975.
        // As the sum is at least about 0.99 past this test, the division below can not be by zero.
        // The error points at the vertex's first weight.
        if (std::abs(sum - 1.0f) > 0.01f) {
            error = at("weights", 4 * v) + ": vertex " + std::to_string(v) + "'s weights sum to " +
                    std::to_string(sum) + ", not 1";
            return false;
        }
        o.weights /= sum;
    }
    return true;
}

// Runs after readVertices, since the triangle indices are checked against the vertex count.
bool readLods(const Json& root, SkinnedMesh& mesh, std::string& error) {
    auto it = root.find("lods");
    if (it == root.end() || !it->is_array() || it->empty()) {
        error = "lods: expected a list of at least one level of detail";
        return false;
    }
    const std::size_t n = mesh.vertices.size();
    // Starts below zero so that the first level may end at distance 0.
    float last = -1.0f;
    for (std::size_t l = 0; l < it->size(); ++l) {
        const Json& j = (*it)[l];
        const std::string where = at("lods", l);
        if (!j.is_object()) {
            error = where + ": expected an object";
            return false;
        }
        SkinLod lod;
        if (auto d = j.find("maxDistance"); d != j.end()) {
            if (!d->is_number() || !(d->get<double>() > last)) {
                error = where + ".maxDistance: expected a number above the level before's";
                return false;
            }
            lod.maxDistance = d->get<float>();
        }
        // A level without maxDistance counts with its default of 1e6, so a later level that gives
        // a distance must exceed that. The increasing order is what lets lodFor stop at the first
        // level that reaches.
        last = lod.maxDistance;
        std::vector<float> idx;
        if (!numbers(j, "indices", true, idx, error)) {
            // numbers() names the field within the level, so "indices[4]: ..." becomes
            // "lods[1].indices[4]: ...".
            error = where + "." + error;
            return false;
        }
        if (idx.empty() || idx.size() % 3) {
            error = where + ".indices: " + std::to_string(idx.size()) +
                    " indices; expected whole triangles (three each)";
            return false;
        }
        lod.indices.resize(idx.size());
        for (std::size_t i = 0; i < idx.size(); ++i) {
            // Tested while still a float, because converting a negative or too large float to an
            // unsigned integer is undefined.
            if (idx[i] < 0.0f || idx[i] != std::floor(idx[i]) || idx[i] >= float(n)) {
                error = where + "." + at("indices", i) + ": " + std::to_string(idx[i]) +
                        " is not the index of one of the " + std::to_string(n) + " vertices";
                return false;
            }
            lod.indices[i] = std::uint32_t(idx[i]);
        }
        mesh.lods.push_back(std::move(lod));
    }
    return true;
}

}  // namespace

void SkinnedMesh::computeBounds() {
    // Clears the flags first, so a second call does not keep boxes from earlier vertices. A bone
    // that moves no vertex stays without a box and animatedBounds passes over it.
    for (SkinBone& b : bones) b.hasBounds = false;
    if (vertices.empty()) return;
    // Starts from a real vertex rather than zero, so the box does not stretch to the origin when
    // the mesh lies away from it.
    boundsMin = boundsMax = vertices.front().position;
    for (const SkinVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
        for (int k = 0; k < 4; ++k) {
            const int j = int(v.joints[k]);
            // An unused slot usually holds joint 0 with weight 0, and counting it would swell bone
            // 0's box. The range test matters for meshes made in code, which do not go through the
            // reader's checks.
            if (v.weights[k] <= 0.0f || j < 0 || j >= int(bones.size())) continue;
            SkinBone& b = bones[std::size_t(j)];
            if (!b.hasBounds) {
                b.boundsMin = b.boundsMax = v.position;
                b.hasBounds = true;
            }
            b.boundsMin = glm::min(b.boundsMin, v.position);
            b.boundsMax = glm::max(b.boundsMax, v.position);
        }
    }
}

// Compares names one after another and gives the first match, or -1 when there is none; readBones
// relies on the -1 for both duplicates and parents.
int SkinnedMesh::boneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return int(i);
    return -1;
}

// The limit itself still belongs to the level: with limits of 10 and 30, distance 10 gives level
// 0, 10.5 gives level 1, and 50 falls through to the last, also 1. A mesh without levels gives -1.
int SkinnedMesh::lodFor(float distance) const {
    for (std::size_t i = 0; i < lods.size(); ++i)
        if (distance <= lods[i].maxDistance) return int(i);
    return int(lods.size()) - 1;
}

bool parseSkinnedMesh(std::string_view text, SkinnedMesh& mesh, std::string& error) {
    // The final false turns exceptions off, so broken text comes back as a discarded value to test
    // for.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = root.is_discarded() ? "is not valid JSON" : "expected a JSON object";
        return false;
    }
    auto format = root.find("format");
    // The number must be written as an integer; 1.0 is parsed as a float and refused.
    if (format == root.end() || !format->is_number_integer() || format->get<int>() != 1) {
        error = "format: expected 1";
        return false;
    }
    // The readers append bones and levels, so leftovers from an earlier parse into the same mesh
    // would count as duplicates or extra levels.
    mesh.bones.clear();
    mesh.vertices.clear();
    mesh.lods.clear();
    // The order matters: vertices are checked against the bones and levels against the vertices.
    // The first failure stops the rest, so `error` keeps its message.
    if (!readBones(root, mesh, error) || !readVertices(root, mesh, error) ||
        !readLods(root, mesh, error))
        return false;
    mesh.computeBounds();
    return true;
}

std::shared_ptr<Asset> loadSkinnedMesh(const std::filesystem::path& assetsRoot,
                                       const std::string& name, std::string& error) {
    std::filesystem::path file;
    const std::optional<std::string> text =
        readAssetFile(assetsRoot, "models", name, ".skin.json", kMaxModelBytes, file, error);
    if (!text) {
        error = "skinned mesh \"" + name + "\": " + error;
        return nullptr;
    }
    auto mesh = std::make_shared<SkinnedMesh>();
    std::string why;
    // The parser's message names just the field, so the mesh name and file path are put in front
    // of it here.
    if (!parseSkinnedMesh(*text, *mesh, why)) {
        error = "skinned mesh \"" + name + "\": " + file.string() + ": " + why;
        return nullptr;
    }
    mesh->name = name;
    return mesh;
}

// Looks the bone objects up by name and keeps the result until the mesh pointer changes, so later
// calls cost one comparison. A bone that is not found still takes its place as a null entry, which
// keeps index i here equal to index i in the mesh.
const std::vector<Ref<GameObject>>& SkinnedMeshRenderer::bones() const {
    const SkinnedMesh* m = mesh.get();
    if (binding_.mesh != m) {
        binding_.mesh = m;
        binding_.bones.clear();
        if (m && gameObject()) {
            binding_.bones.reserve(m->bones.size());
            for (const SkinBone& b : m->bones)
                binding_.bones.emplace_back(object().findDescendant(b.name));
        }
    }
    return binding_.bones;
}

void SkinnedMeshRenderer::skinMatrices(std::vector<glm::mat4>& out) const {
    const SkinnedMesh* m = mesh.get();
    out.resize(m ? m->bones.size() : 0);
    if (!m) return;
    const auto& bound = bones();
    const glm::mat4 toLocal = glm::inverse(object().worldMatrix());
    // Read right to left, the product takes a vertex from mesh space into the bone's rest space,
    // poses it in the world, then brings it back into this object's space. A bone at its rest
    // place gives the identity; one resting at y = 1.5 and raised to 2 gives a move of 0.5
    // upwards.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const GameObject* b = i < bound.size() ? bound[i].get() : nullptr;
        // A bone the hierarchy lacks (or that was destroyed) stays where it rests.
        out[i] = b ? toLocal * b->worldMatrix() * m->bones[i].inverseBind : glm::mat4(1.0f);
    }
}

// Joins the moved boxes of the bones. A skinned vertex is a weighted mean of its positions under
// its bones, with weights of 0 or more summing to 1, so it lies within the joined box. Without a
// mesh or any bone box, both corners are zero.
void SkinnedMeshRenderer::animatedBounds(const std::vector<glm::mat4>& skin, glm::vec3& min,
                                         glm::vec3& max) const {
    const SkinnedMesh* m = mesh.get();
    bool any = false;
    min = max = glm::vec3(0.0f);
    if (!m) return;
    for (std::size_t i = 0; i < m->bones.size() && i < skin.size(); ++i) {
        const SkinBone& b = m->bones[i];
        if (!b.hasBounds) continue;
        // The box moved by the bone's matrix, boxed again: centre moved, half size by the
        // matrix's absolute values.
        const glm::vec3 c = (b.boundsMin + b.boundsMax) * 0.5f;
        const glm::vec3 e = (b.boundsMax - b.boundsMin) * 0.5f;
        const glm::mat4& s = skin[i];
        const glm::vec3 centre = glm::vec3(s * glm::vec4(c, 1.0f));
        glm::vec3 half{0.0f};
        // Absolute values keep a turned axis from shrinking the box. For a quarter turn about z, a
        // half size of (2, 1, 0) becomes (1, 2, 0): column 0 adds 2 to y and column 1 adds 1 to x.
        for (int col = 0; col < 3; ++col) half += glm::abs(glm::vec3(s[col])) * e[col];
        // The first box replaces the zero start value, which would otherwise pull the origin into
        // the result.
        if (!any) {
            min = centre - half;
            max = centre + half;
            any = true;
        }
        min = glm::min(min, centre - half);
        max = glm::max(max, centre + half);
    }
}

int SkinnedMeshRenderer::lodFor(float distance) const {
    const SkinnedMesh* m = mesh.get();
    if (!m || m->lods.empty()) return 0;
    // A bias of 2 makes distance 10 count as 20, which picks coarser levels sooner. A negative
    // bias counts as 0, as if the camera were at the object.
    distance *= std::max(lodBias, 0.0f);
    const std::size_t n = m->lods.size();
    // The mesh decides how many levels there are, so extra entries in `lods` are ignored and
    // missing ones fall back one by one. With lods {5} over mesh limits 10 and 30, distance 7
    // passes level 0 and gives level 1.
    for (std::size_t i = 0; i < n; ++i)
        if (distance <= (i < lods.size() ? lods[i] : m->lods[i].maxDistance)) return int(i);
    return int(n) - 1;
}

void SkinnedMeshRenderer::validate(std::vector<std::string>& problems) const {
    // Written as "not greater" so that equal distances and NaN are reported too. One message is
    // enough, so it stops at the first bad pair.
    for (std::size_t i = 1; i < lods.size(); ++i)
        if (!(lods[i] > lods[i - 1])) {
            problems.push_back("lods[" + std::to_string(i) +
                               "]: distances increase from level to level");
            break;
        }
    const SkinnedMesh* m = mesh.get();
    if (!m) {
        problems.push_back("mesh is not set");
        return;
    }
    if (!gameObject()) return;
    std::string missing;
    int count = 0;
    // Searches the hierarchy itself rather than calling bones(), so checking reports the present
    // state and leaves the cached binding alone. All missing bones are counted but at most six are
    // named: with 8 missing the message lists six and ends in ", ...".
    for (const SkinBone& b : m->bones)
        if (!object().findDescendant(b.name)) {
            if (count++ < 6) missing += (missing.empty() ? "\"" : ", \"") + b.name + "\"";
        }
    if (count > 0)
        problems.push_back("mesh: skinned mesh \"" + m->name + "\" names " + std::to_string(count) +
                           " bone(s) not found below this object: " + missing +
                           (count > 6 ? ", ..." : ""));
}

}  // namespace dusk
