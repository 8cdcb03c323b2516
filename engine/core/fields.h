// Field declarations: every record and component lists its fields once, in a `fields`
// function, and each visitor (scene-file reader, JSON writer, reference remapper for copies)
// walks that one list. The visitor is virtual over a few primitive kinds; lists, nested
// records, enums and references are taken apart here.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"

namespace dusk {

class Object;
class AssetRefBase;

// Enumerator texts, in value order starting at 0. Specialise for each enum used in fields:
//   template <> struct EnumNames<Scenes> { static constexpr std::array names{"A", "B"}; };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <NamedEnum E>
std::string_view enumName(E e) {
    auto i = static_cast<std::size_t>(e);
    return i < EnumNames<E>::names.size() ? std::string_view(EnumNames<E>::names[i])
                                          : std::string_view("?");
}

// What a reference field may point at: checked by the reader, used by the remapper.
struct RefTarget {
    const char* typeName;            // "GameObject" or a component type name
    bool (*accepts)(const Object*);  // is the object of the field's type?
    bool isGameObject;               // otherwise a component found on the named object
};

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;

    // `name` is the field's name, or nullptr for the current element of a list.
    virtual void visit(const char* name, bool& v) = 0;
    virtual void visit(const char* name, std::int32_t& v) = 0;
    virtual void visit(const char* name, float& v) = 0;
    virtual void visit(const char* name, double& v) = 0;
    virtual void visit(const char* name, std::string& v) = 0;
    virtual void visit(const char* name, glm::vec2& v) = 0;
    virtual void visit(const char* name, glm::vec3& v) = 0;
    virtual void visit(const char* name, glm::vec4& v) = 0;
    virtual void visit(const char* name, glm::quat& v) = 0;
    virtual void visitEnum(const char* name, int& v, std::span<const char* const> names) = 0;
    virtual void visitRef(const char* name, Handle& h, const RefTarget& target) = 0;
    virtual void visitAsset(const char* name, AssetRefBase& asset) = 0;

    // Nested record: visit its fields between these when beginRecord returns true.
    virtual bool beginRecord(const char* name) = 0;
    virtual void endRecord() = 0;
    // A list: returns the number of elements the list must have for the visit (the reader
    // gives the file's count, other visitors the current size), or -1 to skip the list.
    virtual std::ptrdiff_t beginList(const char* name, std::size_t currentSize) = 0;
    virtual void beginElement(std::size_t index) = 0;
    virtual void endElement() = 0;
    virtual void endList() = 0;

    template <class T>
    void operator()(const char* name, T& value);
};

template <class T>
concept Record = requires(T& t, FieldVisitor& v) {
    t.fields(v);
}
&&!std::is_pointer_v<T>;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
const RefTarget& refTargetOf();

template <class T>
void visitField(FieldVisitor& v, const char* name, T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                  std::is_same_v<T, float> || std::is_same_v<T, double> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, glm::vec2> ||
                  std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> ||
                  std::is_same_v<T, glm::quat>) {
        v.visit(name, value);
    } else if constexpr (NamedEnum<T>) {
        int raw = static_cast<int>(value);
        v.visitEnum(name, raw, std::span<const char* const>(EnumNames<T>::names));
        value = static_cast<T>(raw);
    } else if constexpr (IsRef<T>::value) {
        // The slot inside the Ref, not a copy: a reader may keep it and resolve it later.
        v.visitRef(name, value.handleSlot(), refTargetOf<typename IsRef<T>::Target>());
    } else if constexpr (std::is_base_of_v<AssetRefBase, T>) {
        v.visitAsset(name, value);
    } else if constexpr (IsVector<T>::value) {
        std::ptrdiff_t n = v.beginList(name, value.size());
        if (n < 0) return;
        value.resize(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < value.size(); ++i) {
            v.beginElement(i);
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = value[i];
                visitField(v, nullptr, b);
                value[i] = b;
            } else {
                visitField(v, nullptr, value[i]);
            }
            v.endElement();
        }
        v.endList();
    } else if constexpr (Record<T>) {
        if (v.beginRecord(name)) {
            value.fields(v);
            v.endRecord();
        }
    } else {
        static_assert(sizeof(T) == 0, "this type can not be a field");
    }
}

template <class T>
void FieldVisitor::operator()(const char* name, T& value) {
    visitField(*this, name, value);
}

}  // namespace dusk
