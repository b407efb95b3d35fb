#pragma once
// Named cross-reference formats. A definition is literal text with building-block tags such as
// `<pageNum />`; straight double quotes in it become typographic quotes when it is expanded.

#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"

namespace vt::doc {

struct XrefFormat {
  /// Matched exactly, case and spaces included; lookups take the first match.
  std::string name;
  std::string definition;

  friend bool operator==(const XrefFormat&, const XrefFormat&) = default;
};

using XrefFormatList = std::vector<XrefFormat>;

void write_json(base::json::Out&, const XrefFormat&);
base::json::Status read_json(const base::json::Value&, XrefFormat&);

namespace xref {

/// The eleven built-in formats a new document starts with and a stored document without
/// "xrefFormats" is read with.
[[nodiscard]] XrefFormatList default_formats();

/// The built-in list as one shared value, so that documents holding it share a single copy.
[[nodiscard]] const base::Shared<XrefFormatList>& shared_default_formats();

}  // namespace xref

}  // namespace vt::doc
