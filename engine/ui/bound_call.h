// Calls bound in scene files: a control's handler names a target object, an operation that
// some behaviour on it declares (see messages.h), and one whole-number argument. Every
// object also answers "SetActive" (1 shows it, 0 hides it), even while it is hidden. Code
// adds plain listeners beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/messages.h"

namespace dusk {

struct BoundCall {
    Ref<GameObject> target;
    std::string operation;
    std::int32_t argument = 0;

    void fields(FieldVisitor& v) {
        v("target", target);
        v("operation", operation);
        v("argument", argument);
    }
};

// Adds one problem per call that has no target, no operation, or whose target has no
// behaviour declaring the operation: "onClick[1]: ...". For Component::validate.
void validateBoundCalls(const std::vector<BoundCall>& calls, std::string_view field,
                        std::vector<std::string>& problems);

// Sends each call's operation to its target with `arg` (through sendMessage). A call that
// reaches no behaviour is a warning naming `source` (the control's object path).
void deliverBoundCalls(const std::vector<BoundCall>& calls, const MessageArg& arg,
                       std::string_view source);
// As above, each call with its own whole-number argument (button clicks).
void deliverBoundCalls(const std::vector<BoundCall>& calls, std::string_view source);

// Listeners added by code. They belong to the object they were added to: a copy of the
// object (instantiate) starts without them, since their captures point at the original.
template <class... Args>
class Listeners {
  public:
    using Id = std::size_t;

    Listeners() = default;
    Listeners(const Listeners&) {}
    Listeners& operator=(const Listeners&) { return *this; }

    Id add(std::function<void(Args...)> fn) {
        entries_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void remove(Id id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

    void operator()(Args... args) const {
        // Copied because a listener may add or remove listeners.
        auto copy = entries_;
        for (auto& e : copy) e.fn(args...);
    }

  private:
    struct Entry {
        Id id;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> entries_;
    Id lastId_ = 0;
};

}  // namespace dusk
