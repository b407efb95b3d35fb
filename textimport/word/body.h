#pragma once
// The body of a Word document, and each footnote's content, as the text, formats, tables and
// footnotes of a story. What a story cannot carry is read through to its text or dropped, with a
// warning where something visible is lost.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/story.h"
#include "doc/table_grid.h"
#include "textimport/ooxml/numbering.h"
#include "textimport/ooxml/styles.h"

namespace vt::textimport::word {

/// A story built by appending only: text, runs and paragraph formats gathered in order, footnotes
/// and tables filed beside them, and the story made once at the end, so that an import costs by
/// what it reads.
class StoryBuilder {
 public:
  StoryBuilder();
  [[nodiscard]] std::size_t len() const { return text_.size(); }
  [[nodiscard]] bool is_empty() const { return text_.empty(); }
  [[nodiscard]] bool ends_with_line_feed() const { return !text_.empty() && text_.back() == '\n'; }
  [[nodiscard]] std::size_t para_count() const { return paras_.size(); }
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] doc::ParaFormat& para(std::size_t index) { return paras_[index]; }
  /// Text without line feeds or marks, in the format.
  void append(std::string_view text, const doc::CharFormat& format);
  /// A line feed in the format of the text before it; the new paragraph takes the last one's format.
  void end_paragraph();
  /// A footnote reference in the format of the text before it, with its text.
  void add_note(doc::Story text);
  /// A paragraph in the format `mark` holding the mark of the table with that id and those cell
  /// texts, starting and ending its paragraph. The table is made by `finish`, so that a reader can
  /// let go of the file's tree before its tables' cells take their room.
  void add_table(std::uint64_t id, std::vector<std::vector<std::string>> rows, doc::ParaFormat mark);
  [[nodiscard]] doc::Story finish() &&;

 private:
  void append_in_last_format(std::string_view bytes);
  std::string text_;
  std::vector<doc::CharRun> runs_;
  std::vector<doc::ParaFormat> paras_;
  std::vector<doc::Story> notes_;
  struct TableTexts {
    std::uint64_t id = 0;
    std::vector<std::vector<std::string>> rows;
  };
  std::vector<TableTexts> tables_;
};

/// Footnote text imported in full while the total so far stays below this.
inline constexpr std::uint64_t k_notes_budget = 8ULL << 20;
/// Footnotes one import makes at most, and of them empty ones (for a repeated reference, or past
/// the text budget): each costs a story of its own, a file only a few bytes a reference. A
/// reference past either inserts nothing.
inline constexpr std::size_t k_max_notes = 10'000;
inline constexpr std::size_t k_max_empty_notes = 1'000;
/// Table nesting counted in a footnote's size.
inline constexpr std::size_t k_note_depth = 64;
inline constexpr double k_table_width = 300.0;

/// Appends the block content of `el` (the body, a footnote, a content control's content) to
/// `story`; footnote references are imported only with `notes`.
void blocks(ooxml::Ctx& ctx, ooxml::El el, StoryBuilder& story, bool notes);
/// Appends the inline content of a paragraph or inline container.
void inline_content(ooxml::Ctx& ctx, ooxml::El el, StoryBuilder& story, bool notes);
/// Appends the text of every paragraph of a table cell to `texts`; a table in the cell gives its
/// cells' paragraphs, in order.
void cell_paras(ooxml::Ctx& ctx, ooxml::El cell, std::vector<std::string>& texts);

struct StartAt {
  bool restart = false;
  std::uint32_t start = 0;
  std::optional<std::string> label;
};
/// Keeps the context's list counter in step with the program's numbering of the paragraph and
/// says where Word's number or label must be forced.
[[nodiscard]] StartAt start_at(ooxml::Ctx& ctx, const std::optional<ooxml::ListPara>& list, bool empty);

/// The story's bytes with those of its tables' cells down to `depth` levels, saturating.
[[nodiscard]] std::uint64_t note_bytes(const doc::Story& story, std::size_t depth);

}  // namespace vt::textimport::word
