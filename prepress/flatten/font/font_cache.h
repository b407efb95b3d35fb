#pragma once
// The fonts of one page read: every outline glyph the reader draws is noted under its font's key,
// and after the page each noted font becomes a TextFont the page writer can embed, or no font (its
// runs are then written as their outlines). Only a program the writer has been seen to embed leaves
// here; a bare CFF program is first wrapped into a minimal OpenType font.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "prepress/flatten/display.h"

namespace vt::prepress::flatten::font {

/// A font program as the interpreter hands it over.
struct FontData {
  Bytes data;
  std::uint32_t index = 0;
  /// The program may stand for the font (cleared where the interpreter put a substitute of its own
  /// in place of a missing program).
  bool usable = true;
};

struct Noted {
  std::optional<Bytes> data;
  std::uint32_t index = 0;
  /// Glyph id → advance in thousandths of an em; empty while `data` is absent.
  std::map<std::uint32_t, float> glyphs;
};

/// Whether the writer embeds `program` (face `index`) drawing `glyphs`, ascending.
using Probe = std::function<bool(std::span<const std::uint8_t> program, std::uint32_t index,
                                 std::span<const std::uint32_t> glyphs)>;

class FontCache {
 public:
  /// Notes a glyph of the font `key`; `data` is asked once per font and page. Returns the key.
  FontKey note(FontKey key, std::uint32_t glyph, std::optional<float> advance,
               const std::function<std::optional<FontData>()>& data);
  /// Every noted key, with its prepared font or none.
  [[nodiscard]] std::map<FontKey, std::optional<Shared<TextFont>>> finish(const Probe& probe) &&;
  [[nodiscard]] const std::map<FontKey, Noted>& fonts() const { return fonts_; }

 private:
  std::map<FontKey, Noted> fonts_;
};

/// The program as it is for sfnt programs (00 01 00 00, "OTTO", "true", "ttcf") with the noted face,
/// a bare CFF program (first byte 1) wrapped with face 0; then the probe. None otherwise.
[[nodiscard]] std::optional<TextFont> prepare(Noted noted, FontKey key, const Probe& probe);

/// 1 / the font matrix's horizontal scale, rounded with halves away from zero, within 16..16384.
[[nodiscard]] std::uint32_t units_per_em(double scale);

/// A bare CFF program wrapped into an OpenType font with `head`, `hhea`, `hmtx` (the noted
/// advances, 0 for the others), `maxp` and `post`, real table checksums and the head's
/// checkSumAdjustment; none when the CFF cannot be read or an offset would not fit 32 bits.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> wrap_cff(std::span<const std::uint8_t> cff,
                                                               const std::map<std::uint32_t, float>& advances);

}  // namespace vt::prepress::flatten::font
