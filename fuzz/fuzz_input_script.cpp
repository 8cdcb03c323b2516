// The input-script parser, and the replay of what it accepts.
#include "engine/input/input_script.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    std::string error;
    auto script = dusk::InputScript::parse(dusk::fuzz::text(data, size), "fuzz.txt", &error);
    if (script) {
        dusk::Input input;
        script->apply(script->endTime(), input, [](std::string_view) {});
    }
    return 0;
}
