#pragma once
// Boxed<T>: an optional value kept on the heap, for a record that most of its holders leave
// empty: an empty box costs one pointer where std::optional<T> holds room for the whole value.
// Read and written as std::optional<T> is; copies copy the value.

#include <memory>
#include <optional>
#include <utility>

#include "base/fault.h"

namespace vt::base {

template <class T>
class Boxed {
 public:
  Boxed() noexcept = default;
  Boxed(std::nullopt_t) noexcept {}  // NOLINT: implicit, as std::optional's
  Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit, as std::optional's
  Boxed(const Boxed& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  Boxed& operator=(T value) {
    if (ptr_)
      *ptr_ = std::move(value);
    else
      ptr_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  Boxed& operator=(std::nullopt_t) noexcept {
    ptr_.reset();
    return *this;
  }
  ~Boxed() = default;

  [[nodiscard]] bool has_value() const noexcept { return ptr_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  [[nodiscard]] const T& operator*() const {
    VT_CHECK(ptr_ != nullptr, "an empty box read");
    return *ptr_;
  }
  [[nodiscard]] T& operator*() {
    VT_CHECK(ptr_ != nullptr, "an empty box read");
    return *ptr_;
  }
  [[nodiscard]] const T* operator->() const { return &**this; }
  [[nodiscard]] T* operator->() { return &**this; }
  void reset() noexcept { ptr_.reset(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    return a.ptr_ == nullptr ? b.ptr_ == nullptr : b.ptr_ != nullptr && *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace vt::base
