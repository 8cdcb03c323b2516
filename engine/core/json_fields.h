// JSON field visitors: a reader that fills fields from a JSON object (scene files, prefabs,
// save records) and a writer that makes JSON from fields. Both walk the one field list each
// record or component declares. Internal to engine/core; the public face is scene_file.h.
#pragma once

#include <cstddef>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"

namespace dusk {

class GameObject;
class Scene;

namespace jsonfields {

using Json = nlohmann::ordered_json;

// Rotations are written as Euler angles in degrees [x, y, z]: roll about Z first, then pitch
// about X, then yaw about Y (q = Ry * Rx * Rz), so a yaw-only rotation is [0, yaw, 0].
glm::quat eulerDegreesToQuat(const glm::vec3& degrees);

// A short text of a JSON value for messages: `"abc"`, `2.5`, `true`, `an object`, `a list`.
std::string shown(const Json& j);

// Conversions of one JSON value. Each returns an empty string on success, else the message.
std::string read(const Json& j, bool& out);
std::string read(const Json& j, std::int32_t& out);
std::string read(const Json& j, float& out);
std::string read(const Json& j, double& out);
std::string read(const Json& j, std::string& out);
std::string read(const Json& j, glm::vec2& out);
std::string read(const Json& j, glm::vec3& out);
std::string read(const Json& j, glm::vec4& out);
// [x, y, z] Euler degrees (see above) or [x, y, z, w] quaternion components.
std::string read(const Json& j, glm::quat& out);

// A float as the shortest decimal that reads back as the same float (0.1f is written 0.1).
Json floatJson(float f);

// The path of names from the scene root, "Level1/Spawn".
std::string objectPath(const GameObject& obj);

// Finds the object at `path`: names separated by '/'. With `root` the path is relative to it
// ("." is the root itself); otherwise its first name is a root object of `scene`. Then, for
// a component-typed target, the first component on that object that `target` accepts.
// nullptr with `error` set when there is nothing fitting there.
Object* resolvePath(std::string_view path, const Scene* scene, GameObject* root,
                    const RefTarget& target, std::string& error);

struct FieldError {
    std::string field;  // "Levels[2].Objectives[0].FinishPoint"
    std::string message;
};

// A reference met by the reader: the handle to fill, the path text and what it must be.
struct RefRequest {
    Handle* slot;
    std::string path;
    const RefTarget* target;
    std::string field;
};

// Fills fields from the members of one JSON object. Members that are absent leave their
// field as it was (overlay). With `strict`, members that no field reads are errors; the
// `reserved` names are read by the caller and never count as unknown. References go to
// `onRef` (null ones are cleared at once); assets are loaded through `assets`.
class Reader final : public FieldVisitor {
  public:
    struct Options {
        std::string prefix;  // put before field names in errors: "Slider" -> "Slider.value"
        bool strict = true;
        std::vector<std::string_view> reserved;
        AssetDatabase* assets = nullptr;
        std::function<void(RefRequest&&)> onRef;
    };
    Reader(const Json& object, Options options, std::vector<FieldError>& errors);

    // Reports the members of the top object that no field read (strict only).
    void finish();

    void visit(const char* name, bool& v) override { leaf(name, v); }
    void visit(const char* name, std::int32_t& v) override { leaf(name, v); }
    void visit(const char* name, float& v) override { leaf(name, v); }
    void visit(const char* name, double& v) override { leaf(name, v); }
    void visit(const char* name, std::string& v) override { leaf(name, v); }
    void visit(const char* name, glm::vec2& v) override { leaf(name, v); }
    void visit(const char* name, glm::vec3& v) override { leaf(name, v); }
    void visit(const char* name, glm::vec4& v) override { leaf(name, v); }
    void visit(const char* name, glm::quat& v) override { leaf(name, v); }
    void visitEnum(const char* name, int& v, std::span<const char* const> names) override;
    void visitRef(const char* name, Handle& h, const RefTarget& target) override;
    void visitAsset(const char* name, AssetRefBase& asset) override;
    bool beginRecord(const char* name) override;
    void endRecord() override;
    std::ptrdiff_t beginList(const char* name, std::size_t currentSize) override;
    void beginElement(std::size_t index) override;
    void endElement() override;
    void endList() override;

  private:
    struct Frame {
        const Json* value;                   // an object or an array
        std::size_t index = 0;               // current element of an array
        std::vector<std::string_view> seen;  // members read, for the unknown-member check
        std::size_t pathLength;              // length of `path_` before the frame was entered
        std::size_t ownLength;               // ... and with the frame's own name added
    };

    template <class T>
    void leaf(const char* name, T& v) {
        if (const Json* j = member(name)) {
            std::string err = read(*j, v);
            if (!err.empty()) fail(name, std::move(err));
        }
    }
    const Json* member(const char* name);
    std::string fieldPath(const char* name) const;
    void fail(const char* name, std::string message);
    void checkUnknown(const Frame& f);

    Options options_;
    std::vector<FieldError>& errors_;
    std::vector<Frame> frames_;
    std::string path_;  // field path of the current frame, without the prefix
};

// Builds JSON from fields: member order is field order, whole numbers stay JSON integers,
// floats are written shortest, quaternions as [x, y, z, w], enums by name, references as
// object paths (null when empty), assets by name (null when empty).
class Writer final : public FieldVisitor {
  public:
    Writer();
    Json take() { return std::move(root_); }

    void visit(const char* name, bool& v) override { put(name, v); }
    void visit(const char* name, std::int32_t& v) override { put(name, v); }
    void visit(const char* name, float& v) override { put(name, floatJson(v)); }
    void visit(const char* name, double& v) override { put(name, v); }
    void visit(const char* name, std::string& v) override { put(name, v); }
    void visit(const char* name, glm::vec2& v) override;
    void visit(const char* name, glm::vec3& v) override;
    void visit(const char* name, glm::vec4& v) override;
    void visit(const char* name, glm::quat& v) override;
    void visitEnum(const char* name, int& v, std::span<const char* const> names) override;
    void visitRef(const char* name, Handle& h, const RefTarget& target) override;
    void visitAsset(const char* name, AssetRefBase& asset) override;
    bool beginRecord(const char* name) override;
    void endRecord() override;
    std::ptrdiff_t beginList(const char* name, std::size_t currentSize) override;
    void beginElement(std::size_t) override {}
    void endElement() override {}
    void endList() override;

  private:
    Json& put(const char* name, Json value);

    Json root_;
    std::vector<Json*> stack_;
};

}  // namespace jsonfields
}  // namespace dusk
