// Scene files, prefabs and JSON records: what a good file builds, the one precise error each
// kind of broken file gives, and records to and from JSON.
#include "engine/core/scene_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {

// A file spells these by name, so Good.json's mood arrives as Mood::Alert and a round trip writes
// Mood::Panic as "Panic".
enum class Mood { Calm, Alert, Panic };
template <>
struct EnumNames<Mood> {
    // The names stand in the order of the enumerators, "Alert" at index 1 like Mood::Alert. The
    // bad enumerator case also quotes them in this order, so a new enumerator needs its name here
    // at the same place and that message updated.
    static constexpr std::array names{"Calm", "Alert", "Panic"};
};

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Three steps up from this source file (core, engine, tests) and then down gives tests/data.
// Moving this file to another depth breaks the path.
const fs::path kData = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";

// An asset with no content. The loader registered in SetUpTestSuite makes one from its name alone,
// so no clip file has to exist on disk.
struct TestClip : Asset {
    static constexpr const char* assetKind = "testclip";
};

// A plain Component and not a Behaviour, which the case "enabled on a plain component" relies on:
// an "enabled" member is refused for this type.
class Marker : public Component {
    DUSK_COMPONENT(Marker)
  public:
    std::int32_t id = 0;
    void fields(FieldVisitor& v) override { v("id", id); }
};

// A record that lives inside a list and holds a reference of its own. It gives the tests nested
// field paths such as Probe.route[1].label and references that must be resolved within list
// elements.
struct Waypoint {
    std::string label;
    glm::vec3 offset{0.0f};
    Ref<GameObject> marker;
    void fields(FieldVisitor& v) {
        v("label", label);
        v("offset", offset);
        v("marker", marker);
    }
};

// A field of every kind.
class Probe : public Behaviour {
    DUSK_BEHAVIOUR(Probe)
  public:
    bool flag = false;
    std::int32_t count = 0;
    float speed = 0;
    double precise = 0;
    std::string text;
    glm::vec2 v2{0.0f};
    glm::vec3 v3{0.0f};
    glm::vec4 colour{0.0f};
    glm::quat turn{1, 0, 0, 0};
    Mood mood = Mood::Calm;
    Ref<GameObject> target;
    Ref<Marker> marker;
    AssetRef<TestClip> clip;
    std::vector<std::int32_t> numbers;
    std::vector<Waypoint> route;

    // What set-up saw, for instantiatePrefab into a live scene.
    int countAtAwake = -1;
    // Neither of these two members is passed to the visitor in fields, so a file can't set them;
    // they change in awake alone. The -1 above tells "awake has not run" apart from a count of 0,
    // the default, and 1, the prefab's value.
    GameObject* targetAtAwake = nullptr;
    void awake() override {
        countAtAwake = count;
        targetAtAwake = target.get();
    }

    // The strings are the member names in the JSON and also the tail of the paths in errors, as in
    // "Probe.count". Renaming one here breaks the data files and the expected errors below, even
    // if the C++ member keeps its name.
    void fields(FieldVisitor& v) override {
        v("flag", flag);
        v("count", count);
        v("speed", speed);
        v("precise", precise);
        v("text", text);
        v("v2", v2);
        v("v3", v3);
        v("colour", colour);
        v("turn", turn);
        v("mood", mood);
        v("target", target);
        v("marker", marker);
        v("clip", clip);
        v("numbers", numbers);
        v("route", route);
    }
};

// Its validate runs once references are resolved.
class Needy : public Component {
    DUSK_COMPONENT(Needy)
  public:
    Ref<GameObject> partner;
    void fields(FieldVisitor& v) override { v("partner", partner); }
    // A problem that starts with a field name and a colon is reported on that field: "partner: not
    // itself" becomes field Needy.partner with message "not itself". "needs a partner" has no such
    // prefix and is reported on Needy as a whole.
    void validate(std::vector<std::string>& problems) const override {
        if (!partner) problems.push_back("needs a partner");
        // The null test comes first because an unset partner, already reported above, has no name
        // to read.
        if (partner && partner->name == "Self") problems.push_back("partner: not itself");
    }
};

class SceneFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        registerComponent<Marker>();
        registerComponent<Probe>();
        registerComponent<Needy>();
        // This loader knows two names and returns null for others without filling in its error
        // string. The "missing asset" case still expects "nosuch" in the message, so the name has
        // to be put there by the code that asked for the asset.
        AssetDatabase::registerKind(
            TestClip::assetKind,
            [](const fs::path&, const std::string& name, std::string&) -> std::shared_ptr<Asset> {
                if (name == "beep" || name == "boom") return std::make_shared<TestClip>();
                return nullptr;
            });
    }

    void SetUp() override {
        // The process id and the test name keep apart tests that run at the same time in separate
        // processes.
        tmp = fs::temp_directory_path() /
              ("scene_file_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown could have left a folder with the same name, and its
        // stale files would change what a test sees.
        fs::remove_all(tmp);
        fs::create_directories(tmp / "scenes");
        fs::create_directories(tmp / "prefabs");
        // The copy is flat, and copy_file throws on a directory, so data/prefabs must hold plain
        // files directly. A test that wants a subfolder makes it itself, as the one with
        // prefabs/ui/Panel.json does.
        for (auto& e : fs::directory_iterator(kData / "prefabs"))
            fs::copy_file(e.path(), tmp / "prefabs" / e.path().filename());
    }
    void TearDown() override { fs::remove_all(tmp); }

    // Creates missing folders and replaces an existing file. The stream is a temporary that closes
    // at the end of its statement, so the text is on disk before a following build reads it.
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((tmp / rel).parent_path());
        std::ofstream(tmp / rel) << text;
    }

    // Builds a scene file completely; returns its errors.
    std::vector<SceneError> build(Scene& scene, const fs::path& assetsDir, const std::string& name,
                                  int budget = 1 << 30) {
        // The database ends with this call, yet the caller may go on to look at the scene.
        // GoodFileBuildsTheTree reads p->clip afterwards, so an AssetRef has to stay usable
        // without the database that filled it.
        AssetDatabase db(assetsDir);
        SceneBuilder b(scene, assetsDir / "scenes" / (name + ".json"), db);
        // step returns true once the build is over, whether it worked or not. The guard stops
        // after 100000 calls, so a builder that made no progress would end the loop instead of
        // hanging the test run. The default budget of 1 << 30 is far beyond the size of these
        // files; a small one spreads the work over many steps.
        for (int guard = 0; !b.step(budget) && guard < 100000; ++guard) {
        }
        EXPECT_EQ(b.failed(), !b.errors().empty());
        return b.errors();
    }
    // For tests that look at the errors alone: the scene is destroyed on return, so nothing may
    // keep a pointer into it.
    std::vector<SceneError> buildText(const std::string& text) {
        write("scenes/T.json", text);
        Scene scene("T", 0);
        return build(scene, tmp, "T");
    }

    fs::path tmp;
};

template <class T>
T* comp(GameObject* o) {
    // Accepts null, so the result of a failed findPath can be passed straight in. The caller then
    // gets a null component to check.
    return o ? o->getComponent<T>() : nullptr;
}

// ---------------------------------------------------------------- a good file

TEST_F(SceneFileTest, GoodFileBuildsTheTree) {
    Scene scene("Good", 0);
    auto errors = build(scene, kData, "Good");
    // Lists every error in the test output first, because the assertion on the next line ends the
    // test and would tell no more than that the list wasn't empty.
    for (auto& e : errors) ADD_FAILURE() << e.text();
    ASSERT_TRUE(errors.empty());

    // Roots and children in file order; instance names from the file or the prefab.
    std::vector<std::string> roots;
    for (auto& r : scene.roots()) roots.push_back(r->name);
    EXPECT_EQ(roots, (std::vector<std::string>{"World", "Player", "Guard1", "Guard", "Squad1"}));
    GameObject* world = scene.findPath("World");
    // An assertion that stops the test, since the two lines below index the children.
    ASSERT_EQ(world->childCount(), 2u);
    EXPECT_EQ(world->child(0)->name, "Spawn");
    EXPECT_EQ(world->child(1)->name, "Hidden");

    // Placement and flags.
    GameObject* spawn = scene.findPath("World/Spawn");
    EXPECT_EQ(spawn->tag, "Respawn");
    EXPECT_EQ(spawn->localPosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(spawn->localScale, glm::vec3(2));
    glm::vec3 fwd = spawn->localRotation * glm::vec3(0, 0, 1);  // yaw 90: +Z turns to +X
    EXPECT_NEAR(fwd.x, 1.0f, 1e-5f);
    EXPECT_NEAR(fwd.z, 0.0f, 1e-5f);
    GameObject* hidden = scene.findPath("World/Hidden");
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(hidden->layer, 5);
    // An object's own flag is separate from its effective state: the child still says active, but
    // its inactive parent switches it off in the hierarchy.
    EXPECT_TRUE(hidden->child(0)->activeSelf());
    EXPECT_FALSE(hidden->child(0)->activeInHierarchy());
    EXPECT_EQ(world->tag, "Untagged");

    // Every kind of field.
    auto* p = comp<Probe>(scene.findPath("Player"));
    ASSERT_TRUE(p);
    // Probe is a Behaviour, so unlike Marker it takes "enabled" from the file.
    EXPECT_FALSE(p->enabled());
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -42);
    EXPECT_EQ(p->speed, 2.0f);
    EXPECT_EQ(p->precise, 0.25);
    EXPECT_EQ(p->text, "hello");
    EXPECT_EQ(p->v2, glm::vec2(1, 2));
    EXPECT_EQ(p->v3, glm::vec3(1, 2, 3));
    // These fractions are powers of two and exact in a float, so plain equality works. The rotated
    // vectors above and below go through trigonometry and need a tolerance.
    EXPECT_EQ(p->colour, glm::vec4(0.5f, 0.25f, 0.125f, 1));
    glm::vec3 up = p->turn * glm::vec3(0, 1, 0);  // pitch 90 about X: +Y turns to +Z
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    EXPECT_EQ(p->mood, Mood::Alert);
    EXPECT_EQ(p->target.get(), spawn);
    EXPECT_EQ(p->marker.get(), comp<Marker>(spawn));
    ASSERT_TRUE(p->clip);
    EXPECT_EQ(p->clip.name(), "beep");
    EXPECT_EQ(p->numbers, (std::vector<std::int32_t>{3, 1, 2}));
    ASSERT_EQ(p->route.size(), 2u);
    EXPECT_EQ(p->route[0].label, "a");
    // The target is a child of the very object that holds the component, so it can't be found
    // while that component is being read. References have to wait until all the objects exist.
    EXPECT_EQ(p->route[0].marker.get(), scene.findPath("Player/Eye"));  // a later object
    EXPECT_EQ(p->route[1].offset, glm::vec3(0, 1, 0));
    EXPECT_FALSE(p->route[1].marker);
}

