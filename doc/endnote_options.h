#pragma once
// The document's one set of endnote options: numbering and labels, and the heading and formats of
// the generated endnote story. Every key is always written; every key may be absent when read,
// taking its default.

#include <cstdint>
#include <string>

#include "base/json_fwd.h"
#include "doc/number_style.h"

namespace vt::doc {

struct EndnoteOptions {
  NumberStyle style = NumberStyle::arabic;
  /// The number of the document's first endnote.
  std::uint32_t start_at = 1;
  std::string prefix;
  std::string suffix;
  /// The text of the endnote story's first paragraph; no heading paragraph when empty.
  std::string heading = "Endnotes";
  std::string heading_style = "[Basic Paragraph]";
  std::string para_style = "[Basic Paragraph]";
  /// Between an endnote's number and its text in the endnote story.
  std::string separator = "\t";

  /// The prefix, the number in `style` and the suffix, in the reference and the endnote story alike.
  [[nodiscard]] std::string label(std::uint32_t number) const;

  friend bool operator==(const EndnoteOptions&, const EndnoteOptions&) = default;
};

void write_json(base::json::Out&, const EndnoteOptions&);
base::json::Status read_json(const base::json::Value&, EndnoteOptions&);

}  // namespace vt::doc
