// Generation-checked handles: a reference to an engine object that reads as empty once the
// object is gone, instead of dangling. Every scene object and component is an `Object`.
#pragma once

#include <cstdint>
#include <type_traits>

namespace dusk {

struct Handle {
    std::uint32_t index = 0;  // 0 is never a live slot
    std::uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Object {
  public:
    Object();
    // A copy is a new object with a slot of its own.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    Handle handle() const { return handle_; }

    static Object* resolve(Handle h);
    // Number of live objects; for leak checks in tests.
    static std::size_t liveCount();

  private:
    Handle handle_;
};

namespace detail {
// Tests only: sets the generation of a live object's slot, to reach the end of its range
// without four billion objects (handles made before keep the old generation).
void ageSlotForTests(Handle h, std::uint32_t generation);
}  // namespace detail

// A typed, non-owning reference. Only ever made from a T, so the cast on access is safe.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}

    T* get() const { return static_cast<T*>(Object::resolve(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return handle_ == o.handle_; }
    bool operator==(const T* p) const { return get() == p; }

    Handle handle() const { return handle_; }
    // The stored handle itself, for field visitors that fill it in later (the scene-file
    // reader resolves references once the whole tree exists); they check the target's type.
    Handle& handleSlot() { return handle_; }
    // Used by the copy machinery, which knows the target's type.
    static Ref fromHandle(Handle h) {
        Ref r;
        r.handle_ = h;
        return r;
    }

  private:
    Handle handle_;
};

}  // namespace dusk