TEST_F(SceneFileTest, PrefabInstancesWithOverrides) {
    Scene scene("Good", 0);
    ASSERT_TRUE(build(scene, kData, "Good").empty());
    GameObject* g1 = scene.findPath("Guard1");
    GameObject* g2 = scene.findPath("Guard");
    ASSERT_TRUE(g1 && g2);

    // Instance placement and overrides; the other instance keeps the prefab's values.
    EXPECT_EQ(g1->localPosition, glm::vec3(10, 0, 0));
    EXPECT_EQ(g1->tag, "Enemy");
    EXPECT_EQ(g2->tag, "Soldier");
    // The override reaches one instance: 30 rounds in Guard1, while Guard still has 12. If it were
    // written into prefab data shared by both, the second check would fail.
    EXPECT_EQ(comp<Probe>(g1->find("Gun"))->count, 30);
    EXPECT_EQ(comp<Probe>(g2->find("Gun"))->count, 12);
    EXPECT_EQ(comp<Probe>(g1->find("Gun"))->target.get(), scene.findPath("World/Spawn"));
    // An overridden list of records: element 0 overlays the prefab's, the rest are new.
    const auto& route = comp<Probe>(g1->find("Gun"))->route;
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[0].label, "own");
    EXPECT_EQ(route[0].marker.get(), scene.findPath("World/Spawn"));
    EXPECT_EQ(route[1].label, "new");
    EXPECT_FALSE(route[1].marker);
    EXPECT_EQ(route[2].marker.get(), scene.findPath("Player"));
    // Compare with Guard1, whose element 0 was pointed at World/Spawn: without an override the
    // prefab's reference leads to the root of its own instance. at(0) throws on an empty list,
    // where [0] would be undefined.
    EXPECT_EQ(comp<Probe>(g2->find("Gun"))->route.at(0).marker.get(), g2);
    // Extra children of an instance come after the prefab's own.
    ASSERT_EQ(g1->childCount(), 2u);
    EXPECT_EQ(g1->child(1)->name, "Badge");

    // References inside a prefab point into their own instance.
    for (GameObject* g : {g1, g2}) {
        // Both instances come from one prefab, so a reference resolved once and then shared would
        // pass for one of them and fail for the other.
        auto* root = comp<Probe>(g);
        EXPECT_EQ(root->count, 1);
        EXPECT_EQ(root->target.get(), g->find("Gun"));
        EXPECT_EQ(root->marker.get(), comp<Marker>(g->find("Gun/Sight")));
    }
    EXPECT_EQ(comp<Probe>(g2->find("Gun"))->target.get(), g2);

    // A prefab in a prefab: the outer prefab's override points at its own other instance.
    GameObject* squad = scene.findPath("Squad1");
    ASSERT_EQ(squad->childCount(), 2u);
    // This line and the next expect the same object for different reasons. Lead's gun is
    // redirected to Rear by the squad's override, while Rear's gun has the prefab's own target,
    // the root of its instance, which here is Rear.
    EXPECT_EQ(comp<Probe>(squad->find("Lead/Gun"))->target.get(), squad->find("Rear"));
    EXPECT_EQ(comp<Probe>(squad->find("Rear/Gun"))->target.get(), squad->find("Rear"));
    EXPECT_EQ(comp<Probe>(squad->find("Lead"))->target.get(), squad->find("Lead/Gun"));
}

