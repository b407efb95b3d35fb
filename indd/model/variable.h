#pragma once
// Text variables; their decoder adds the fields.

#include <cstdint>

#include "indd/record.h"

namespace vt::indd::model::variable {

struct TextVariable {
  std::uint32_t uid = 0;
};

/// A text variable placed in text (its decoder is not built yet: the uid alone).
struct Instance {
  std::uint32_t uid = 0;
  [[nodiscard]] static Result<Instance> read(const object::Object& object);
};

}  // namespace vt::indd::model::variable
