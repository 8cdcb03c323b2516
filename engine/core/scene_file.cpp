// Scene files and prefabs: reads the JSON object tree and builds it into a scene that is not
// live yet, a budget of objects per step; then resolves references and validates components.
// Every problem becomes a SceneError naming the file, the object path and the field.
#include "engine/core/scene_file.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "engine/core/files.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {

using jsonfields::Json;

// Joins the parts that are set with ": ", for example "a.json: object Canvas/Play: field
// Button.onClick: " and then the message. An empty file name leaves no leading separator. The
// result also serves as the key by which equal errors are dropped, so two errors with the same
// text count as one.
std::string SceneError::text() const {
    std::string t = file;
    auto add = [&t](const std::string& part) {
        if (!t.empty()) t += ": ";
        t += part;
    };
    if (!objectPath.empty()) add("object " + objectPath);
    if (!field.empty()) add("field " + field);
    add(message);
    return t;
}

namespace {

// Deeper trees than this are refused rather than risking the stack of whoever walks them.
constexpr int kMaxDepth = 128;

// The keys that mean the same on a plain object, on a prefab instance and inside an override.
// applyPlacements() walks this list, so a new key needs an entry here as well as a branch in
// applyPlacement().
const char* const kPlacementKeys[] = {"tag", "active", "layer", "position", "rotation", "scale"};

bool isPlacementKey(std::string_view k) {
    for (auto* p : kPlacementKeys)
        if (k == p) return true;
    return false;
}

// The keys a node may carry. "prefab" and "overrides" pass for instances alone; node() asks with
// `instance` false and so reports a stray "overrides" on a plain object.
bool isNodeKey(std::string_view k, bool instance) {
    if (k == "name" || k == "components" || k == "children" || isPlacementKey(k)) return true;
    return instance && (k == "prefab" || k == "overrides");
}

// Errors point at the path and build steps point into the document, so a SourceFile has to stay
// where it is, with its document unchanged, for as long as the build runs.
struct SourceFile {
    std::string path;  // as shown in errors
    Json doc;
    bool ok = false;
};

// Reads and parses a file; false with `message` set when it is missing or not valid JSON.
bool readJson(const std::filesystem::path& path, SourceFile& out, std::string& message) {
    // The overload with an error code does not throw. A path whose status can not be determined
    // counts as missing below.
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        // prefab() and start() compare this text to tell a missing file from a broken one; a
        // change of wording must be made there too.
        message = "missing file";
        return false;
    }
    // A folder opens as a stream of unknown, huge length; only files are read.
    if (!std::filesystem::is_regular_file(status)) {
        message = "not a file";
        return false;
    }
    std::string readError;
    std::optional<std::string> text = readFile(path, &readError);
    if (!text) {
        message = "can not read the file";
        return false;
    }
    try {
        // Exceptions are left on, so a syntax error lands in the catch below with its position;
        // comments in the file are skipped.
        out.doc = Json::parse(*text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ...", or a number
        // too large for any field: "[json.exception.out_of_range.406] number overflow ...".
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        message = "bad JSON: " + what;
        return false;
    }
    out.ok = true;
    return true;
}

// A prefab name is a relative path with '/' between its parts, without extension: "ui/button"
// passes, while "", "/ui", "ui//button", "ui/" and "../button" do not. prefab() checks this before
// it makes a file path out of the name.
bool validPrefabName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    std::string_view rest = name;
    while (true) {
        auto slash = rest.find('/');
        auto part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest = rest.substr(slash + 1);
    }
}

// A component's own problem may start with the field it is about ("onClick[1]: ..." or
// "Button.onClick[1]: ..."); that part goes where errors name the field.
std::pair<std::string, std::string> splitProblem(const std::string& type, const std::string& p) {
    auto colon = p.find(": ");
    // A space or quote before the first ": " means the text is a sentence and not a field name, so
    // it stays whole under the type. For type Button, "onClick[1]: no target" becomes field
    // "Button.onClick[1]" with message "no target", while "no target set: x" is kept as it is
    // under "Button".
    if (colon == std::string::npos || colon == 0 || p.find_first_of(" \"'", 0) < colon)
        return {type, p};
    std::string field = p.substr(0, colon);
    if (field.rfind(type + ".", 0) != 0) field = type + "." + field;
    return {field, p.substr(colon + 2)};
}

