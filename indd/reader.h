#pragma once
// The context every decoder of the INDD model works through: objects fetched once and shared,
// chunks and uid lists, the conversion's warnings, and the tables one decoder fills and another
// reads. Methods live in several modules (the document assembly in document.cpp, each decoder in
// the module its section names).
//
// Warnings are kept twenty of a kind, then counted. Two rules bound a conversion by its file: an object is decoded at most once as a page item,
// graphic, media item, spread, story, table, class object, behaviour or motion preset (`once`; a
// second reference is left out with a warning), and two budgets (`count_items`, `count_text`) fail the conversion when page
// items outnumber the file's objects or story text outgrows the file's length. Chunks handed out
// share their object, so nothing returned points into the reader's containers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/memory_budget.h"
#include "indd/audit.h"
#include "indd/container.h"
#include "indd/database.h"
#include "indd/model/animation.h"
#include "indd/model/color.h"
#include "indd/model/font.h"
#include "indd/model/index.h"
#include "indd/model/prefs.h"
#include "indd/model/settings.h"
#include "indd/model/spread.h"
#include "indd/model/story.h"
#include "indd/model/story_link.h"
#include "indd/model/style.h"
#include "indd/model/xml.h"
#include "indd/record.h"
#include "indd/tables.h"

namespace vt::indd::model::document {
struct ClassObjects;
struct Document;
struct Article;
struct XmlTag;
struct NamedTint;
struct IndexGroup;
}  // namespace vt::indd::model::document

namespace vt::indd::model::reader {

/// Page items read around an item beyond which it is left out.
inline constexpr std::size_t k_max_item_depth = 100;
/// XML elements nested deeper than this below the root are left out.
inline constexpr std::size_t k_max_xml_depth = 256;

/// Red, green and blue from 0 to 1.
struct Rgb {
  double red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A chunk's data with a share of the object that holds it.
struct SharedChunk {
  std::shared_ptr<const object::Object> object;
  std::span<const std::uint8_t> data;
};

/// A link with the embedded file's bytes, when the document embeds them.
struct LinkRead {
  item::Link link;
  std::optional<item::SharedBytes> bytes;
};

/// The embedded bytes graphics of one conversion may hold, in all, per byte of the file.
inline constexpr std::size_t k_embedded_factor = 4;

/// What the once-per-object record keeps apart.
enum class Once : std::uint8_t { item, graphic, media, spread, story, table, class_object, strand_block, behavior, motion_preset,
                                 xml_page };

/// The last save record of the document: the saving application's version text, its platform and
/// a 16-bit value.
struct LastRecord {
  std::string version;
  std::uint16_t value = 0;
  std::uint16_t platform = 0;
};

/// Key and value texts that scripts attach to the document and to page items.
using Label = std::vector<std::pair<std::string, std::string>>;

/// Warnings of one kind a conversion keeps before counting the rest in one "… and {} more" entry.
inline constexpr std::size_t k_warnings_per_kind = 20;

/// A warning's kind: its text with every run of digits taken as one number.
[[nodiscard]] std::string warning_kind(std::string_view text);

/// A warning list that keeps `k_warnings_per_kind` texts of each kind, then one entry (in the
/// place the next one would have had) counting the others, so that a hostile file cannot flood it.
class Warnings {
 public:
  void add(std::string text);
  [[nodiscard]] const std::vector<std::string>& texts() const { return texts_; }

 private:
  struct Kind {
    std::size_t count = 0;
    std::size_t summary = 0;
  };
  std::vector<std::string> texts_;
  std::map<std::string, Kind, std::less<>> kinds_;
};

class Reader {
 public:
  /// Objects kept in the cache are counted against `budget` when one is given: past it, fetching
  /// fails with its refusal.
  explicit Reader(const database::Database& db, base::MemoryBudget* budget = nullptr);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // [SECTION] Frame
  void warn(std::string text);
  [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_.texts(); }
  [[nodiscard]] const database::Database& db() const { return db_; }
  [[nodiscard]] object::Encoding encoding() const { return {db_.byte_order(), db_.marker()}; }

