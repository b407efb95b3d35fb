#pragma once
// One pass over a story's paragraphs and runs together, for the text writers: each paragraph
// with the parts of the runs that lie in it, so a story of P paragraphs and R runs costs P + R,
// never P × R.
#include <cstddef>
#include <functional>
#include <string_view>

#include "doc/document.h"
#include "doc/story.h"

namespace vt::textimport::export_ {

struct Sweep {
  /// Paragraph `index` begins; its text lies in [start, end) of the story, without its line feed.
  std::function<void(std::size_t index, const doc::ParaFormat& format)> paragraph;
  /// A non-empty part of one run inside the current paragraph.
  std::function<void(const doc::CharFormat& format, std::string_view text)> piece;
};

/// The story's paragraph format `index`, or the default one past the formats the story holds.
[[nodiscard]] const doc::ParaFormat& para_format_or_default(const doc::Story& story, std::size_t index);

void sweep(const doc::Story& story, const Sweep& steps);

/// Run text is left out of every writer when deleted, or when all its conditions are hidden.
[[nodiscard]] bool left_out(const doc::Document& document, const doc::CharAttrs& over);

/// The characters of one paragraph's part as every writer sees them: a forced line break, the
/// page-number characters ("#"), the table mark (`table`, called with nothing else), a text
/// variable (its value now) and any other story mark (left out) are told apart from plain text,
/// which `plain` gets in the longest pieces.
struct Characters {
  std::function<void(std::string_view)> plain;
  std::function<void()> line_break;
  std::function<void()> table;
};
void characters(const doc::Document& document, std::string_view text, const Characters& out);

/// A table as text: each row's cells at each column, line feeds in a cell made spaces, joined by
/// tabs; rows joined by `row_separator`. Cell text goes through the same character rules, nested
/// tables left out.
[[nodiscard]] std::string table_text(const doc::Document& document, const doc::Table& table,
                                     std::string_view row_separator);

/// The table the paragraph's format holds, when the story has it.
[[nodiscard]] const doc::Table* table_of(const doc::Story& story, const doc::ParaFormat& format);

}  // namespace vt::textimport::export_
