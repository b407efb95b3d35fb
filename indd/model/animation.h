#pragma once
// Motion presets; their decoder adds the fields.

#include <cstdint>

namespace vt::indd::model::animation {

struct MotionPreset {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::animation
