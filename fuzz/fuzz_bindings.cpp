// The bindings file (bindings.json in the data folder).
#include "app/controls.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    const auto file = dusk::fuzz::scratch() / "bindings.json";
    dusk::fuzz::put(file, data, size);
    dusk::Bindings bindings = duskline::defaultControls();
    bindings.loadOverrides(file);
    return 0;
}
