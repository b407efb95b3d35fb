#pragma once
// The document's one set of footnote options: numbering, labels, the note text's formatting and the
// layout of the footnote area with its rule. Every key is always written; every key may be absent
// when read, taking its default.

#include <cstdint>
#include <span>
#include <string>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/attr_enums.h"
#include "doc/number_style.h"
#include "doc/text_frame.h"

namespace vt::doc {

/// When footnote numbering starts again at the start value.
enum class NoteRestart : std::uint8_t { never, page, spread, section };
std::span<const base::EnumName<NoteRestart>> enum_names(NoteRestart);

/// Where the prefix and suffix of a footnote number appear.
enum class AffixIn : std::uint8_t { none, reference, text, both };
std::span<const base::EnumName<AffixIn>> enum_names(AffixIn);

/// The rule drawn above the footnotes.
struct NoteRule {
  bool on = true;
  double weight = 1.0;
  std::string color = "[Black]";
  float tint = 1.0f;
  double width = 72.0;
  double offset = 0.0;
  double left_indent = 0.0;

  friend bool operator==(const NoteRule&, const NoteRule&) = default;
};

struct FootnoteOptions {
  NumberStyle style = NumberStyle::arabic;
  std::uint32_t start_at = 1;
  NoteRestart restart = NoteRestart::never;
  std::string prefix;
  std::string suffix;
  AffixIn affix_in = AffixIn::none;
  Position ref_position = Position::superscript;
  std::string ref_char_style = "[None]";
  std::string para_style = "[Basic Paragraph]";
  std::string separator = "\t";
  double space_before = 0.0;
  double space_between = 0.0;
  FirstBaseline first_baseline = FirstBaseline::leading;
  double first_baseline_min = 0.0;
  bool span_columns = false;
  NoteRule rule;

  /// The number in `style`, inside the prefix and suffix where `affix_in` puts them: on the
  /// reference in the text (`in_note` false), on the number opening the note's text, or both.
  [[nodiscard]] std::string label(std::uint32_t number, bool in_note) const;

  friend bool operator==(const FootnoteOptions&, const FootnoteOptions&) = default;
};

void write_json(base::json::Out&, const NoteRule&);
base::json::Status read_json(const base::json::Value&, NoteRule&);
void write_json(base::json::Out&, const FootnoteOptions&);
base::json::Status read_json(const base::json::Value&, FootnoteOptions&);

}  // namespace vt::doc
