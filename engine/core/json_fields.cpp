// JSON field visitors and the record <-> JSON helpers of scene_file.h.
#include "engine/core/json_fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/constants.hpp>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_file.h"

namespace dusk {
namespace jsonfields {

// The product applies right to left: roll about Z, then pitch about X, then yaw about Y. Swapping
// factors would change the meaning of each stored rotation with more than one nonzero angle. With
// [0, 90, 0] both qx and qz are identity, leaving a pure quarter turn about Y. The final normalize
// takes out rounding error from the two multiplications.
glm::quat eulerDegreesToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// Objects and lists are only named, so an error about a large subtree stays one short line. Other
// values are dumped as JSON, which keeps the quotes around text and so tells "5" from 5.
std::string shown(const Json& j) {
    switch (j.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::null:
            return "null";
        default: {
            std::string s = j.dump();
            // Cut text ends up at exactly 40 characters: 37 kept plus three dots.
            if (s.size() > 40) s = s.substr(0, 37) + "...";
            return s;
        }
    }
}

std::string read(const Json& j, bool& out) {
    if (!j.is_boolean()) return "expected true or false, got " + shown(j);
    out = j.get<bool>();
    return {};
}

// Only JSON integers are accepted: 2.0 is stored as a floating-point number and is refused, not
// rounded. `out` is written only after the range check, so a refused value leaves the field as it
// was.
std::string read(const Json& j, std::int32_t& out) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // The unsigned case has to come first. is_number_integer() is also true for unsigned values,
    // and reading a huge one as int64 could wrap to a negative number that passes the range test.
    // Here 2147483648 is compared as unsigned with 2147483647 and refused.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi))
            return shown(j) + " is out of range for a whole number (" + std::to_string(lo) +
                   " to " + std::to_string(hi) + ")";
        out = static_cast<std::int32_t>(u);
        return {};
    }
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i < lo || i > hi)
            return shown(j) + " is out of range for a whole number (" + std::to_string(lo) +
                   " to " + std::to_string(hi) + ")";
        out = static_cast<std::int32_t>(i);
        return {};
    }
    return "expected a whole number, got " + shown(j);
}

std::string read(const Json& j, double& out) {
    if (!j.is_number()) return "expected a number, got " + shown(j);
    out = j.get<double>();
    return {};
}

// Goes through double so that the range can be checked before narrowing: 1e39 is a valid double
// but exceeds the largest float, and converting it directly would be undefined behaviour. Digits
// beyond float precision are rounded silently.
std::string read(const Json& j, float& out) {
    double d = 0;
    if (auto err = read(j, d); !err.empty()) return err;
    if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return shown(j) + " is out of range for a float";
    out = static_cast<float>(d);
    return {};
}

std::string read(const Json& j, std::string& out) {
    if (!j.is_string()) return "expected text, got " + shown(j);
    out = j.get_ref<const std::string&>();
    return {};
}

namespace {

// Reads exactly N numbers, all or nothing. Elements are collected in `tmp` and copied out only
// once each has converted, so [1, 2, "x"] reports "element 2: ..." and leaves the old vector whole
// instead of half overwritten. `out` must point at N consecutive floats, which the vector
// overloads provide by passing the address of x.
template <int N>
std::string readFloats(const Json& j, float* out) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N))
        return "expected a list of " + std::to_string(N) + " numbers, got " + shown(j);
    float tmp[N];
    for (int i = 0; i < N; ++i) {
        auto err = read(j[static_cast<std::size_t>(i)], tmp[i]);
        if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
    }
    for (int i = 0; i < N; ++i) out[i] = tmp[i];
    return {};
}

}  // namespace

std::string read(const Json& j, glm::vec2& out) {
    return readFloats<2>(j, &out.x);
}
std::string read(const Json& j, glm::vec3& out) {
    return readFloats<3>(j, &out.x);
}
std::string read(const Json& j, glm::vec4& out) {
    return readFloats<4>(j, &out.x);
}

