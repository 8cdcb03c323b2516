// The scene-file loader, with every component of the game registered, given the input as a
// scene file (DUSKLINE_FUZZ_AS=scene, the default) or as a prefab (fuzz_prefab).
#include <cstdlib>

#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "fuzz/fuzz_support.h"
#include "game/game.h"

#ifndef DUSKLINE_FUZZ_PREFAB
#define DUSKLINE_FUZZ_PREFAB 0
#endif

namespace {

// An asset folder of the shipped assets with the input in place of one scene and prefab:
// the real sounds, textures and prefabs are there to be referred to.
const std::filesystem::path& assets() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        const fs::path dir = dusk::fuzz::scratch() / "assets";
        const fs::path shipped = DUSKLINE_ASSETS_DIR;
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "prefabs");
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(shipped, ec)) {
            const auto name = e.path().filename();
            if (name == "scenes" || name == "prefabs") continue;
            fs::create_directory_symlink(e.path(), dir / name, ec);
        }
        for (const auto& e : fs::directory_iterator(shipped / "prefabs", ec))
            fs::create_symlink(e.path(), dir / "prefabs" / e.path().filename(), ec);
        return dir;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dusk::fuzz::Round round;
    static dusk::Runtime* rt = [] {
        duskline::registerComponents();
        dusk::RuntimeConfig config;
        config.assetsDir = assets();
        return new dusk::Runtime(config);
    }();
    (void)rt;
    dusk::AssetDatabase db(assets());  // fresh each time: nothing cached from the last input
    if (DUSKLINE_FUZZ_PREFAB) {
        dusk::fuzz::put(assets() / "prefabs" / "FuzzInput.json", data, size);
        dusk::Scene scene("Fuzz", 0);
        std::vector<dusk::SceneError> errors;
        dusk::instantiatePrefab(scene, "FuzzInput", nullptr, db, &errors);
        for (const auto& e : errors) dusk::Log::error(e.text());
    } else {
        dusk::fuzz::put(assets() / "scenes" / "FuzzInput.json", data, size);
        dusk::Scene scene("FuzzInput", 0);
        dusk::SceneBuilder builder(scene, assets() / "scenes" / "FuzzInput.json", db);
        for (int guard = 0; !builder.step(64) && guard < 1000000; ++guard) {
        }
        for (const auto& e : builder.errors()) dusk::Log::error(e.text());
    }
    return 0;
}
