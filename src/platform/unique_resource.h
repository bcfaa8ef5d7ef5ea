#ifndef VELMO_PLATFORM_UNIQUE_RESOURCE_H_
#define VELMO_PLATFORM_UNIQUE_RESOURCE_H_

#include <cstdint>
#include <type_traits>
#include <utility>

namespace velmo {

// Owns one OS resource described by Traits: Type, invalid() and close(). The
// resource is closed exactly once, on every path, when the owner goes away;
// ownership moves but is never shared.
template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() = default;
  explicit UniqueResource(Type value) : value_(value) {}
  ~UniqueResource() { reset(); }

  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Type get() const { return value_; }
  bool is_valid() const { return Traits::is_valid(value_); }
  explicit operator bool() const { return is_valid(); }

  // Gives up ownership without closing.
  Type release() { return std::exchange(value_, Traits::invalid()); }

  void reset(Type value = Traits::invalid()) {
    const Type old = std::exchange(value_, value);
    if (Traits::is_valid(old)) {
      Traits::close(old);
    }
  }

  // For out-parameters of creating calls: closes what is held first.
  Type* put() {
    reset();
    return &value_;
  }

 private:
  Type value_ = Traits::invalid();
};

// The traits of a resource that one function closes: `Close(value)`. An
// empty owner holds `Empty`; it and every value of `AlsoEmpty` mean "none"
// and are never closed, for the calls that report failure in more than one
// way. The values are written as integers because a handle type's "none"
// (INVALID_HANDLE_VALUE) is no constant a template can take.
template <typename T, auto Close, auto Empty, auto... AlsoEmpty>
struct ClosedBy {
  using Type = T;
  static Type invalid() { return value_of<Empty>(); }
  static bool is_valid(Type value) {
    return value != invalid() && ((value != value_of<AlsoEmpty>()) && ...);
  }
  static void close(Type value) { Close(value); }

 private:
  template <auto Value>
  static Type value_of() {
    if constexpr (!std::is_pointer_v<Type>) {
      return static_cast<Type>(Value);
    } else if constexpr (Value == 0) {
      return nullptr;
    } else {
      return reinterpret_cast<Type>(static_cast<intptr_t>(Value));
    }
  }
};

// One line per kind of resource, e.g.
//   using UniqueFindHandle = UniqueAny<HANDLE, &::FindClose, -1, 0>;
// Without `Empty`, 0 (or nullptr) is the one value that holds nothing.
template <typename T, auto Close, auto Empty = 0, auto... AlsoEmpty>
using UniqueAny = UniqueResource<ClosedBy<T, Close, Empty, AlsoEmpty...>>;

}  // namespace velmo

#endif  // VELMO_PLATFORM_UNIQUE_RESOURCE_H_
