#pragma once
// The font menu: a header (search, filters, sample text and size, the keyboard) that decides the
// rows, and a list that draws them with rendered previews and turns a click or Enter into a pick.
// One `MenuState` serves every font menu of the application (memory key "font_menu_state"); the
// family facts ("font_meta") and the previews ("font_previews") are shared by all of them too.
//
// The rules are plain functions over values (`choose`, `similar`, `build_rows`, `move_highlight`,
// `toggled_favourite`, `with_recent`), so that the drawing code only reads and draws.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/font_menu/kinds.h"
#include "fonts/group.h"
#include "fonts/kind.h"
#include "ui/response.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::font_menu {

// [SECTION] State

struct MenuState {
  bool highlight_on = false;
  std::size_t highlight = 0;
  std::optional<std::uint64_t> last_frame;
  std::string filter;
  std::optional<std::string> similar_to;
  std::set<std::string, std::less<>> expanded;
  bool favourites_only = false;
  bool recent_only = false;
  bool class_row_open = false;
  bool sample_row_open = false;
  std::optional<fonts::FontClass> font_class;
  friend bool operator==(const MenuState&, const MenuState&) = default;
};

/// The classification's owner, kept persisted under "font_kinds": it lives as long as the toolkit
/// context (the window), whose end stops and joins its worker.
[[nodiscard]] KindsOwner& kinds_owner(ui::Context& ctx);
/// The record kept under "font_menu_state" (the initial one when none is kept).
[[nodiscard]] MenuState& menu_state(ui::Context& ctx);

struct Sizes {
  float row_height = 28.0f;
  float text_size = 17.0f;
};
/// 0 small, 1 medium, 2 large; larger values count as 2.
[[nodiscard]] Sizes sizes(std::uint8_t preview_size) noexcept;
inline constexpr float k_min_menu_width = 560.0f;
inline constexpr float k_menu_max_height = 500.0f;
inline constexpr float k_style_row_max = 30.0f;

struct Sample {
  std::string_view key;
  std::string_view label;
  std::string_view text;
};
/// The sample row's entries in order; `sample_of` gives the entry of a key ("selected" for an
/// unknown key, whose preview text is "Sample").
[[nodiscard]] std::span<const Sample> samples() noexcept;
[[nodiscard]] Sample sample_of(std::string_view key) noexcept;

// [SECTION] Rows

struct Row {
  enum class Kind : std::uint8_t { family, style, separator };
  Kind kind = Kind::separator;
  std::string family;
  std::optional<std::string> second;
  fonts::FontGroup group = fonts::FontGroup::general;
  bool recent = false;
  std::string style;
  friend bool operator==(const Row&, const Row&) = default;
};

/// What decides the families shown, besides the caller's list.
struct Filters {
  /// The search text, lower-cased.
  std::string filter;
  bool favourites_only = false;
  std::vector<std::string> favourites;
  std::optional<fonts::FontClass> font_class;
  bool recent_only = false;
  std::optional<std::string> similar_to;
  /// The class filter, recently added or similar fonts is set: the classification is needed.
  [[nodiscard]] bool needs_kinds() const noexcept { return font_class || recent_only || similar_to; }
  friend bool operator==(const Filters&, const Filters&) = default;
};

/// Steps 1 and 2 of choosing: the families kept by the search and favourites and, when `kinds` is
/// given (the classification is needed), those classified with the class and age asked for.
[[nodiscard]] std::vector<const fonts::FamilyInfo*> choose(const std::vector<fonts::FamilyInfo>& families,
                                                           const Filters& filters,
                                                           const std::map<std::string, Kind, std::less<>>* kinds);
/// Beyond every PANOSE distance: the score of a family of the target's class with no digit in common.
inline constexpr std::uint64_t k_no_panose_score = std::uint64_t(1) << 31;
inline constexpr std::size_t k_max_similar = 30;
/// The similar families of `target` (whose classification is `target_kind`): the target itself
/// scores 0, families of its class the PANOSE distance + 1 (or `k_no_panose_score`), others are
/// dropped; by score, ties in menu order, the first 30.
[[nodiscard]] std::vector<const fonts::FamilyInfo*> similar(const std::vector<const fonts::FamilyInfo*>& kept,
                                                            std::string_view target, const fonts::FaceKind& target_kind,
                                                            const std::map<std::string, Kind, std::less<>>& kinds);

inline constexpr std::size_t k_max_recent = 10;
/// The rows: the recent block (with no search and no filter: the recent names in the caller's list,
/// at most 10, then a separator), then each chosen family with a separator between groups (not
/// with similar fonts) and, when expanded, one row per style (`styles_of`).
[[nodiscard]] std::vector<Row> build_rows(const std::vector<const fonts::FamilyInfo*>& chosen,
                                          const std::vector<fonts::FamilyInfo>& families, const Filters& filters,
                                          const std::vector<std::string>& recent,
                                          const std::set<std::string, std::less<>>& expanded,
                                          const std::function<std::vector<std::string>(std::string_view)>& styles_of);

