// Loading a scene file of 2,000 objects (goal: under 20 ms): read, parse, build, resolve
// references and validate. The files are generated: groups of objects plus prefab instances
// with overrides. "Typical" is mostly props (placement and two small components) with every
// tenth object carrying a behaviour of a dozen fields, lists and references; in "Heavy" every
// object carries that behaviour. ParseOnly is the JSON library's share of the same files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/scene_file.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct BenchPoint {
    std::string label;
    glm::vec3 offset{0.0f};
    Ref<GameObject> at;
    void fields(FieldVisitor& v) {
        v("label", label);
        v("offset", offset);
        v("at", at);
    }
};

class BenchMover : public Behaviour {
    DUSK_BEHAVIOUR(BenchMover)
  public:
    bool loop = false;
    std::int32_t hits = 0;
    float speed = 0;
    std::string title;
    glm::vec3 axis{0.0f};
    glm::vec4 colour{1.0f};
    Ref<GameObject> target;
    std::vector<std::int32_t> weights;
    std::vector<BenchPoint> points;
    void fields(FieldVisitor& v) override {
        v("loop", loop);
        v("hits", hits);
        v("speed", speed);
        v("title", title);
        v("axis", axis);
        v("colour", colour);
        v("target", target);
        v("weights", weights);
        v("points", points);
    }
};

class BenchTag : public Component {
    DUSK_COMPONENT(BenchTag)
  public:
    std::int32_t id = 0;
    void fields(FieldVisitor& v) override { v("id", id); }
};

constexpr int kGroups = 20;
constexpr int kPerGroup = 89;   // + the group object: 90 per group, 1,800 in all
constexpr int kInstances = 20;  // of a 10-object prefab: 200
constexpr int kPrefabObjects = 10;

std::string itemPath(int g, int i) {
    return "Group" + std::to_string(g) + "/Item" + std::to_string(i);
}

Json mover(int g, int i) {
    return Json{{"type", "BenchMover"},
                {"loop", i % 2 == 0},
                {"hits", i},
                {"speed", 1.5 + i},
                {"title", "item " + std::to_string(i)},
                {"axis", {0, 1, 0}},
                {"colour", {0.5, 0.5, 1, 1}},
                {"target", itemPath(g, (i + 1) % kPerGroup)},
                {"weights", {1, 2, 3}},
                {"points",
                 {{{"label", "a"}, {"offset", {0, 0, 1}}, {"at", "Group" + std::to_string(g)}},
                  {{"label", "b"}, {"at", nullptr}}}}};
}

// A prop: placement and two small components (a mesh and a collider, say).
Json prop(int g, int i) {
    Json o{{"name", "Item" + std::to_string(i)}, {"position", {i, 0, g}}};
    if (i % 2) o["rotation"] = {0, i * 4, 0};
    if (i % 4 == 1) o["scale"] = {1, 2, 1};
    o["components"] = {{{"type", "BenchTag"}, {"id", i}},
                       {{"type", "BenchBox"}, {"size", {1, 2, 1}}, {"trigger", i % 7 == 0}}};
    return o;
}

Json moverObject(int g, int i) {
    return {{"name", "Item" + std::to_string(i)},
            {"tag", "Item"},
            {"position", {i, 0, g}},
            {"rotation", {0, i * 4, 0}},
            {"components", {mover(g, i)}}};
}

class BenchBox : public Component {
    DUSK_COMPONENT(BenchBox)
  public:
    glm::vec3 size{1.0f};
    bool trigger = false;
    void fields(FieldVisitor& v) override {
        v("size", size);
        v("trigger", trigger);
    }
};

// `heavyEvery`: every n-th object carries the dozen-field behaviour, the others are props.
Json sceneJson(int heavyEvery) {
    Json objects = Json::array();
    for (int g = 0; g < kGroups; ++g) {
        Json items = Json::array();
        for (int i = 0; i < kPerGroup; ++i)
            items.push_back(i % heavyEvery == 0 ? moverObject(g, i) : prop(g, i));
        objects.push_back({{"name", "Group" + std::to_string(g)}, {"children", items}});
    }
    for (int k = 0; k < kInstances; ++k)
        objects.push_back({{"prefab", "Crate"},
                           {"name", "Crate" + std::to_string(k)},
                           {"position", {k, 0, -5}},
                           {"overrides",
                            {{"Part3", {{"BenchTag", {{"id", 100 + k}}}}},
                             {".", {{"BenchMover", {{"target", itemPath(0, k)}}}}}}}});
    return Json{{"objects", objects}};
}

struct Fixture {
    fs::path dir;
    Fixture() {
        dir = fs::temp_directory_path() / ("bench_scene_load_" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "prefabs");
        registerComponent<BenchMover>();
        registerComponent<BenchTag>();
        registerComponent<BenchBox>();

        Json prefab{{"name", "Crate"}, {"components", {mover(0, 0)}}};
        prefab["components"][0]["target"] = "Part1";
        prefab["components"][0]["points"][0]["at"] = ".";
        Json parts = Json::array();
        for (int i = 0; i < kPrefabObjects - 1; ++i)
            parts.push_back({{"name", "Part" + std::to_string(i)},
                             {"position", {i, 0, 0}},
                             {"components", {{{"type", "BenchTag"}, {"id", i}}}}});
        prefab["children"] = parts;
        std::ofstream(dir / "prefabs" / "Crate.json") << prefab.dump(2);
        // Written indented, as people write scene files.
        std::ofstream(dir / "scenes" / "Typical.json") << sceneJson(10).dump(2);
        std::ofstream(dir / "scenes" / "Heavy.json") << sceneJson(1).dump(2);
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
    static Fixture fx;
    return fx;
}

std::size_t countObjects(const GameObject& o) {
    std::size_t n = 1;
    for (std::size_t i = 0; i < o.childCount(); ++i) n += countObjects(*o.child(i));
    return n;
}

// Read, parse, build, resolve and validate; the scene's teardown is not timed.
void BM_LoadScene2000(benchmark::State& state, const char* name) {
    Fixture& fx = fixture();
    AssetDatabase assets(fx.dir);
    auto file = fx.dir / "scenes" / (std::string(name) + ".json");
    std::size_t objects = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(name, 0);
        SceneBuilder builder(*scene, file, assets);
        builder.step();
        if (builder.failed()) {
            state.SkipWithError(builder.errors().front().text().c_str());
            break;
        }
        state.PauseTiming();
        objects = 0;
        for (auto& r : scene->roots()) objects += countObjects(*r);
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["file_kB"] = static_cast<double>(fs::file_size(file)) / 1024.0;
}
BENCHMARK_CAPTURE(BM_LoadScene2000, Typical, "Typical")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene2000, Heavy, "Heavy")->Unit(benchmark::kMillisecond);

// The JSON library's share: parsing the file's text into a document and freeing it.
void BM_ParseOnly2000(benchmark::State& state, const char* name) {
    std::ifstream in(fixture().dir / "scenes" / (std::string(name) + ".json"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        auto doc = Json::parse(text, nullptr, true, true);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK_CAPTURE(BM_ParseOnly2000, Typical, "Typical")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseOnly2000, Heavy, "Heavy")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dusk