  /// The object, fetched from the database the first time; `Corrupt` "object {} has no data" for
  /// an uid the object index does not list.
  [[nodiscard]] Result<std::shared_ptr<const object::Object>> object(std::uint32_t uid);
  /// As `object`, a null pointer for an uid the object index does not list.
  [[nodiscard]] Result<std::shared_ptr<const object::Object>> object_if_listed(std::uint32_t uid);
  /// The first chunk of that tag, nothing when the object has none.
  [[nodiscard]] Result<std::optional<SharedChunk>> chunk(std::uint32_t uid, std::uint32_t tag);
  /// As `chunk`, a missing chunk failing `Corrupt`.
  [[nodiscard]] Result<SharedChunk> required(std::uint32_t uid, std::uint32_t tag);
  /// A counted u32 list from the chunk's start; empty for a missing chunk.
  [[nodiscard]] Result<std::vector<std::uint32_t>> uid_list(std::uint32_t uid, std::uint32_t tag);
  /// As `uid_list` after the chunk's first 8 bytes.
  [[nodiscard]] Result<std::vector<std::uint32_t>> children(std::uint32_t uid, std::uint32_t tag);
  /// The list of chunk 0x21B05; nothing when the chunk is missing.
  [[nodiscard]] Result<std::optional<std::vector<std::uint32_t>>> uid_list_or_none(std::uint32_t uid);
  [[nodiscard]] std::optional<std::uint32_t> class_of(std::uint32_t uid) const { return db_.class_of(uid); }
  /// An interface colour object: no colour for another class or another stored form.
  [[nodiscard]] Result<std::optional<Rgb>> ui_color(std::uint32_t uid);
  /// The parsed list, or nothing with the warning "{}: attribute list left out: {}".
  template <class T>
  [[nodiscard]] std::optional<T> attrs_or_warn(std::string_view label, Result<T> parsed) {
    if (parsed) return std::move(*parsed);
    warn(std::string(label) + ": attribute list left out: " + parsed.error().text());
    return std::nullopt;
  }

  /// True the first time an uid is met as this kind; false afterwards.
  [[nodiscard]] bool first_time(Once kind, std::uint32_t uid);
  /// `first_time`, warning "{label} {uid} is listed more than once; left out" when it is not.
  [[nodiscard]] bool once(Once kind, std::string_view label, std::uint32_t uid);
  /// One more page item; `Corrupt` once page items outnumber the file's objects.
  [[nodiscard]] Result<void> count_items(std::size_t n = 1);
  /// More story text; `Corrupt` once the text units outnumber the file's bytes.
  [[nodiscard]] Result<void> count_text(std::size_t units);
  [[nodiscard]] std::size_t objects_fetched() const { return fetched_; }

  /// The database's read recorder, which the attribute lists parsed here share; none without one.
  [[nodiscard]] audit::Recorder* recorder() const { return db_.recorder().get(); }

  // [SECTION] Tables shared between decoders
  /// Per story, the orientation each of its frames reported, in frame order.
  std::map<std::uint32_t, std::vector<std::optional<story::Orientation>>> orientations;
  /// The XML element nodes the stories' node pages hold, by key; a later node of a key replaces an
  /// earlier one.
  std::map<xml::Key, xml::Node> xml_places;
  /// The page items being read, innermost last.
  std::vector<std::uint32_t> item_stack;
  std::uint32_t major = 0;

  // [SECTION] The document assembly (document.cpp)
  [[nodiscard]] Result<document::Document> document(std::uint32_t major, std::uint32_t minor);
  /// Uids of class 0x1BE01 in ascending order, each once.
  [[nodiscard]] std::vector<std::uint32_t> assignments() const;

  // [SECTION] Page items (items.cpp) and their geometry (paths.cpp)
  /// The page item of that uid with everything it holds; none (warned, except for an object that
  /// is no page item) when any part of it cannot be read, when it contains itself, lies more than
  /// `k_max_item_depth` deep, or was decoded before in this conversion.
  [[nodiscard]] std::optional<item::PageItem> page_item(std::uint32_t uid, std::optional<std::uint32_t> layer);
  [[nodiscard]] Result<item::ItemProps> item_props(std::uint32_t uid);
  /// The paths of chunk 0x162B; empty without it.
  [[nodiscard]] Result<std::vector<item::Path>> paths(std::uint32_t uid);
  /// The wrap record of that chunk, without paths; none when missing or shorter than 44 bytes.
  [[nodiscard]] Result<std::optional<item::TextWrap>> wrap_chunk(std::uint32_t uid, std::uint32_t tag);
  /// The text wrap (chunk 0x3703) with its custom path.
  [[nodiscard]] Result<std::optional<item::TextWrap>> text_wrap(std::uint32_t uid);

