#include "doc/char_attrs.h"

#include <algorithm>

namespace vt::doc {

std::optional<CharAttr> char_attr_from_stored_key(std::string_view key) {
  // Sorted once for a binary search: every stored run of a document passes through here.
  static const auto sorted = [] {
    std::array<std::pair<std::string_view, CharAttr>, k_char_attr_count> s{};
    for (std::size_t i = 0; i < k_char_attr_count; ++i) s[i] = {k_char_attr_stored_keys[i], static_cast<CharAttr>(i)};
    std::sort(s.begin(), s.end());
    return s;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  if (it == sorted.end() || it->first != key) return std::nullopt;
  return it->second;
}

void CharAttrs::put(std::size_t i, Slot value) {
  const std::size_t at = slot_of(i);
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  if (mask_[i / 64] & bit) {
    values_[at] = std::move(value);
    return;
  }
  mask_[i / 64] |= bit;
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

void CharAttrs::clear(CharAttr a) {
  if (!has(a)) return;
  const auto i = static_cast<std::size_t>(a);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(slot_of(i)));
  mask_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}

void CharAttrs::merge(const CharAttrs& other) {
  if (other.is_empty()) return;
  // Both value lists are in declaration order, so one pass interleaves them.
  std::vector<Slot> merged;
  merged.reserve(values_.size() + other.values_.size());
  std::size_t mine = 0;
  std::size_t theirs = 0;
  for (std::size_t i = 0; i < k_char_attr_count; ++i) {
    const auto a = static_cast<CharAttr>(i);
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

void CharAttrs::retain_differences(const CharProps& resolved) {
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    if (const auto* v = get<A>(); v && *v == resolved.*CharAttrInfo<A>::member) clear(A);
  });
}

std::vector<std::string_view> CharAttrs::keys() const {
  std::vector<std::string_view> r;
  r.reserve(count());
  for (std::size_t i = 0; i < k_char_attr_count; ++i)
    if (has(static_cast<CharAttr>(i))) r.push_back(k_char_attr_keys[i]);
  return r;
}

void CharProps::apply(const CharAttrs& overrides) {
  if (overrides.is_empty()) return;
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    if (const auto* v = overrides.get<A>()) this->*CharAttrInfo<A>::member = *v;
  });
}

CharAttrs CharProps::delta(const CharProps& base, const CharProps& other) {
  CharAttrs r;
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    constexpr auto m = CharAttrInfo<A>::member;
    if (!(base.*m == other.*m)) r.set<A>(other.*m);
  });
  return r;
}

CharAttrs CharProps::common(std::span<const CharProps> records) {
  CharAttrs r;
  if (records.empty()) return r;
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    constexpr auto m = CharAttrInfo<A>::member;
    const auto& first = records.front().*m;
    // The first record is not compared with itself: a lone record gives all its values, NaN included.
    if (std::all_of(records.begin() + 1, records.end(), [&](const CharProps& p) { return p.*m == first; }))
      r.set<A>(first);
  });
  return r;
}

}  // namespace vt::doc
