#pragma once
// A defined XML tag; page items refer to it by name ("xmlTag"). The XML settings hold the list.

#include <array>
#include <cstdint>
#include <string>

#include "base/json_fwd.h"

namespace vt::doc {

struct XmlTag {
  /// The element name.
  std::string name;
  std::array<std::uint8_t, 3> color{};

  friend bool operator==(const XmlTag&, const XmlTag&) = default;
};

// Stored form: both keys required and always written.
void write_json(base::json::Out&, const XmlTag&);
base::json::Status read_json(const base::json::Value&, XmlTag&);

}  // namespace vt::doc
