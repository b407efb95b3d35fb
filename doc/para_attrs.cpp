#include "doc/para_attrs.h"

#include <algorithm>
#include <cmath>

#include "doc/para_attrs_internal.h"

namespace vt::doc {

namespace json = base::json;

std::optional<ParaAttr> para_attr_from_stored_key(std::string_view key) {
  // Sorted once for a binary search: every paragraph of a stored story passes through here.
  static const auto sorted = [] {
    std::array<std::pair<std::string_view, ParaAttr>, k_para_attr_count> s{};
    for (std::size_t i = 0; i < k_para_attr_count; ++i) s[i] = {k_para_attr_stored_keys[i], static_cast<ParaAttr>(i)};
    std::sort(s.begin(), s.end());
    return s;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  if (it == sorted.end() || it->first != key) return std::nullopt;
  return it->second;
}

json::Status para_attrs_internal::refuse_non_finite(const json::Value& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::unexpected(json::invalid_value(fmt::format("floating point `{}`", d), "a finite number"));
    return {};
  }
  if (v.is_structured())
    for (const auto& e : v)
      if (auto s = refuse_non_finite(e); !s) return s;
  return {};
}

void ParaAttrs::put(std::size_t i, Slot value) {
  const std::size_t at = slot_of(i);
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  if (mask_[i / 64] & bit) {
    values_[at] = std::move(value);
    return;
  }
  mask_[i / 64] |= bit;
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

void ParaAttrs::clear(ParaAttr a) {
  if (!has(a)) return;
  const auto i = static_cast<std::size_t>(a);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(slot_of(i)));
  mask_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}

void ParaAttrs::merge(const ParaAttrs& other) {
  if (other.is_empty()) return;
  // Both value lists are in declaration order, so one pass interleaves them.
  std::vector<Slot> merged;
  merged.reserve(values_.size() + other.values_.size());
  std::size_t mine = 0;
  std::size_t theirs = 0;
  for (std::size_t i = 0; i < k_para_attr_count; ++i) {
    const auto a = static_cast<ParaAttr>(i);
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

void ParaAttrs::retain_differences(const ParaProps& resolved) {
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    if (const auto* v = get<A>(); v && *v == resolved.*ParaAttrInfo<A>::member) clear(A);
  });
}

std::vector<std::string_view> ParaAttrs::keys() const {
  std::vector<std::string_view> r;
  r.reserve(count());
  for (std::size_t i = 0; i < k_para_attr_count; ++i)
    if (has(static_cast<ParaAttr>(i))) r.push_back(k_para_attr_keys[i]);
  return r;
}

void ParaProps::apply(const ParaAttrs& overrides) {
  if (overrides.is_empty()) return;
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    if (const auto* v = overrides.get<A>()) this->*ParaAttrInfo<A>::member = *v;
  });
}

ParaAttrs ParaProps::delta(const ParaProps& base, const ParaProps& other) {
  ParaAttrs r;
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    constexpr auto m = ParaAttrInfo<A>::member;
    // A resolved none is carried over as explicitly none: the types are the same optional.
    if (!(base.*m == other.*m)) r.set<A>(other.*m);
  });
  return r;
}

ParaAttrs ParaProps::common(std::span<const ParaProps> records) {
  ParaAttrs r;
  if (records.empty()) return r;
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    constexpr auto m = ParaAttrInfo<A>::member;
    const auto& first = records.front().*m;
    // The first record is not compared with itself: a lone record gives all its values, NaN included.
    if (std::all_of(records.begin() + 1, records.end(), [&](const ParaProps& p) { return p.*m == first; }))
      r.set<A>(first);
  });
  return r;
}

}  // namespace vt::doc
