// Components that are live now (enabled, on an object active in a live scene), kept in a
// list by their own enable and disable callbacks, so a frame reads them without searching
// the object tree. Adding and removing cost O(1) and allocate only when the list grows past
// its largest size so far.
#pragma once

#include <cstdint>
#include <vector>

namespace dusk {

// Where a component sits in its list; a copy of the component starts outside any list.
struct ListSlot {
    int index = -1;
    std::uint64_t order = 0;  // when it joined: lists keep no order, ties are broken by this
    ListSlot() = default;
    ListSlot(const ListSlot&) {}
    ListSlot& operator=(const ListSlot&) { return *this; }
    bool listed() const { return index >= 0; }
};

template <class T>
class LiveList {
  public:
    // Room for a busy scene from the start: a muzzle flash's lamp shown for the first time
    // in play must not grow the list.
    LiveList() {
        items_.reserve(kRoom);
        slots_.reserve(kRoom);
    }
    void add(T* item, ListSlot& slot) {
        if (slot.listed()) return;
        slot.index = int(items_.size());
        slot.order = ++joined_;
        items_.push_back(item);
        slots_.push_back(&slot);
    }
    void remove(ListSlot& slot) {
        if (!slot.listed()) return;
        const std::size_t i = std::size_t(slot.index);
        items_[i] = items_.back();
        slots_[i] = slots_.back();
        slots_[i]->index = int(i);
        items_.pop_back();
        slots_.pop_back();
        slot.index = -1;
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The item that joined first (the "first active one" of a kind), or nullptr.
    T* first() const {
        T* best = nullptr;
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!best || slots_[i]->order < at) best = items_[i], at = slots_[i]->order;
        return best;
    }
    std::uint64_t orderOf(std::size_t i) const { return slots_[i]->order; }

  private:
    static constexpr std::size_t kRoom = 512;
    std::vector<T*> items_;
    std::vector<ListSlot*> slots_;
    std::uint64_t joined_ = 0;
};

}  // namespace dusk
