#pragma once
// A folder of the Swatches panel: swatches named in order. Names are not checked against the
// document's swatches.

#include <string>
#include <vector>

#include "base/json_fwd.h"

namespace vt::doc {

struct ColorGroup {
  std::string name;
  std::vector<std::string> swatches;

  friend bool operator==(const ColorGroup&, const ColorGroup&) = default;
};

// Stored form: both keys required and always written.
void write_json(base::json::Out&, const ColorGroup&);
base::json::Status read_json(const base::json::Value&, ColorGroup&);

}  // namespace vt::doc
