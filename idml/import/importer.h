#pragma once
// The state of one IDML import and its run: the document parts being built, the maps from IDML
// `Self` ids to what was made of them, the one id counter, the summary counters, the table-cell
// budget and the warnings. `run` makes its passes over the flat element list in a fixed order; each
// pass is a member, filled in by the reader of its kind of element. What a pass meets and makes
// nothing of is counted by kind and named in the report, so that nothing is left out silently.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/memory_budget.h"
#include "base/shared.h"
#include "doc/document.h"
#include "doc/kinsoku.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "idml/import/long_doc.h"
#include "idml/import/report.h"
#include "idml/import/spreads.h"
#include "idml/package_basics.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// Given a linked file's local path, its bytes, or none when it can't or may not be read.
using LinkReader = std::function<std::optional<base::Shared<doc::Bytes>>(std::string_view path)>;
/// Preview images stored for placed graphics, by the graphic's `Self`.
using Previews = std::map<std::string, base::Shared<doc::Bytes>, std::less<>>;
/// The current time in seconds since 1970, for a package that gives no creation time.
using Clock = std::function<std::int64_t()>;

/// The table cells all tables of one import may hold.
inline constexpr std::uint64_t k_table_cell_budget = 400'000;

[[nodiscard]] std::int64_t system_now();

/// A condition's `IndicatorColor`: three numbers, each kept to 0–255 without its fraction; any
/// other text (a named colour among them) gives the default light blue.
[[nodiscard]] std::array<std::uint8_t, 3> indicator_color(std::string_view text);

using Map = std::unordered_map<std::string, std::string>;

/// Element kinds left out, each with its count, in the order first met.
class LeftOut {
 public:
  void add(std::string_view kind);
  /// (kind, count) pairs in the order first met.
  [[nodiscard]] const std::vector<std::pair<std::string, std::uint64_t>>& kinds() const noexcept { return kinds_; }

 private:
  std::vector<std::pair<std::string, std::uint64_t>> kinds_;
  std::unordered_map<std::string, std::size_t> index_;
};

/// A settings element as `Importer::with_style` gives it: shared from the style's memo when the
/// item adds nothing of its own (most items), else the item's own copy.
class StyledSettings {
 public:
  StyledSettings() = default;
  explicit StyledSettings(const xml::El* shared) : shared_(shared) {}
  explicit StyledSettings(xml::El owned) : owned_(std::move(owned)) {}
  explicit operator bool() const { return owned_.has_value() || shared_ != nullptr; }
  const xml::El& operator*() const { return owned_ ? *owned_ : *shared_; }
  const xml::El* operator->() const { return &**this; }

 private:
  const xml::El* shared_ = nullptr;
  std::optional<xml::El> owned_;
};

class Importer {
 public:
  Importer(LinkReader links, Previews previews, Clock clock = system_now);

  /// The passes in order; fails only where a reader ends the import (none does so far).
  [[nodiscard]] std::expected<void, IdmlError> run(std::vector<xml::El>& elements);
  /// The document assembled from what the run read (finish.cpp).
  [[nodiscard]] std::expected<doc::Document, IdmlError> finish(const xml::El& root) &&;

  /// The next document id (1, 2, 3 … in order of creation).
  std::uint64_t next_id() { return ++id_counter; }
  /// A warning of `kind` for the report (20 of a kind are kept).
  void warn(std::string_view kind, std::string text) { warnings.add(kind, std::move(text)); }
  /// Counts an "ACE" instruction the story text cannot hold.
  void unread_special(std::string_view data);

