#pragma once
// Stories and their tables. Positions are UTF-16 unit offsets into the story's whole text (main
// text, footnotes, notes, cells and deleted text together, in file order).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "indd/attrs.h"
#include "indd/model/hyperlink.h"
#include "indd/model/item.h"
#include "indd/model/spread.h"
#include "indd/model/story_link.h"
#include "indd/model/style.h"
#include "indd/model/variable.h"
#include "indd/model/xml.h"

namespace vt::indd::model::story {

/// A UTF-16 unit offset into a story's text.
using Position = std::size_t;

/// A stretch of text with one owner, one paragraph run and one character run. The attribute lists
/// are shared by every run cut from one formatting run.
struct TextRun {
  std::string text;
  std::shared_ptr<const attrs::Attrs> para_attrs;
  std::shared_ptr<const attrs::Attrs> char_attrs;
  std::optional<std::uint32_t> para_style;
  std::optional<std::uint32_t> char_style;
  Position start = 0;
  /// Index of the covering paragraph run (0 when none covers the start).
  std::size_t paragraph = 0;
  /// The length in UTF-16 units, counted from the text.
  [[nodiscard]] std::size_t units() const;
};

}  // namespace vt::indd::model::story

namespace vt::indd::model::table {

/// One row as the row groups give it.
struct Row {
  std::optional<double> height;
  std::optional<double> minimum_height;
  attrs::Attrs attrs;
};

/// A cell at its anchor slot; spans are 1 until `resolve_spans`.
struct Cell {
  std::optional<double> layout_width;
  /// Index into the table's `cell_formats`.
  std::optional<std::size_t> format;
  std::vector<story::TextRun> runs;
  std::vector<item::PageItem> items;
  std::size_t row = 0, column = 0;
  std::size_t row_span = 1, column_span = 1;
  /// The id its grid slot stores; text ownership names it.
  std::uint32_t uid = 0;
  bool graphic = false;
};

struct CellFormat {
  attrs::Attrs attrs;
  std::uint32_t priority = 0;
  /// 0 for none.
  std::uint32_t cell_style = 0;
};

struct Table {
  attrs::Attrs attrs;
  /// As many as the header says.
  std::vector<Row> rows;
  /// Points, one per column, as many as the header says.
  std::vector<double> column_widths;
  /// One per anchor slot, in row-major order.
  std::vector<Cell> cells;
  std::vector<CellFormat> cell_formats;
  /// Per slot the index of its format in `cell_formats`.
  std::vector<std::vector<std::optional<std::size_t>>> grid;
  std::optional<std::uint32_t> style;
  std::uint32_t uid = 0;
  std::uint32_t header_rows = 0, footer_rows = 0;
  bool right_to_left = false;
};

/// A table or cell style.
struct TableStyle {
  std::uint32_t uid = 0;
  /// As stored; "$ID/" is the writer's.
  std::string name;
  bool builtin = false;
};

/// What a table or cell style gives its tables and cells: its attributes and its parent (none for
/// 0). Kept beside the style by uid.
struct StyleValues {
  attrs::Attrs attrs;
  std::optional<std::uint32_t> based_on;
};

}  // namespace vt::indd::model::table

