#pragma once
// Composite fonts and CJK tables; their decoders add the fields.

#include <cstdint>

namespace vt::indd::model::cjk {

struct CompositeFontEntry {
  std::uint32_t uid = 0;
};

struct CompositeFont {
  std::uint32_t uid = 0;
};

struct CjkTable {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::cjk
