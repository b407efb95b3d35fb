#pragma once
// The document root: every spread, page, story, style and document-wide list hangs below it.
//
// Documents are values. The large parts (the spread lists and their spreads, the story map and its
// stories, the style sheets) are held through `base::Shared`, containers as well as their elements,
// so copying a document copies a handful of pointers, and a change through one of the `*_mut`
// accessors copies only the path it changes, and only while another copy still shares it. A
// published document is never changed again, so copies may be read on other threads.
//
// Every id of every kind is drawn from `next_id` by `alloc`; a document whose counter lies behind an
// id it holds is refused on reading.

#include <cstdint>
#include <expected>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "color/color.h"
#include "color/swatch.h"
#include "doc/asset.h"
#include "doc/assets.h"
#include "doc/named_list.h"
#include "doc/color_group.h"
#include "doc/condition.h"
#include "doc/data_merge.h"
#include "doc/doc_error.h"
#include "doc/doc_settings.h"
#include "doc/endnote_options.h"
#include "doc/file_info.h"
#include "doc/first_pages.h"
#include "doc/footnote_options.h"
#include "doc/hyperlink.h"
#include "doc/hit_test.h"
#include "doc/id_map.h"
#include "doc/ids.h"
#include "doc/index_options.h"
#include "doc/item_lookup.h"
#include "doc/layer.h"
#include "doc/lists.h"
#include "doc/notes.h"
#include "doc/page.h"
#include "doc/shared_list.h"
#include "doc/paint.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/text_variable.h"
#include "doc/toc.h"
#include "doc/xref.h"
#include "doc/xref_format.h"
#include "geom/affine.h"

namespace vt::doc {

using SpreadList = std::vector<base::Shared<Spread>>;
using StoryMap = IdMap<StoryId, base::Shared<Story>>;
using SwatchList = NamedList<color::Swatch>;

/// Where a page lies: its spread's index and its index within that spread.
struct PageLoc {
  std::size_t spread = 0;
  std::size_t page = 0;
  friend bool operator==(const PageLoc&, const PageLoc&) = default;
};

struct Document {
  // Out of line: emitted once in the library rather than in every unit that makes, copies or
  // drops one.
  Document();
  ~Document();
  Document(const Document&);
  Document(Document&&);
  Document& operator=(const Document&);
  Document& operator=(Document&&);
  std::string title;
  FileInfo file_info;
  /// The document's setup and preferences.
  DocSettings settings;
  /// The document spreads in reading order.
  base::Shared<SpreadList> spreads;
  base::Shared<SpreadList> parents;
  /// The first layer is on top and is the default layer.
  LayerList layers;
  base::Shared<StoryMap> stories;
  base::Shared<Styles> styles;
  /// In panel order; names are compared byte for byte.
  base::Shared<SwatchList> swatches;
  /// Folders of the Swatches panel.
  std::vector<ColorGroup> color_groups;
  XmlSettings xml;
  /// Reading-order groups of items; without any, exports follow page order.
  std::vector<Article> articles;
  /// Named stroke styles; "style" stroke types refer to them by name, the first match winning.
  std::vector<StrokeStyleDef> stroke_styles;
  InkManager inks;
  base::Shared<EndnoteOptions> endnote_options;
  std::optional<StoryId> endnote_story;
  /// Conditional-text conditions with their visibility.
  std::vector<Condition> conditions;
  /// Page-numbering sections, in any order; `check` refuses two starting at the same page index.
  std::vector<Section> sections;
  /// The placed files kept with the document, by id; each stored under its own id.
  base::Shared<AssetMap> assets;
  std::vector<Hyperlink> hyperlinks;
  DataMerge data_merge;
  /// The outline of exported PDF files.
  std::vector<Bookmark> bookmarks;
  SharedList<std::string> user_words;
  /// Words with "~" at their allowed breaks.
  SharedList<std::string> hyphenation_exceptions;
  std::optional<Toc> toc;
  /// Marks in stories refer to variables by position in this list.
  base::Shared<TextVariableList> text_variables = vars::shared_defaults();
  base::Shared<FootnoteOptions> footnote_options;
  base::Shared<XrefFormatList> xref_formats = xref::shared_default_formats();
  /// The index options; none until an index is set up.
  std::optional<IndexSpec> index;
  /// Whole seconds since 1970-01-01 00:00 UTC.
  std::int64_t created = 0;
  std::int64_t modified = 0;
  /// The largest id handed out so far.
  std::uint64_t next_id = 0;
  /// The document's own font scope in the process-wide font catalogue; 0 for none. Not stored.
  std::uint32_t font_scope = 0;
  /// Where each item id sits; not stored, rebuilt when stale (see item_lookup.h).
  ItemIndexCache item_index;
  /// The first page of every document spread as last counted (`shared_first_pages`); not stored.
  FirstPagesMemo first_pages_memo;
  /// The document and parent spread lists as `flex::sync` last left them, every container in them
  /// laid out; not stored. Holding them keeps what they hold shared, so none of it is changed in
  /// place again, and a spread or item still found in them needs no layout (flex_arrange.h).
  std::optional<std::pair<base::Shared<SpreadList>, base::Shared<SpreadList>>> flex_laid_out;

