// The skinned mesh reader (.skin.json), and the posed bounds of what it accepts.
#include "engine/render/skinned_mesh.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    dusk::SkinnedMesh mesh;
    std::string error;
    if (dusk::parseSkinnedMesh(dusk::fuzz::text(data, size), mesh, error)) {
        // Everything it accepted must be safe to index: every level, joint and bone.
        for (std::size_t i = 0; i < mesh.lods.size(); ++i) (void)mesh.lodFor(float(i));
        mesh.computeBounds();
    }
    return 0;
}