// The list length picks the form: four numbers are a quaternion, three are Euler degrees, anything
// else is an error that names both forms.
std::string read(const Json& j, glm::quat& out) {
    if (j.is_array() && j.size() == 4) {
        float q[4];
        if (auto err = readFloats<4>(j, q); !err.empty()) return err;
        // JSON order is x, y, z, w, but this constructor takes w first, hence q[3] in front.
        glm::quat r(q[3], q[0], q[1], q[2]);
        float len = glm::length(r);
        // A near-zero length has no direction to normalize, and dividing by it would give
        // meaningless components. Other lengths are accepted: [0, 0, 0, 2] has length 2 and
        // becomes [0, 0, 0, 1].
        if (!(len > 1e-6f)) return "a rotation quaternion can not be all zeros";
        // Written ones are unit already and read back bit for bit; others are made unit.
        out = std::abs(len - 1.0f) > 1e-5f ? r / len : r;
        return {};
    }
    if (!j.is_array() || j.size() != 3)
        return "expected a rotation: Euler degrees [x, y, z] or a quaternion [x, y, z, w], got " +
               shown(j);
    glm::vec3 e;
    if (auto err = readFloats<3>(j, &e.x); !err.empty()) return err;
    out = eulerDegreesToQuat(e);
    return {};
}

