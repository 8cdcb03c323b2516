// `duskline-lightbake`: loads a scene as the game does (the level its save file opens) and
// bakes its light into assets/lightmaps/SCENE.KEY.lightmap and .png. tools/lightbake/bake
// runs it for every scene and level.
//   duskline-lightbake --scene NAME --data-dir DIR [--assets-dir DIR] [--threads N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/render/gl/image_io.h"
#include "engine/render/static_lighting.h"
#include "game/game.h"
#include "game/level/scenes.h"
#include "tools/lightbake/lightbake.h"

int main(int argc, char** argv) {
    duskline::Options o;
    o.headless = true;
    lightbake::Settings settings;
    std::filesystem::path assets = DUSKLINE_ASSETS_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--scene")
            o.scene = value;
        else if (flag == "--data-dir")
            o.dataDir = value;
        else if (flag == "--assets-dir")
            assets = value;
        else if (flag == "--threads")
            settings.threads = std::max(1, std::atoi(value.c_str()));
        else {
            std::cerr << "duskline-lightbake: unknown option " << flag << "\n";
            return 2;
        }
    }
    if (o.scene.empty() || o.dataDir.empty() || argc % 2 == 0) {
        std::cerr << "usage: duskline-lightbake --scene NAME --data-dir DIR [--assets-dir DIR]"
                     " [--threads N]\n";
        return 2;
    }
    // A menu's backdrop changes with what the player chose (the figure on show): it is lit
    // at draw time, as it always was.
    if (duskline::sceneRole(o.scene) == duskline::SceneRole::Menu) {
        std::printf("%s: a menu, not baked\n", o.scene.c_str());
        return 0;
    }
    duskline::registerComponents();
    duskline::Session session(o, assets, o.dataDir, std::nullopt);
    if (int code = session.start(o.scene); code != 0) return code;
    // The game's behaviours start and place the level in the first frames; the scene's own
    // lighting looks for its bake at its first fixed step, after them, and so does this.
    for (int i = 0; i < 4; ++i) session.rt.frame(o.dt);
    const dusk::Scene* scene = session.rt.activeScene();
    if (!scene) return 1;
    const dusk::LightScene light = dusk::gatherLightScene(*scene);
    std::size_t lit = 0;
    for (const auto& s : light.surfaces) lit += s.lightmapped;
    if (lit == 0) {
        std::printf("%s: no still flat surfaces, nothing to bake\n", o.scene.c_str());
        return 0;
    }
    const auto started = std::chrono::steady_clock::now();
    lightbake::Result r = lightbake::bake(light, settings);
    if (!r.error.empty()) {
        std::cerr << "duskline-lightbake: " << o.scene << ": " << r.error << "\n";
        return 1;
    }
    r.baked.key = dusk::lightBakeKey(light);
    const auto file = dusk::bakedLightingPath(assets, o.scene, r.baked.key);
    if (std::string e = dusk::writeBakedLighting(file, r.baked); !e.empty()) {
        std::cerr << "duskline-lightbake: " << e << "\n";
        return 1;
    }
    dusk::Image8 img;
    img.width = r.baked.atlasWidth;
    img.height = r.baked.atlasHeight;
    img.rgba = std::move(r.rgba);
    std::string error;
    if (!dusk::writePng(dusk::bakedLightmapPicture(file), img, error)) {
        std::cerr << "duskline-lightbake: " << error << "\n";
        return 1;
    }
    std::printf(
        "%s: %zu surfaces in %d charts at %.2f texels a metre on %dx%d, %zu lamps, "
        "%dx%dx%d probes, %.1f s -> %s\n",
        o.scene.c_str(), lit, r.charts, double(r.texelsPerMetre), img.width, img.height,
        light.lights.size(), r.baked.probes.size.x, r.baked.probes.size.y, r.baked.probes.size.z,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
        file.filename().string().c_str());
    return 0;
}
