#pragma once
// An item's large, rarely set parts, held by reference count and shared between copies of the
// item until one of them is changed: copying an item then copies a pointer per part, not the part.
// Nearly every item has these parts at their defaults, so a default is held as no object at all
// (one static default per type answers reads) and a new item allocates nothing for them.
//
// Reads go through `*`, `->` or the implicit conversion; a change goes through `make_mut()`, which
// copies first when another item holds the same part. Comparison is by value. The stored form is
// the value's own (doc/shared_json_internal.h).

#include <atomic>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/fault.h"

namespace vt::doc {

namespace block_detail {

/// The object and its holder count in one allocation: a holder is one pointer, and a copy of an
/// item copies that pointer and raises the count.
template <class T>
struct Node {
  template <class... Args>
  explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
  std::atomic<std::size_t> holders{1};
  T value;
};

/// A counted pointer to a node; null for no object.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  template <class... Args>
  [[nodiscard]] static Ref make(Args&&... args) {
    Ref r;
    r.node_ = new Node<T>(std::forward<Args>(args)...);
    return r;
  }
  Ref(const Ref& other) noexcept : node_(other.node_) {
    if (node_) node_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  Ref(Ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Ref& operator=(const Ref& other) noexcept {
    Ref(other).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  ~Ref() {
    // The last holder deletes: acquire orders the deletion after every other holder's last use.
    if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }
  void swap(Ref& other) noexcept { std::swap(node_, other.node_); }
  void reset() noexcept { Ref().swap(*this); }

  [[nodiscard]] T* get() const noexcept { return node_ ? &node_->value : nullptr; }
  T& operator*() const noexcept { return node_->value; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  /// As in base::Shared: the acquire load orders our writes after every other holder's release.
  [[nodiscard]] bool sole() const noexcept { return node_->holders.load(std::memory_order_acquire) == 1; }
  friend bool operator==(const Ref&, const Ref&) = default;
  friend bool operator==(const Ref& r, std::nullptr_t) noexcept { return r.node_ == nullptr; }

 private:
  Node<T>* node_ = nullptr;
};

// The writer's own copy: another holder's object is copied first, so no other item sees the change.
template <class T>
T& unshare(Ref<T>& p) {
  if (!p.sole()) p = Ref<T>::make(std::as_const(*p.get()));
  return *p.get();
}

}  // namespace block_detail

/// The value a part reads as before one is set: the type's own default.
template <class T>
struct ValueDefault {
  static const T& get() noexcept {
    static const T value{};
    return value;
  }
};

/// A part that always has a value; no object until one is set or changed. `Default::get()` gives
/// the value it reads as until then, for a part whose default is not the type's own.
template <class T, class Default = ValueDefault<T>>
class Block {
 public:
  Block() noexcept = default;
  Block(T value) : ptr_(block_detail::Ref<T>::make(std::move(value))) {}  // NOLINT: implicit by design
  /// From what converts to the value, as a string part takes a literal.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Block> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             std::is_convertible_v<U &&, T>)
  Block(U&& value) : ptr_(block_detail::Ref<T>::make(T(std::forward<U>(value)))) {}  // NOLINT: implicit by design

  const T& get() const noexcept { return ptr_ ? *ptr_ : fallback(); }
  const T& operator*() const noexcept { return get(); }
  const T* operator->() const noexcept { return &get(); }
  operator const T&() const noexcept { return get(); }  // NOLINT: reads as the value

  /// Write access to this item's own copy.
  T& make_mut() {
    if (!ptr_) ptr_ = block_detail::Ref<T>::make(fallback());
    return block_detail::unshare(ptr_);
  }

  /// Both hold the very same object (two defaults hold none): a cheap "unchanged" test.
  bool same_object(const Block& other) const noexcept { return ptr_ == other.ptr_; }

  friend bool operator==(const Block& a, const Block& b) { return a.same_object(b) || a.get() == b.get(); }
  // A template, so that the value compared with needs no conversion: a string part against a
  // literal would otherwise find this, the block's own and the string's comparison equally good.
  // Only what converts to the value: a wider test would recurse through every type holding a block.
  template <class U>
    requires(!std::is_same_v<U, Block> && std::is_convertible_v<const U&, T>)
  friend bool operator==(const Block& a, const U& b) {
    return a.get() == b;
  }

 private:
  static const T& fallback() noexcept { return Default::get(); }
  block_detail::Ref<T> ptr_;
};

/// A part that may be absent, read as `std::optional<T>` reads; no object while absent.
template <class T>
class OptionalBlock {
 public:
  OptionalBlock() noexcept = default;
  OptionalBlock(std::nullopt_t) noexcept {}                                       // NOLINT
  OptionalBlock(T value) : ptr_(block_detail::Ref<T>::make(std::move(value))) {}  // NOLINT
  OptionalBlock(std::optional<T> value) {                                         // NOLINT
    if (value) ptr_ = block_detail::Ref<T>::make(std::move(*value));
  }

  bool has_value() const noexcept { return ptr_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  const T& operator*() const noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_.get(); }
  const T& value() const {
    VT_CHECK(ptr_ != nullptr, "an absent item part read");
    return *ptr_;
  }
  T value_or(T other) const { return ptr_ ? *ptr_ : std::move(other); }
  operator std::optional<T>() const { return ptr_ ? std::optional<T>(*ptr_) : std::nullopt; }  // NOLINT

  void reset() noexcept { ptr_.reset(); }
  template <class... Args>
  T& emplace(Args&&... args) {
    ptr_ = block_detail::Ref<T>::make(std::forward<Args>(args)...);
    return *ptr_;
  }
  /// Write access to this item's own copy; the part must be present.
  T& make_mut() {
    VT_CHECK(ptr_ != nullptr, "an absent item part changed");
    return block_detail::unshare(ptr_);
  }

  bool same_object(const OptionalBlock& other) const noexcept { return ptr_ == other.ptr_; }

  friend bool operator==(const OptionalBlock& a, const OptionalBlock& b) {
    if (a.same_object(b)) return true;
    return a.has_value() && b.has_value() && *a == *b;
  }
  friend bool operator==(const OptionalBlock& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const OptionalBlock& a, const T& b) { return a.has_value() && *a == b; }

 private:
  block_detail::Ref<T> ptr_;
};

/// A string an item seldom sets (its name, its script label) as a block: one pointer in the item
/// where a string takes 32 bytes, read as the string it holds.
class TextBlock : public Block<std::string> {
 public:
  TextBlock() noexcept = default;
  // The empty text is held as none, as a default one is.
  TextBlock(std::string value) {  // NOLINT: implicit by design
    if (!value.empty()) Block::operator=(Block(std::move(value)));
  }
  TextBlock(std::string_view value) : TextBlock(std::string(value)) {}  // NOLINT
  TextBlock(const char* value) : TextBlock(std::string(value)) {}       // NOLINT
  TextBlock(Block<std::string> value) noexcept : Block(std::move(value)) {}  // NOLINT

  [[nodiscard]] const std::string& str() const noexcept { return get(); }
  operator std::string_view() const noexcept { return get(); }  // NOLINT: reads as the string
  [[nodiscard]] bool empty() const noexcept { return get().empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return get().size(); }
  [[nodiscard]] const char* c_str() const noexcept { return get().c_str(); }
  [[nodiscard]] const char* data() const noexcept { return get().data(); }
  [[nodiscard]] std::string::const_iterator begin() const noexcept { return get().begin(); }
  [[nodiscard]] std::string::const_iterator end() const noexcept { return get().end(); }

  friend bool operator==(const TextBlock& a, const TextBlock& b) {
    return static_cast<const Block&>(a) == static_cast<const Block&>(b);
  }
  // A template, so that a literal or a string compared with matches it exactly, ahead of the
  // block's own comparison.
  template <class U>
    requires(!std::is_base_of_v<Block, U> && std::is_convertible_v<const U&, std::string_view>)
  friend bool operator==(const TextBlock& a, const U& b) noexcept {
    return std::string_view(a.get()) == std::string_view(b);
  }
  friend auto operator<=>(const TextBlock& a, const TextBlock& b) noexcept { return a.get() <=> b.get(); }
  friend auto operator<=>(const TextBlock& a, std::string_view b) noexcept {
    return std::string_view(a.get()) <=> b;
  }
};

}  // namespace vt::doc