  // [SECTION] References (refs.cpp): every reference gives a name, a missing style the name it
  // would have, a swatch found nowhere "[None]".
  [[nodiscard]] std::string para_style_ref(std::string_view reference) const;
  [[nodiscard]] std::string char_style_ref(std::string_view reference) const;
  /// A character style named in a nested, line or GREP style list: trimmed unless an exact key.
  [[nodiscard]] std::string listed_char_style_ref(std::string_view reference) const;
  [[nodiscard]] std::string cell_style_ref(std::string_view reference) const;
  [[nodiscard]] std::string table_style_ref(std::string_view reference) const;
  /// May append a swatch for a held-back gradient or an unnamed colour referred to the first time.
  [[nodiscard]] std::string swatch_ref(std::string_view reference);
  /// A paragraph rule's colour: a swatch, "Text Color", or none for a bare name.
  [[nodiscard]] std::optional<std::string> rule_color_ref(std::string_view text);
  /// `wanted`, or "{wanted} {n}" for the first n from 2 that no swatch of the list has.
  [[nodiscard]] std::string unique_swatch_name(std::string_view wanted);

  /// An object style reference as a style name, as `para_style_ref` does for paragraph styles.
  [[nodiscard]] std::string object_style_ref(std::string_view reference) const;

  // [SECTION] Styles (styles.cpp)
  /// The style's `BasedOn` as a style name: a paragraph style's as `para_style_ref` gives it, a
  /// character style's the same but none for "[None]"; none without `BasedOn`.
  [[nodiscard]] std::optional<std::string> based_on(const xml::El& style, bool paragraph) const;

  // [SECTION] Table and cell attributes (table_attrs.cpp): the family of attributes of one stem.
  /// "{stem}StrokeWeight" (kept within what the table commands take, a moved one noted for
  /// `report_table_values`), "…StrokeColor", "…StrokeTint", "…StrokeType", "…StrokeGapColor" and
  /// "…StrokeGapTint".
  [[nodiscard]] doc::CellStrokeAttrs cell_stroke_attrs(const xml::El& element, std::string_view stem);
  /// One report entry under `label` naming the table values moved into range since the last call.
  void report_table_values(std::string_view label);
  /// The alternating fills of `kind` ("Row" or "Column").
  [[nodiscard]] doc::AltFillsAttrs alt_fill_attrs(const xml::El& element, std::string_view kind);
  /// The alternating strokes of `kind`; a column's end kind is its `EndColumnLineStyle` when given.
  [[nodiscard]] doc::AltStrokesAttrs alt_stroke_attrs(const xml::El& element, std::string_view kind);

  /// The setting on the element, else on the nearest of its paragraph style's chain (the element's
  /// own `BasedOn` for a paragraph style) that has it, 16 styles at most.
  [[nodiscard]] std::optional<std::string> para_setting(const xml::El& element, std::string_view name) const;
  /// The paragraph rule of `stem` ("RuleAbove" or "RuleBelow"): none unless the element itself
  /// states a setting of it; the settings it does not state come from its style chain.
  [[nodiscard]] std::optional<doc::Rule> rule(const xml::El& element, std::string_view stem);

  // [SECTION] Paragraph attributes (para_attrs.cpp)
  /// The paragraph formatting of a paragraph style or range; counts a repaired tab list, and
  /// reports the lengths it had to keep within the settings' range under `label`.
  [[nodiscard]] doc::ParaAttrs para_attrs(const xml::El& element, std::string_view label);

  // [SECTION] Object styles (object_style.cpp)
  /// The applied style's based-on styles, nearest first: at most 16, none twice.
  [[nodiscard]] std::vector<const xml::El*> object_style_bases(std::optional<std::string_view> reference) const;
  /// The item's `AppliedObjectStyle` and its bases, then "ObjectStyle/$ID/[None]" when defined.
  [[nodiscard]] std::vector<const xml::El*> object_style_chain(const xml::El& item) const;
  /// The item's own attribute, else the first style of its chain that has it.
  [[nodiscard]] std::optional<std::string_view> attr_or_style(const xml::El& item, std::string_view name) const;
  /// The settings element `setting` of the item's style chain, the most basic first, each laid over
  /// the one before with the effects its category switches off dropped, then the item's own. An
  /// item without its own settings shares its style's merge, valid while the importer lives.
  [[nodiscard]] StyledSettings with_style(const xml::El& item, std::string_view setting);
  /// The drop shadow, feather, gradient and directional feather of a settings element's children
  /// over `effects`; the other effects keep their values.
  [[nodiscard]] doc::Effects effects_in(const xml::El& settings, doc::Effects effects);
  /// The stroke of the element's attributes, or of the element and its style chain.
  [[nodiscard]] doc::Stroke stroke_from(const xml::El& element, bool with_styles);