  // [SECTION] Placed graphics and their links (graphics.cpp)
  /// None for an object of another class, and for a graphic decoded before (warned).
  [[nodiscard]] Result<std::optional<item::Graphic>> graphic(std::uint32_t uid);
  /// None for uid 0, an unlisted object, or a link record missing or shorter than 12 bytes.
  [[nodiscard]] Result<std::optional<LinkRead>> link(std::uint32_t uid);
  /// The bytes of a raw-data object, shared with the object cache; none for another class.
  [[nodiscard]] std::optional<item::SharedBytes> raw_data(std::uint32_t uid);
  /// The raw-data object of the graphic's stored preview.
  [[nodiscard]] Result<std::optional<std::uint32_t>> preview(std::uint32_t uid);
  [[nodiscard]] Result<bool> old_link(std::uint32_t uid);
  /// None when the record cannot be read.
  [[nodiscard]] std::optional<item::ImageProperties> image_properties(std::span<const std::uint8_t> record);
  [[nodiscard]] Result<item::GraphicLayers> graphic_layers(object::Encoding e, std::span<const std::uint8_t> record);
  /// Embedded bytes handed to graphics so far.
  [[nodiscard]] std::size_t embedded_bytes() const { return embedded_; }

  // [SECTION] Videos and sounds (media.cpp)
  /// None for an object of another class, and for a media item decoded before (warned).
  [[nodiscard]] Result<std::optional<media::Media>> media(std::uint32_t uid);

  // [SECTION] Forms and export options (forms.cpp), EPS text (eps_text.cpp), behaviours
  // (behaviours.cpp), animation and timing (animation.cpp)
  /// The states of a stateful form with the items each shows; counts past the chunk's bytes fail
  /// `Corrupt` before anything is reserved.
  [[nodiscard]] Result<std::vector<item::FormState>> form_states(std::uint32_t uid, item::FormKind kind,
                                                                 std::optional<std::uint32_t> layer);
  /// None without chunk 0x1E206.
  [[nodiscard]] Result<std::optional<item::ExportOptions>> export_options(std::uint32_t uid);
  [[nodiscard]] Result<item::EpsText> eps_text(std::uint32_t uid);
  /// Warns for itself; empty without a list or when it cannot be read.
  [[nodiscard]] std::vector<behavior::Behavior> behaviors(std::uint32_t uid);
  /// Warns for itself; empty without the chunk or when it cannot be read.
  [[nodiscard]] std::vector<animation::TimingList> timing(std::uint32_t uid, std::uint32_t tag);
  /// Warns for itself.
  [[nodiscard]] std::optional<animation::Animation> animation(std::uint32_t uid);
  /// The document's motion presets in list order; never fails (failures are warned).
  [[nodiscard]] std::vector<animation::MotionPreset> motion_presets();

  // [SECTION] Text frames, their threads and text on a path (text_frames.cpp)
  [[nodiscard]] Result<std::optional<item::TextFramePrefs>> text_frame_preferences(std::uint32_t item, std::uint32_t text_object);
  /// Story, previous and next frame of a frame's column object; each thread is walked once.
  [[nodiscard]] Result<item::TextFrame> text_frame_links(std::uint32_t column);
  /// None without chunk 0x2DE; otherwise an entry, itself none for a frame neither horizontal nor vertical.
  [[nodiscard]] Result<std::optional<std::optional<story::Orientation>>> frame_orientation(std::uint32_t text_object);
  [[nodiscard]] Result<std::optional<item::TextPath>> text_path(std::uint32_t uid);

  // [SECTION] Spreads, pages, guides, layers and sections (spreads.cpp)
  /// A spread or master spread with its pages, guides and top-level items.
  [[nodiscard]] Result<spread::Spread> spread(std::uint32_t uid);
  [[nodiscard]] Result<spread::Page> page(std::uint32_t uid);
  /// None (warned) for a guide record of a length that is not known, none without a record.
  [[nodiscard]] Result<std::optional<spread::Guide>> guide(std::uint32_t uid, std::uint32_t layer);
  [[nodiscard]] Result<spread::Layer> layer(std::uint32_t uid, bool first);
  [[nodiscard]] Result<std::optional<spread::LayerSettings>> layer_settings(std::span<const std::uint8_t> record);
  [[nodiscard]] Result<spread::Section> section(std::uint32_t uid);
  [[nodiscard]] Result<std::optional<spread::PageColor>> ui_color_ref(std::uint32_t uid);