struct Highlight {
  bool on = false;
  std::size_t index = 0;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};
struct Keys {
  bool down = false;
  bool up = false;
  bool enter = false;
  bool escape = false;
};
/// The keyboard's highlight among `n` selectable rows after this frame's edit and keys.
[[nodiscard]] Highlight move_highlight(Highlight stored, std::size_t n, bool edited, bool filter_empty,
                                       const Keys& keys) noexcept;
/// The row index of the `selectable`-th selectable row; none past the last.
[[nodiscard]] std::optional<std::size_t> row_of(const std::vector<Row>& rows, std::size_t selectable) noexcept;
/// The pick a family or style row gives; none for a separator.
[[nodiscard]] std::optional<FontPick> pick_of(const Row& row);

/// Without every occurrence of `family` when it is there, else with it appended.
[[nodiscard]] std::vector<std::string> toggled_favourite(std::vector<std::string> favourites, std::string_view family);
/// `family` in front, other occurrences removed, at most 10.
[[nodiscard]] std::vector<std::string> with_recent(std::vector<std::string> recent, std::string_view family);

// [SECTION] Family facts and previews

struct FamilyMeta {
  std::vector<std::string> styles;
  fonts::FaceKind kind;
};
/// "Regular" when the family has it, else its first style, else "Regular".
[[nodiscard]] std::string regular_style(const std::vector<std::string>& styles);
/// The facts of a family in a scope: computed on first use and kept under "font_meta".
[[nodiscard]] FamilyMeta meta(ui::Context& ctx, const fonts::ScopedFonts& fonts, std::uint32_t scope,
                              std::string_view family);

/// A rendered preview's texture and its size in pixels.
struct Preview {
  ui::TextureId texture = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Preview&, const Preview&) = default;
};

/// Rendered previews by key, least recently used out past 256, each texture released when dropped
/// from the cache (not when the cache itself goes: the store's textures go with the store).
class Previews {
 public:
  static constexpr std::size_t k_capacity = 256;
  explicit Previews(std::function<void(ui::TextureId)> release) : release_(std::move(release)) {}
  Previews(const Previews&) = delete;
  Previews& operator=(const Previews&) = delete;

  /// The texture of `key`, which becomes the most recently used.
  [[nodiscard]] std::optional<Preview> get(const std::string& key);
  /// A new key goes in as the most recent; a known key keeps its place and its old texture is
  /// released.
  void insert(const std::string& key, Preview preview);
  [[nodiscard]] std::size_t size() const noexcept { return order_.size(); }

 private:
  std::function<void(ui::TextureId)> release_;
  std::list<std::pair<std::string, Preview>> order_;
  std::unordered_map<std::string, std::list<std::pair<std::string, Preview>>::iterator> index_;
};

/// A preview's key: the family, style, text, scope, pixel size and colour.
[[nodiscard]] std::string preview_key(std::string_view family, std::string_view style, std::string_view text,
                                      std::uint32_t scope, std::uint32_t pixels, std::uint32_t colour);
/// The size in pixels: points × pixels per point, rounded half away from zero.
[[nodiscard]] std::uint32_t preview_pixels(float points, float pixels_per_point) noexcept;
/// Previews rendered in one frame at most; the rest come in the next frames.
inline constexpr std::size_t k_previews_per_frame = 6;

// [SECTION] The menu

struct FontMenu {
  MenuState state;
  std::optional<std::size_t> highlighted_row;
  std::shared_ptr<const std::vector<Row>> rows = std::make_shared<const std::vector<Row>>();
  std::string preview_text;
  std::optional<FontPick> enter_pick;
  AppCore* app = nullptr;
  FamilyList families;
  std::string current;
  Sizes sizes;
  bool loading = false;
  Keys keys;
  bool search_edited = false;
};

/// The header; takes Down, Up, Enter and Escape out of the frame's input.
[[nodiscard]] FontMenu font_menu_header(AppCore& app, ui::Context& ctx, const FamilyList& families,
                                        std::string_view current, float field_width);
/// The rows; stores the state back, sends the favourites and recents, closes the menu on a pick or
/// Escape.
[[nodiscard]] std::optional<FontPick> font_menu_list(ui::Context& ctx, FontMenu& menu);
/// The menu opened on a family field: describes the field, opens on its click, returns the pick.
[[nodiscard]] std::optional<FontPick> font_popup(AppCore& app, ui::Context& ctx, const ui::Response& field,
                                                 const FamilyList& families, std::string_view current);

}  // namespace vt::app_ui::panels::font_menu