  /// Raises the counter by one and returns the new id; a fresh counter hands out 1 first.
  std::uint64_t alloc() { return ++next_id; }

  // [SECTION] Layers
  /// The first layer's id; 0 without layers.
  [[nodiscard]] LayerId default_layer() const;
  [[nodiscard]] Layer* layer_mut(LayerId id);
  /// With n layers, the layer at position k ranks n - 1 - k; an unknown id ranks 0.
  [[nodiscard]] std::size_t layer_rank(LayerId id) const;

  // [SECTION] Stories and styles (copied when shared before they are handed out for change)
  [[nodiscard]] const Story* story(StoryId id) const;
  [[nodiscard]] Story* story_mut(StoryId id);
  /// The text a story id and an optional cell address name: the story, one of its table cells'
  /// stories or one of its footnotes' (text_address.cpp). None when any of them is missing.
  [[nodiscard]] const Story* text_story(StoryId id, const std::optional<CellAddr>& cell) const;
  /// For change: the story unshared first, the table reached through `Story::table_mut`.
  [[nodiscard]] Story* text_story_mut(StoryId id, const std::optional<CellAddr>& cell);
  /// Nested texts: each address names a text inside the one the addresses before it reached. None
  /// for a path longer than the table nesting limit.
  [[nodiscard]] const Story* text_story_path(StoryId id, std::span<const CellAddr> path) const;
  [[nodiscard]] Story* text_story_path_mut(StoryId id, std::span<const CellAddr> path);

  // [SECTION] Cross-references (xref.cpp)
  /// The first format named exactly `name`, or none.
  [[nodiscard]] const XrefFormat* xref_format(std::string_view name) const;
  /// Where the anchor's mark is: looked for in the story its id names, then in every story in id
  /// order. None for 0 or an anchor whose mark is in no story.
  [[nodiscard]] std::optional<AnchorPlace> find_anchor(std::uint64_t anchor) const;
  /// What a cross-reference to the anchor shows, the page number left empty; none when its mark
  /// is in no story.
  [[nodiscard]] std::optional<XrefValues> xref_values(std::uint64_t anchor) const;
  /// The anchor standing for the paragraph holding the offset: the one whose mark opens it, else a
  /// new one at its start named by its first 40 characters. None for an unknown story, an opening
  /// mark without its record, or a story with no anchor id left to issue.
  [[nodiscard]] std::optional<std::uint64_t> paragraph_anchor(StoryId story, std::size_t offset);
  /// Also drops the style sheets' resolution cache, which belongs to the lists before the change.
  [[nodiscard]] Styles& styles_mut() {
    Styles& s = styles.make_mut();
    s.invalidate_cache();
    return s;
  }