  // [SECTION] Stories (stories.cpp)
  /// The story with its runs, owners and the objects anchored at its markers. A strand or strand
  /// block decoded before (in this story or another) fails the story, so each block's bytes are
  /// decoded once per conversion.
  [[nodiscard]] Result<story::Story> story(std::uint32_t uid);
  /// Old files' hyperlink start markers: start-marker uid → (text source uid, end-marker uid),
  /// built on first use and kept.
  [[nodiscard]] Result<const std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>*> source_markers();

  // [SECTION] Tables (tables.cpp)
  /// The table anchored at a table marker; none when the marker names no table, or names a table
  /// already read (warned).
  [[nodiscard]] Result<std::optional<table::Table>> table_of_anchor(std::uint32_t uid);
  /// The slots of the table's cell strand, row by row, and its cell formats.
  [[nodiscard]] Result<table::CellGrid> cell_grid(std::uint32_t table);
  /// The page items of a graphic cell; empty for an object of another class.
  [[nodiscard]] Result<std::vector<item::PageItem>> graphic_cell_items(std::uint32_t uid);
  /// A u16-counted text attribute list; empty when the chunk is missing or shorter than 2 bytes.
  [[nodiscard]] Result<attrs::Attrs> counted_attrs(std::uint32_t uid, std::uint32_t tag);
  /// A table or cell style with its attributes from chunk `attrs_tag`; none without a style
  /// record or without a name in it.
  [[nodiscard]] Result<std::optional<table::StyleObject>> table_style(std::uint32_t uid, std::uint32_t attrs_tag);

  // [SECTION] The class-object dispatcher (class_objects.cpp)
  /// Every resource object of the class table sent to its decoder; a fetch error ends the walk, a
  /// decoder's error leaves its object out with a warning.
  [[nodiscard]] Result<document::ClassObjects> class_objects();
  /// One object of a known class decoded and stored; an unknown class succeeds without effect.
  [[nodiscard]] Result<void> class_object(document::ClassObjects& out, std::uint32_t uid, std::uint32_t class_id);

  // [SECTION] Styles and style groups (resources/styles.cpp)
  /// A paragraph or character style; none without a style record, `Corrupt` "style {}: no name".
  [[nodiscard]] Result<std::optional<style::Style>> style_object(std::uint32_t uid);
  /// A style group of that class (a group or one of the root classes).
  [[nodiscard]] Result<style::StyleGroup> style_group(std::uint32_t uid, std::uint32_t class_id);
  /// None without chunk 0x28F0, and (warned) when it cannot be decoded.
  [[nodiscard]] Result<std::optional<style::StyleExport>> style_export(std::uint32_t uid);

  // [SECTION] Object styles (resources/object_styles.cpp)
  /// None for an object without the object-style name record.
  [[nodiscard]] Result<std::optional<style::ObjectStyle>> object_styles(std::uint32_t uid);

  // [SECTION] TOC and stroke styles (resources/toc_stroke.cpp): never fail, sorted by uid.
  [[nodiscard]] std::vector<style::TocStyle> toc_styles(std::uint32_t major);
  [[nodiscard]] std::vector<style::StrokeStyle> stroke_styles();

  // [SECTION] Swatches (resources/swatches.cpp)
  /// A colour, mixed ink or tint (class 0x1F05) into its list; a tint waits for `tints` to be named.
  [[nodiscard]] Result<void> swatch(document::ClassObjects& out, std::uint32_t uid);
  [[nodiscard]] Result<void> gradient(document::ClassObjects& out, std::uint32_t uid);
  /// None without an ink record; an unusable neutral density is warned.
  [[nodiscard]] Result<std::optional<color::Ink>> ink(std::uint32_t uid);
  /// The class objects' tints, taken out of them, named after their base colours (found by uid)
  /// and entered in their swatch references; a tint without a named base is left out, warned.
  [[nodiscard]] std::vector<document::NamedTint> tints(document::ClassObjects& co);
  /// The colour groups' order: the list of the first object of class 0x2202; empty without one.
  [[nodiscard]] Result<std::vector<std::uint32_t>> color_group_order();