TEST_F(SceneFileTest, ProgressRisesStepByStepToOne) {
    Scene scene("Good", 0);
    AssetDatabase db(kData);
    SceneBuilder b(scene, kData / "scenes" / "Good.json", db);
    EXPECT_EQ(b.progress(), 0.0f);
    float last = 0.0f;
    int steps = 0;
    bool done = false;
    while (!done) {
        // A budget of 1 gives the finest steps, so progress is seen at every point where a build
        // can pause.
        done = b.step(1);
        ++steps;
        EXPECT_GE(b.progress(), last);
        last = b.progress();
        if (!done) {
            // Exactly 1.0 is kept for the finished build. A loading screen that waits for 1.0
            // would otherwise go on while references were still open.
            EXPECT_LT(last, 1.0f);
        }
    }
    EXPECT_EQ(last, 1.0f);
    EXPECT_FALSE(b.failed());
    EXPECT_GT(steps, 20);  // one object per step: the file makes over 20
    // References must come out the same when the build is cut into many steps. This one is the
    // hardest in the file, an override inside a prefab within a prefab.
    EXPECT_EQ(comp<Probe>(scene.findPath("Squad1/Lead/Gun"))->target.get(),
              scene.findPath("Squad1/Rear"));
}

// ---------------------------------------------------------------- broken files

struct BrokenCase {
    std::string what;
    std::string scene;      // text of scenes/T.json
    std::string extraFile;  // another file to write first ("prefabs/X.json"), or empty
    std::string extraText;
    std::string file;  // the file the error names (its file name)
    std::string objectPath;
    std::string field;
    // Matched as a substring, so a message may gain words around this part without breaking the
    // case.
    std::string message;  // a part of the message
};

// Wraps the text as a scene's objects list. The text may hold several objects separated by commas,
// as in the case with two instances of Bad.
std::string obj(const std::string& inner) {
    return "{\"objects\": [" + inner + "]}";
}

