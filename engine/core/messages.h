// Named messages with one argument. A behaviour class declares the messages it answers and
// the argument type each expects; sending to an object calls every matching handler on it.
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "engine/core/handle.h"

namespace dusk {

class GameObject;

using MessageArg =
    std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>, glm::vec3>;

std::string_view messageArgTypeName(const MessageArg& arg);

class MessageTable {
  public:
    // Returns false with `error` set when the argument does not fit the handler.
    using Handler = std::function<bool(Object&, const MessageArg&, std::string& error)>;

    template <class T>
    void on(std::string name, void (T::*fn)()) {
        handlers_[std::move(name)] = [fn](Object& o, const MessageArg&, std::string&) {
            (static_cast<T&>(o).*fn)();
            return true;
        };
    }

    template <class T, class A>
    void on(std::string name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        handlers_[std::move(name)] = [fn](Object& o, const MessageArg& arg, std::string& error) {
            if (const Arg* v = std::get_if<Arg>(&arg)) {
                (static_cast<T&>(o).*fn)(*v);
                return true;
            }
            // A whole number is a fine amount for a float parameter.
            if constexpr (std::is_same_v<Arg, float>) {
                if (const int* i = std::get_if<int>(&arg)) {
                    (static_cast<T&>(o).*fn)(static_cast<float>(*i));
                    return true;
                }
            }
            error = std::string("expects ") + typeName<Arg>() + ", got " +
                    std::string(messageArgTypeName(arg));
            return false;
        };
    }

    const Handler* find(std::string_view name) const {
        auto it = handlers_.find(std::string(name));
        return it == handlers_.end() ? nullptr : &it->second;
    }

  private:
    template <class A>
    static const char* typeName() {
        if constexpr (std::is_same_v<A, bool>)
            return "bool";
        else if constexpr (std::is_same_v<A, int>)
            return "int";
        else if constexpr (std::is_same_v<A, float>)
            return "float";
        else if constexpr (std::is_same_v<A, std::string>)
            return "text";
        else if constexpr (std::is_same_v<A, Ref<GameObject>>)
            return "object";
        else if constexpr (std::is_same_v<A, glm::vec3>)
            return "vector";
        else
            static_assert(sizeof(A) == 0, "unsupported message argument type");
    }

    std::unordered_map<std::string, Handler> handlers_;
};

// Calls the handler `name` on every behaviour of `target` that has one, disabled ones too;
// an object that is not active in the hierarchy receives nothing. No receiver: nothing happens.
// Returns the number of receivers.
int sendMessage(GameObject* target, std::string_view name, const MessageArg& arg = {});
// The object itself, then each parent up to the root.
int sendMessageUpwards(GameObject* target, std::string_view name, const MessageArg& arg = {});

}  // namespace dusk
