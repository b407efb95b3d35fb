#pragma once
// The storage shared by the override records of character and paragraph attributes: a bit per
// attribute of a table of at most 128, and the values of the set attributes only, in table order.
// Every run and paragraph of a story holds such a record, most with a handful of attributes set,
// so an empty one is a mask and an empty vector.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vt::doc {

/// Calls `f(std::integral_constant<Attr, A>{})` for every attribute of a table of `Count`, in
/// table order.
template <class Attr, std::size_t Count, class F>
constexpr void for_each_attr(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<Attr, static_cast<Attr>(I)>{}), ...);
  }(std::make_index_sequence<Count>{});
}

/// Calls `f(std::integral_constant<Attr, A>{})` for the attribute `a` of a table of `Count`, through
/// a table of one small function per attribute: a chain of all the calls in one body made each
/// reader that visits the slowest function of its library to optimise. `a` must be in the table.
template <class Attr, std::size_t Count, class F>
decltype(auto) visit_attr(Attr a, F&& f) {
  using Visitor = std::remove_reference_t<F>;
  using Result = decltype(f(std::integral_constant<Attr, static_cast<Attr>(0)>{}));
  static constexpr auto k_entries = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Result (*)(Visitor&), Count>{
        +[](Visitor& g) -> Result { return g(std::integral_constant<Attr, static_cast<Attr>(I)>{}); }...};
  }(std::make_index_sequence<Count>{});
  return k_entries[static_cast<std::size_t>(a)](f);
}

/// `Slot` is a variant with one alternative per value type of the table.
template <class Attr, std::size_t Count, class Slot>
class AttrSlots {
  static_assert(Count <= 128);

 public:
  [[nodiscard]] bool has(Attr a) const {
    const auto i = static_cast<std::size_t>(a);
    return (mask_[i / 64] >> (i % 64)) & 1u;
  }
  /// The value of a set attribute as a `T`; nullptr when unset.
  template <class T>
  [[nodiscard]] const T* get_if(Attr a) const {
    if (!has(a)) return nullptr;
    return std::get_if<T>(&values_[slot_of(static_cast<std::size_t>(a))]);
  }
  void put(Attr a, Slot value) {
    const auto i = static_cast<std::size_t>(a);
    const std::size_t at = slot_of(i);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (mask_[i / 64] & bit) {
      values_[at] = std::move(value);
      return;
    }
    mask_[i / 64] |= bit;
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
  }
  void clear(Attr a) {
    if (!has(a)) return;
    const auto i = static_cast<std::size_t>(a);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(slot_of(i)));
    mask_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
  }
  /// Each attribute set in `other` replaces the setting here; unset ones leave it.
  void merge(const AttrSlots& other) {
    if (other.is_empty()) return;
    // Both value lists are in table order, so one pass interleaves them.
    std::vector<Slot> merged;
    merged.reserve(values_.size() + other.values_.size());
    std::size_t mine = 0;
    std::size_t theirs = 0;
    for (std::size_t i = 0; i < Count; ++i) {
      const auto a = static_cast<Attr>(i);
      const bool here = has(a);
      if (other.has(a)) {
        merged.push_back(other.values_[theirs++]);
        if (here) ++mine;
      } else if (here) {
        merged.push_back(std::move(values_[mine++]));
      }
    }
    values_ = std::move(merged);
    mask_[0] |= other.mask_[0];
    mask_[1] |= other.mask_[1];
  }
  /// The names of the set attributes, in table order.
  [[nodiscard]] std::vector<std::string_view> keys(std::span<const std::string_view, Count> names) const {
    std::vector<std::string_view> r;
    r.reserve(count());
    for (std::size_t i = 0; i < Count; ++i)
      if (has(static_cast<Attr>(i))) r.push_back(names[i]);
    return r;
  }
  [[nodiscard]] std::size_t count() const { return values_.size(); }
  [[nodiscard]] bool is_empty() const { return values_.empty(); }

  friend bool operator==(const AttrSlots&, const AttrSlots&) = default;

 private:
  /// Position in `values_` of attribute `i`: the number of set attributes before it.
  [[nodiscard]] std::size_t slot_of(std::size_t i) const {
    if (i < 64) return static_cast<std::size_t>(std::popcount(mask_[0] & ((std::uint64_t{1} << i) - 1)));
    return static_cast<std::size_t>(std::popcount(mask_[0]) +
                                    std::popcount(mask_[1] & ((std::uint64_t{1} << (i - 64)) - 1)));
  }

  std::array<std::uint64_t, 2> mask_{};
  std::vector<Slot> values_;
};

}  // namespace vt::doc
