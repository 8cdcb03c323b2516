// Drawing with baked light: a scene's light map goes up once with its surfaces' meshes, each
// with its second uv; a lightmapped draw reads its light there, any other lit draw from the
// probe grid at its centre. Both stand in for the ambient light and the baked lamps, which
// the scene view then leaves out; the lamps that stay dynamic are summed over them.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/static_lighting.h"

namespace dusk {

void GlRenderer::dropBakedLighting() {
    device_.destroyTexture(baked_.lightmap);
    for (GpuMeshEntry& m : baked_.surfaces) device_.destroyMesh(m.gpu);
    baked_ = {};
}

void GlRenderer::useBakedLighting(const SceneView& view) {
    const StaticLighting* s = view.lighting;
    if (!s) {
        if (baked_.owner) dropBakedLighting();
        return;
    }
    if (s == baked_.owner && s->picture() == baked_.picture) return;
    dropBakedLighting();
    const auto started = std::chrono::steady_clock::now();
    baked_.owner = s;
    baked_.picture = s->picture();
    const BakedLighting& b = s->baked();
    Image8 img;
    std::string error;
    if (!loadImage(s->picture(), img, error))
        Log::error("Renderer: light map " + error + "; its surfaces are lit by the probes");
    else if (img.width != b.atlasWidth || img.height != b.atlasHeight)
        Log::error("Renderer: light map " + s->picture().string() + " is " +
                   std::to_string(img.width) + "x" + std::to_string(img.height) +
                   ", not the baked " + std::to_string(b.atlasWidth) + "x" +
                   std::to_string(b.atlasHeight) + "; its surfaces are lit by the probes");
    else
        baked_.lightmap =
            device_.createTexture(img.width, img.height, img.rgba.data(), 4, false, false);
    if (!baked_.lightmap.id) return;
    // The file was checked against the surfaces when the scene started: one uv per vertex.
    for (std::size_t i = 0; i < s->surfaces().size(); ++i) {
        const Mesh& mesh = *s->surfaces()[i].mesh;
        GpuMeshEntry e;
        e.asset = s->surfaces()[i].mesh;
        e.gpu = device_.createMesh(mesh.vertices.data(), mesh.vertices.size(), b.uv2[i].data(),
                                   mesh.indices.data(), mesh.indices.size());
        if (!mesh.vertices.empty()) {
            e.boundsMin = e.boundsMax = mesh.vertices.front().position;
            for (const Vertex& v : mesh.vertices) {
                e.boundsMin = glm::min(e.boundsMin, v.position);
                e.boundsMax = glm::max(e.boundsMax, v.position);
            }
        }
        baked_.surfaces.push_back(std::move(e));
    }
    char line[96];
    std::snprintf(
        line, sizeof line, " up: %dx%d, %zu surfaces, %.1f ms", b.atlasWidth, b.atlasHeight,
        baked_.surfaces.size(),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    Log::info("Renderer: light map " + s->picture().filename().string() + line);
}

const GlRenderer::GpuMeshEntry* GlRenderer::lightmappedMesh(const SceneView& view,
                                                            const MeshRenderer& r) {
    if (!view.lighting || !baked_.lightmap.id || r.lightmapSurface < 0) return nullptr;
    const auto i = std::size_t(r.lightmapSurface);
    // A copy of a still object carries the index but is not the surface it names.
    if (i >= baked_.surfaces.size() || view.lighting->surfaces()[i].renderer != &r ||
        view.lighting->surfaces()[i].mesh != r.mesh.asset())
        return nullptr;
    return &baked_.surfaces[i];
}

void GlRenderer::bakedLight(const SceneView& view, const MeshRenderer& r, const Sphere& bounds,
                            MeshDraw& d) {
    if (!view.lighting || r.material.unlit) return;
    if (lightmappedMesh(view, r)) {
        d.variant |= kLitLightmap;
        return;
    }
    probeLight(view, r.material, bounds, d.variant, d.probe);
}

void GlRenderer::probeLight(const SceneView& view, const Material& mat, const Sphere& bounds,
                            unsigned& variant, std::array<glm::vec3, 6>& probe) {
    if (!view.lighting || mat.unlit) return;
    variant |= kLitProbe;
    view.lighting->baked().probes.sample(bounds.centre, probe.data());
}

}  // namespace dusk