Json floatJson(float f) {
    if (!std::isfinite(f)) return nullptr;
    // A shortest-form float takes far fewer than 32 characters, which leaves room for the
    // terminator. to_chars does not write one and strtod needs it.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// Two walks up the parent chain: the first adds up the length, the second fills the names in from
// the back, because the chain runs from leaf to root. For "Level1/Spawn" the sum is 6 + 7 = 13, so
// p starts as 12 slashes. "Spawn" goes in at 7, `end` steps over the slash to 6, and "Level1" goes
// in at 0.
std::string objectPath(const GameObject& obj) {
    std::size_t len = 0;
    for (const GameObject* o = &obj; o; o = o->parent()) len += o->name.size() + 1;
    std::string p(len - 1, '/');
    std::size_t end = p.size();
    for (const GameObject* o = &obj; o; o = o->parent()) {
        end -= o->name.size();
        p.replace(end, o->name.size(), o->name);
        // Leaves one of the prefilled slashes standing as separator. At the root `end` is already
        // 0, and decrementing it would wrap the unsigned value.
        if (end > 0) --end;
    }
    return p;
}

namespace {

// Among siblings with the same name the first one wins, and walk() does not go back to try a later
// one.
GameObject* childNamed(const GameObject& parent, std::string_view name) {
    for (std::size_t i = 0, n = parent.childCount(); i < n; ++i)
        if (GameObject* c = parent.child(i); c->name == name) return c;
    return nullptr;
}

// Walks `rest` ('/'-separated, "." stays) down from `cur`; nullptr with `error` set.
GameObject* walk(GameObject* cur, std::string_view rest, std::string_view whole,
                 std::string& error) {
    // `done` counts the characters of `whole` already consumed, so errors can quote the part that
    // did resolve. If "Spawn" is missing in "Level1/Spawn/Gate", done is 17 - 10 = 7 and the
    // message says nothing was found in "Level1". With done at 0 nothing has been consumed, and
    // the starting object's own name is used.
    std::size_t done = whole.size() - rest.size();
    while (cur && !rest.empty()) {
        auto slash = rest.find('/');
        auto part = rest.substr(0, slash);
        if (part.empty()) {
            error = "bad object path \"" + std::string(whole) + "\" (empty name)";
            return nullptr;
        }
        if (part != ".") {
            GameObject* next = childNamed(*cur, part);
            if (!next) {
                std::string at =
                    done == 0 ? std::string(cur->name) : std::string(whole.substr(0, done - 1));
                error = "no object \"" + std::string(whole) + "\": nothing named \"" +
                        std::string(part) + "\" in \"" + at + "\"";
                return nullptr;
            }
            cur = next;
        }
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
        done = whole.size() - rest.size();
        // Without this test the loop would simply end here, and "A/B/" would resolve to B.
        if (rest.empty()) {
            error = "bad object path \"" + std::string(whole) + "\" (ends with '/')";
            return nullptr;
        }
    }
    return cur;
}

}  // namespace

// Works in two stages: the path picks a GameObject, then `target` decides whether that object or
// one of its components is the result. Paths relative to `root` go straight to walk(), while scene
// paths match their first name against the scene's roots before walking the remainder.
Object* resolvePath(std::string_view path, const Scene* scene, GameObject* root,
                    const RefTarget& target, std::string& error) {
    if (path.empty()) {
        error = "empty object path (write null for no object)";
        return nullptr;
    }
    GameObject* obj = nullptr;
    if (root) {
        obj = walk(root, path, path, error);
    } else {
        auto slash = path.find('/');
        auto first = path.substr(0, slash);
        if (first == ".") {
            error =
                "\".\" stands for the prefab's root object and is only meaningful in a "
                "prefab; scene paths start with a root object's name";
            return nullptr;
        }
        if (first.empty()) {
            error = "bad object path \"" + std::string(path) + "\" (empty name)";
            return nullptr;
        }
        // Several roots may share a name, so each match is tried until one holds the whole path.
        // If none does, the message from the first matching root is reported. Attempts write to a
        // local `err`, so a failed one followed by a success leaves `error` untouched.
        std::string firstError;
        bool anyRoot = false;
        if (scene) {
            for (auto& r : scene->roots()) {
                if (r->name != first) continue;
                anyRoot = true;
                if (slash == std::string_view::npos) {
                    obj = r.get();
                    break;
                }
                std::string err;
                if ((obj = walk(r.get(), path.substr(slash + 1), path, err))) break;
                if (firstError.empty()) firstError = err;
            }
        }
        if (!obj) {
            error = anyRoot ? firstError
                            : "no object \"" + std::string(path) + "\": no root object named \"" +
                                  std::string(first) + "\"";
            return nullptr;
        }
    }
    // Reached with null only on the relative branch, where walk() has already set `error`.
    if (!obj) return nullptr;
    if (target.isGameObject) {
        if (target.accepts(obj)) return obj;
        error = "object \"" + std::string(path) + "\" is not a " + target.typeName;
        return nullptr;
    }
    for (auto& c : obj->components())
        if (target.accepts(c.get())) return c.get();
    error = "object \"" + std::string(path) + "\" has no " + target.typeName + " component";
    return nullptr;
}

// ---------------------------------------------------------------- reader

Reader::Reader(const Json& object, Options options, std::vector<FieldError>& errors)
    : options_(std::move(options)), errors_(errors) {
    // With a non-object no frame is pushed, so member() finds nothing and finish() does nothing:
    // this one error is all that gets reported.
    if (!object.is_object()) {
        errors_.push_back({options_.prefix, "expected an object, got " + shown(object)});
        return;
    }
    frames_.push_back({&object, 0, {}, 0, 0});
}

void Reader::finish() {
    if (frames_.size() == 1) checkUnknown(frames_.front());
}

// Looks up the value for the current field. In a list frame the name is ignored and the element
// chosen by beginElement() is returned; in an object the name is the key. nullptr means absent,
// which callers treat as "leave the field alone", not as an error.
const Json* Reader::member(const char* name) {
    if (frames_.empty()) return nullptr;
    Frame& f = frames_.back();
    if (f.value->is_array()) return f.index < f.value->size() ? &(*f.value)[f.index] : nullptr;
    if (!name) return nullptr;
    auto it = f.value->find(name);
    if (it == f.value->end()) return nullptr;
    // Marked as seen before its type is checked, so a member with a wrong value is not reported a
    // second time as unknown. The view points at the key inside the document, which therefore must
    // stay alive and unchanged while reading.
    if (options_.strict) f.seen.push_back(it.key());
    return &*it;
}

// Joins prefix, current path and name with dots: "Slider", "Levels[2]" and "FinishPoint" give
// "Slider.Levels[2].FinishPoint". A list element visited without a name is reported by its index
// alone.
std::string Reader::fieldPath(const char* name) const {
    std::string p = options_.prefix;
    if (!path_.empty()) {
        if (!p.empty() && path_.front() != '[') p += '.';
        p += path_;
    }
    if (name) {
        if (!p.empty()) p += '.';
        p += name;
    }
    return p;
}

void Reader::fail(const char* name, std::string message) {
    errors_.push_back({fieldPath(name), std::move(message)});
}

// Reserved names are exempt at any depth, since nested records are checked against the same
// options as the top object.
void Reader::checkUnknown(const Frame& f) {
    if (!options_.strict || !f.value->is_object()) return;
    if (f.seen.size() == f.value->size()) return;  // every member was read
    for (auto it = f.value->begin(); it != f.value->end(); ++it) {
        const std::string& k = it.key();
        bool known = false;
        for (auto s : f.seen) known = known || s == k;
        for (auto s : options_.reserved) known = known || s == k;
        if (!known) fail(k.c_str(), "unknown field");
    }
}

void Reader::visitEnum(const char* name, int& v, std::span<const char* const> names) {
    const Json* j = member(name);
    if (!j) return;
    std::string allowed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (j->is_string() && j->get_ref<const std::string&>() == names[i]) {
            v = static_cast<int>(i);
            return;
        }
        if (i) allowed += ", ";
        allowed += names[i];
    }
    fail(name, "expected one of " + allowed + "; got " + shown(*j));
}

