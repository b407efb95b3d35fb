#pragma once
// Shared<T>: an immutable value shared by reference count, copied only when changed. Documents are
// trees of these, so copying a document copies a handful of pointers and an edit unshares only the
// path it changes. Never null: a default Shared<T> holds a default T.

#include <atomic>
#include <memory>
#include <utility>

#include "base/fault.h"

namespace vt::base {

template <class T>
class Shared {
 public:
  Shared() : ptr_(std::make_shared<T>()) {}
  Shared(T value) : ptr_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit by design
  template <class... Args>
  static Shared make(Args&&... args) {
    return Shared(std::make_shared<T>(std::forward<Args>(args)...));
  }

  const T& operator*() const noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_.get(); }
  const T& get() const noexcept { return *ptr_; }

  /// Write access: copies the value first when anyone else holds it, so earlier snapshots never change.
  T& make_mut() {
    // use_count() is a relaxed load; the acquire fence orders our writes after every other owner's
    // release of its reference, as the sole owner may now mutate what they read.
    if (ptr_.use_count() != 1) {
      ptr_ = std::make_shared<T>(std::as_const(*ptr_));
    } else {
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *ptr_;
  }

  /// True when both handles hold the very same object: a cheap "unchanged" test.
  bool same_object(const Shared& other) const noexcept { return ptr_ == other.ptr_; }
  bool is_unique() const noexcept { return ptr_.use_count() == 1; }
  /// A weak reference, for caches keyed by the value's address: while it lives the storage is not
  /// given to another value.
  [[nodiscard]] std::weak_ptr<const T> weak() const noexcept { return ptr_; }

  /// Compares the values (not the pointers), short-cutting when the object is the same.
  friend bool operator==(const Shared& a, const Shared& b)
    requires requires(const T& x) { x == x; }
  {
    return a.same_object(b) || *a.ptr_ == *b.ptr_;
  }

 private:
  explicit Shared(std::shared_ptr<T> p) : ptr_(std::move(p)) { VT_CHECK(ptr_ != nullptr, "null Shared"); }
  std::shared_ptr<T> ptr_;
};

}  // namespace vt::base
