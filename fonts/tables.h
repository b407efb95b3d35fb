#pragma once
// An open font: HarfBuzz's face and font over one face of a font file, set to a variation
// location. HarfBuzz sanitises every table it reads itself; the raw table bytes it hands out for
// our own reader (sfnt.h) are clamped to the file. Opening refuses bytes that are not a font at the
// index and fonts without the tables every font needs (head, hhea, maxp).
//
// A FontTables is a pair of references: copies are cheap and share the same HarfBuzz objects,
// which are immutable once opened and so safe to read from any thread.

#include <hb-ot.h>
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vt::fonts {

/// The bytes of one font file: either borrowed bytes that live for the whole run (the built-in
/// fonts) or a buffer shared by every face made from the file.
class FontData {
 public:
  FontData() = default;
  [[nodiscard]] static FontData borrowed(std::span<const std::byte> static_bytes) noexcept;
  [[nodiscard]] static FontData shared(std::shared_ptr<const std::vector<std::byte>> bytes) noexcept;

  [[nodiscard]] std::span<const std::byte> bytes() const noexcept { return bytes_; }
  /// The shared buffer; null for borrowed bytes.
  [[nodiscard]] const std::shared_ptr<const std::vector<std::byte>>& owner() const noexcept { return owner_; }

 private:
  std::span<const std::byte> bytes_;
  std::shared_ptr<const std::vector<std::byte>> owner_;
};

/// A variation coordinate: axis tag and value in the axis's user units.
struct Variation {
  std::uint32_t tag = 0;
  float value = 0;
  friend bool operator==(const Variation&, const Variation&) = default;
};

/// Receives a glyph outline in font units, y up, as HarfBuzz draws it.
class OutlinePen {
 public:
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
  virtual ~OutlinePen() = default;
};

/// A glyph's bounding box in font units, y up.
struct GlyphBounds {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

class FontTables {
 public:
  /// Opens face `index` of `data` at the given variation coordinates (unknown axes are ignored).
  /// Nothing when the bytes are not a font at that index.
  [[nodiscard]] static std::optional<FontTables> open(const FontData& data, std::uint32_t index,
                                                      std::span<const Variation> variations = {});

  /// Opens a font made of a few tables only (the catalogue's probe of names, groups and character
  /// map): head, hhea and maxp are not required, so metrics and outlines read as empty.
  [[nodiscard]] static std::optional<FontTables> open_partial(const FontData& data);

  [[nodiscard]] hb_face_t* hb_face() const noexcept { return face_.get(); }
  [[nodiscard]] hb_font_t* hb_font() const noexcept { return font_.get(); }

  [[nodiscard]] bool has_table(std::uint32_t tag) const;
  /// The raw bytes of a table, empty when absent; valid while this object (or a copy) lives.
  [[nodiscard]] std::span<const std::byte> table(std::uint32_t tag) const;

  /// head's unitsPerEm as stored (0 possible in a broken font).
  [[nodiscard]] std::uint16_t stored_units_per_em() const noexcept { return units_per_em_; }
  [[nodiscard]] std::uint32_t glyph_count() const;
  /// The nominal glyph of a character through the character map; nothing when unmapped.
  [[nodiscard]] std::optional<std::uint32_t> glyph(char32_t ch) const;
  /// Draws the glyph unhinted in font units at the location; false when the glyph id is not in the
  /// font. An empty glyph draws nothing and gives true.
  bool draw_glyph(std::uint32_t glyph, OutlinePen& pen) const;
  /// The glyph's box; nothing for a glyph without an outline or out of range.
  [[nodiscard]] std::optional<GlyphBounds> glyph_bounds(std::uint32_t glyph) const;
  /// The normalised coordinates of the location, one per axis (empty at the default location).
  [[nodiscard]] std::vector<float> normalized_location() const;

 private:
  static std::optional<FontTables> open_impl(const FontData& data, std::uint32_t index,
                                             std::span<const Variation> variations, bool require_core);
  struct FaceRelease {
    void operator()(hb_face_t* f) const noexcept { hb_face_destroy(f); }
  };
  struct FontRelease {
    void operator()(hb_font_t* f) const noexcept { hb_font_destroy(f); }
  };
  std::shared_ptr<hb_face_t> face_;
  std::shared_ptr<hb_font_t> font_;
  std::uint16_t units_per_em_ = 0;
};

}  // namespace vt::fonts
