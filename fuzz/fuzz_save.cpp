// The save file's load path: read, parse, overlay, digest check and the reset it may cause.
// Writes are failed on purpose (the reset still runs up to the write), so no input costs a
// sync to disk.
#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "fuzz/fuzz_support.h"
#include "game/progress/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    static dusk::Runtime* rt = [] {
        dusk::RuntimeConfig config;
        config.dataDir = dusk::fuzz::scratch() / "data";
        auto* runtime = new dusk::Runtime(config);
        // What the game's installer does for the runtime it plays in.
        duskline::SaveLoad::BindTo(runtime);
        dusk::setWriteFaultHook(
            [](dusk::WriteStep step) { return step == dusk::WriteStep::CreateTemp; });
        return runtime;
    }();
    dusk::fuzz::put(rt->config().dataDir / duskline::SaveLoad::kFileName, data, size);
    // Every write fails, so each load would otherwise take the record held after the first.
    duskline::SaveLoad::ForgetHeldProgress();
    duskline::SaveData::SetInstance();
    duskline::SaveLoad::LoadProgress();
    duskline::SaveData& r = *duskline::SaveData::Instance();
    (void)duskline::SaveLoad::HashGenerator(duskline::SaveLoad::SaveObjectJSON());
    (void)r;
    return 0;
}