  // [SECTION] Swatches
  /// The first swatch named exactly `name`.
  [[nodiscard]] const color::Swatch* swatch(std::string_view name) const;
  /// The colour of the named swatch at `tint`, tints followed to their base and multiplied.
  [[nodiscard]] std::optional<color::Color> resolve_color(std::string_view name, float tint = 1.0f) const;
  [[nodiscard]] SwatchList& swatches_mut() { return swatches.make_mut(); }
  /// Rewrites every reference to swatch `old_name` into `new_name` (swatches' own names stay),
  /// copying and raising the revision of only the stories that name it; nothing when the names are
  /// equal (swatch_refs.cpp).
  void rename_swatch_refs(std::string_view old_name, std::string_view new_name);
  /// Gives every gradient stop that names a non-gradient swatch that swatch's colour at full tint.
  void refresh_gradient_stops();
  /// Detaches the gradient stops naming the swatch from it; they keep their colours.
  void forget_gradient_stop_swatch(std::string_view name);

  // [SECTION] Stroke styles
  /// The stroke type to draw: a "style" reference becomes the kind of the first stroke style of
  /// that name, or solid when none has it or that kind is itself a reference (one level only).
  [[nodiscard]] StrokeType stroke_kind(const StrokeType& type) const;

  // [SECTION] Settings
  /// The document's global light angle for an effect that uses it, else the effect's own angle.
  [[nodiscard]] double light_angle(bool uses_global_light, double own_angle) const {
    return uses_global_light ? settings.global_light : own_angle;
  }
  /// The chapter number in the chapter style, never numbered below 1.
  [[nodiscard]] std::string chapter_label() const;

  // [SECTION] Spreads
  /// The document spread at `index` for change; the list and the spread are unshared first.
  [[nodiscard]] Spread& spread_mut(std::size_t index);
  [[nodiscard]] Spread& parent_mut(std::size_t index);
  /// A document spread's page for change, the spread unshared first. Its items are not handed out,
  /// so lookups go on trusting the id index for them, where after `spread_mut` they search the
  /// whole spread until the edit is settled.
  [[nodiscard]] Page& page_mut(std::size_t spread, std::size_t page);

