#pragma once
// The document's style sheets, held shared by the document under "styles" and copied when changed.
// Everything else names a style by its text, compared byte for byte.

#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/composite_font.h"
#include "doc/mojikumi.h"

namespace vt::doc {

struct Styles {
  std::vector<CompositeFont> composite_fonts;
  std::vector<MojikumiTable> mojikumi_tables;
  /// The paragraph style the paragraphs of new stories take.
  std::string default_paragraph = "[Basic Paragraph]";
  std::string default_character = "[None]";
  /// The object style new text frames take.
  std::string default_text_frame = "[Basic Text Frame]";
  /// The object style newly placed graphic frames take.
  std::string default_graphic_frame = "[Basic Graphics Frame]";

  friend bool operator==(const Styles&, const Styles&) = default;
};

void write_json(base::json::Out&, const Styles&);
base::json::Status read_json(const base::json::Value&, Styles&);

}  // namespace vt::doc