std::string lastSegment(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// The build is a stack of Work items instead of recursion, so it can pause between objects and go
// on in a later step. start() reads the scene file and stacks its top objects, build() takes items
// off and makes objects, and complete() resolves the scene's own references and validates
// components. A prefab instance opens a Context of its own: its tree is built first, then a Finish
// item resolves the references inside it and applies what the instance changes. Errors are
// collected along the way and most do not stop the build, so one run can report many.
struct SceneBuilder::Impl {
    struct PendingRef {
        // Where the handle is written once the path is resolved. The storage behind it must not
        // move or go away before resolve() has run for this context.
        Handle* slot;
        std::string path;
        const RefTarget* target;
        Component* component;
        const SourceFile* file;
        std::string objectPath;
        std::string field;
    };

    // Where reference paths are resolved: the scene's roots, or the root of a prefab instance
    // (prefab files address their own objects only). Resolved when that tree is complete.
    struct Context {
        // The context in which the instance was written. The chain of these leads from a nested
        // prefab out to the scene file and is what instance() searches for cycles.
        Context* outer = nullptr;
        const std::string* prefab = nullptr;  // nullptr for the scene file
        const SourceFile* file = nullptr;
        GameObject* root = nullptr;
        std::vector<PendingRef> pending;
    };

    // One item of the stack. Node makes an object or opens a prefab instance; Finish completes an
    // instance after its whole tree is built. It holds bare pointers into the JSON documents and
    // the contexts, both of which outlive it.
    struct Work {
        enum Kind { Node, Finish } kind = Node;
        const Json* node = nullptr;
        GameObject* parent = nullptr;
        Context* ctx = nullptr;     // Node: the node's context; Finish: the instance's own
        std::string parentPath;     // Node: path of the parent in errors; Finish: of the instance
        std::string slot;           // Node: "objects[2]", "children[0]", for errors
        bool instanceRoot = false;  // the object made is the root of ctx's prefab
        int depth = 0;
    };

    // A cache entry with three outcomes: `file` set means usable; `missing` means there is no such
    // file or the name is bad, which each place of use reports; neither means the file is broken
    // and has already been reported once.
    struct Prefab {
        std::string name;
        std::unique_ptr<SourceFile> file;
        bool missing = false;
        bool counting = false;
        bool counted = false;
        std::size_t count = 1;
    };

    // Remembers where a component was declared, so that a problem found by validate() at the end
    // can still name the file and object. An override does not change this record.
    struct Built {
        Component* component;
        const SourceFile* file;
        std::string objectPath;
    };

    enum class Stage { Start, Build, Done };

    Impl(Scene& s, std::filesystem::path f, AssetDatabase& a)
        : scene(s), filePath(std::move(f)), assets(a) {
        sceneFile.path = filePath.string();
        // The first context stands for the scene file. It has no prefab and no root, and
        // complete() resolves it last.
        Context& top = contexts.emplace_back();
        top.file = &sceneFile;
    }

    Scene& scene;
    std::filesystem::path filePath;
    AssetDatabase& assets;
    Stage stage = Stage::Start;
    SourceFile sceneFile;
    std::vector<SceneError> errors;
    std::unordered_set<std::string> reported;
    std::map<std::string, Prefab> prefabs;
    // A deque, since adding at the end leaves the existing elements in place: Work items and inner
    // contexts keep pointers to them. A vector could move them when it grows.
    std::deque<Context> contexts;
    std::vector<Work> work;
    std::vector<Built> components;
    // Components with a field problem: their own checks would only repeat it.
    std::unordered_set<const Component*> broken;
    std::size_t total = 1;
    std::size_t built = 0;

    // For an error inside a prefab the object path starts at the prefab's root and not at the
    // place of the instance. That makes the text equal for all instances, which is what lets the
    // overload below drop repeats.
    void error(const SourceFile* file, std::string objectPath, std::string field,
               std::string message) {
        error(file ? file->path : std::string(), std::move(objectPath), std::move(field),
              std::move(message));
    }
    void error(std::string file, std::string objectPath, std::string field, std::string message) {
        SceneError e{std::move(file), std::move(objectPath), std::move(field), std::move(message)};
        // The same problem in a prefab shows once, not once per instance.
        if (reported.insert(e.text()).second) errors.push_back(std::move(e));
    }

    // ------------------------------------------------------------ prefabs

    Prefab* prefab(const std::string& name) {
        // The entry is made before the file is read, so a second request gets the stored outcome,
        // failures included, without another read or another report. Pointers to entries stay
        // valid because a map does not move its elements.
        auto [it, fresh] = prefabs.try_emplace(name);
        Prefab& p = it->second;
        if (!fresh) return p.file ? &p : nullptr;
        p.name = name;
        if (!validPrefabName(name)) {
            p.missing = true;
            return nullptr;
        }
        auto file = std::make_unique<SourceFile>();
        auto path = assets.root() / "prefabs" / (name + ".json");
        file->path = path.string();
        std::string message;
        if (!readJson(path, *file, message)) {
            if (message == "missing file")
                p.missing = true;
            else
                error(file.get(), "", "", message);
            return nullptr;
        }
        if (!file->doc.is_object()) {
            error(file.get(), "", "",
                  "a prefab file holds one object (the prefab's root), got " +
                      jsonfields::shown(file->doc));
            return nullptr;
        }
        p.file = std::move(file);
        return &p;
    }

    std::string prefabFileOf(const std::string& name) const {
        return (assets.root() / "prefabs" / (name + ".json")).string();
    }

    // Objects a node will make, for progress; prefabs count what they hold.
    std::size_t countNode(const Json& n, int depth) {
        // Past the depth limit a node counts as one and is not entered, which keeps this recursion
        // bounded.
        if (!n.is_object() || depth > kMaxDepth) return 1;
        std::size_t c = 1;
        if (auto it = n.find("prefab"); it != n.end() && it->is_string()) {
            std::string name = it->get<std::string>();
            if (Prefab* p = prefab(name)) {
                // `counting` stops a prefab that contains itself: the inner request finds the flag
                // set and takes the preset count of 1. The cycle is reported later by instance().
                // The finished count is kept, so many instances of one prefab cost one walk.
                if (!p->counted && !p->counting) {
                    p->counting = true;
                    p->count = countNode(p->file->doc, depth + 1);
                    p->counting = false;
                    p->counted = true;
                }
                // Replaces the 1 instead of adding to it, as the instance and the prefab's root
                // are the same object. A prefab of a root and two children counts 3; an instance
                // of it that adds one child counts 4.
                c = p->count;
            }
        }
        if (auto it = n.find("children"); it != n.end() && it->is_array())
            for (auto& ch : *it) c += countNode(ch, depth + 1);
        return c;
    }

    // ------------------------------------------------------------ fields

    void fillComponent(Component& comp, const Json& data, Context* refCtx, const SourceFile* file,
                       const std::string& objPath, const std::string& typeName) {
        std::vector<jsonfields::FieldError> fieldErrors;
        jsonfields::Reader::Options opt;
        opt.prefix = typeName;
        opt.strict = true;
        // These two keys belong to the component's entry and are not fields of the component:
        // addComponents() reads "type" and the code below reads "enabled".
        opt.reserved = {"type", "enabled"};
        opt.assets = &assets;
        opt.onRef = [&](jsonfields::RefRequest&& r) {
            // References are queued and not looked up here, since the object they name may come
            // later in the file. `refCtx` decides in which tree the path is resolved, `file` and
            // `objPath` where a failure is reported.
            refCtx->pending.push_back(
                {r.slot, std::move(r.path), r.target, &comp, file, objPath, std::move(r.field)});
        };
        jsonfields::Reader reader(data, std::move(opt), fieldErrors);
        comp.fields(reader);
        reader.finish();
        // A component with a bad field stays on its object, but complete() leaves out its
        // validate().
        if (!fieldErrors.empty()) broken.insert(&comp);
        for (auto& e : fieldErrors) error(file, objPath, std::move(e.field), std::move(e.message));
        if (auto it = data.find("enabled"); it != data.end()) {
            bool on = true;
            if (auto err = jsonfields::read(*it, on); !err.empty())
                error(file, objPath, typeName + ".enabled", err);
            else if (!comp.isBehaviour())
                error(file, objPath, typeName + ".enabled",
                      "only behaviours can be enabled or disabled");
            else
                static_cast<Behaviour&>(comp).setEnabled(on);
        }
    }

    void addComponents(GameObject& obj, const Json& list, Context* refCtx, const SourceFile* file,
                       const std::string& objPath) {
        if (!list.is_array()) {
            error(file, objPath, "components", "expected a list, got " + jsonfields::shown(list));
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            std::string slot = "components[" + std::to_string(i) + "]";
            if (!c.is_object()) {
                error(file, objPath, slot, "expected an object, got " + jsonfields::shown(c));
                continue;
            }
            auto t = c.find("type");
            if (t == c.end() || !t->is_string()) {
                error(file, objPath, slot,
                      t == c.end() ? "missing \"type\" (the component's class name)"
                                   : "\"type\" must be text, got " + jsonfields::shown(*t));
                continue;
            }
            const std::string& type = t->get_ref<const std::string&>();
            auto comp = ComponentRegistry::create(type);
            if (!comp) {
                error(file, objPath, slot, "unknown component type \"" + type + "\"");
                continue;
            }
            // The fields are read before attach(), so the object receives a component that is
            // already filled in, but for its references, which are written when the context is
            // resolved.
            fillComponent(*comp, c, refCtx, file, objPath, type);
            Component* p = obj.attach(std::move(comp));
            // Listed even when its fields had errors; complete() sorts those out through `broken`.
            components.push_back({p, file, objPath});
        }
    }

    // One of tag, active, layer, position, rotation, scale.
    void applyPlacement(GameObject& o, std::string_view key, const Json& v, const SourceFile* file,
                        const std::string& objPath) {
        std::string err;
        // Read into plain values and assigned: the tag index and the world cache follow.
        auto into = [&](auto& field) {
            std::remove_cvref_t<decltype(field.value())> value = field;
            err = jsonfields::read(v, value);
            if (err.empty()) field = value;
        };
        if (key == "tag") {
            std::string tag = o.tag;
            err = jsonfields::read(v, tag);
            if (err.empty()) o.tag = tag;
        } else if (key == "active") {
            bool on = true;
            err = jsonfields::read(v, on);
            if (err.empty()) o.activeSelf_ = on;  // not live: no callbacks
        } else if (key == "layer") {
            std::int32_t layer = 0;
            err = jsonfields::read(v, layer);
            if (err.empty()) o.layer = layer;
        } else if (key == "position") {
            into(o.localPosition);
        } else if (key == "rotation") {
            into(o.localRotation);
        } else if (key == "scale") {
            into(o.localScale);
        }
        if (!err.empty()) error(file, objPath, std::string(key), err);
    }

    void applyPlacements(GameObject& o, const Json& node, const SourceFile* file,
                         const std::string& objPath) {
        for (auto* key : kPlacementKeys)
            if (auto it = node.find(key); it != node.end())
                applyPlacement(o, key, *it, file, objPath);
    }

    // "" with `name` set, or the problem with the name.
    static std::string checkName(const Json& j, std::string& name) {
        if (auto err = jsonfields::read(j, name); !err.empty()) return err;
        if (name.empty()) return "an object's name can not be empty";
        if (name == "." || name == "..") return "\"" + name + "\" can not be an object's name";
        // A slash in a name would make the object unreachable by path, and "." stands for the
        // prefab's root in overrides.
        if (name.find('/') != std::string::npos)
            return "an object's name can not contain '/' (it separates names in paths)";
        return {};
    }

    void pushChildren(const Json& node, GameObject* parent, Context* ctx, const SourceFile* file,
                      const std::string& objPath, int depth) {
        auto it = node.find("children");
        if (it == node.end()) return;
        if (!it->is_array()) {
            error(file, objPath, "children", "expected a list, got " + jsonfields::shown(*it));
            return;
        }
        // Pushed from last to first, because the stack hands out the newest item first. With three
        // children the pushes are 2, 1, 0, so 0 is built next, with its whole subtree, before 1.
        // Children so end up in file order.
        for (std::size_t i = it->size(); i-- > 0;) {
            Work w;
            w.node = &(*it)[i];
            w.parent = parent;
            w.ctx = ctx;
            w.parentPath = objPath;
            w.slot = "children[" + std::to_string(i) + "]";
            w.depth = depth + 1;
            work.push_back(std::move(w));
        }
    }

    // ------------------------------------------------------------ building

    // Returns true when it made an object.
    bool node(Work& w) {
        const Json& n = *w.node;
        const SourceFile* file = w.ctx->file;
        if (!n.is_object()) {
            error(file, w.parentPath, w.slot, "expected an object, got " + jsonfields::shown(n));
            return false;
        }
        if (w.depth > kMaxDepth) {
            error(file, w.parentPath, w.slot,
                  "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
            return false;
        }
        // An instance makes no object by itself, so it returns false and costs no budget; the
        // prefab's root is counted when its own item is built.
        if (n.contains("prefab")) {
            instance(w);
            return false;
        }
        std::string name;
        auto nameIt = n.find("name");
        if (nameIt == n.end()) {
            if (w.instanceRoot) {
                name = lastSegment(*w.ctx->prefab);
            } else {
                error(file, w.parentPath, w.slot, "missing \"name\"");
                name = "?";
            }
        } else if (auto err = checkName(*nameIt, name); !err.empty()) {
            error(file, w.parentPath.empty() ? w.slot : w.parentPath + "/" + w.slot, "name", err);
            name = "?";
        }
        std::string objPath = w.parentPath.empty() ? name : w.parentPath + "/" + name;
        for (auto it = n.begin(); it != n.end(); ++it)
            if (!isNodeKey(it.key(), false))
                error(file, objPath, it.key(),
                      it.key() == "overrides" ? "\"overrides\" belongs to prefab instances only"
                                              : "unknown field");

        GameObject* obj = scene.createObject(name, w.parent);
        // Lets finish() find the instance's root and gives resolve() the tree to search. It stays
        // null when the root could not be made.
        if (w.instanceRoot) w.ctx->root = obj;
        applyPlacements(*obj, n, file, objPath);
        if (auto it = n.find("components"); it != n.end())
            addComponents(*obj, *it, w.ctx, file, objPath);
        pushChildren(n, obj, w.ctx, file, objPath, w.depth);
        return true;
    }

    void instance(Work& w) {
        const Json& n = *w.node;
        const SourceFile* file = w.ctx->file;
        std::string at = w.parentPath.empty() ? w.slot : w.parentPath + "/" + w.slot;
        const Json& pj = n["prefab"];
        if (!pj.is_string()) {
            error(file, at, "prefab", "expected a prefab name, got " + jsonfields::shown(pj));
            return;
        }
        const std::string& prefabName = pj.get_ref<const std::string&>();
        std::string name;
        if (auto it = n.find("name"); it != n.end()) {
            if (auto err = checkName(*it, name); !err.empty()) {
                error(file, at, "name", err);
                return;
            }
        }
        Prefab* p = prefab(prefabName);
        if (name.empty()) {
            // A prefab whose root is another prefab's instance is named after itself.
            name = lastSegment(w.instanceRoot ? *w.ctx->prefab : prefabName);
            if (p && !w.instanceRoot)
                if (auto it = p->file->doc.find("name");
                    it != p->file->doc.end() && it->is_string())
                    name = it->get<std::string>();
        }
        std::string instPath = w.parentPath.empty() ? name : w.parentPath + "/" + name;
        for (auto it = n.begin(); it != n.end(); ++it)
            if (!isNodeKey(it.key(), true)) error(file, instPath, it.key(), "unknown field");
        if (!p) {
            auto found = prefabs.find(prefabName);
            if (found != prefabs.end() && found->second.missing)
                error(file, instPath, "prefab",
                      validPrefabName(prefabName)
                          ? "missing prefab \"" + prefabName + "\" (no file " +
                                prefabFileOf(prefabName) + ")"
                          : "bad prefab name \"" + prefabName + "\"");
            // A broken prefab file has reported its own problem.
            return;
        }
        // Walks outwards through the prefabs being built. Meeting the same name again would nest
        // without end, so it is refused. The chain is gathered from the inside out and printed in
        // reverse: if A holds B and B holds A, it is {A, B, A} and reads "A -> B -> A".
        for (Context* c = w.ctx; c; c = c->outer) {
            if (!c->prefab || *c->prefab != prefabName) continue;
            std::vector<std::string> chain{prefabName};
            for (Context* d = w.ctx; d; d = d->outer)
                if (d->prefab) chain.push_back(*d->prefab);
            std::string text;
            for (auto i = chain.size(); i-- > 0;) text += chain[i] + (i ? " -> " : "");
            error(file, instPath, "prefab", "prefab cycle: " + text);
            return;
        }
        Context& ic = contexts.emplace_back();
        ic.outer = w.ctx;
        ic.prefab = &p->name;
        ic.file = p->file.get();

        // Pushed before the root, so it comes off the stack after it. The root's children, and
        // theirs, are stacked above this item, which therefore runs once the prefab's tree is
        // complete.
        Work finish;
        finish.kind = Work::Finish;
        finish.node = &n;
        finish.parent = w.parent;
        finish.ctx = &ic;
        finish.parentPath = instPath;
        finish.instanceRoot = w.instanceRoot;
        finish.depth = w.depth;
        work.push_back(std::move(finish));

        Work root;
        // The root takes the place of the instance: same parent and same depth. Its parent path
        // stays empty, so errors inside the prefab are given relative to its own file.
        root.node = &p->file->doc;
        root.parent = w.parent;
        root.ctx = &ic;
        root.instanceRoot = true;
        root.depth = w.depth;
        work.push_back(std::move(root));
    }

    // Writes the handles of all queued references of one tree. It must run when that tree is
    // complete, since a path to an object not built yet would be reported as an error. A failed
    // reference marks its component as broken and the rest are still tried.
    void resolve(Context& ctx) {
        if (ctx.prefab && !ctx.root) {
            ctx.pending.clear();  // the prefab's root failed; its problems are reported
            return;
        }
        for (auto& p : ctx.pending) {
            std::string err;
            if (Object* o = jsonfields::resolvePath(p.path, &scene, ctx.root, *p.target, err))
                *p.slot = o->handle();
            else {
                broken.insert(p.component);
                error(p.file, p.objectPath, p.field, err);
            }
        }
        ctx.pending.clear();
        ctx.pending.shrink_to_fit();
    }

    // The prefab's tree is complete: its own references, then what the instance changes.
    void finish(Work& w) {
        Context& ic = *w.ctx;
        Context* outer = ic.outer;
        // Comes before the changes below for two reasons: the prefab's paths are looked up in the
        // tree its file describes, without the instance's own children, and an override may read a
        // field anew whose slots are still waiting in the queue.
        resolve(ic);
        GameObject* root = ic.root;
        if (!root) return;
        // Passes the root outwards, as node() did not run for the outer prefab's root. Without it
        // the outer Finish would find no root and drop its overrides and references.
        if (w.instanceRoot) outer->root = root;  // a prefab whose root is another prefab
        const Json& n = *w.node;
        const SourceFile* file = outer->file;
        const std::string& instPath = w.parentPath;
        // Read without a check because instance() has already refused a bad name and would not
        // have queued this item.
        if (auto it = n.find("name"); it != n.end()) root->name = it->get<std::string>();
        applyPlacements(*root, n, file, instPath);
        if (auto it = n.find("overrides"); it != n.end()) overrides(*root, *it, ic, file, instPath);
        // Components and children added by the instance were written in the outer file, so they
        // use the outer context: their references resolve in the tree around the instance, and
        // they may name objects outside the prefab.
        if (auto it = n.find("components"); it != n.end())
            addComponents(*root, *it, outer, file, instPath);
        pushChildren(n, root, outer, file, instPath, w.depth);
    }

    void overrides(GameObject& root, const Json& ov, const Context& ic, const SourceFile* file,
                   const std::string& instPath) {
        if (!ov.is_object()) {
            error(file, instPath, "overrides",
                  "expected an object of object paths in the prefab, got " + jsonfields::shown(ov));
            return;
        }
        // Keeps the components and not the paths, so two paths that lead to the same object are
        // also noticed. One component is thus filled at most once per instance.
        std::set<const Component*> touched;
        for (auto e = ov.begin(); e != ov.end(); ++e) {
            const std::string& rel = e.key();
            std::string err;
            Object* found =
                jsonfields::resolvePath(rel, &scene, &root, refTargetOf<GameObject>(), err);
            if (!found) {
                error(file, instPath, "overrides." + rel, err + " in prefab " + *ic.prefab);
                continue;
            }
            auto& target = static_cast<GameObject&>(*found);
            // "." is the instance's root; other paths are relative to it. For instance
            // Canvas/Play, the key "Icon" gives "Canvas/Play/Icon" in errors.
            std::string targetPath = rel == "." ? instPath : instPath + "/" + rel;
            if (!e->is_object()) {
                error(file, targetPath, "overrides",
                      "expected an object of changes, got " + jsonfields::shown(*e));
                continue;
            }
            for (auto m = e->begin(); m != e->end(); ++m) {
                const std::string& key = m.key();
                if (isPlacementKey(key)) {
                    applyPlacement(target, key, *m, file, targetPath);
                    continue;
                }
                Component* comp = nullptr;
                // Takes the first component with that type name, so with two of one type on an
                // object the second is not reached by overrides.
                for (auto& c : target.components())
                    if (key == c->typeName()) {
                        comp = c.get();
                        break;
                    }
                if (!comp) {
                    error(file, targetPath, key,
                          key == "name"
                              ? "objects inside a prefab keep their names (rename the instance "
                                "with its own \"name\")"
                          : ComponentRegistry::has(key) ? "this object of prefab " + *ic.prefab +
                                                              " has no " + key + " component"
                                                        : "unknown component type \"" + key + "\"");
                    continue;
                }
                if (!touched.insert(comp).second) {
                    error(file, targetPath, key, "overridden twice in this instance");
                    continue;
                }
                if (!m->is_object()) {
                    error(file, targetPath, key,
                          "expected an object of fields, got " + jsonfields::shown(*m));
                    continue;
                }
                // Fields that are absent from the override are not read here. References go to the
                // outer context's queue and are resolved later than the prefab's own, so the
                // instance's choice is the one that remains.
                fillComponent(*comp, *m, ic.outer, file, targetPath, key);
            }
        }
    }

    // ------------------------------------------------------------ stages

    bool start() {
        std::string message;
        if (!readJson(filePath, sceneFile, message)) {
            error(&sceneFile, "", "", message == "missing file" ? "missing scene file" : message);
            return false;
        }
        const Json& doc = sceneFile.doc;
        auto objs = doc.is_object() ? doc.find("objects") : doc.end();
        if (!doc.is_object() || objs == doc.end()) {
            error(&sceneFile, "", "",
                  "a scene file holds an object with an \"objects\" list, got " +
                      jsonfields::shown(doc));
            return false;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") error(&sceneFile, "", it.key(), "unknown field");
        if (!objs->is_array()) {
            error(&sceneFile, "", "objects", "expected a list, got " + jsonfields::shown(*objs));
            return false;
        }
        total = 0;
        // Counting loads the prefabs it meets into the cache. The file reading therefore falls
        // into the first step, whatever the budget is; the budget limits the objects made.
        for (auto& o : *objs) total += countNode(o, 0);
        for (std::size_t i = objs->size(); i-- > 0;) {
            Work w;
            w.node = &(*objs)[i];
            w.ctx = &contexts.front();
            w.slot = "objects[" + std::to_string(i) + "]";
            work.push_back(std::move(w));
        }
        return true;
    }

    // Builds up to `budget` objects; true when the tree is complete.
    bool build(int& budget) {
        // One item can open an instance or finish one without using budget, so a step may handle
        // more items than `budget`. Left-over items wait on the stack for the next call.
        while (budget > 0 && !work.empty()) {
            Work w = std::move(work.back());
            work.pop_back();
            if (w.kind == Work::Finish) {
                finish(w);
            } else if (node(w)) {
                ++built;
                --budget;
            }
        }
        return work.empty();
    }

    // Runs once, after the last item. Validation comes at the very end so that components are
    // judged by their final values, with overrides applied and references set. Those already
    // marked as broken are passed over.
    void complete() {
        resolve(contexts.front());
        std::vector<std::string> problems;
        for (auto& b : components) {
            if (broken.count(b.component)) continue;
            problems.clear();
            b.component->validate(problems);
            for (auto& p : problems) {
                auto [field, message] = splitProblem(b.component->typeName(), p);
                error(b.file, b.objectPath, std::move(field), std::move(message));
            }
        }
        work.clear();
        work.shrink_to_fit();
    }

    bool step(int budget) {
        if (stage == Stage::Done) return true;
        // A budget of zero or less would make no progress, and a caller looping until done would
        // never end.
        budget = std::max(budget, 1);
        try {
            if (stage == Stage::Start) {
                if (!start()) {
                    stage = Stage::Done;
                    return true;
                }
                stage = Stage::Build;
            }
            // When the last object uses up the budget, complete() is left to the next call. With
            // 100 objects and a budget of 50, two steps build and the third resolves and
            // validates.
            if (build(budget) && budget > 0) {
                complete();
                stage = Stage::Done;
            }
        } catch (const std::exception& e) {
            // A component's field code threw; report it instead of taking the game down.
            error(&sceneFile, "", "", std::string("internal error while building: ") + e.what());
            stage = Stage::Done;
        }
        return stage == Stage::Done;
    }

    // Building runs from 0.05 to at most 0.95: with 10 of 40 objects made it is 0.05 + 0.9 * 0.25
    // = 0.275. The total is an estimate, so the ratio is capped at 1, and an empty scene divides
    // by 1 and not by 0. Done gives 1 after a failure too, so callers must ask failed().
    float progress() const {
        switch (stage) {
            case Stage::Start:
                return 0.0f;
            case Stage::Build:
                return 0.05f + 0.9f * std::min(1.0f, static_cast<float>(built) /
                                                         static_cast<float>(
                                                             std::max<std::size_t>(total, 1)));
            case Stage::Done:
                return 1.0f;
        }
        return 1.0f;
    }

    // Builds a prefab into `staging` (not live); the root or nullptr.
    static GameObject* buildPrefab(Scene& staging, const std::string& name, AssetDatabase& assets,
                                   std::vector<SceneError>& out) {
        Impl b(staging, {}, assets);
        Prefab* p = b.prefab(name);
        if (!p) {
            auto& entry = b.prefabs[name];
            // Reported here, since no scene file asks for this prefab and instance() will not be
            // reached. A broken file has left its own error in prefab().
            if (entry.missing)
                b.error(b.prefabFileOf(name), "", "",
                        validPrefabName(name) ? "missing prefab \"" + name + "\" (no file " +
                                                    b.prefabFileOf(name) + ")"
                                              : "bad prefab name \"" + name + "\"");
        } else {
            // A made-up node that asks for the prefab, so it goes through the same instance and
            // finish path as one in a scene. It has to outlive the build, because Work items point
            // at it.
            Json synthetic = Json::object({{"prefab", name}});
            Work w;
            w.node = &synthetic;
            w.ctx = &b.contexts.front();
            w.slot = name;
            b.work.push_back(std::move(w));
            try {
                int budget = 1 << 30;
                b.build(budget);
                b.complete();
            } catch (const std::exception& e) {
                b.error(p->file.get(), "", "",
                        std::string("internal error while building: ") + e.what());
            }
        }
        for (auto& e : b.errors) out.push_back(std::move(e));
        // A prefab with even one error is not handed out; what was built of it stays in `staging`
        // and goes away with it.
        if (!b.errors.empty() || staging.roots().empty()) return nullptr;
        return staging.roots().front().get();
    }

    static GameObject* instantiate(Scene& scene, const std::string& name, GameObject* parent,
                                   AssetDatabase& assets, std::vector<SceneError>& out) {
        std::size_t before = out.size();
        // The prefab is built in a scene of its own that is not live and has no runtime. On an
        // error the caller's scene is left untouched.
        Scene staging("prefab " + name, -1);
        GameObject* root = buildPrefab(staging, name, assets, out);
        if (!root || out.size() != before) return nullptr;
        // Moved, not copied: the references resolved inside the instance stay right.
        auto owned = staging.releaseRoot(root);
        // The parent's scene wins over `scene`, so parent and child end up in the same one.
        Scene* target = parent && parent->scene() ? parent->scene() : &scene;
        if (parent) {
            owned->parent_ = parent;
            owned->setSceneRecursive(target);
            parent->children_.push_back(std::move(owned));
        } else {
            target->adoptRoot(std::move(owned));
        }
        // Done after the object is linked in, because whether it is active in the hierarchy
        // depends on its parents. `root` is still valid: the moves above passed on ownership and
        // left the object where it was.
        if (target->live()) {
            if (Runtime* rt = target->runtime()) rt->markOrderDirty();
            if (root->activeInHierarchy()) root->activityChanged(true);
        }
        return root;
    }
};

SceneBuilder::SceneBuilder(Scene& target, std::filesystem::path file, AssetDatabase& assets)
    : impl_(std::make_unique<Impl>(target, std::move(file), assets)) {}

SceneBuilder::~SceneBuilder() = default;

bool SceneBuilder::step(int budget) {
    return impl_->step(budget);
}
float SceneBuilder::progress() const {
    return impl_->progress();
}
// A single error is enough, even if objects were built. It can turn true while steps are still to
// come.
bool SceneBuilder::failed() const {
    return !impl_->errors.empty();
}
const std::vector<SceneError>& SceneBuilder::errors() const {
    return impl_->errors;
}

GameObject* instantiatePrefab(Scene& scene, const std::string& prefabName, GameObject* parent,
                              AssetDatabase& assets, std::vector<SceneError>* errors) {
    // Collected in a fresh list so that errors the caller already holds are not logged again; the
    // new ones are then appended to the caller's list.
    std::vector<SceneError> errs;
    GameObject* root = SceneBuilder::Impl::instantiate(scene, prefabName, parent, assets, errs);
    for (auto& e : errs) Log::error(e.text());
    if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
    return root;
}

std::vector<SceneError> checkAssets(const std::filesystem::path& assetsDir,
                                    const std::vector<std::string>& sceneList) {
    std::vector<SceneError> out;
    // Each builder drops repeats within its own run. This set does so across all scenes and
    // prefabs, so a broken prefab used by five scenes is listed once.
    std::unordered_set<std::string> seen;
    auto keep = [&](const std::vector<SceneError>& errs) {
        for (auto& e : errs)
            if (seen.insert(e.text()).second) out.push_back(e);
    };
    AssetDatabase assets(assetsDir);
    for (std::size_t i = 0; i < sceneList.size(); ++i) {
        Scene scene(sceneList[i], static_cast<int>(i));
        SceneBuilder builder(scene, assetsDir / "scenes" / (sceneList[i] + ".json"), assets);
        while (!builder.step()) {
        }
        keep(builder.errors());
    }
    // Every prefab, also those no scene uses yet.
    std::vector<std::string> names;
    std::error_code ec;
    auto dir = assetsDir / "prefabs";
    // If the folder is missing, `ec` is set and the loop does not start, so assets without prefabs
    // are no error here.
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        auto rel = std::filesystem::relative(it->path(), dir, ec);
        if (ec) continue;
        // Turns the file path into the form used by the "prefab" key: ui/button.json under prefabs
        // becomes "ui/button", with '/' on each platform.
        rel.replace_extension();
        names.push_back(rel.generic_string());
    }
    // The order in which a directory is listed is not specified; sorting gives the same report for
    // the same files.
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        Scene staging("prefab " + name, -1);
        std::vector<SceneError> errs;
        SceneBuilder::Impl::buildPrefab(staging, name, assets, errs);
        keep(errs);
    }
    return out;
}

}  // namespace dusk
