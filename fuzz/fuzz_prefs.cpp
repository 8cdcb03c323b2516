// The preference store's reader, and the keys the game reads from it.
#include "engine/core/prefs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    const auto file = dusk::fuzz::scratch() / "prefs.txt";
    dusk::fuzz::put(file, data, size);
    dusk::PrefStore store;
    store.open(file);
    for (const char* key : {"RankPowerValue", "PistolDamage", "Gun67", "normal_sensitive"}) {
        (void)store.getInt(key);
        (void)store.getFloat(key);
    }
    return 0;
}
