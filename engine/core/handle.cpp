// Slot table behind handles. Freed slots are reused with a new generation, so an old handle
// never resolves to a newer object.
#include "engine/core/handle.h"

#include <limits>
#include <vector>

namespace dusk {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}

Handle allocate(Object* o) {
    auto& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = o;
    ++t.live;
    return {index, t.slots[index].generation};
}

}  // namespace

Object::Object() : handle_(allocate(this)) {}
Object::Object(const Object&) : handle_(allocate(this)) {}

Object::~Object() {
    auto& t = table();
    auto& s = t.slots[handle_.index];
    s.object = nullptr;
    --t.live;
    // A generation that wrapped round would let an old handle resolve to a new object: a
    // slot used up is retired instead of reused.
    if (s.generation == std::numeric_limits<std::uint32_t>::max()) return;
    ++s.generation;
    t.freeList.push_back(handle_.index);
}

void detail::ageSlotForTests(Handle h, std::uint32_t generation) {
    auto& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return;
    t.slots[h.index].generation = generation;
}

Object* Object::resolve(Handle h) {
    auto& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
    const auto& s = t.slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

std::size_t Object::liveCount() {
    return table().live;
}

}  // namespace dusk
