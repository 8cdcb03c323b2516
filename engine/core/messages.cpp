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

int sendMessage(GameObject* target, std::string_view name, const MessageArg& arg) {
    if (!target || !target->activeInHierarchy()) return 0;
    // Collected first: a handler may add components to its own object (or send a message).
    static std::vector<Ref<Behaviour>> shared;
    ScratchStretch receivers(shared);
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
