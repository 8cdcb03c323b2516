// Scene files and prefabs (JSON; the format is in docs/scene-format.md).
//
// A scene file is read and built into a scene that is not live yet, a little per call of
// `step`, so that a background load can report progress. References between objects are
// resolved once the whole tree exists. A broken file fails with errors that name the file,
// the object path and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/scene.h"

namespace dusk {

struct SceneError {
    std::string file;        // as given, e.g. ".../assets/scenes/MainMenu.json"
    std::string objectPath;  // "Canvas/Pause/Resume", empty for the file as a whole
    std::string field;       // "Slider.value" or "Levels[2].Objectives[0].FinishPoint"
    std::string message;
    // "FILE: object PATH: field FIELD: MESSAGE" (parts that are empty left out).
    std::string text() const;
};

class SceneBuilder {
  public:
    SceneBuilder(Scene& target, std::filesystem::path file, AssetDatabase& assets);
    ~SceneBuilder();

    // Does up to `budget` objects' worth of work. Returns true once finished, successfully or
    // not. The first call reads and parses the file.
    bool step(int budget = 1 << 30);
    // 0..1 of the whole job (read, build, resolve).
    float progress() const;
    bool failed() const;
    const std::vector<SceneError>& errors() const;

  private:
    // They build prefabs with the same machinery.
    friend GameObject* instantiatePrefab(Scene&, const std::string&, GameObject*, AssetDatabase&,
                                         std::vector<SceneError>*);
    friend std::vector<SceneError> checkAssets(const std::filesystem::path&,
                                               const std::vector<std::string>&);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Prefabs: assets/prefabs/NAME.json, an object tree in the scene-file object format.
// Instantiates the prefab under `parent` in `scene` (live or not); nullptr with errors
// logged when the prefab is missing or broken.
GameObject* instantiatePrefab(Scene& scene, const std::string& prefabName, GameObject* parent,
                              AssetDatabase& assets, std::vector<SceneError>* errors = nullptr);

// Loads every scene file and prefab under the asset folder without keeping anything and
// returns every problem found (for `duskline --check-scenes`).
std::vector<SceneError> checkAssets(const std::filesystem::path& assetsDir,
                                    const std::vector<std::string>& sceneList);

// Plain records to and from JSON through their field lists (save file, tests). Member order
// is field order. Reading overlays: members present replace fields, absent ones keep their
// value, unknown members are ignored unless `strict`; wrong types are errors.
nlohmann::ordered_json recordToJson(const std::function<void(FieldVisitor&)>& visitFields);
std::vector<std::string> recordFromJson(const nlohmann::ordered_json& json,
                                        const std::function<void(FieldVisitor&)>& visitFields,
                                        bool strict = false);

template <class T>
nlohmann::ordered_json toJson(T& record) {
    return recordToJson([&](FieldVisitor& v) { record.fields(v); });
}
template <class T>
std::vector<std::string> fromJson(const nlohmann::ordered_json& json, T& record,
                                  bool strict = false) {
    return recordFromJson(
        json, [&](FieldVisitor& v) { record.fields(v); }, strict);
}

}  // namespace dusk