// A path is not resolved here: the slot's address, the text and the field path go to `onRef`,
// which may fill the handle at once or later. The object holding the handle must therefore not
// move before the request is dealt with.
void Reader::visitRef(const char* name, Handle& h, const RefTarget& target) {
    const Json* j = member(name);
    if (!j) return;
    if (j->is_null()) {
        h = {};
        return;
    }
    if (!j->is_string()) {
        fail(name, std::string("expected the path of ") +
                       (target.isGameObject
                            ? "an object"
                            : std::string("an object with a ") + target.typeName + " component") +
                       " or null, got " + shown(*j));
        return;
    }
    if (!options_.onRef) {
        fail(name, "object references can not be read here");
        return;
    }
    options_.onRef({&h, j->get<std::string>(), &target, fieldPath(name)});
}

void Reader::visitAsset(const char* name, AssetRefBase& asset) {
    const Json* j = member(name);
    if (!j) return;
    if (j->is_null()) {
        asset.clear();
        return;
    }
    if (!j->is_string()) {
        fail(name, std::string("expected the name of a ") + asset.kind() + " asset or null, got " +
                       shown(*j));
        return;
    }
    const auto& assetName = j->get_ref<const std::string&>();
    if (!options_.assets) {
        fail(name, "assets can not be loaded here");
        return;
    }
    std::string err;
    // The asset reference is changed only after a successful load, so a missing asset leaves the
    // previous one in place.
    auto a = options_.assets->load(asset.kind(), assetName, err);
    if (!a) {
        fail(name, err.empty()
                       ? "missing " + std::string(asset.kind()) + " asset \"" + assetName + "\""
                       : err);
        return;
    }
    asset.set(assetName, std::move(a));
}

// False covers both an absent member and one of the wrong type, and in neither case is a frame
// pushed. endRecord() must therefore be called only after true, or it would pop the parent's
// frame.
bool Reader::beginRecord(const char* name) {
    const Json* j = member(name);
    if (!j) return false;
    if (!j->is_object()) {
        fail(name, "expected an object, got " + shown(*j));
        return false;
    }
    std::size_t len = path_.size();
    if (name) {
        if (!path_.empty()) path_ += '.';
        path_ += name;
    }
    // Stores the path length before and after the name. Entering "Goal" under "Levels[2]" records
    // 9 and 14, and endRecord() cuts back to 9.
    frames_.push_back({j, 0, {}, len, path_.size()});
    return true;
}

void Reader::endRecord() {
    // Has to run before the path is shortened and the frame popped, as its errors need the
    // record's own path.
    checkUnknown(frames_.back());
    path_.resize(frames_.back().pathLength);
    frames_.pop_back();
}

// Returns the element count, or -1 for no usable list. An empty list returns 0 and does push a
// frame, so it still needs endList().
std::ptrdiff_t Reader::beginList(const char* name, std::size_t) {
    const Json* j = member(name);
    if (!j) return -1;
    if (!j->is_array()) {
        fail(name, "expected a list, got " + shown(*j));
        return -1;
    }
    std::size_t len = path_.size();
    if (name) {
        if (!path_.empty()) path_ += '.';
        path_ += name;
    }
    frames_.push_back({j, 0, {}, len, path_.size()});
    return static_cast<std::ptrdiff_t>(j->size());
}

void Reader::beginElement(std::size_t index) {
    Frame& f = frames_.back();
    f.index = index;
    // Drops the previous element's index first, so "Levels[0]" becomes "Levels[1]" and not
    // "Levels[0][1]".
    path_.resize(f.ownLength);
    path_ += '[';
    path_ += std::to_string(index);
    path_ += ']';
}

void Reader::endElement() {}

void Reader::endList() {
    path_.resize(frames_.back().pathLength);
    frames_.pop_back();
}

// ---------------------------------------------------------------- writer

Writer::Writer() : root_(Json::object()) {
    // The stack points into this very object, so a copied Writer would still write to the
    // original's root.
    stack_.push_back(&root_);
}