  // [SECTION] Pasted smooth shades (resources/shades.cpp): never fail; a shade that cannot be
  // read is warned and left out.
  /// The first shade chunk of 92 bytes holding 28 bytes of data, by uid.
  [[nodiscard]] std::optional<settings::ConstantShade> constant_shade();
  /// The axial shades in uid order, their shadings re-encoded big-endian.
  [[nodiscard]] std::vector<settings::AxialShade> axial_shades();
  /// The name of chunk 0x5531 (a flag and a string); none when missing or unreadable.
  [[nodiscard]] static std::optional<settings::ShadeName> shade_name(const object::Object& o);

  // [SECTION] XML tags and articles (resources/tags_articles.cpp)
  /// None without a name chunk.
  [[nodiscard]] Result<std::optional<document::XmlTag>> xml_tag(std::uint32_t uid);
  /// The articles the root lists, each once; never fails (failures are warned).
  [[nodiscard]] std::vector<document::Article> articles();

  // [SECTION] Document settings (resources/document_settings.cpp)
  /// The page setup of the preference object's chunk 0x533; none without either, and (warned) for
  /// a record length of neither known layout. Fatal to the document read when it fails.
  [[nodiscard]] Result<std::optional<settings::DocumentPreferences>> document_preferences();
  /// The root's last save record; none when the records cannot all be read. Never fails.
  [[nodiscard]] std::optional<LastRecord> last_record();
  [[nodiscard]] std::optional<std::uint16_t> last_session_platform();
  /// The root's users: each one's byte and name. A count past the chunk's room fails.
  [[nodiscard]] Result<std::vector<std::pair<std::uint8_t, std::string>>> users();
  /// Little-endian files: the byte after the marker of the last user name's string header.
  [[nodiscard]] std::optional<std::uint8_t> users_script();
  /// The root's label; empty without one.
  [[nodiscard]] Result<Label> label();
  /// A page item's label by its class; empty for a class that keeps none, or without the chunk.
  [[nodiscard]] Result<Label> item_label(std::uint32_t uid, std::uint32_t class_id);
  /// A label record from `start` in `data`; a pair count past the chunk's room fails.
  [[nodiscard]] static Result<Label> label_at(object::Encoding encoding, std::span<const std::uint8_t> data, std::size_t start);
  /// The named grids in class-index order; one that cannot be read is left out, warned.
  [[nodiscard]] std::vector<spread::NamedGrid> named_grids();
  /// The named grid an object applies (chunk 0xCD32): none, the default or a grid by uid.
  [[nodiscard]] Result<style::AppliedGrid> applied_named_grid(std::uint32_t uid);

  // [SECTION] Index sort groups (resources/note_index_options.cpp)
  /// The preference object's sort groups, little-endian files only; never fails (a group list that
  /// cannot be read is warned and gives none).
  [[nodiscard]] std::vector<document::IndexGroup> index_groups();

  // [SECTION] Fonts (resources/fonts.cpp) and languages, numbering lists and bullets
  // (resources/languages.cpp)
  /// A family of class 0x3E03: a reference followed one level (to a family that is no reference
  /// itself and not this one; else none, warned), a record no layout decodes kept by the name the
  /// string scan finds (warned); none without a record.
  [[nodiscard]] Result<std::optional<font::FontFamily>> font_family(std::uint32_t uid);
  /// None without a language record of at least 2 bytes; fails only when the name cannot be read.
  [[nodiscard]] Result<std::optional<settings::LanguageRead>> language(std::uint32_t uid);
  /// The preference object's numbering lists in uid-list order; a list that cannot be read is
  /// left out with a warning, an uid of another class silently.
  [[nodiscard]] Result<std::vector<settings::NumberingList>> numbering_lists();
  /// The preference object's custom bullets in stored order; none for a layout other than 1.
  [[nodiscard]] Result<std::vector<settings::Bullet>> bullets();

  // [SECTION] The preference tree (prefs/reader.cpp)
  [[nodiscard]] Result<prefs::Prefs> prefs(std::uint32_t major, std::uint32_t minor);

  // [SECTION] XML structure (xml_structure.cpp)
  /// The story's XML markers by text position; its node pages' nodes join `xml_places`. A node
  /// store that cannot be read is warned and gives a plain marker at every marker position.
  [[nodiscard]] Result<std::map<story::Position, story::XmlMarker>> story_xml(std::uint32_t story, bool has_strand,
                                                                            std::uint32_t strand,
                                                                            const std::vector<std::size_t>& offsets);
  /// The elements of `xml_places` by node key; an element without a tag name, without a path to
  /// the root or nested more than `k_max_xml_depth` deep is left out with a warning. Each path is
  /// built once, from its parent's.
  [[nodiscard]] Result<std::map<xml::Key, story::XmlElement>> xml_elements(const std::map<std::uint32_t, std::string>& tag_names);
  /// Bytes of element path text built so far.
  std::size_t xml_path_bytes = 0;

