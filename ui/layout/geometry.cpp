/*
 * Divides a rectangle into two panes and a handle, turns a handle movement back into a storable
 * size, and converts axis and size to and from JSON. `split_rect` and `resized` take their bounds
 * for the first pane from the same helper, so a size produced by a drag fits the next layout made
 * with the same space and minimum. Lengths are computed in double and narrowed to float for the
 * result. The readers assign their output only after every check has passed, so a failed read
 * leaves the old value in place.
 */
#include "ui/layout/geometry.h"

#include <algorithm>
#include <cmath>

#include "base/json.h"

namespace vt::ui::layout {

namespace {

namespace json = base::json;

bool finite(float v) noexcept { return std::isfinite(v); }

struct Limits {
  double low = 0.0;
  double high = 0.0;
};

// 4. Both panes get the minimum when there is room for both, else half each.
Limits limits(double available, double min_pane) noexcept {
  // With 100 available, a minimum of 30 gives 30 to 70. A minimum of 80 is cut to 50, so both
  // bounds are 50; low never passes high, which `std::clamp` requires.
  const double low = std::min(min_pane, available * 0.5);
  return {low, available - low};
}

// Indexed by `SplitSize::Kind` when writing and searched for the kind when reading, so the order
// must match the enum.
constexpr std::array<std::string_view, 3> k_size_names{"Ratio", "FixedFirst", "FixedSecond"};

}  // namespace

std::optional<SplitLayout> split_rect(Rect rect, SplitAxis axis, SplitSize size, float handle, float min_pane) {
  // 1.
  if (!finite(rect.min.x) || !finite(rect.min.y) || !finite(rect.max.x) || !finite(rect.max.y)) return std::nullopt;
  // Two finite corners can lie so far apart that their difference overflows to infinity.
  if (!finite(rect.width()) || !finite(rect.height())) return std::nullopt;
  if (rect.min.x > rect.max.x || rect.min.y > rect.max.y) return std::nullopt;
  if (!finite(handle) || handle < 0.0f || !finite(min_pane) || min_pane < 0.0f || !finite(size.value))
    return std::nullopt;
  // 2.
  const bool across_x = axis == SplitAxis::horizontal;
  const double length = across_x ? rect.width() : rect.height();
  // A handle longer than the rectangle is cut to it, which leaves 0 available and both panes empty
  // along the axis.
  const double bar = std::min<double>(handle, length);
  const double available = length - bar;
  // 3.
  double wanted = 0.0;
  switch (size.kind) {
    case SplitSize::Kind::ratio: wanted = double(size.value) * available; break;
    case SplitSize::Kind::fixed_first: wanted = size.value; break;
    case SplitSize::Kind::fixed_second: wanted = available - double(size.value); break;
  }
  // 4.
  const Limits lim = limits(available, min_pane);
  // A size that asks for too much is pulled into range rather than refused: with 200 available and
  // a minimum of 40, a ratio of 0.9 wants 180 and gets 160.
  const double first = std::clamp(wanted, lim.low, lim.high);
  // 5.
  const float start = across_x ? rect.min.x : rect.min.y;
  const float end = across_x ? rect.max.x : rect.max.y;
  // Narrowing to float may round past the far edge, so both handle edges are capped at `end`. The
  // panes reuse `a` and `b` exactly, leaving no gap or overlap beside the handle.
  const float a = std::min(float(double(start) + first), end);
  const float b = std::min(float(double(a) + bar), end);
  SplitLayout out;
  if (across_x) {
    out.first = {rect.min, {a, rect.max.y}};
    out.handle = {{a, rect.min.y}, {b, rect.max.y}};
    out.second = {{b, rect.min.y}, rect.max};
  } else {
    out.first = {rect.min, {rect.max.x, a}};
    out.handle = {{rect.min.x, a}, {rect.max.x, b}};
    out.second = {{rect.min.x, b}, rect.max};
  }
  // 6.
  out.first_size = float(first);
  out.available = float(available);
  return out;
}

std::optional<SplitSize> SplitLayout::resized(SplitSize current, float delta, float min_pane) const {
  // 1.
  if (!finite(current.value) || !finite(delta) || !finite(min_pane) || min_pane < 0.0f || !(available > 0.0f))
    return std::nullopt;
  // 2., 3.
  const Limits lim = limits(available, min_pane);
  // The move starts from the size on screen; `current` supplies only its kind. From 50 of 200, a
  // delta of 30 gives 80, returned as ratio 0.4, first 80 or second 120.
  const double first = std::clamp(double(first_size) + double(delta), lim.low, lim.high);
  // 4.
  switch (current.kind) {
    case SplitSize::Kind::ratio: return SplitSize::ratio(float(first / double(available)));
    case SplitSize::Kind::fixed_first: return SplitSize::fixed_first(float(first));
    case SplitSize::Kind::fixed_second: return SplitSize::fixed_second(float(double(available) - first));
  }
  return std::nullopt;
}

void write_json(json::Out& out, SplitAxis axis) { out.string(base::name_of(axis)); }

json::Status read_json(const json::Value& v, SplitAxis& out) {
  const json::Result<std::size_t> index = json::read_enum_name(v, json::enum_name_list<SplitAxis>());
  if (!index) return std::unexpected(index.error());
  out = enum_names(SplitAxis{})[*index].value;
  return {};
}

void write_json(json::Out& out, const SplitSize& size) {
  out.begin_object();
  out.key(k_size_names[std::size_t(size.kind)]);
  // The text writers put null for a number that is not finite; handing them the number lets a
  // writer's storable check see it and refuse it.
  out.number_f32(size.value);
  out.end_object();
}

json::Status read_json(const json::Value& v, SplitSize& out) {
  const auto named = [](std::string_view key) { return std::find(k_size_names.begin(), k_size_names.end(), key); };
  // Every kind carries its number, so a name alone is no size.
  if (v.is_string()) {
    const std::string& key = v.get_ref<const std::string&>();
    if (named(key) == k_size_names.end()) return std::unexpected(json::unknown_variant(key, k_size_names));
    return std::unexpected(json::invalid_type(v, "a map with a single key"));
  }
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "string or map"));
  // Refusing an empty map here is also what makes reading `begin()` below valid.
  if (v.size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
  const auto it = v.begin();
  const auto name = named(it.key());
  if (name == k_size_names.end()) return std::unexpected(json::unknown_variant(it.key(), k_size_names));
  float value = 0.0f;
  if (json::Status s = json::Codec<float>::read(it.value(), value); !s) return s;
  out = {SplitSize::Kind(name - k_size_names.begin()), value};
  return {};
}

}  // namespace vt::ui::layout