// Stores into the innermost open container and returns the stored value, which beginRecord() and
// beginList() keep a pointer to. Those pointers stay valid because only the top container grows: a
// parent cannot reallocate its members until the child on top has been popped.
Json& Writer::put(const char* name, Json value) {
    Json& top = *stack_.back();
    if (top.is_array()) {
        top.push_back(std::move(value));
        return top.back();
    }
    Json& slot = top[name ? name : ""];
    slot = std::move(value);
    return slot;
}

void Writer::visit(const char* name, glm::vec2& v) {
    put(name, Json::array({floatJson(v.x), floatJson(v.y)}));
}
void Writer::visit(const char* name, glm::vec3& v) {
    put(name, Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}));
}
void Writer::visit(const char* name, glm::vec4& v) {
    put(name, Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z), floatJson(v.w)}));
}
void Writer::visit(const char* name, glm::quat& v) {
    put(name, Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z), floatJson(v.w)}));
}

// A value without a name is written as its bare number: with three names, 3 is written as 3.
void Writer::visitEnum(const char* name, int& v, std::span<const char* const> names) {
    if (v >= 0 && static_cast<std::size_t>(v) < names.size())
        put(name, names[static_cast<std::size_t>(v)]);
    else
        put(name, v);
}

// A component is written as the path of its game object, without saying which component it was; on
// reading, resolvePath() takes the first one the target accepts. A handle whose object is gone
// resolves to nullptr and is written as null.
void Writer::visitRef(const char* name, Handle& h, const RefTarget&) {
    Object* o = Object::resolve(h);
    const GameObject* go = dynamic_cast<const GameObject*>(o);
    if (!go)
        if (auto* c = dynamic_cast<const Component*>(o)) go = c->gameObject();
    put(name, go ? Json(objectPath(*go)) : Json(nullptr));
}

void Writer::visitAsset(const char* name, AssetRefBase& asset) {
    put(name, asset.name().empty() ? Json(nullptr) : Json(asset.name()));
}

bool Writer::beginRecord(const char* name) {
    stack_.push_back(&put(name, Json::object()));
    return true;
}

void Writer::endRecord() {
    stack_.pop_back();
}

std::ptrdiff_t Writer::beginList(const char* name, std::size_t currentSize) {
    stack_.push_back(&put(name, Json::array()));
    return static_cast<std::ptrdiff_t>(currentSize);
}

void Writer::endList() {
    stack_.pop_back();
}

}  // namespace jsonfields

// ---------------------------------------------------------------- records

nlohmann::ordered_json recordToJson(const std::function<void(FieldVisitor&)>& visitFields) {
    jsonfields::Writer w;
    visitFields(w);
    return w.take();
}

// Returns one message per problem, and an empty list means success. Reading does not stop at the
// first error and nothing is rolled back, so fields that converted keep their new values even when
// others failed.
std::vector<std::string> recordFromJson(const nlohmann::ordered_json& json,
                                        const std::function<void(FieldVisitor&)>& visitFields,
                                        bool strict) {
    std::vector<jsonfields::FieldError> errors;
    jsonfields::Reader::Options opt;
    opt.strict = strict;
    // A free function that save files and tests call with no object at hand: the process's
    // runtime, when there is one, resolves references and asset names.
    Runtime* rt = Runtime::currentOrNull();
    // Without a runtime both options stay unset, and each reference or asset that is not null is
    // then reported as unreadable here.
    if (rt) {
        // References are resolved during the read itself. The lambda and the reader both append to
        // the local `errors`, so reference errors appear in field order among the others. A path
        // that fails to resolve leaves its handle as it was.
        opt.assets = &rt->assets();
        // Outside a scene file a reference can only name an object of the active scene.
        opt.onRef = [rt, &errors](jsonfields::RefRequest&& r) {
            std::string err;
            Object* o = jsonfields::resolvePath(r.path, rt->activeScene(), nullptr, *r.target, err);
            if (o)
                *r.slot = o->handle();
            else
                errors.push_back({r.field, err});
        };
    }
    jsonfields::Reader reader(json, std::move(opt), errors);
    // For a non-object the reader's constructor has already recorded the error, so the fields are
    // not visited.
    if (json.is_object()) {
        visitFields(reader);
        reader.finish();
    }
    std::vector<std::string> out;
    out.reserve(errors.size());
    for (auto& e : errors) out.push_back(e.field.empty() ? e.message : e.field + ": " + e.message);
    return out;
}

}  // namespace dusk