  // [SECTION] Linked stories (story_links.cpp)
  [[nodiscard]] Result<story_link::StoryLinkChunks> story_link_chunks(std::uint32_t story);
  /// The style mappings of the first document style-mapping object; none without one, or when
  /// they cannot be read (warned).
  [[nodiscard]] std::optional<story_link::StyleMappings> document_style_mappings();
  /// Story uid → the id of the link resource its text came from.
  [[nodiscard]] Result<std::map<std::uint32_t, std::uint32_t>> link_source_ids();

  // [SECTION] The index (index_topics.cpp)
  /// None for a big-endian document and for one without an index object.
  [[nodiscard]] Result<std::optional<index::Index>> index();

 private:
  struct SeededHash {
    std::size_t seed = 0;
    std::size_t operator()(std::uint32_t v) const noexcept;
  };

  const database::Database& db_;
  std::unordered_map<std::uint32_t, std::shared_ptr<const object::Object>, SeededHash> cache_;
  Warnings warnings_;
  std::unordered_set<std::uint64_t> decoded_;
  std::size_t objects_in_file_ = 0;
  std::size_t items_ = 0;
  std::size_t text_units_ = 0;
  std::size_t fetched_ = 0;
  std::size_t embedded_ = 0;
  base::MemoryBudget* budget_ = nullptr;
  /// The objects holding a shade chunk, found by one scan past the cache.
  std::optional<std::vector<std::shared_ptr<const object::Object>>> shade_objects_;
  [[nodiscard]] const std::vector<std::shared_ptr<const object::Object>>& shade_objects();

  // A frame thread, walked once however many frames ask for their neighbours: its story, its
  // frames in thread order (consecutive columns of one frame once) and each frame's first place.
  struct Thread {
    std::optional<std::uint32_t> story;
    std::vector<std::uint32_t> frames;
    std::map<std::uint32_t, std::size_t> first;
  };
  [[nodiscard]] Result<std::optional<std::uint32_t>> frame_of_column(std::uint32_t column);
  [[nodiscard]] Result<Thread> walk_thread(std::uint32_t thread);
  std::map<std::uint32_t, Result<Thread>> threads_;
  std::optional<std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> source_markers_;
};

}  // namespace vt::indd::model::reader

namespace vt::indd::model::story {
/// Steps a story's source ranges (in units) through their checks: endnote ranges (sources of class
/// 0x2804) kept when one main-text run holds them, hyperlink sources when one run list holds both
/// ends through contiguous runs of one paragraph style, and unflagged ones without anchored items;
/// each refusal warned.
[[nodiscard]] Result<void> check_sources(reader::Reader& r, Story& st, std::vector<hyperlink::SourceRange> sources);
}  // namespace vt::indd::model::story

namespace vt::indd::model::spread {
/// Gives every page and master page its effective margins and columns: its own marked value, else
/// the first marked one down its chain of masters (the master page at its position, or a one-page
/// master's only page), else the deepest unmarked value of that chain.
[[nodiscard]] Result<void> resolve_page_layout(std::vector<Spread>& spreads, std::vector<Spread>& masters);
}  // namespace vt::indd::model::spread

namespace vt::indd::model::style {
/// Group depth below a root past which a group is left out.
inline constexpr std::size_t k_max_group_depth = 100;
/// Rewrites the children of every group a root reaches so that each group is listed once and lies
/// at most `k_max_group_depth` deep; what is dropped is warned. Groups no root reaches keep theirs.
void prune_style_groups(std::map<std::uint32_t, StyleGroup>& groups, reader::Reader& r);
}  // namespace vt::indd::model::style

namespace vt::indd::model::hyperlink {
/// The uids of the top-level bookmarks from the root's bookmark chunk.
[[nodiscard]] Result<std::vector<std::uint32_t>> document_bookmarks(object::Encoding encoding,
                                                                    std::span<const std::uint8_t> chunk,
                                                                    std::uint32_t major);
}  // namespace vt::indd::model::hyperlink