  // [SECTION] Page items (items.cpp)
  /// A page item element as an item, its points mapped by its own transform, then by `parent`;
  /// none for an element that is no page item. A text frame gets its story by `ParentStory` (an
  /// empty one of its own when the story is not known) and a thread record for the threading pass.
  [[nodiscard]] std::optional<doc::Item> item(const xml::El& element, const geom::Affine& parent);
  /// A `TextFrame` element's frame options over its style chain, with its baseline grid.
  [[nodiscard]] doc::TextFrameOptions text_frame_options_of(const xml::El& element);

  // [SECTION] Placed graphics (graphics.cpp)
  /// The graphic child of a frame as its content: the bytes embedded, else read once per (link,
  /// page, crop) through `links`, else a stored preview, kept as an asset shared by equal files.
  /// Bytes that are no graphic the program can place are left out and reported.
  [[nodiscard]] doc::Graphic graphic(const xml::El& element);

  // [SECTION] Stories (stories.cpp)
  /// The story that `element`'s children make, under `id` (0 for a note), its first paragraph in
  /// `first`; checked, and kept without its tables or as plain text when the check fails.
  [[nodiscard]] doc::Story story_with_para(doc::StoryId id, const xml::El& element, const doc::ParaFormat& first);
  /// A text frame element's content: the story it names (an empty one of its own when the name is
  /// unknown), with the frame recorded for threading and in `frame_stories`.
  [[nodiscard]] doc::TextFrame text_frame_of(const xml::El& element, doc::ItemId id);
  /// The mark of the instance's variable, or its shown text when the variable is not imported
  /// (long_doc.cpp).
  [[nodiscard]] std::string text_variable_instance(const xml::El& element);

  // [SECTION] Tables (tables.cpp)
  /// A story's `Table` element as a table, sized within the import's cell budget; none when the
  /// budget is spent or the table's check refuses it. Values out of the table commands' ranges are
  /// moved into them and named in one report entry under `label`.
  [[nodiscard]] std::optional<doc::Table> table(const xml::El& element, std::string_view label);

  // [SECTION] Character attributes (char_attrs.cpp)
  /// The character formatting of a range or style element, its colours through `swatch_ref`;
  /// values out of range are left out and counted for `report_char_ranges`.
  [[nodiscard]] doc::CharAttrs char_attrs(const xml::El& element);
  /// One report entry per attribute left out since the last call, under `label`; counts anew.
  void report_char_ranges(std::string_view label);

  /// A `Spread` or `MasterSpread` element as the document's spread `id` (spreads.cpp).
  [[nodiscard]] doc::Spread spread(const xml::El& element, doc::SpreadId id, bool is_parent);
  /// Whether the item, at any depth of groups, belongs to a parent spread already read.
  [[nodiscard]] bool is_parent_item(doc::ItemId id) const;
  /// Where a page lies in its document spread, for guides measured from the page or the spine.
  struct PageOffsets {
    double x = 0.0, top = 0.0, spine = 0.0;
  };
  /// A `Guide` element; none when its location is unusable.
  [[nodiscard]] std::optional<doc::Guide> guide_of(const xml::El& element, const PageOffsets& at) const;

