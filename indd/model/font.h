#pragma once
// Font families; their decoder adds the fields.

#include <cstdint>

namespace vt::indd::model::font {

struct FontFamily {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::font
