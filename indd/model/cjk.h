#pragma once
// Composite fonts and CJK tables; their decoders add the fields.

#include <cstdint>
#include <optional>

#include "indd/record.h"

namespace vt::indd::model::cjk {

struct CompositeFontEntry {
  std::uint32_t uid = 0;
};

struct CompositeFont {
  std::uint32_t uid = 0;
};

/// The mojikumi settings of a table; their decoder adds the fields.
struct MojikumiSettings {};

struct CjkTable {
  std::uint32_t uid = 0;
  // Not filled by a decoder yet.
  object::Name name;
  std::uint8_t kind = 0;  ///< 0 kinsoku, 1 mojikumi
  std::optional<MojikumiSettings> mojikumi;
};

}  // namespace vt::indd::model::cjk
