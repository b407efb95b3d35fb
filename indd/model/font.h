#pragma once
// Font families; their decoder adds the fields.

#include <cstdint>
#include <string>

namespace vt::indd::model::font {

struct FontFamily {
  std::uint32_t uid = 0;
  std::string name;
  /// The name in another script, empty when there is none, and that script's code.
  std::string alternate_name;
  std::int32_t alternate_script = 0;
  bool builtin = false;
};

}  // namespace vt::indd::model::font
