#pragma once
// The document's style sheets, held shared by the document under "styles" and copied when changed.
// Everything else names a style by its text, compared byte for byte; a lookup takes the first style
// of a name in its list. A style group is no record of its own: a grouped style's name is the
// group's name, "/" and its own name.
//
// Resolution (resolve_para, resolve_char, char_style_attrs) keeps what it works out per style name
// in a cache owned by this object, so composing many paragraphs of one style walks its chain once.
// The cache is safe to read from several threads at once. It belongs to one revision of the
// paragraph and character lists, which are `StyleList`s: every access to them for change raises
// their revision, and a cached result of another revision is never handed out. A copy starts with
// an empty cache.

#include <cstddef>
#include <expected>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/named_list.h"
#include "doc/char_attrs.h"
#include "doc/composite_font.h"
#include "doc/doc_error.h"
#include "doc/effects.h"
#include "doc/mojikumi.h"
#include "doc/paint.h"
#include "doc/para_attrs.h"
#include "doc/table_styles.h"
#include "doc/text_frame.h"

namespace vt::doc {

struct Item;
struct ParaFormat;
struct CharFormat;

struct ParagraphStyle {
  std::string name;
  std::optional<std::string> based_on;
  /// The style that follows this one when a paragraph is ended.
  std::optional<std::string> next_style;
  ParaAttrs para;
  CharAttrs chars;
  /// The keyboard shortcut assigned to the style; empty for none.
  std::string shortcut;
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct CharacterStyle {
  std::string name;
  std::optional<std::string> based_on;
  CharAttrs chars;
  std::string shortcut;
  friend bool operator==(const CharacterStyle&, const CharacterStyle&) = default;
};

/// Every setting is optional: one left unset leaves the item's own value when applied.
struct ObjectStyle {
  std::string name;
  std::optional<std::string> based_on;
  std::optional<Fill> fill;
  std::optional<Stroke> stroke;
  /// For the text of text frames in this style; given to their stories by the applying command.
  std::optional<std::string> paragraph_style;
  std::optional<TextFrameOptions> text_frame;
  std::optional<Effects> effects;

  /// Replaces the item's fill, stroke and effects with those the style sets, and a text frame's
  /// options with the style's text-frame options. Only this style's own settings count: its
  /// based-on style is not followed, and neither its paragraph style nor its name is recorded.
  void apply_to(Item& item) const;

  friend bool operator==(const ObjectStyle&, const ObjectStyle&) = default;
};

/// What export writes for text in a paragraph or character style.
struct ExportTag {
  std::string tag;
  std::string class_name;
  /// For a paragraph style: reflowable export starts a new chapter at its paragraphs.
  bool split = false;
  friend bool operator==(const ExportTag&, const ExportTag&) = default;
};

/// The paragraph and character style lists (see `NamedList`).
template <class T>
using StyleList = NamedList<T>;

namespace detail {
struct StyleCache;
}

/// The resolution cache of one `Styles` object: never copied, and never part of its value.
class StyleCacheSlot {
 public:
  StyleCacheSlot();
  StyleCacheSlot(const StyleCacheSlot&);
  StyleCacheSlot& operator=(const StyleCacheSlot&);
  ~StyleCacheSlot();
  void clear();
  [[nodiscard]] detail::StyleCache& get() const { return *cache_; }
  friend bool operator==(const StyleCacheSlot&, const StyleCacheSlot&) { return true; }

 private:
  std::unique_ptr<detail::StyleCache> cache_;
};

struct Styles {
  // Out of line: emitted once in the library rather than in every unit that makes, copies or
  // drops one, and so is the comparison.
  Styles();
  ~Styles();
  Styles(const Styles&);
  Styles(Styles&&);
  Styles& operator=(const Styles&);
  Styles& operator=(Styles&&);
  std::vector<CompositeFont> composite_fonts;
  std::vector<MojikumiTable> mojikumi_tables;
  /// Keyed "p:" or "c:" and the style's name.
  std::map<std::string, ExportTag, std::less<>> export_tags;
  StyleList<ParagraphStyle> paragraph;
  StyleList<CharacterStyle> character;
  std::vector<ObjectStyle> object;
  std::vector<CellStyle> cell;
  std::vector<TableStyle> table;
  /// The paragraph style the paragraphs of new stories take.
  std::string default_paragraph = "[Basic Paragraph]";
  std::string default_character = "[None]";
  /// The object style new text frames take.
  std::string default_text_frame = "[Basic Text Frame]";
  /// The object style newly placed graphic frames take.
  std::string default_graphic_frame = "[Basic Graphics Frame]";

  /// The style set every new document starts with: "[No Paragraph Style]" and "[Basic
  /// Paragraph]", the character style "[None]", the object styles "[None]", "[Basic Graphics
  /// Frame]" and "[Basic Text Frame]", the cell style "[None]" and the table style "[Basic Table]".
  /// (`Styles{}` has empty lists, as a stored form without them reads.)
  [[nodiscard]] static Styles builtin();

