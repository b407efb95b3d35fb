#pragma once
// A defined list: the paragraphs naming it in their list settings share one numbering sequence.
// The document settings hold the defined lists.

#include <string>

#include "base/json_fwd.h"

namespace vt::doc {

struct NumberedList {
  std::string name;
  bool continue_across_stories = false;

  friend bool operator==(const NumberedList&, const NumberedList&) = default;
};

// Stored form: both keys always written, both optional when read.
void write_json(base::json::Out&, const NumberedList&);
base::json::Status read_json(const base::json::Value&, NumberedList&);

}  // namespace vt::doc
