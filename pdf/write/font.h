#pragma once
// Fonts for the writer: a face checked and opened for embedding (`font`), the glyphs drawn with it
// and their texts, and its subset written at `Writer::finish` as a Type0 font with Identity-H:
// glyf faces as CIDFontType2 in FontFile2 (a CIDToGIDMap from the subsetter's renumbering), CFF
// faces as CIDFontType0 with the OpenType file in FontFile3 (the bare CFF table, CIDFontType0C,
// for CID-keyed faces and under PDF 1.4), widths in W, texts in ToUnicode.
// Variable faces are instanced at their coordinates on every axis. HarfBuzz's subsetter writes
// the subsets; a face it cannot subset or instance is refused when loaded, never at the end.
//
// Content streams show character codes that are the face's own glyph ids, two bytes each.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdfread/write_base.h"

namespace vt::pdf::write {

class Writer;

/// A variation coordinate: the axis tag (four bytes, big-endian) and its value in user units.
struct FontAxis {
  std::uint32_t tag = 0;
  float value = 0;
};

class Font : public std::enable_shared_from_this<Font> {
 public:
  enum class Outlines : std::uint8_t { truetype, cff };
  struct Opened;

  explicit Font(std::unique_ptr<Opened> opened);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();

  [[nodiscard]] Outlines outlines() const;
  [[nodiscard]] double units_per_em() const;
  /// The glyph's advance as W states it: thousandths of the em at the instance, whole numbers.
  [[nodiscard]] int width(std::uint32_t glyph) const;
  /// Records a glyph drawn; `text` (UTF-32) becomes its ToUnicode entry unless it has one.
  void use(std::uint32_t glyph, std::u32string_view text = {});
  [[nodiscard]] std::size_t glyphs_used() const;
  /// The glyph's ToUnicode text; null for a glyph not used or used without one.
  [[nodiscard]] const std::u32string* unicode(std::uint32_t glyph) const;
  /// The font's dictionary in `writer`'s graph, made and handed to the writer on first call; its
  /// subset is written when the writer finishes.
  [[nodiscard]] QPDFObjectHandle object(Writer& writer);
  /// Writes the subset and the dictionaries (the writer calls this once, at finish).
  [[nodiscard]] std::expected<void, WriteError> embed(Writer& writer);
  /// The subset's bytes as embedded (after `embed`), for measuring.
  [[nodiscard]] const std::string& subset() const;
  /// The six-letter subset tag of the glyphs used so far.
  [[nodiscard]] std::string tag() const;

 private:
  std::unique_ptr<Opened> opened_;
  /// By glyph id: drawn or not, its ToUnicode text, its width once asked (INT_MIN before).
  std::vector<bool> seen_;
  std::vector<std::u32string> texts_;
  mutable std::vector<int> widths_;
  std::size_t used_ = 0;
  /// The glyphs drawn, ascending.
  [[nodiscard]] std::vector<std::uint32_t> used_glyphs() const;
  std::optional<QPDFObjectHandle> object_;
  std::string subset_;
};
using SharedFont = std::shared_ptr<Font>;

/// Opens a face for embedding: more than kMaxFontBytes → font_too_large; with coordinates, more
/// than kMaxFontCoordinates or one that is not finite → font_coordinates; the copy failing →
/// font_alloc; a face without glyf or CFF outlines (CFF2 among them), one the subsetter refuses,
/// or one it cannot instance → font_unreadable.
[[nodiscard]] std::expected<SharedFont, WriteError> font(std::span<const std::byte> bytes, std::uint32_t index,
                                                         const std::optional<std::vector<FontAxis>>& coordinates);

/// The subset of `bytes` holding `glyphs` (glyph 0 always), instanced at `coordinates`, as the
/// writer embeds it: empty when the subsetter fails. For measuring beside other subsetters.
[[nodiscard]] std::string subset_bytes(std::span<const std::byte> bytes, std::uint32_t index,
                                       std::span<const std::uint32_t> glyphs, std::span<const FontAxis> coordinates);

}  // namespace vt::pdf::write
