#pragma once
// Text variables; their decoder adds the fields.

#include <cstdint>

namespace vt::indd::model::variable {

struct TextVariable {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::variable
