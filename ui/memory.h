#pragma once
// Per-widget memory: values kept from frame to frame under a 64-bit id, one store for the whole
// toolkit, so that every viewport reads what another wrote. A value is either persisted (it lives
// until removed) or temporary (dropped by `clear_temporary`, as when the interface state is
// reset); a read of the wrong type finds nothing rather than failing.

#include <any>
#include <cstdint>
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

  void remove(MemoryId id) { entries_.erase(id.value); }
  void clear_temporary();
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::any value;
    bool persisted = false;
  };

  template <class T>
  T* find(MemoryId id, bool persisted) {
    auto it = entries_.find(id.value);
    if (it == entries_.end() || it->second.persisted != persisted) return nullptr;
    return std::any_cast<T>(&it->second.value);
  }
  template <class T>
  T& store(MemoryId id, T value, bool persisted) {
    Entry& e = entries_[id.value];
    e.persisted = persisted;
    return e.value.emplace<T>(std::move(value));
  }

  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace vt::ui