TEST_F(SceneFileTest, EachBrokenFileGivesOnePreciseError) {
    // An unfinished fragment: each use adds a field and closes three levels. With "count": 1.5}]}
    // it becomes {"name": "P", "components": [{"type": "Probe", "count": 1.5}]}.
    const std::string probe = R"({"name": "P", "components": [{"type": "Probe", )";
    // Each case breaks one thing in an otherwise good file.
    const std::vector<BrokenCase> cases = {
        {"bad JSON", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}", "", "", "T.json", "",
         "", "line 3, column"},
        {"truncated", R"({"objects": [{"name": "A")", "", "", "T.json", "", "", "bad JSON"},
        {"number beyond any field", obj(R"({"name": "A", "position": [1e400, 0, 0]})"), "", "",
         "T.json", "", "", "bad JSON: number overflow parsing '1e400'"},
        {"top level is a list", "[1, 2]", "", "", "T.json", "", "",
         "holds an object with an \"objects\" list"},
        {"unknown top-level member", R"({"objects": [], "lights": 1})", "", "", "T.json", "",
         "lights", "unknown field"},
        {"unknown component", obj(R"({"name": "A", "components": [{"type": "Nope"}]})"), "", "",
         "T.json", "A", "components[0]", "unknown component type \"Nope\""},
        {"unknown object field", obj(R"({"name": "A", "positon": [0, 0, 0]})"), "", "", "T.json",
         "A", "positon", "unknown field"},
        {"unknown component field", obj(probe + R"("cuont": 1}]})"), "", "", "T.json", "P",
         "Probe.cuont", "unknown field"},
        {"float for an int", obj(probe + R"("count": 1.5}]})"), "", "", "T.json", "P",
         "Probe.count", "expected a whole number, got 1.5"},
        {"int out of range", obj(probe + R"("count": 3000000000}]})"), "", "", "T.json", "P",
         "Probe.count", "out of range"},
        {"wrong type deep in a list", obj(probe + R"("route": [{"label": "a"}, {"label": 5}]}]})"),
         "", "", "T.json", "P", "Probe.route[1].label", "expected text, got 5"},
        {"unknown field in a record in a list", obj(probe + R"("route": [{"lable": "a"}]}]})"), "",
         "", "T.json", "P", "Probe.route[0].lable", "unknown field"},
        {"short vector", obj(probe + R"("v3": [1, 2]}]})"), "", "", "T.json", "P", "Probe.v3",
         "expected a list of 3 numbers"},
        {"bad enumerator", obj(probe + R"("mood": "Sleepy"}]})"), "", "", "T.json", "P",
         "Probe.mood", "expected one of Calm, Alert, Panic; got \"Sleepy\""},
        {"dangling reference", obj(probe + R"("target": "P/Nobody"}]})"), "", "", "T.json", "P",
         "Probe.target", "nothing named \"Nobody\" in \"P\""},
        {"reference to an object without the component", obj(probe + R"("marker": "P"}]})"), "", "",
         "T.json", "P", "Probe.marker", "object \"P\" has no Marker component"},
        {"\".\" in a scene file", obj(probe + R"("target": "."}]})"), "", "", "T.json", "P",
         "Probe.target", "only meaningful in a prefab"},
        {"missing asset", obj(probe + R"("clip": "nosuch"}]})"), "", "", "T.json", "P",
         "Probe.clip", "\"nosuch\""},
        {"enabled on a plain component",
         obj(R"({"name": "A", "components": [{"type": "Marker", "enabled": false}]})"), "", "",
         "T.json", "A", "Marker.enabled", "only behaviours"},
        {"bad rotation", obj(R"({"name": "A", "rotation": "up"})"), "", "", "T.json", "A",
         "rotation", "Euler degrees"},
        {"missing name", obj(R"({"name": "A", "children": [{"tag": "x"}]})"), "", "", "T.json", "A",
         "children[0]", "missing \"name\""},
        {"slash in a name", obj(R"({"name": "A/B"})"), "", "", "T.json", "objects[0]", "name",
         "can not contain '/'"},
        {"failed validation", obj(R"({"name": "A", "components": [{"type": "Needy"}]})"), "", "",
         "T.json", "A", "Needy", "needs a partner"},
        {"failed validation naming its field",
         obj(R"({"name": "Self", "components": [{"type": "Needy", "partner": "Self"}]})"), "", "",
         "T.json", "Self", "Needy.partner", "not itself"},
        // A component whose field is broken is not asked to check itself as well.
        {"dangling reference, no validation after it",
         obj(R"({"name": "A", "components": [{"type": "Needy", "partner": "B"}]})"), "", "",
         "T.json", "A", "Needy.partner", "no root object named \"B\""},
        {"missing prefab", obj(R"({"prefab": "Ghost", "name": "G"})"), "", "", "T.json", "G",
         "prefab", "missing prefab \"Ghost\""},
        {"override of a missing object", obj(R"({"prefab": "Guard", "overrides": {"Gn": {}}})"), "",
         "", "T.json", "Guard", "overrides.Gn", "in prefab Guard"},
        {"override of a missing component",
         obj(R"({"prefab": "Guard", "overrides": {"Gun": {"Marker": {}}}})"), "", "", "T.json",
         "Guard/Gun", "Marker", "has no Marker component"},
        {"override with an unknown field",
         obj(R"({"prefab": "Guard", "overrides": {"Gun": {"Probe": {"bogus": 1}}}})"), "", "",
         "T.json", "Guard/Gun", "Probe.bogus", "unknown field"},
        {"dangling reference in an override",
         obj(R"({"prefab": "Guard", "overrides": {"Gun": {"Probe": {"target": "Guard/Nope"}}}})"),
         "", "", "T.json", "Guard/Gun", "Probe.target", "nothing named \"Nope\""},
        // Two instances of a broken prefab: its problem shows once, named in the prefab.
        {"broken reference in a prefab", obj(R"({"prefab": "Bad"}, {"prefab": "Bad"})"),
         "prefabs/Bad.json",
         R"({"name": "Bad", "children": [{"name": "In", "components": [{"type": "Probe", "target": "Out"}]}]})",
         "Bad.json", "Bad/In", "Probe.target", "nothing named \"Out\" in \"Bad\""},
        {"bad JSON in a prefab", obj(R"({"prefab": "Bad"})"), "prefabs/Bad.json", R"({"name": )",
         "Bad.json", "", "", "bad JSON"},
        {"prefab cycle", obj(R"({"prefab": "Loop1"})"), "prefabs/Loop1.json",
         R"({"name": "L1", "children": [{"prefab": "Loop2"}]})", "Loop2.json", "L2/L1", "prefab",
         "prefab cycle: Loop1 -> Loop2 -> Loop1"},
    };
    // The other half of the prefab cycle. Its case writes Loop1, which places Loop2, which places
    // Loop1 again. The loop closes while Loop2.json is being read, hence an error that names that
    // file and the path L2/L1.
    write("prefabs/Loop2.json", R"({"name": "L2", "children": [{"prefab": "Loop1"}]})");
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the Bad.json of an earlier case, so that each case sees just the extra file
        // it asks for. Removing a file that isn't there is no error.
        fs::remove(tmp / "prefabs" / "Bad.json");
        if (!c.extraFile.empty()) write(c.extraFile, c.extraText);
        auto errors = buildText(c.scene);
        // The streamed text is evaluated on failure alone, so errors[1] isn't touched when there
        // is exactly one error. With two or more it shows the first surplus one. A wrong count
        // ends the whole test, while the checks below let the remaining cases run.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[1].text());
        const SceneError& e = errors.front();
        // Just the file name is compared, because the folder in front of it differs from run to
        // run.
        EXPECT_EQ(fs::path(e.file).filename(), c.file);
        EXPECT_EQ(e.objectPath, c.objectPath);
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        EXPECT_NE(e.text().find(e.message), std::string::npos);
    }
}