  // [SECTION] Document parts under construction
  /// The import's memory budget, when one counts: the stories' text, paragraphs and runs are taken
  /// from it as they grow, and a story stops growing once it is spent (the entry then fails with
  /// its refusal).
  base::MemoryBudget* memory = nullptr;
  doc::DocSettings settings;
  std::optional<std::int64_t> created, modified;
  std::vector<color::Swatch> swatches;
  std::vector<doc::ColorGroup> color_groups;
  doc::InkManager inks;
  std::vector<doc::StrokeStyleDef> stroke_styles;
  std::vector<doc::Condition> conditions;
  std::vector<doc::NumberedList> numbered_lists;
  doc::Styles styles;
  std::vector<doc::Layer> layers;
  std::vector<doc::Spread> parents, spreads;
  std::vector<doc::Section> sections;
  /// The preferences' `MarginPreference`, for pages without margins of their own or of a parent.
  std::optional<MarginsColumns> default_margins;
  /// The items of the parent spreads read so far, groups' members included.
  std::set<doc::ItemId> parent_items;
  doc::FootnoteOptions footnote_options;
  doc::XrefFormatList xref_formats;
  std::vector<doc::IndexRef> unplaced_index_refs;
  std::optional<doc::TextVariableList> text_variables;
  std::optional<doc::Toc> toc;
  std::map<doc::StoryId, doc::Story> stories;
  doc::AssetMap assets;
  struct FrameThread {
    doc::ItemId frame;
    std::string parent_story, previous, next;
  };
  std::vector<FrameThread> frame_threads;
  /// The linked files the link reader gave bytes for, by (path, PDF page, PDF crop), and the asset
  /// made of each.
  struct LinkKey {
    std::string path;
    std::uint32_t page = 0;
    doc::PdfCrop crop = doc::PdfCrop::crop;
    friend auto operator<=>(const LinkKey&, const LinkKey&) = default;
  };
  std::map<LinkKey, doc::AssetId> loaded_links;

  // [SECTION] Maps from IDML ids, by the exact attribute text
  Map swatch_refs;  ///< seeded with the four special swatches
  Map para_style_refs, char_style_refs, cell_style_refs, table_style_refs;
  /// The `ParagraphStyle` elements by `Self`, for settings looked up along their based-on chains.
  std::unordered_map<std::string, xml::El> para_style_elements;
  /// The `ObjectStyle` elements by `Self`, kept for the page items that name them.
  std::unordered_map<std::string, xml::El> object_styles;
  /// Object style references to the style names the style reader gave them.
  Map object_style_refs;
  /// Gradients without a usable name, and colours that are hidden, nameless or of the registration
  /// model: swatches are made of them when first referred to.
  std::unordered_map<std::string, color::Swatch> held_back;
  std::unordered_map<std::string, color::Color> unnamed_colors;
  /// The table and cell attributes moved into the table commands' ranges, for the next report.
  std::vector<std::string> table_values_moved;
  /// Character values left out as out of range, by row of the attribute table (char_attrs.h).
  std::unordered_map<std::size_t, std::uint64_t> chars_out_of_range;
  Map condition_refs;
  Map composite_fonts;
  Map mojikumi_tables;
  /// The kinsoku sets by `Self` (the empty text for those without), for the paragraph reader.
  std::unordered_map<std::string, doc::Kinsoku> kinsoku_sets;
  Map xref_format_refs;
  std::unordered_map<std::string, doc::LayerId> layer_refs;
  std::unordered_map<std::string, doc::StoryId> story_refs;
  std::unordered_map<std::string, doc::SpreadId> parent_refs;
  std::unordered_map<std::string, std::size_t> page_refs;
  std::unordered_map<std::string, doc::ItemId> item_refs;
  std::unordered_map<std::string, std::size_t> text_variable_refs;
  /// One step from a story down to a story it holds: its `note`-th footnote (by position in the
  /// note list), or, with `table` set, the text of the cell at `row`, `col` of its table of that key.
  struct XrefStep {
    std::size_t note = 0;
    std::optional<std::uint64_t> table;
    std::size_t row = 0, col = 0;
  };
  /// Filled by the story reader: a cross-reference source's story, the index of its record there,
  /// and the steps down to the note or cell holding it, outermost first; and a text destination's
  /// target.
  struct XrefSource {
    doc::StoryId story;
    std::size_t index = 0;
    std::vector<XrefStep> path;
  };
  std::unordered_map<std::string, XrefSource> xref_sources;
  /// The sources read in cell stories, by `Self`, their paths starting at the cell's table's
  /// story, until the story reading that table takes them (their `story` unused).
  std::vector<std::pair<std::string, XrefSource>> cell_sources;
  std::unordered_map<std::string, std::uint64_t> text_destinations;
  /// The story of every text frame read, so that threading finds a frame's story without walking
  /// the spreads.
  std::unordered_map<doc::ItemId, doc::StoryId> frame_stories;
  /// The index topics by `Self` (long_doc.cpp).
  std::unordered_map<std::string, IndexTopic> index_topics;