  // [SECTION] Items by id and by place, in search order (item_lookup.cpp)
  /// The place of the first item with the id.
  [[nodiscard]] std::optional<ItemLoc> find(ItemId id) const;
  [[nodiscard]] const Item* item(ItemId id) const;
  /// The item for change: its spread, every group on its path and the item are unshared first.
  /// Lookups treat the item and its members as changed while the edit lives; empty for no item.
  [[nodiscard]] ItemEdit item_mut(ItemId id);
  /// `change` applied to the first item with the id, unshared as for `item_mut`; the index takes
  /// in what the change did to the item's id and members as soon as it returns. False, changing
  /// nothing, when no item has the id.
  bool update_item(ItemId id, const std::function<void(Item&)>& change);
  /// None when the spread or an index is out of range or the path passes through a non-group.
  [[nodiscard]] const Item* item_at(const ItemLoc& loc) const;
  [[nodiscard]] const Spread* spread(SpreadRef ref) const;
  /// The spread for change, unshared first; none out of range.
  [[nodiscard]] Spread* spread_mut(SpreadRef ref);
  /// Every document spread, then every parent spread.
  [[nodiscard]] std::vector<SpreadRef> spread_refs() const;
  /// From the item's parent coordinates to spread coordinates: the enclosing groups' transforms,
  /// outermost first; the identity for a top-level item or a missing spread.
  [[nodiscard]] geom::Affine parent_xf(const ItemLoc& loc) const;
  /// From the item's text coordinates to its own: the vertical-text turn of its text area for a
  /// frame (not on a path) whose story is vertical, else the identity.
  [[nodiscard]] geom::Affine text_local(const Item& item) const;
  /// From the item's text coordinates to its parent's: `xf` · `text_local`.
  [[nodiscard]] geom::Affine text_xf(const Item& item) const;
  /// The top-level item that is the item or holds it.
  [[nodiscard]] std::optional<ItemId> top_level_of(ItemId id) const;
  /// Every item of the document spreads, members included, in search order.
  [[nodiscard]] std::vector<ItemId> all_items() const;
  /// The first item of document or parent spreads whose geometry is not finite.
  [[nodiscard]] std::optional<ItemId> non_finite_item() const;
  /// Every item of document and parent spreads, each before its members, members followed at
  /// most 64 levels below their top-level item; then by story id the items anchored in each story
  /// and, one level deeper each, in its cells' and notes' stories (at most 64 levels deep).
  /// `anchored_items` (doc/anchored_items.h) lists the anchored ones with their stories.
  [[nodiscard]] std::vector<const Item*> placed_items() const;
  /// Applies `change` to every item of document and parent spreads and every anchored item whose
  /// id is in the set, unsharing only the paths to them; returns how many were changed.
  std::size_t update_items(const ItemIdSet& ids, const std::function<void(Item&)>& change);
  /// The same for the items that pass `test`.
  std::size_t update_items_where(const std::function<bool(const Item&)>& test,
                                 const std::function<void(Item&)>& change);
  // [SECTION] Items put in and taken out, stories of text frames (item_edit.cpp)
  /// Puts the item into the spread's stacking order at the position (0 the back), or at the front
  /// without one or past the end. Refused for a missing spread ("no spread Doc(7)") and for an
  /// item whose id, or a member's, is already in use or repeated ("item i12 already exists").
  std::expected<ItemId, DocError> insert_item(SpreadRef ref, Item item, std::optional<std::size_t> position = {});
  /// Takes the item out with its members, drops its text frames from their threads and deletes
  /// the stories left without frames. `no_such_story` for a frame whose story is missing comes
  /// after the item was already taken out of this copy.
  std::expected<base::Shared<Item>, DocError> remove_item(ItemId id);
  /// Takes the items at `places` (rising, distinct) of one list out as they are, for putting them
  /// back elsewhere in this document by `drop_item`: the spread's own list with `parent` empty,
  /// otherwise the members of the group on the path `parent`. Their text frames keep their threads.
  /// Empty, changing nothing, when the spread, the group or a place is missing.
  std::vector<base::Shared<Item>> lift_items(SpreadRef ref, std::span<const std::size_t> parent,
                                             std::span<const std::size_t> places);
  /// Puts the item in at `path` (the last step its place in its list, at most the list's length),
  /// moving the places at and after it: an item `lift_items` took out of this document (or a member
  /// of one), or a group of a freshly drawn id holding such items. Refused, changing nothing, for a
  /// path that leads nowhere and for an item whose own id is in use ("item i12 already exists").
  std::expected<void, DocError> drop_item(SpreadRef ref, std::span<const std::size_t> path, base::Shared<Item> item);
  /// A rectangular text frame between the two corners, on top of the spread, flowing a new story
  /// of the text with every paragraph in `format`: the frame takes `next_id` + 1 and the story
  /// `next_id` + 2, and the default text-frame style is applied. Refused, changing nothing, for a
  /// missing spread or an id already in use.
  std::expected<std::pair<ItemId, StoryId>, DocError> add_text_frame(SpreadRef ref, geom::Point a, geom::Point b,
                                                                     LayerId layer, std::string_view text,
                                                                     const ParaFormat& format);
  /// Replaces the story's text, every paragraph in its first paragraph's format and every
  /// character in its first run's, dropping tables, notes, anchors, references, anchored objects
  /// and editorial notes; its thread, links, direction and optical margin stay.
  std::expected<void, DocError> set_story_text(StoryId id, std::string_view text);
  /// "direction", "frames" (numbers), "id", "length" (bytes), "paragraphs", "text", "vertical".
  [[nodiscard]] std::optional<base::json::Value> story_summary(StoryId id) const;
  /// Right to left with right-to-left binding.
  [[nodiscard]] TextDirection new_story_direction() const;

