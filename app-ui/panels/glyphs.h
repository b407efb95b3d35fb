#pragma once
// The docked Glyphs panel: one font's characters as a grid of 30-point cells, searched by
// character or code point, inserted at the text cursor on a click, with the twelve inserted last
// kept as a row of buttons. The grid (`grid`) is a free function the bullet character dialog also
// draws; it renders its cells once into a texture and keeps that texture while nothing it depends
// on changes. Each call site keeps its current texture, and a few earlier ones stay for a quick
// return; every other is released, so typing a search or resizing never piles textures up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/db.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::glyphs {

inline constexpr float k_cell = 30.0f;
inline constexpr std::size_t k_max_glyphs = 1200;
inline constexpr std::size_t k_recent = 12;
inline constexpr float k_panel_height = 320.0f;
inline constexpr std::string_view k_default_family = "Source Serif 4";
inline constexpr std::string_view k_default_style = "Regular";

/// The panel's memory between frames ("glyphs_panel"), never saved.
struct State {
  std::string family;
  std::string style;
  std::string search;
  std::vector<char32_t> recent;
  friend bool operator==(const State&, const State&) = default;
};

/// The characters of a character map as the grid lists them: Unicode scalar values only (a
/// damaged map may hold surrogates or values past U+10FFFF, which no text can carry), no control
/// characters, sorted, once each.
[[nodiscard]] std::vector<char32_t> listed(std::span<const std::pair<char32_t, std::uint32_t>> chars);
/// "U+" and at least four upper-case hexadecimal digits.
[[nodiscard]] std::string code_label(char32_t c);
/// The character as UTF-8.
[[nodiscard]] std::string utf8(char32_t c);
/// Whether `c` passes the trimmed search: the code point after "U+"/"u+", any character of the
/// text, or the text in upper case inside its hexadecimal form.
[[nodiscard]] bool matches(char32_t c, std::string_view search);
/// The listed characters that pass the search (all of them for an empty one).
[[nodiscard]] std::vector<char32_t> searched(std::span<const char32_t> all, std::string_view search);

/// The grid's shape for `count` characters in `width` points at `ppp` pixels a point, with the
/// texture store's largest side: the cut count, columns, rows and the cell in pixels.
struct Shape {
  std::size_t count = 0;
  std::uint32_t columns = 1;
  std::uint32_t rows = 0;
  std::uint32_t cell_px = 1;
  friend bool operator==(const Shape&, const Shape&) = default;
};
[[nodiscard]] Shape shape(std::size_t count, float width, float ppp, std::uint32_t max_side);
/// The index of the cell under `pointer` in a grid whose top-left is `origin`; none off the
/// characters. Any pointer position, however far off, is safe.
[[nodiscard]] std::optional<std::size_t> hit(ui::Vec2 pointer, ui::Vec2 origin, const Shape& s);
/// `c` first in the recent list, once, at most twelve kept.
void remember(std::vector<char32_t>& recent, char32_t c);

/// The rendered grids: the current texture of each call site, plus up to `k_spare` earlier ones,
/// the most recently used; any other is released at once, and all of them when the cache goes.
class GridTextures {
 public:
  static constexpr std::size_t k_spare = 4;
  explicit GridTextures(std::function<void(ui::TextureId)> release) : release_(std::move(release)) {}
  GridTextures(const GridTextures&) = delete;
  GridTextures& operator=(const GridTextures&) = delete;
  ~GridTextures();
  /// The texture of `key`, which becomes the current one of `site`.
  [[nodiscard]] std::optional<ui::TextureId> use(std::uint64_t site, const std::string& key);
  /// Adds a texture as the current one of `site`.
  void put(std::uint64_t site, const std::string& key, ui::TextureId texture);
  [[nodiscard]] std::size_t held() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    ui::TextureId texture;
  };
  void make_current(std::uint64_t site, std::list<Entry>::iterator it);
  void trim();
  std::function<void(ui::TextureId)> release_;
  /// Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<std::uint64_t, std::string> current_;
};

/// What `grid` gives: the character clicked this frame, and how many the grid holds.
struct Picked {
  std::optional<char32_t> clicked;
  std::size_t count = 0;
};
/// The grid of the face's characters that pass `search` (trimmed by the caller), in a scroll area
/// at most `max_height` high that keeps its place per font.
Picked grid(ui::Area& area, const fonts::ScopedFonts& fonts, std::uint32_t scope, std::string_view family,
            std::string_view style, std::string_view search, float max_height);
/// The listed characters of a face, remembered for the face.
[[nodiscard]] std::shared_ptr<const std::vector<char32_t>> face_chars(ui::Context& ctx, const fonts::ScopedFonts& fonts,
                                                                      std::string_view family, std::string_view style);

/// The panel "glyphs".
void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::glyphs
