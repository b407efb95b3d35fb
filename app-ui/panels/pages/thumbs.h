#pragma once
// The Pages panel's thumbnails: page and parent-spread pictures rendered into textures and kept
// until what they show changes. One cache belongs to the panel's body, which the main-window
// object owns; nothing here is process-wide.
//
// A texture is found only under everything its picture depends on: the document, its revision,
// the page or parent, the picture size in whole points and the pixels per point in hundredths. A
// lookup never answers a texture of another revision as current. A frame renders at most `budget`
// thumbnails; past it, a miss answers the same picture's texture of an earlier revision, marked
// not current, until its turn comes (none when there is no such texture).
//
// Memory: the entries of documents no longer open go at the start of each frame; an entry not
// used in the last frame goes when its revision is no longer its document's latest or its size
// is no longer the one asked for its kind; every texture is released when the cache goes.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::pages {

/// Thumbnails rendered in one frame.
inline constexpr std::size_t k_frame_budget = 6;
/// The widest thumbnail, in pixels.
inline constexpr double k_max_thumb_width = 1024.0;

struct ThumbOf {
  enum class Kind : std::uint8_t { page, parent };
  Kind kind = Kind::page;
  /// The document-wide page index, or the parent's spread id.
  std::uint64_t index = 0;
  friend auto operator<=>(const ThumbOf&, const ThumbOf&) = default;
};

/// The scale and pixel size of a `width` × `height` point picture `pixels_high` pixels high, held
/// to `k_max_thumb_width` pixels wide; none for a side that is not positive and finite.
struct ThumbScale {
  double scale = 0.0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const ThumbScale&, const ThumbScale&) = default;
};
[[nodiscard]] std::optional<ThumbScale> thumb_scale(double width, double height, double pixels_high);

/// Makes a thumbnail's premultiplied pixels.
class ThumbRenderer {
 public:
  virtual ~ThumbRenderer() = default;
  /// The picture `pixels_high` high (width capped); none when there is nothing to show.
  [[nodiscard]] virtual std::optional<ui::Image> render(AppCore& app, const doc::Document& doc, ThumbOf of,
                                                        double pixels_high) = 0;
};
/// The page renderer with the preview look, parents on white.
[[nodiscard]] std::unique_ptr<ThumbRenderer> page_renderer();

class Thumbs {
 public:
  explicit Thumbs(std::unique_ptr<ThumbRenderer> renderer, std::size_t budget = k_frame_budget);
  ~Thumbs();
  Thumbs(const Thumbs&) = delete;
  Thumbs& operator=(const Thumbs&) = delete;

  /// Starts a frame drawing into `store`: the budget starts again, entries of documents not in
  /// `open` and stale entries unused in the last frame are released. A different store than
  /// before drops every entry (its textures went with the old store).
  void begin_frame(ui::TextureStore* store, std::span<const std::uint64_t> open);

  struct Found {
    ui::TextureId texture = 0;
    /// False: the picture of an earlier revision, shown until the new one is rendered.
    bool current = true;
    friend bool operator==(const Found&, const Found&) = default;
  };
  /// The thumbnail of `of` at `size` points and `ppp` pixels per point; none when there is none.
  [[nodiscard]] std::optional<Found> get(AppCore& app, std::uint64_t document, std::uint64_t revision,
                                         const doc::Document& doc, ThumbOf of, float size, float ppp);
  /// Every texture released.
  void release_all();

  [[nodiscard]] std::size_t entries() const noexcept { return entries_.size(); }
  /// Pixel bytes of the textures held.
  [[nodiscard]] std::uint64_t bytes() const noexcept;
  /// Renders since the cache was made.
  [[nodiscard]] std::uint64_t renders() const noexcept { return renders_; }

 private:
  struct Key {
    std::uint64_t document = 0;
    ThumbOf of;
    std::uint32_t size = 0;
    std::uint32_t ppp = 0;
    std::uint64_t revision = 0;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  struct Entry {
    ui::TextureId texture = 0;
    std::uint64_t bytes = 0;
    std::uint64_t used = 0;
  };
  struct Latest {
    std::uint64_t revision = 0;
    std::uint32_t size[2] = {0, 0};
    std::uint32_t ppp[2] = {0, 0};
  };
  void erase(std::map<Key, Entry>::iterator it);

  std::unique_ptr<ThumbRenderer> renderer_;
  std::size_t budget_;
  ui::TextureStore* store_ = nullptr;
  std::map<Key, Entry> entries_;
  std::map<std::uint64_t, Latest> latest_;
  std::uint64_t frame_ = 0;
  std::size_t rendered_this_frame_ = 0;
  std::uint64_t renders_ = 0;
};

}  // namespace vt::app_ui::panels::pages
