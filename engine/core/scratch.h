// A stretch of a list shared down a recursion, for handles copied before a walk that
// callbacks may disturb: each call appends its entries, reads them by index (a nested call
// may move the list) and gives them back when it returns, so once the list has grown the
// walk allocates nothing.
#pragma once

#include <cstddef>
#include <vector>

namespace dusk {

template <class T>
class ScratchStretch {
  public:
    explicit ScratchStretch(std::vector<T>& list) : list_(list), start_(list.size()) {}
    ~ScratchStretch() { list_.resize(start_); }
    ScratchStretch(const ScratchStretch&) = delete;
    ScratchStretch& operator=(const ScratchStretch&) = delete;

    void push(T v) { list_.push_back(std::move(v)); }
    std::size_t start() const { return start_; }
    std::size_t end() const { return list_.size(); }
    T& operator[](std::size_t i) { return list_[i]; }

  private:
    std::vector<T>& list_;
    const std::size_t start_;
};

}  // namespace dusk