TEST_F(SceneFileTest, AFolderInPlaceOfAFileIsAnErrorNamingIt) {
    fs::create_directories(tmp / "scenes" / "T.json");
    Scene scene("T", 0);
    auto errors = build(scene, tmp, "T");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text(), (tmp / "scenes" / "T.json").string() + ": not a file");
    // The folder has to go before buildText, which writes a regular file under the same name. The
    // second half then has a good scene whose prefab is the folder.
    fs::remove(tmp / "scenes" / "T.json");
    fs::create_directories(tmp / "prefabs" / "Hollow.json");
    errors = buildText(obj(R"({"prefab": "Hollow"})"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text(), (tmp / "prefabs" / "Hollow.json").string() + ": not a file");
}

TEST_F(SceneFileTest, ErrorTextNamesFileObjectAndField) {
    // The members are file, object path, field and message. An empty object path or field drops
    // its whole part, label included, as the second check shows.
    SceneError e{"a/T.json", "Canvas/Ok", "Button.target", "no object"};
    EXPECT_EQ(e.text(), "a/T.json: object Canvas/Ok: field Button.target: no object");
    EXPECT_EQ((SceneError{"a/T.json", "", "", "missing scene file"}.text()),
              "a/T.json: missing scene file");
}

TEST_F(SceneFileTest, CollectsEveryProblemOfAFile) {
    auto errors = buildText(obj(R"({"name": "A", "components": [{"type": "Nope"}]},
        {"name": "B", "components": [{"type": "Probe", "count": "x", "target": "Z"}],
         "children": [{"name": "C", "scale": 2}]})"));
    std::vector<std::string> fields;
    for (auto& e : errors) fields.push_back(e.objectPath + " " + e.field);
    // Errors come in reading order, parents before children, but B's dangling target is last
    // although it stands beside "count" in the file. References are resolved in a later pass,
    // which still runs after the first pass has found problems.
    EXPECT_EQ(fields, (std::vector<std::string>{"A components[0]", "B Probe.count", "B/C scale",
                                                "B Probe.target"}));
}

TEST_F(SceneFileTest, NeverCrashesOnDamagedFiles) {
    std::ifstream in(kData / "scenes" / "Good.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string good = ss.str();
    // Small texts that are empty, of the wrong type or of the wrong shape, then 100000 open
    // brackets, which would exhaust the stack of a reader that recursed without a limit.
    std::vector<std::string> inputs = {"",
                                       "null",
                                       "3",
                                       "\"x\"",
                                       "{}",
                                       "{\"objects\": 5}",
                                       "{\"objects\": [5, null, []]}",
                                       std::string(100000, '[')};
    std::string deep = "{\"name\": \"A\"}";
    // Each round wraps the text in one more parent, so the result is valid JSON with 301 objects
    // nested in one another.
    for (int i = 0; i < 300; ++i) deep = "{\"name\": \"A\", \"children\": [" + deep + "]}";
    inputs.push_back(obj(deep));
    // Cuts the good file after 0, 7, 14 and so on characters, to end it inside strings, numbers
    // and lists alike.
    for (std::size_t n = 0; n < good.size(); n += 7) inputs.push_back(good.substr(0, n));
    // The fixed seed gives the same damaged files on each run, so a failure can be repeated. The
    // standard fixes the output of mt19937 but not that of its distributions, which is why the
    // picks below use a plain remainder.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        std::string s = good;
        // Puts one of twelve characters, mostly JSON punctuation, at a random place. Three such
        // changes may hit the same place or leave the character as it was, so the text can still
        // be valid.
        for (int k = 0; k < 3; ++k) s[rng() % s.size()] = "{}[]\",:0a-. "[rng() % 12];
        inputs.push_back(s);
    }
    // Broken input goes through a scene whose prefabs are the good ones.
    for (auto& text : inputs) {
        write("scenes/T.json", text);
        Scene scene("T", 0);
        // The budget of 3 makes a build stop and resume often, so errors also turn up in later
        // steps and not just in the first.
        auto errors = build(scene, tmp, "T", 3);
        // Errors are demanded for the short inputs alone. A cut in the first half leaves the JSON
        // unclosed, but one near the end may lose no more than trailing white space, and a
        // randomly changed text, which keeps its full length, may still be a good scene.
        if (text.size() < good.size() / 2) {
            EXPECT_FALSE(errors.empty()) << text.substr(0, 60);
        }
    }
}

// ---------------------------------------------------------------- prefabs and checks

TEST_F(SceneFileTest, InstantiatePrefabIntoALiveScene) {
    RuntimeConfig cfg;
    cfg.assetsDir = kData;
    Runtime rt(cfg);
    Scene& scene = rt.createEmptyScene("Live");
    GameObject* holder = rt.createObject("Holder");

    std::vector<SceneError> errors;
    GameObject* g = instantiatePrefab(scene, "Guard", holder, rt.assets(), &errors);
    ASSERT_TRUE(g) << (errors.empty() ? "" : errors[0].text());
    EXPECT_EQ(g->parent(), holder);
    EXPECT_EQ(g->scene(), &scene);
    // Set-up ran once the fields and references were in place.
    auto* p = comp<Probe>(g);
    // The prefab's root has a count of 1. Had awake run before the fields were read, this would be
    // 0, and -1 if it had not run at all.
    EXPECT_EQ(p->countAtAwake, 1);
    EXPECT_EQ(p->targetAtAwake, g->find("Gun"));

    // With no parent given, the new object would become a root, so anything left over from the
    // failure would raise the root count checked below.
    EXPECT_EQ(instantiatePrefab(scene, "Ghost", nullptr, rt.assets(), &errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(fs::path(errors[0].file).filename(), "Ghost.json");
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "missing prefab \"Ghost\""));
    // The one root is Holder; the guard made earlier hangs under it.
    EXPECT_EQ(scene.roots().size(), 1u);  // nothing left behind
}

TEST_F(SceneFileTest, CheckAssetsReportsScenesAndUnusedPrefabs) {
    fs::copy_file(kData / "scenes" / "Good.json", tmp / "scenes" / "Good.json");
    // No scene places this prefab and it sits in a subfolder, so it is found only if the check
    // walks the prefabs folder itself. Its Needy has no partner, which gives the expected problem.
    write("prefabs/ui/Panel.json", R"({"name": "Panel", "components": [{"type": "Needy"}]})");
    auto errors = checkAssets(tmp, {"Good", "Lost"});
    std::vector<std::string> texts;
    for (auto& e : errors) texts.push_back(fs::path(e.file).filename().string() + " " + e.message);
    // Good adds no entry, and the missing scene comes before the prefab's problem.
    EXPECT_EQ(texts, (std::vector<std::string>{"Lost.json missing scene file",
                                               "Panel.json needs a partner"}));
    EXPECT_EQ(errors[1].objectPath, "Panel");

    EXPECT_TRUE(checkAssets(kData, {"Good"}).empty());
}

// ---------------------------------------------------------------- records

struct Score {
    // The defaults here are not zero or empty, so a member that was kept can be told from one that
    // was reset: "Ann" survives a file that sets just the stars.
    std::int32_t level = 3;
    std::int32_t stars = 2;
    std::string name = "Ann";
    void fields(FieldVisitor& v) {
        v("level", level);
        v("stars", stars);
        v("name", name);
    }
};

struct Stage {
    std::int32_t id = 0;
    std::vector<std::int32_t> points;
    void fields(FieldVisitor& v) {
        v("id", id);
        v("points", points);
    }
};

// One member of each kind a record can hold, down to a list of records that have lists themselves.
// The order of the calls in fields is the order of the keys in the JSON, which the round trip test
// spells out.
struct Progress {
    bool unlocked = false;
    float best = 0;
    double total = 0;
    glm::vec3 spot{0.0f};
    glm::quat facing{1, 0, 0, 0};
    Mood mood = Mood::Calm;
    // The elements of a vector<bool> are packed bits that can't be bound to a bool&, so this list
    // needs handling of its own in the visitor.
    std::vector<bool> flags;
    std::vector<Stage> stages;
    Score score;
    void fields(FieldVisitor& v) {
        v("unlocked", unlocked);
        v("best", best);
        v("total", total);
        v("spot", spot);
        v("facing", facing);
        v("mood", mood);
        v("flags", flags);
        v("stages", stages);
        v("score", score);
    }
};

TEST(RecordJson, ExactIndentedForm) {
    Score s;
    EXPECT_EQ(toJson(s).dump(4),
              "{\n    \"level\": 3,\n    \"stars\": 2,\n    \"name\": \"Ann\"\n}");
}

TEST(RecordJson, RoundTripKeepsEveryKindAndFieldOrder) {
    Progress a;
    a.unlocked = true;
    a.best = 0.1f;
    // The half needs about 35 significant bits and a float has 24, so the value would change if a
    // double passed through a float on the way.
    a.total = 1e10 + 0.5;
    a.spot = {1.5f, -2, 0.3f};
    // The four parts are 0.5 in size and their squares add up to 1, so the quaternion has unit
    // length and the exact comparison below is fair.
    a.facing = glm::normalize(glm::quat(0.5f, 0.5f, -0.5f, 0.5f));
    a.mood = Mood::Panic;
    a.flags = {true, false, true};
    // The second stage has an empty list, which must come back as a list with no elements.
    a.stages = {{1, {10, 20}}, {2, {}}};
    a.score = {9, 1, "Bo"};
    Json j = toJson(a);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"unlocked", "best", "total", "spot", "facing", "mood",
                                              "flags", "stages", "score"}));
    // As a double, 0.1f is about 0.10000000149. A plain conversion would write those digits, so
    // the writer has to find the shortest text that reads back as the same float.
    EXPECT_EQ(j["best"].dump(), "0.1");  // floats written shortest
    EXPECT_EQ(j["mood"], "Panic");
    EXPECT_TRUE(j["stages"][0]["id"].is_number_integer());

    Progress b;
    // Goes through text and not just the JSON value, so number formatting is tested too. The last
    // argument turns on errors for unknown fields; the next test leaves it out and its "extra"
    // passes unnoticed.
    EXPECT_TRUE(fromJson(Json::parse(j.dump(4)), b, true).empty());
    EXPECT_EQ(toJson(b), j);
    EXPECT_EQ(b.best, 0.1f);
    EXPECT_EQ(b.facing, a.facing);
    EXPECT_EQ(b.stages[0].points, (std::vector<std::int32_t>{10, 20}));
}