  // [SECTION] Hit-testing and the rulers (hit_test.cpp)
  /// The topmost top-level item of the document spread under the point: layers in list order
  /// first, then front to back; hidden items and items of hidden or locked layers are skipped,
  /// and an item whose layer is unknown is tested. None for an index past the spreads.
  [[nodiscard]] std::optional<ItemId> hit_item(std::size_t spread_index, geom::Point p, double tolerance) const;
  /// The point the rulers count from at spread x, without the zero point; none for a missing
  /// spread, or with the page origin on a spread without pages.
  [[nodiscard]] std::optional<geom::Point> ruler_base(SpreadRef ref, double x) const;
  /// `ruler_base` moved by the zero point.
  [[nodiscard]] std::optional<geom::Point> ruler_origin(SpreadRef ref, double x) const;
  /// One piece per page, ordered by x, when every page has its own origin; else a single piece.
  [[nodiscard]] std::vector<RulerPiece> ruler_pieces(SpreadRef ref) const;
  /// The stored zero point limited to the spreads and pasteboard; the origin when not finite.
  [[nodiscard]] geom::Point zero_point() const;
  /// The point limited to the widest and tallest spread plus the pasteboard; none when not finite.
  [[nodiscard]] std::optional<geom::Point> clamp_zero_point(geom::Point p) const;

  /// Marks the id index stale after item lists were changed behind the accessors' back.
  void forget_item_index() const { item_index.mark_stale(); }

  // [SECTION] Pages, addressed by index over the pages of all document spreads in reading order
  [[nodiscard]] std::size_t page_count() const;
  [[nodiscard]] std::optional<PageLoc> page_loc(std::size_t index) const;
  /// `page_loc` of every page, in one walk.
  [[nodiscard]] std::vector<PageLoc> page_locs() const;
  [[nodiscard]] const Page* page(std::size_t index) const;
  /// The page index of the spread's first page; `page_count` past the end.
  [[nodiscard]] std::size_t first_page_of_spread(std::size_t spread) const;
  /// `first_page_of_spread` of every spread, in one walk.
  [[nodiscard]] std::vector<std::uint64_t> first_pages() const;
  /// The section with the greatest start at or before the index, the last listed winning ties.
  [[nodiscard]] const Section* section_of(std::uint64_t index) const;
  /// The number the page shows, saturating at 2^32 - 1. Answers beyond the last page too.
  [[nodiscard]] std::uint32_t page_number(std::uint64_t index) const;
  /// `page_number` of the pages 0 to `count` − 1, in one pass over the sections.
  [[nodiscard]] std::vector<std::uint32_t> page_numbers(std::uint64_t count) const;
  /// The page's name as the user sees it: the number in its section's style, with the prefix when
  /// the section includes it.
  [[nodiscard]] std::string page_name(std::uint64_t index) const;

  // [SECTION] Conditions and metadata
  /// Text carrying the named conditions is hidden: the list is not empty and every name is that of
  /// a hidden condition (a name no condition has counts as shown).
  [[nodiscard]] bool conditions_hide(std::span<const std::string> names) const;
  /// The file information's title, trimmed, or the document's title when that is empty.
  [[nodiscard]] std::string metadata_title() const;
  /// The file information's author, trimmed; none when empty.
  [[nodiscard]] std::optional<std::string> metadata_author() const;

  // [SECTION] Assets (assets.cpp)
  /// `AssetMap::insert` into this document, returning the id to refer to it by; give the asset a fresh
  /// id from `alloc` first (an id already holding another file is replaced by a fresh one).
  AssetId add_asset(Asset asset);
  /// Brings asset `id` of `other` in (sharing its bytes), or finds the same file here; none when
  /// `other` has no such asset.
  std::optional<AssetId> adopt_asset(const Document& other, AssetId id);
  /// Every id the reference walks meet; every asset id of the document when a walk is incomplete.
  [[nodiscard]] std::set<AssetId> used_assets() const;
  /// Folds each group of assets holding the same file onto its lowest id, references included;
  /// nothing when a walk is incomplete. Returns how many assets were removed.
  std::size_t merge_duplicate_assets();
  /// Merges duplicates, then removes every asset nothing refers to.
  void compact_assets();
  /// Rewrites every reference through `map`, copying only what refers to a mapped id.
  void remap_assets(const AssetRemap& map);
  /// Runs the reference walks over the whole document; false when one was incomplete.
  bool asset_refs(const AssetVisitor& visit) const;
  /// Gives asset `id` the bytes of its package entry; false when there is no such asset.
  bool attach_asset_bytes(AssetId id, base::Shared<Bytes> bytes);
  [[nodiscard]] bool has_graphic_layer_options() const;
  [[nodiscard]] bool has_graphic_layer_visibility_overrides() const;
  /// Visibility overrides where a page-by-page walk of the document spreads does not look.
  [[nodiscard]] bool has_unwalked_graphic_layer_visibility_overrides() const;
  /// Some item shows every layer of its placed PDF by explicit choice.
  [[nodiscard]] bool has_explicit_all_on_pdf_layers() const;

