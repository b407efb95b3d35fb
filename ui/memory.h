#pragma once
// Per-widget memory: values kept from frame to frame under a 64-bit id, one store for the whole
// toolkit, so that every viewport reads what another wrote. A value is either persisted (it lives
// until removed) or temporary (dropped by `clear_temporary`, as when the interface state is
// reset); a read of the wrong type finds nothing rather than failing. Every operation holds the
// store's lock, and `with_lock` holds it across several, so a group of removals is seen whole.

#include <any>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vt::ui {

/// A memory id: a hash of a key text, optionally combined with numbers (a pane, a row).
struct MemoryId {
  std::uint64_t value = 0;
  [[nodiscard]] static MemoryId of(std::string_view key) noexcept;
  [[nodiscard]] MemoryId with(std::uint64_t salt) const noexcept;
  friend bool operator==(const MemoryId&, const MemoryId&) = default;
};

class Memory {
 public:
  /// The temporary value under `id`, or null when there is none of type `T`.
  template <class T>
  [[nodiscard]] T* temporary(MemoryId id) {
    return find<T>(id, false);
  }
  template <class T>
  [[nodiscard]] T* persisted(MemoryId id) {
    return find<T>(id, true);
  }
  /// Stores `value` under `id`, replacing whatever was there (of any type and kind).
  template <class T>
  T& set_temporary(MemoryId id, T value) {
    return store(id, std::move(value), false);
  }
  template <class T>
  T& set_persisted(MemoryId id, T value) {
    return store(id, std::move(value), true);
  }
  /// The temporary value under `id`, made from `init` when there is none of type `T`.
  template <class T>
  T& temporary_or(MemoryId id, T init) {
    if (T* found = temporary<T>(id)) return *found;
    return set_temporary(id, std::move(init));
  }

  /// The value of type `T` under `id`, persisted or temporary, removed from the store; nothing (and
  /// nothing removed) when the id holds none of that type.
  template <class T>
  [[nodiscard]] std::optional<T> take(MemoryId id) {
    const std::lock_guard hold(mutex_);
    auto it = entries_.find(id.value);
    if (it == entries_.end()) return std::nullopt;
    T* value = std::any_cast<T>(&it->second.value);
    if (!value) return std::nullopt;
    std::optional<T> out(std::move(*value));
    entries_.erase(it);
    return out;
  }

  /// Runs `f(*this)` under one hold of the store's lock; `f` may call any operation of the store.
  template <class F>
  decltype(auto) with_lock(F&& f) {
    const std::lock_guard hold(mutex_);
    return std::forward<F>(f)(*this);
  }

  void remove(MemoryId id) {
    const std::lock_guard hold(mutex_);
    entries_.erase(id.value);
  }
  void clear_temporary();
  [[nodiscard]] std::size_t size() const {
    const std::lock_guard hold(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::any value;
    bool persisted = false;
  };

  template <class T>
  T* find(MemoryId id, bool persisted) {
    const std::lock_guard hold(mutex_);
    auto it = entries_.find(id.value);
    if (it == entries_.end() || it->second.persisted != persisted) return nullptr;
    return std::any_cast<T>(&it->second.value);
  }
  template <class T>
  T& store(MemoryId id, T value, bool persisted) {
    const std::lock_guard hold(mutex_);
    Entry& e = entries_[id.value];
    e.persisted = persisted;
    return e.value.emplace<T>(std::move(value));
  }

  // Recursive: `with_lock`'s function calls the other operations.
  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace vt::ui
