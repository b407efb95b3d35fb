#pragma once
// Text frame settings, text wraps and a frame baseline grid's reference, read from IDML settings
// elements. A frame's settings may sit on the frame and on each style of its object-style chain:
// `Prefs` asks them in that order and the first that carries a setting gives it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/text_frame.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

struct Prefs {
  std::vector<const xml::El*> elements;

  /// The first value found (attribute or property), as text.
  [[nodiscard]] std::optional<std::string> prop(std::string_view name) const;
  /// The first value found, trimmed and read as a number; none when it is no finite number (the
  /// later elements are not asked then).
  [[nodiscard]] std::optional<double> num(std::string_view name) const;
  /// The first value found is exactly "true" after trimming.
  [[nodiscard]] bool on(std::string_view name) const;
};

[[nodiscard]] doc::TextFrameOptions text_frame_options(const Prefs& prefs);
/// The wrap of a `TextWrapPreference`, without a custom boundary.
[[nodiscard]] doc::TextWrap text_wrap(const xml::El& preference);
[[nodiscard]] doc::FrameGridRelative frame_grid_relative(std::string_view text);

}  // namespace vt::idml::import