  // [SECTION] Counters
  std::uint64_t id_counter = 0;
  /// The last text anchor id drawn: one counter for every story and note of the import, so that no
  /// two anchors share an id; it stays below the first id a story issues itself (story 1 << 24).
  std::uint64_t anchor_counter = 0;
  /// How deep the footnote being read lies in notes.
  std::size_t note_depth = 0;
  std::uint64_t repaired_tab_lists = 0;
  std::uint64_t rotated_cells = 0;
  /// The kinds of spread children that gave no item, with their counts, in the order first met.
  LeftOut left_out_children;
  /// Special-character instructions with no character of the document's, and the first few
  /// distinct codes among them, for the report.
  std::uint64_t unread_specials = 0;
  std::vector<std::string> unread_special_codes;
  /// The table-cell budget (additions saturate), the tables read smaller than they claim, and
  /// whether the spent budget was reported.
  std::uint64_t table_cells_used = 0;
  std::uint64_t tables_cut = 0;
  bool table_budget_reported = false;

  Report warnings;
  LinkReader links;
  Previews previews;
  Clock clock;

 private:
  using Elements = std::span<const xml::El>;
  // One member per pass, in the order `run` calls them.
  void read_preferences(Elements all);
  /// Composite fonts, kinsoku sets and mojikumi tables (cjk_resources.cpp); a mojikumi table with an
  /// invalid row is left out with a report entry.
  [[nodiscard]] std::expected<void, IdmlError> read_cjk_tables(Elements all);
  /// Colours, tints, stroke styles, inks, gradients and colour groups (graphics_resources.cpp).
  void read_graphics(Elements all);
  void read_stroke_styles(Elements all);
  void read_inks(Elements all);
  /// Conditions, numbered lists and the styles of the root style groups (styles.cpp); a style
  /// replacing an earlier one of the package by name is reported.
  void read_styles(Elements all);
  [[nodiscard]] doc::ObjectStyle object_style_of(const xml::El& element, std::string_view self);
  void read_footnote_options(Elements all);
  void read_epub_options(Elements all);
  void read_layers(Elements all);
  void read_xref_formats(Elements all);
  void read_index(Elements all);
  void read_text_variables(Elements all);
  /// Takes each story element's content once the story is read: nothing after reads it again.
  void read_stories(std::vector<xml::El>& list);
  void read_toc(Elements all);
  void place_index_refs();
  void read_hyperlinks(Elements all);
  void read_parent_spreads(Elements all);
  void read_spreads(Elements all);
  void read_sections(Elements all);
  void report_rotated_cells();
  void report_left_out_children();
  void report_unread_specials();
  void thread_frames();

  /// Mixed inks and mixed-ink groups, which the document's colours cannot hold: counted and reported.
  void report_mixed_inks(Elements all);
  /// The names of `swatches[0 .. swatch_names_seen_)` and the next counter tried per wanted name,
  /// so that naming many swatches alike tries each counter once.
  std::unordered_set<std::string> swatch_names_;
  std::size_t swatch_names_seen_ = 0;
  std::unordered_map<std::string, std::uint64_t> next_counter_;
  /// `with_style` of the style chain alone, by applied style and settings name.
  std::unordered_map<std::string, std::optional<xml::El>> merged_settings_;
};

}  // namespace vt::idml::import