  // [SECTION] Lookups: the first style of the name in its own list, or nullptr.
  [[nodiscard]] const ParagraphStyle* para(std::string_view name) const;
  /// For change (raising the list's revision).
  [[nodiscard]] ParagraphStyle* para_mut(std::string_view name);
  [[nodiscard]] const CharacterStyle* char_style(std::string_view name) const;
  [[nodiscard]] CharacterStyle* char_style_mut(std::string_view name);
  [[nodiscard]] const ObjectStyle* object_style(std::string_view name) const;
  /// The effects the named object style sets itself; nullptr when it sets none or does not exist.
  [[nodiscard]] const Effects* object_effects(std::string_view name) const;
  [[nodiscard]] const CellStyle* cell_style(std::string_view name) const;
  [[nodiscard]] const TableStyle* table_style(std::string_view name) const;
  /// The tag stored under "c:" (a character style) or "p:" and the name.
  [[nodiscard]] const ExportTag* export_tag(std::string_view name, bool character_style) const;
  /// The first composite font of the name, "CompositeFont/" removed once from its front.
  [[nodiscard]] const CompositeFont* composite_font(std::string_view name) const;

  // [SECTION] Based-on chains: the style and its ancestors, root first, at most
  // `k_max_style_chain`, ending at a name already in the chain or a based-on name that names no
  // style. Empty when no style has the name. The pointers refer into the lists.
  [[nodiscard]] std::vector<const ParagraphStyle*> para_chain(std::string_view name) const;
  [[nodiscard]] std::vector<const CharacterStyle*> char_chain(std::string_view name) const;
  /// Whether basing the style `name` on `based_on` would make a cycle (a style based on itself
  /// counts, whether or not it exists).
  [[nodiscard]] bool para_based_on_cycles(std::string_view name, std::string_view based_on) const;
  [[nodiscard]] bool char_based_on_cycles(std::string_view name, std::string_view based_on) const;

  // [SECTION] Resolution
  /// The effective paragraph and character attributes of a paragraph: the defaults, each style
  /// of its style's chain from the root, then its own overrides. A style that does not exist adds
  /// nothing.
  [[nodiscard]] std::pair<ParaProps, CharProps> resolve_para(const ParaFormat& format) const;
  /// As `resolve_para` for a paragraph of that style without overrides.
  [[nodiscard]] std::pair<ParaProps, CharProps> resolve_para_style(std::string_view name) const;
  /// `base` (as a rule the character half of the paragraph's resolution) with the run's
  /// character style chain and then its own overrides laid over it.
  [[nodiscard]] CharProps resolve_char(const CharProps& base, const CharFormat& format) const;
  /// The overrides of the character style together with those it inherits, the nearer winning;
  /// empty for a name no style has.
  [[nodiscard]] CharAttrs char_style_attrs(std::string_view name) const;
  /// The table style of that name flattened through its chain (`resolve_table_style` over `table`).
  [[nodiscard]] TableStyle resolve_table_style(std::string_view name) const;

  /// `wanted` when `taken(wanted)` is false, else the first "{wanted} {n}" for n = 2, 3, … that is
  /// not taken.
  [[nodiscard]] static std::string unique_name(std::string_view wanted,
                                               const std::function<bool(std::string_view)>& taken);

  /// Drops the cached resolutions (to free their memory; they never go stale).
  void invalidate_cache() { cache_.clear(); }

  friend bool operator==(const Styles&, const Styles&);

 private:
  StyleCacheSlot cache_;
};

/// The longest based-on chain resolution follows.
inline constexpr std::size_t k_max_style_chain = 32;

/// The name a style takes when moved into `group` ("Heads/Display"; empty for out of every group):
/// the group, "/" and the part of `name` after its last "/". Slashes at the ends of `group` do not
/// count. A built-in style (a name beginning with "[") stays out of groups: "`{}` is built in".
[[nodiscard]] std::expected<std::string, DocError> grouped_style_name(std::string_view name, std::string_view group);

void write_json(base::json::Out&, const ParagraphStyle&);
base::json::Status read_json(const base::json::Value&, ParagraphStyle&);
void write_json(base::json::Out&, const CharacterStyle&);
base::json::Status read_json(const base::json::Value&, CharacterStyle&);
void write_json(base::json::Out&, const ObjectStyle&);
base::json::Status read_json(const base::json::Value&, ObjectStyle&);
void write_json(base::json::Out&, const ExportTag&);
base::json::Status read_json(const base::json::Value&, ExportTag&);
void write_json(base::json::Out&, const Styles&);
base::json::Status read_json(const base::json::Value&, Styles&);

}  // namespace vt::doc
