// Behaviours that are live now (their onEnable delivered and no onDisable since: enabled,
// on an object active in the hierarchy of a live scene), one list per type asked for. The
// runtime keeps each list as behaviours go live and stop being live (Runtime::liveList), so
// a frame reads them without walking the object tree; objectsOfType reads the same lists in
// tree order. Joining costs O(1), leaving a search of the lists the behaviour is in. Lists
// keep no order; each entry's order number says when it joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dusk {

class Behaviour;

class LiveListBase {
  public:
    virtual ~LiveListBase() = default;
    // Joins `b` when it is of the list's type; false when not.
    virtual bool tryAdd(Behaviour& b) = 0;
    // Whether `b` is of the list's type.
    virtual bool matches(Behaviour& b) const = 0;
    virtual void remove(const Behaviour& b) = 0;
    // Goes up with every join and leave.
    std::uint64_t changes() const { return changes_; }

  protected:
    std::uint64_t changes_ = 0;
};

template <class T>
class LiveList final : public LiveListBase {
  public:
    // Room for a busy scene from the start: a muzzle flash's lamp going live for the first
    // time in play must not grow the list.
    LiveList() {
        items_.reserve(kRoom);
        keys_.reserve(kRoom);
        order_.reserve(kRoom);
    }
    bool tryAdd(Behaviour& b) override {
        T* t = dynamic_cast<T*>(&b);
        if (!t) return false;
        items_.push_back(t);
        keys_.push_back(&b);
        order_.push_back(++joined_);
        ++changes_;
        return true;
    }
    bool matches(Behaviour& b) const override { return dynamic_cast<T*>(&b) != nullptr; }
    void remove(const Behaviour& b) override {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] != &b) continue;
            items_[i] = items_.back();
            keys_[i] = keys_.back();
            order_[i] = order_.back();
            items_.pop_back();
            keys_.pop_back();
            order_.pop_back();
            ++changes_;
            return;
        }
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* operator[](std::size_t i) const { return items_[i]; }
    // When entry `i` joined, relative to the others.
    std::uint64_t orderOf(std::size_t i) const { return order_[i]; }
    // The entry that joined first (the "first active one" of a kind), or nullptr.
    T* first() const {
        T* best = nullptr;
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!best || order_[i] < at) best = items_[i], at = order_[i];
        return best;
    }

  private:
    static constexpr std::size_t kRoom = 256;
    std::vector<T*> items_;
    std::vector<const Behaviour*> keys_;
    std::vector<std::uint64_t> order_;
    std::uint64_t joined_ = 0;
};

}  // namespace dusk
