// The PNG decoder.
#include "engine/render/gl/image_io.h"
#include "fuzz/fuzz_support.h"

// Decodes the input as a PNG; the result is ignored, since a rejected image is no failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    dusk::Image8 image;
    std::string error;
    dusk::decodePng(dusk::fuzz::text(data, size), "fuzz.png", image, error);
    return 0;
}
