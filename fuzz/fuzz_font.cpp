// The font reader, the atlas it bakes and the layout of a line of text on it.
#include "engine/render/gl/font.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    dusk::gl::Font font;
    std::string error;
    if (!font.loadBytes(dusk::fuzz::text(data, size), "fuzz.ttf", error)) return 0;
    dusk::DrawText run;
    run.text = "Rank 12 \xc3\xa9 Coins: 1500\nMission";
    run.max = {160, 60};
    run.pixelSize = 16;
    int pixelSize = 0;
    font.layout(run, pixelSize);
    return 0;
}
