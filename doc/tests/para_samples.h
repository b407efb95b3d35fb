#pragma once
// A value of every paragraph attribute's type that differs from its default, for tests that sweep
// the whole attribute table.

#include "base/enum_names.h"
#include "doc/para_attrs.h"
#include "doc/tests/attr_sweep.h"

namespace vt::doc {

template <class T>
T para_type_sample() {
  if constexpr (base::NamedEnum<T>) {
    return enum_names(T{}).back().value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "sample \u00e9";
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, OptNumber>) {
    return T{-7.25};
  } else if constexpr (std::is_same_v<T, float>) {
    return 0.3f;
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, OptCount>) {
    return T{4000000000u};
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (std::is_same_v<T, OptKinsoku>) {
    return Kinsoku{.name = "k", .no_start = "\u3001", .no_end = "(", .inseparable = "", .hanging = ""};
  } else if constexpr (std::is_same_v<T, Sides>) {
    return Sides{1.0, 2.0, 3.0, 4.5};
  } else if constexpr (std::is_same_v<T, Corners>) {
    return Corners{geom::Corner{geom::CornerShape::rounded, 4.0}, {}, {}, {geom::CornerShape::bevel, 2.0}};
  } else if constexpr (std::is_same_v<T, StrokeType>) {
    return StrokeType{StrokeType::Dotted{}};
  } else if constexpr (std::is_same_v<T, SpanColumns>) {
    return SpanColumns::split(3);
  } else if constexpr (std::is_same_v<T, Rule>) {
    return Rule{.on = true, .weight = 2.0, .gap_color = "Red", .keep_in_frame = true};
  } else if constexpr (std::is_same_v<T, TabStops>) {
    return TabStops{TabStop{.position = 36.0}, TabStop{.position = 72.0, .align = TabAlign::character, .align_on = ","}};
  } else if constexpr (std::is_same_v<T, NestedStyles> || std::is_same_v<T, GrepStyles> ||
                       std::is_same_v<T, NestedLineStyles>) {
    T list(1);
    list[0].style = "Emphasis";
    return list;
  }
}

/// The default resolved record, built once: sweeps compare with it once per attribute.
inline const ParaProps& para_defaults() {
  static const ParaProps defaults;
  return defaults;
}

/// The sample of the attribute `ref` names.
template <class T>
T para_sample(const ParaAttrRef<T>& ref) {
  auto v = para_type_sample<T>();
  // Flags whose default is true get false, so every sample differs from its default.
  if constexpr (std::is_same_v<T, bool>)
    if (para_defaults().*ref.member) v = false;
  return v;
}

}  // namespace vt::doc