  // [SECTION] Consistency (consistency.cpp)
  /// The first broken invariant, as the message that refuses the document on reading and saving;
  /// the document is not changed.
  [[nodiscard]] std::expected<void, DocError> check() const;
  /// Gives every later holder of a repeated item id a fresh id above every id of every kind, and
  /// mends the threads that listed the old id. Copies nothing when no id repeats.
  void renumber_duplicate_items();

  // [SECTION] Text variables (vars.cpp)
  /// The index of the first variable named exactly `name`.
  [[nodiscard]] std::optional<std::size_t> variable(std::string_view name) const;
  /// The text variable `index` shows on the document page `page` (page 0 when none; it matters only
  /// to a section's last page number), inside its `before` and `after` texts; the chapter number is
  /// `chapter_label`. None past the end of the list and for running headers, which the composer
  /// computes per page.
  /// `pages`, when given, is this value's `page_count`, counted once by a pass over many pages.
  [[nodiscard]] std::optional<std::string> variable_value(std::size_t index, std::optional<std::uint64_t> page,
                                                          std::optional<std::size_t> pages = std::nullopt) const;

  // [SECTION] Footnotes, endnotes and continued lists across stories (notes.cpp, endnotes.cpp)
  /// The document-wide index of the page the item lies on: its spread's first page plus the page
  /// under the midpoint of its bounds in spread coordinates (page 0 of a spread without pages).
  /// None for an item on a parent spread or nowhere.
  [[nodiscard]] std::optional<std::uint64_t> page_of_item(ItemId item) const;
  /// The page of the story's first frame, then its id; an unknown story has no page.
  [[nodiscard]] StoryOrderKey story_order_key(StoryId story) const;
  /// The number of the story's first footnote: the start value plus the footnotes of every story
  /// ordered before it, saturating; the start value when numbering restarts, which the
  /// composition applies, or for an unknown story.
  [[nodiscard]] std::uint32_t footnote_start(StoryId story) const;
  /// The state of the named list at the story's start: the numbered, non-empty paragraphs of that
  /// list in the stories ordered before it, when the list continues across stories; else fresh.
  [[nodiscard]] ListCounter list_start(StoryId story, std::string_view list) const;
  /// The stories holding endnotes, in endnote order.
  [[nodiscard]] std::vector<const Story*> endnote_order() const;
  /// The number of the story's first endnote; for a story without endnotes, the number after the
  /// document's last.
  [[nodiscard]] std::uint32_t endnote_start(StoryId story) const;
  /// The endnote story's generated content under the given id: the heading, then one paragraph per
  /// endnote with its label, the separator and its text on one line.
  [[nodiscard]] Story endnote_text(StoryId id) const;
  /// Brings the named endnote story up to date, keeping its frames and raising its revision only
  /// when its text, paragraph formats or runs differ from the generated ones; a name whose story is
  /// gone is cleared.
  void sync_endnote_story();

  // [SECTION] Dictionaries
  /// Each hyphenation exception as its lower-case word and the character counts after which it may
  /// break; a later entry for the same word replaces an earlier one.
  [[nodiscard]] std::map<std::string, std::vector<std::uint32_t>> hyphenation_exception_map() const;
};

/// A hyphenation exception ("Ex~am~ple") as its word and breaks, as the map above builds them.
[[nodiscard]] std::pair<std::string, std::vector<std::uint32_t>> parse_hyphenation_exception(std::string_view entry);

}  // namespace vt::doc
