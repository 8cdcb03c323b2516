// Checking and delivering bound calls.
#include "engine/ui/bound_call.h"

#include "engine/core/log.h"

namespace dusk {
namespace {

// Checks bound calls and sends them to their targets. validateBoundCalls() only reports problems
// as text, looking the operation up in the behaviours' message tables, while both
// deliverBoundCalls() forms hand each call to deliver(), which carries out SetActive itself and
// passes other operations to sendMessage(). Both paths compare with kSetActive, so an operation
// built into delivery has to be accepted by the check as well. Delivery does not rely on an
// earlier check: a missing target ends in a warning.
bool someBehaviourAnswers(const GameObject& target, std::string_view operation) {
    // isBehaviour() has to come first, because the static_cast is valid only for a Behaviour.
    for (auto& c : target.components())
        if (c->isBehaviour() && static_cast<const Behaviour&>(*c).messageTable().find(operation))
            return true;
    return false;
}

// Operations every object answers, without a behaviour of its own: showing and hiding it
// (argument 1 shows, 0 hides), the commonest thing a panel's button does.
constexpr std::string_view kSetActive = "SetActive";

void deliver(const BoundCall& call, const MessageArg& arg, std::string_view source) {
    GameObject* target = call.target.get();
    if (target && call.operation == kSetActive) {
        // Null when arg holds something other than an int, and the target is then shown. So 0
        // hides, while 1, -3 or a non-int argument shows.
        const int* on = std::get_if<int>(&arg);
        target->setActive(on ? *on != 0 : true);
        return;
    }
    if (target && sendMessage(target, call.operation, arg) > 0) return;
    Log::warning(std::string(source) + ": operation \"" + call.operation + "\" reached no " +
                 (target ? "active behaviour on " + target->path() : std::string("target")));
}

}  // namespace

void validateBoundCalls(const std::vector<BoundCall>& calls, std::string_view field,
                        std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const BoundCall& call = calls[i];
        std::string where = std::string(field) + "[" + std::to_string(i) + "]: ";
        const GameObject* target = call.target.get();
        // The order gives at most one problem per call and rules out a null target before it is
        // dereferenced below.
        if (call.operation.empty()) {
            problems.push_back(where + "no operation named");
        } else if (!target) {
            problems.push_back(where + "operation \"" + call.operation + "\" has no target");
        } else if (call.operation != kSetActive && !someBehaviourAnswers(*target, call.operation)) {
            problems.push_back(where + "no behaviour on " + target->path() +
                               " answers operation \"" + call.operation + "\"");
        }
    }
}

void deliverBoundCalls(const std::vector<BoundCall>& calls, const MessageArg& arg,
                       std::string_view source) {
    // Copied because a handler may change the control's list.
    auto copy = calls;
    for (auto& call : copy) deliver(call, arg, source);
}

void deliverBoundCalls(const std::vector<BoundCall>& calls, std::string_view source) {
    auto copy = calls;
    // Sent as an int, the type deliver() looks for, so a SetActive call with argument 0 hides its
    // target.
    for (auto& call : copy) deliver(call, MessageArg(int(call.argument)), source);
}

}  // namespace dusk
