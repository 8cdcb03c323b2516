// Skinned meshes in the GL renderer: their buffers, and per camera the level of detail, the
// frustum test on the posed bounds, the bone rows and the draws with the skinned variant of
// the lit program.
#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/gl/renderer.h"

namespace dusk {

namespace {
// Bone rows reserved up front: 32 figures of 64 bones, so a battle's frame does not grow them.
constexpr std::size_t kReservedBoneRows = 32 * 64 * 3;
}  // namespace

void GlRenderer::reserveSkinned() {
    skinOpaque_.reserve(64);
    skinTransparent_.reserve(32);
    skinScratch_.reserve(kMaxSkinBones);
    boneRows_.reserve(kReservedBoneRows);
}

const GlRenderer::GpuSkinEntry& GlRenderer::gpuSkin(const std::shared_ptr<const Asset>& asset) {
    auto it = skins_.find(asset.get());
    if (it != skins_.end()) return it->second;
    const auto* mesh = static_cast<const SkinnedMesh*>(asset.get());
    static_assert(sizeof(SkinVertex) == 16 * sizeof(float));
    // The loader has checked every index and bone; a mesh made in code is checked here, as
    // the GPU would read past its buffers or its bone rows.
    const std::size_t count = mesh->vertices.size();
    bool whole = mesh->bones.size() <= std::size_t(kMaxSkinBones);
    for (const SkinVertex& v : mesh->vertices)
        for (int k = 0; k < 4 && whole; ++k)
            whole = v.joints[k] >= 0.0f && v.joints[k] < float(mesh->bones.size());
    std::vector<std::uint32_t> indices;
    GpuSkinEntry e;
    e.asset = asset;
    for (const SkinLod& lod : mesh->lods) {
        whole = whole && lod.indices.size() % 3 == 0 &&
                std::all_of(lod.indices.begin(), lod.indices.end(),
                            [&](std::uint32_t i) { return i < count; });
        e.lodFirst.push_back(int(indices.size()));
        e.lodCount.push_back(int(lod.indices.size()));
        indices.insert(indices.end(), lod.indices.begin(), lod.indices.end());
    }
    if (whole && !indices.empty())
        e.gpu =
            device_.createSkinnedMesh(mesh->vertices.data(), count, indices.data(), indices.size());
    else
        Log::error("Renderer: skinned mesh \"" + mesh->name +
                   "\" names vertices or bones it does not have; it is not drawn");
    return skins_.emplace(asset.get(), std::move(e)).first->second;
}

void GlRenderer::dropUnusedSkins() {
    for (auto it = skins_.begin(); it != skins_.end();) {
        if (it->second.asset.use_count() > 1) {
            ++it;
            continue;
        }
        device_.destroyMesh(it->second.gpu);
        it = skins_.erase(it);
    }
}

void GlRenderer::collectSkinned(const SceneView& view, const ViewCamera& cam) {
    const Camera& c = *cam.camera;
    skinOpaque_.clear();
    skinTransparent_.clear();
    boneRows_.clear();
    if (view.skinned.empty()) return;
    const Frustum frustum = Frustum::of(cam.projection * cam.view);
    const glm::vec3 ahead = c.object().forward();
    for (const SkinnedMeshRenderer* r : view.skinned) {
        const GameObject& o = r->object();
        if (!c.seesLayer(o.layer)) continue;
        const GpuSkinEntry& mesh = gpuSkin(r->mesh.asset());
        if (mesh.gpu.indexCount <= 0) continue;
        // The bounds follow the pose, so a figure whose arm reaches into the view is drawn
        // and one lying far off to the side is not.
        r->skinMatrices(skinScratch_);
        glm::vec3 lo, hi;
        r->animatedBounds(skinScratch_, lo, hi);
        const glm::mat4 model = o.worldMatrix();
        const Sphere bounds = worldSphere(model, lo, hi);
        if (!frustum.sees(bounds)) {
            ++stats_.culled;
            continue;
        }
        const Material& mat = r->material;
        SkinDraw d;
        d.renderer = r;
        d.mesh = &mesh;
        d.model = model;
        d.depth = glm::dot(bounds.centre - cam.position, ahead);
        const int lod = r->lodFor(glm::length(bounds.centre - cam.position));
        d.firstIndex = mesh.lodFirst[std::size_t(lod)];
        d.indexCount = mesh.lodCount[std::size_t(lod)];
        d.firstRow = int(boneRows_.size());
        d.bones = int(skinScratch_.size());
        for (const glm::mat4& m : skinScratch_) {
            // The top three rows of the affine matrix (glm is column-major).
            boneRows_.emplace_back(m[0][0], m[1][0], m[2][0], m[3][0]);
            boneRows_.emplace_back(m[0][1], m[1][1], m[2][1], m[3][1]);
            boneRows_.emplace_back(m[0][2], m[1][2], m[2][2], m[3][2]);
        }
        d.texture = mat.texture ? texture(mat.texture->file).id : white_.id;
        d.mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        d.lights = {};
        if (!mat.unlit) d.lights = pickLights(view.lights, viewLights_, bounds, cam.position);
        d.variant = kLitSkinned | materialBits(mat, view.settings.fogDensity > 0.0f) |
                    (mat.unlit ? 0u : litSlotsFor(view, d.lights));
        // Under baked light the baked lamps are out of the view's lights: a figure takes
        // theirs from the probe grid where it stands.
        probeLight(view, mat, bounds, d.variant, d.probe);
        (mat.color.a < 0.999f ? skinTransparent_ : skinOpaque_).push_back(d);
    }
    // Figures are few: near first saves shading hidden pixels, and far first is how
    // transparent ones blend.
    std::sort(skinOpaque_.begin(), skinOpaque_.end(),
              [](const SkinDraw& a, const SkinDraw& b) { return a.depth < b.depth; });
    std::sort(skinTransparent_.begin(), skinTransparent_.end(),
              [](const SkinDraw& a, const SkinDraw& b) { return a.depth > b.depth; });
}

void GlRenderer::drawSkinned(const SceneView& view, const ViewCamera& cam,
                             const std::vector<SkinDraw>& draws) {
    LitProgram* current = nullptr;
    unsigned currentVariant = ~0u;
    unsigned boundTexture = 0;
    int cullState = -1;
    for (const SkinDraw& d : draws) {
        if (d.variant != currentVariant) {
            current = beginLit(d.variant, view, cam);
            currentVariant = d.variant;
            boundTexture = 0;
        }
        if (!current) continue;
        LitProgram& p = *current;
        setLights(p, d.variant, view, d.lights);
        setMaterial(p, d.variant, d.renderer->material, d.model);
        device_.set(p.bones, boneRows_.data() + d.firstRow, d.bones * 3);
        if (d.variant & kLitProbe) device_.set(p.probe, d.probe.data(), 6);
        if ((d.variant & kLitTextured) && d.texture != boundTexture) {
            device_.bindTexture(0, gl::TextureId{d.texture, 0, 0});
            boundTexture = d.texture;
        }
        if (cullState != int(d.mirrored)) {
            device_.cull(true, !d.mirrored);
            cullState = int(d.mirrored);
        }
        device_.drawMeshRange(d.mesh->gpu, d.firstIndex, d.indexCount);
        ++stats_.meshes;
        ++stats_.skinned;
    }
}

}  // namespace dusk
