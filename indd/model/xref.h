#pragma once
// Cross-reference formats; their decoder adds the fields.

#include <cstdint>

namespace vt::indd::model::xref {

struct CrossReferenceFormat {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::xref
