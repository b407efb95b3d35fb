/*
 * Turns a paragraph's shaped glyphs into text for ICU's bidirectional algorithm, resolves one
 * level per byte and swaps glyphs to suit those levels. The order of calls matters:
 * `paragraph_text` writes the bidi offsets into the glyphs, `levels` must run on the text it
 * returned, and `resolve_mirroring` uses the offsets to index the levels. `line_rtl` stands apart
 * and works on a finished composition, reading the direction already stored in its placed glyphs.
 */
#include "compose/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

#include "base/fault.h"
#include "base/utf8.h"

namespace vt::compose::bidi {
namespace {

namespace utf8 = base::utf8;

struct BidiRelease {
  void operator()(UBiDi* b) const noexcept { ubidi_close(b); }
};

std::size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

std::string paragraph_text(std::span<shape::Glyph> glyphs, std::string_view story) {
  std::string out;
  using Override = shape::DirectionOverride;
  Override in_force = Override::none;
  // The last glyph with a cluster, whose bidi range continuing glyphs share.
  const shape::Glyph* cluster = nullptr;
  for (shape::Glyph& g : glyphs) {
    // A glyph without text of its own at the cluster's start is a further glyph of that cluster.
    // It adds no text and shares the range, otherwise the character would be counted twice.
    if (g.text_len == 0 && cluster != nullptr && g.text_start == cluster->text_start) {
      g.bidi_start = cluster->bidi_start;
      g.bidi_end = cluster->bidi_end;
      continue;
    }
    // The open override is closed (U+202C) before another is opened (U+202D or U+202E), so they
    // never nest. This happens before `bidi_start` is taken, which keeps the control characters
    // outside the glyphs' ranges.
    if (g.direction != in_force) {
      if (in_force != Override::none) utf8::encode(0x202C, out);
      if (g.direction == Override::left_to_right) utf8::encode(0x202D, out);
      if (g.direction == Override::right_to_left) utf8::encode(0x202E, out);
      in_force = g.direction;
    }
    g.bidi_start = out.size();
    const std::uint64_t end = g.text_start + g.text_len;
    // Story bytes are copied only if the glyph still stands for its source character and the range
    // is whole: no wrapped sum, inside the story, no sequence cut. Otherwise the shown character
    // is encoded, so the range may differ in length from `text_len`.
    const bool own_bytes = g.text_len != 0 && g.ch == g.source_ch && end >= g.text_start && end <= story.size() &&
                           utf8::is_boundary(story, g.text_start) && utf8::is_boundary(story, end);
    if (own_bytes) out.append(story.substr(g.text_start, g.text_len));
    else utf8::encode(g.ch, out);
    g.bidi_end = out.size();
    cluster = g.text_len != 0 ? &g : nullptr;
  }
  if (in_force != Override::none) utf8::encode(0x202C, out);
  return out;
}

std::vector<std::uint8_t> levels(std::string_view text, bool rtl) {
  // ASCII has no right-to-left, Arabic-number or explicit-direction characters, so a
  // left-to-right paragraph of it resolves to level 0 throughout.
  if (!rtl && std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::vector<std::uint8_t>(text.size(), 0);
  }
  // ICU counts UTF-16 units; remember each unit's byte.
  std::vector<UChar> units;
  std::vector<std::size_t> byte_of;
  units.reserve(text.size());
  byte_of.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    UChar pair[2];
    std::int32_t n = 0;
    U16_APPEND_UNSAFE(pair, n, static_cast<UChar32>(d.code_point));
    for (std::int32_t i = 0; i < n; ++i) {
      // A character above U+FFFF gives two units, and both record the same starting byte.
      units.push_back(pair[i]);
      byte_of.push_back(pos);
    }
    pos += d.length;
  }
  std::vector<std::uint8_t> out(text.size(), rtl ? 1 : 0);
  if (units.empty()) return out;
  VT_CHECK(units.size() <= std::size_t(INT32_MAX), "paragraph too long for the bidirectional algorithm");
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiRelease> bidi(ubidi_openSized(std::int32_t(units.size()), 0, &status));
  VT_CHECK(U_SUCCESS(status), "the bidirectional algorithm could not start");
  ubidi_setPara(bidi.get(), units.data(), std::int32_t(units.size()), rtl ? 1 : 0, nullptr, &status);
  VT_CHECK(U_SUCCESS(status), "the bidirectional algorithm failed");
  // The array belongs to the `UBiDi` object and dies with it, so the levels are copied out below.
  const UBiDiLevel* lv = ubidi_getLevels(bidi.get(), &status);
  VT_CHECK(U_SUCCESS(status) && lv != nullptr, "the bidirectional algorithm gave no levels");
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::size_t b = byte_of[i];
    // For a surrogate pair at byte 3 followed by a character at 7, the first unit covers the empty
    // range 3 to 3 and the second fills bytes 3 to 6.
    const std::size_t e = i + 1 < units.size() ? byte_of[i + 1] : text.size();
    for (std::size_t k = b; k < e; ++k) out[k] = lv[i];
  }
  return out;
}

char32_t mirror_of(char32_t ch) noexcept { return static_cast<char32_t>(u_charMirror(static_cast<UChar32>(ch))); }

void resolve_mirroring(std::span<shape::Glyph> glyphs, std::span<const std::uint8_t> levels) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    shape::Glyph& g = glyphs[i];
    // A ligature's text is longer than its one character, and a continuing glyph has length 0, so
    // both are left as they are.
    if (g.text_len != utf8_len(g.ch)) continue;
    if (i + 1 < glyphs.size() && glyphs[i + 1].text_start == g.text_start) continue;
    const std::uint8_t level = g.bidi_start < levels.size() ? levels[g.bidi_start] : 0;
    const bool odd = (level & 1) != 0;
    // The flag records which form is shown, so a second call with the same levels changes nothing,
    // and a glyph whose level became even gets its plain form back.
    if (odd == g.mirrored) continue;
    const char32_t mirror = mirror_of(g.ch);
    if (mirror == g.ch) continue;
    const std::uint32_t glyph = g.face->glyph_for(odd ? mirror : g.ch);
    if (glyph == 0) continue;
    // Only the difference of the two advances is added, which preserves any spacing already in
    // `advance`. It must come before `g.glyph` is overwritten, as the old glyph's advance is
    // needed.
    g.advance += (g.face->advance(glyph) - g.face->advance(g.glyph)) * g.font_scale;
    g.glyph = glyph;
    g.mirrored = odd;
  }
}

std::uint8_t run_level(std::span<const std::uint8_t> levels, std::uint64_t bidi_start, std::uint8_t base) noexcept {
  return bidi_start < levels.size() ? levels[bidi_start] : base;
}

}  // namespace vt::compose::bidi

namespace vt::compose {

bool line_rtl(const ComposedStory& story, std::uint64_t t) noexcept {
  const Line* held = nullptr;
  const Line* remembered = nullptr;
  for (const FrameText& frame : story.frames) {
    for (const Line& line : frame.lines) {
      if (line.start <= t && t < line.end) {
        held = &line;
        break;
      }
      if (line.end == t) {
        if (line.para_last) {
          held = &line;
          break;
        }
        if (remembered == nullptr) remembered = &line;
      }
    }
    if (held != nullptr) break;
  }
  if (held == nullptr) held = remembered;
  if (held == nullptr) return false;
  for (const PlacedGlyph& g : held->glyphs)
    if (g.text_len != 0) return g.rtl;
  return false;
}

}  // namespace vt::compose