namespace vt::indd::model::story {

/// The text orientation of a frame, as stored.
using Orientation = std::uint32_t;

/// What the text holds at an XML marker: an element's start or end, an element with a start and no
/// end, or a marker of no element.
struct XmlMarker {
  enum class Kind : std::uint8_t { start = 0, end = 1, lone = 2, plain = 3 };
  Kind kind = Kind::plain;
  /// The element's node key; zeros for `plain`.
  xml::Key node{};
  friend bool operator==(const XmlMarker&, const XmlMarker&) = default;
};

/// One element of the document's XML structure.
struct XmlElement {
  /// The IDML self id: "d", then "i" and the hexadecimal second key half of every ancestor below
  /// the root and of the element, outermost first.
  std::string path;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  /// A story's uid, or a page item's.
  std::optional<std::uint32_t> content;
  bool story = false;
  friend bool operator==(const XmlElement&, const XmlElement&) = default;
};

struct ChangeEntry {
  std::string user;
  /// 100-nanosecond units since 1601-01-01 UTC.
  std::uint64_t date = 0;
  /// 1 marks deleted text; the others are passed through.
  std::uint16_t kind = 0;
  friend bool operator==(const ChangeEntry&, const ChangeEntry&) = default;
};

struct ChangeRun {
  std::vector<ChangeEntry> entries;
  Position start = 0;
  std::size_t length = 0;
};

struct Deletion {
  std::vector<TextRun> runs;
  std::uint32_t uid = 0;
};

struct Footnote {
  std::vector<TextRun> runs;
  std::uint32_t uid = 0;
};

struct Note {
  std::vector<TextRun> runs;
  std::string user;
  std::uint64_t created = 0, modified = 0;
  std::uint32_t uid = 0;
};

struct IndexMarker {
  std::optional<std::uint32_t> topic;
  std::uint32_t uid = 0;
  bool current_page = false;
};

/// The settings of the story object's own chunks.
struct StoryChunks {
  /// Size in points and on (1) or off (0).
  std::optional<std::pair<double, std::uint16_t>> optical_margin;
  std::optional<std::string> title;
  std::optional<spread::GridData> grid;
  style::AppliedGrid named_grid{};
  /// 1 is right to left.
  std::optional<std::uint16_t> direction;
  /// Orientation code and frame type code.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> frame;
  /// The linked-file settings.
  story_link::StoryLinkChunks link{};
};

struct EndnoteRange {
  Position start = 0;
  std::size_t length = 0;
  /// The range object and the endnote whose text it is.
  std::uint32_t uid = 0, endnote = 0;
  friend bool operator==(const EndnoteRange&, const EndnoteRange&) = default;
};

struct Story {
  std::uint32_t uid = 0;
  /// The common orientation of the frames the story runs through; none when unknown or mixed.
  std::optional<Orientation> orientation;
  /// Page items anchored at a character, in marker order.
  std::map<Position, std::vector<item::PageItem>> anchored;
  std::map<Position, table::Table> tables;
  StoryChunks chunks;
  /// The main text's runs in text order.
  std::vector<TextRun> runs;
  std::vector<ChangeRun> changes;
  /// Hyperlink text sources that passed their checks, by start.
  std::vector<hyperlink::SourceRange> source_ranges;
  std::vector<EndnoteRange> endnote_ranges;
  std::optional<std::uint32_t> toc_style;
  std::map<Position, variable::Instance> variables;
  std::map<Position, Footnote> footnotes;
  std::map<Position, Note> notes;
  std::map<Position, std::vector<Deletion>> deletions;
  std::map<Position, IndexMarker> index_markers;
  /// The endnote object's uid and its text range object's uid.
  std::map<Position, std::pair<std::uint32_t, std::uint32_t>> endnotes;
  std::map<Position, std::vector<hyperlink::Destination>> destinations;
  std::map<Position, XmlMarker> xml_markers{};
  std::optional<std::pair<std::uint32_t, std::uint32_t>> xml_element;
  /// The document's endnote story (class 0x2801).
  bool endnote_story = false;
};

/// A paragraph or character formatting run, its length in UTF-16 units.
struct FormatRun {
  std::size_t length = 0;
  std::optional<std::uint32_t> style;
  std::shared_ptr<const attrs::Attrs> attrs;
};

/// Per character its UTF-16 offset, then the number of units; a surrogate pair is one character.
[[nodiscard]] std::vector<std::size_t> char_offsets(std::u16string_view units);
/// The unit offset of a character position; past the table, the position plus the units the pairs add.
[[nodiscard]] Position to_units(const std::vector<std::size_t>& offsets, std::uint64_t position);
/// The runs of the text cut at every formatting boundary and owner start, in text order.
[[nodiscard]] std::vector<TextRun> split_runs(std::u16string_view units, const std::vector<FormatRun>& paragraphs,
                                              const std::vector<FormatRun>& characters,
                                              const std::vector<Position>& owner_starts);

}  // namespace vt::indd::model::story
