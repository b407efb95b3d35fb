#pragma once
// A condition of conditional text. Runs name their conditions in their character attributes; the
// document's list says which are shown (`Document::conditions_hide`).

#include <array>
#include <cstdint>
#include <string>

#include "base/json_fwd.h"

namespace vt::doc {

struct Condition {
  std::string name;
  /// Red, green, blue of the indicator.
  std::array<std::uint8_t, 3> color{};
  bool visible = true;

  friend bool operator==(const Condition&, const Condition&) = default;
};

// Stored form: all three keys required and always written.
void write_json(base::json::Out&, const Condition&);
base::json::Status read_json(const base::json::Value&, Condition&);

}  // namespace vt::doc