TEST(RecordJson, ReadingOverlaysAndReportsWithFieldPaths) {
    Progress p;
    p.best = 5;
    p.stages = {{1, {7}}};
    // Absent members keep their values; a list in the file replaces the list, and each of its
    // records overlays the element at its place.
    auto errors =
        fromJson(Json::parse(R"({"unlocked": true, "stages": [{"points": [1, 2]}, {"id": 4}],
                                           "score": {"stars": 5}, "extra": 1})"),
                 p);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(p.unlocked);
    EXPECT_EQ(p.best, 5.0f);
    ASSERT_EQ(p.stages.size(), 2u);
    // The file gives no id for element 0, so the 1 from before stays, while its points change from
    // {7} to {1, 2}: records overlay, plain lists are replaced.
    EXPECT_EQ(p.stages[0].id, 1);
    EXPECT_EQ(p.stages[0].points, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(p.stages[1].id, 4);
    EXPECT_EQ(p.score.stars, 5);
    EXPECT_EQ(p.score.name, "Ann");

    errors = fromJson(Json::parse(R"({"extra": 1, "stages": [{"points": [1, "x"]}],
                                      "score": {"level": 2.5, "nick": "z"}})"),
                      p, true);
    // "extra" stands first in the text but is reported last. Known fields are read in the order of
    // fields(), and members that matched none follow at the end of their own record, so score.nick
    // comes before it.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"stages[0].points[1]: expected a whole number, got \"x\"",
                                        "score.level: expected a whole number, got 2.5",
                                        "score.nick: unknown field", "extra: unknown field"}));
    // The fault lies in the top value itself, so the message has no field path in front.
    EXPECT_EQ(fromJson(Json::parse("[1]"), p),
              (std::vector<std::string>{"expected an object, got a list"}));
}

}  // namespace
}  // namespace dusk
