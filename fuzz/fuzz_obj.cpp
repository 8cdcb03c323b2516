// The OBJ model parser.
#include "engine/render/mesh.h"
#include "fuzz/fuzz_support.h"

// Parses the input as an OBJ model and computes the mesh's bounds only when parsing succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    dusk::Mesh mesh;
    std::string error;
    if (dusk::parseObj(dusk::fuzz::text(data, size), mesh, error)) mesh.computeBounds();
    return 0;
}
