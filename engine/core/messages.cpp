// Message delivery to the behaviours of one object, or of it and its parents.
#include "engine/core/messages.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scratch.h"

namespace dusk {

std::string_view messageArgTypeName(const MessageArg& arg) {
    switch (arg.index()) {
        case 0:
            return "nothing";
        case 1:
            return "bool";
        case 2:
            return "int";
        case 3:
            return "float";
        case 4:
            return "text";
        case 5:
            return "object";
        case 6:
            return "vector";
    }
    return "?";
}

namespace {
// Receivers of the messages under way, with room from the start for messages sent from
// handlers of messages, several deep: the first message in play allocates nothing.
std::vector<Ref<Behaviour>> gReceivers = [] {
    std::vector<Ref<Behaviour>> v;
    v.reserve(128);
    return v;
}();
}  // namespace

int sendMessage(GameObject* target, std::string_view name, const MessageArg& arg) {
    if (!target || !target->activeInHierarchy()) return 0;
    // Collected first: a handler may add components to its own object (or send a message).
    ScratchStretch receivers(gReceivers);
    for (auto& c : target->components())
        if (c->isBehaviour()) receivers.push(Ref<Behaviour>(static_cast<Behaviour*>(c.get())));
    const std::size_t end = receivers.end();
    int delivered = 0;
    for (std::size_t i = receivers.start(); i < end; ++i) {
        Behaviour* b = receivers[i].get();
        if (!b || !b->gameObject()->activeInHierarchy()) continue;
        const auto* handler = b->messageTable().find(name);
        if (!handler) continue;
        std::string error;
        if ((*handler)(*b, arg, error)) {
            ++delivered;
        } else {
            Log::error("Message \"" + std::string(name) + "\" to " + target->path() + " (" +
                       b->typeName() + ") " + error);
        }
    }
    return delivered;
}

int sendMessageUpwards(GameObject* target, std::string_view name, const MessageArg& arg) {
    int delivered = 0;
    Ref<GameObject> cur(target);
    while (GameObject* o = cur.get()) {
        Ref<GameObject> parent(o->parent());
        delivered += sendMessage(o, name, arg);
        cur = parent;
    }
    return delivered;
}

}  // namespace dusk
