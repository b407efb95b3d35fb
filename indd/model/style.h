#pragma once
// Styles, style groups, object, TOC and stroke styles; their decoders add the fields.

#include <cstdint>
#include <string>

namespace vt::indd::model::style {

struct Style {
  std::uint32_t uid = 0;
  std::string name;
  bool builtin = false;
  bool paragraph = false;  ///< else a character style
};

struct StyleGroup {
  std::uint32_t uid = 0;
};

struct ObjectStyle {
  std::uint32_t uid = 0;
};

struct TocStyle {
  std::uint32_t uid = 0;
  // Not filled by a decoder yet.
  std::string name;
  bool builtin = false;
};

struct StrokeStyle {
  std::uint32_t uid = 0;
  // Not filled by a decoder yet.
  std::string name;
  bool dashed = false;  ///< else striped
};

}  // namespace vt::indd::model::style
