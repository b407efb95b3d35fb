#pragma once
// Font families; their decoder adds the fields.

#include <cstdint>
#include <string>
#include <vector>

namespace vt::indd::model::font {

/// One font of a family; not filled by a decoder yet.
struct Font {
  std::string name;
};

struct FontFamily {
  std::uint32_t uid = 0;
  std::string name;
  /// The name in another script, empty when there is none, and that script's code.
  std::string alternate_name;
  std::int32_t alternate_script = 0;
  bool builtin = false;
  std::vector<Font> fonts;
};

}  // namespace vt::indd::model::font
