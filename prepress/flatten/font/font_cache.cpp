/*
 * Collects the glyphs drawn per font and turns each noted font into one that the probe accepts, or
 * none. FontCache::note fills a map by key while drawing goes on; finish then empties that map
 * through prepare, which keeps sfnt programs as they are and sends bare CFF through wrap_cff. The
 * wrapper takes its glyph count and scale from the CFF itself and its widths from the noted
 * advances, so noting has to be complete before finish is called.
 */
#include "prepress/flatten/font/font_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdfread/font_cff.h"

namespace vt::prepress::flatten::font {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xffff);
}
void zeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }

// Sums big-endian 32-bit words modulo 2^32, reading missing tail bytes as zero, so an unpadded
// table gives the same sum as its padded copy: 00 01 00 00 02 gives 0x00010000 + 0x02000000 =
// 0x02010000.
std::uint32_t checksum(std::span<const std::uint8_t> t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

long round_half_away(double v) { return long(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

std::uint32_t units_per_em(double scale) {
  const double u = 1.0 / scale;
  // NaN would fail both range tests below and reach the integer conversion, so it is caught first.
  // A scale of 0 gives infinity and ends at 16384; a negative scale ends at 16.
  if (std::isnan(u)) return 1000;
  if (u >= 16384) return 16384;
  if (u <= 16) return 16;
  return std::uint32_t(round_half_away(u));
}

std::optional<std::vector<std::uint8_t>> wrap_cff(std::span<const std::uint8_t> cff,
                                                 const std::map<std::uint32_t, float>& advances) {
  const auto facts = ::vt::pdf::write::cff_facts(cff);
  if (!facts) return std::nullopt;
  const std::uint32_t upem = units_per_em(facts->matrix[0]);
  // At least one metric is written even for a glyph count of 0, so hmtx is never empty and hhea
  // never announces zero metrics.
  const std::uint32_t n = std::max<std::uint32_t>(facts->glyphs, 1);

  std::vector<std::uint8_t> hmtx;
  hmtx.reserve(std::size_t(n) * 4);
  std::uint32_t widest = 0;
  const float k = float(upem) / 1000.0f;
  for (std::uint32_t g = 0; g < n; ++g) {
    std::uint32_t adv = 0;
    if (const auto it = advances.find(g); it != advances.end()) {
      const float v = k * it->second;
      // Advances go from thousandths of an em to font units: 500 at 2048 units per em becomes
      // 1024. Clamping keeps the value within the 16-bit field; positive infinity becomes 65535,
      // NaN and negative infinity 0.
      adv = std::isfinite(v) ? std::uint32_t(std::clamp<long>(round_half_away(v), 0, 65535)) : (v > 0 ? 65535u : 0u);
    }
    widest = std::max(widest, adv);
    put16(hmtx, adv);
    put16(hmtx, 0);
  }

  std::vector<std::uint8_t> head;
  put32(head, 0x00010000);
  put32(head, 0x00010000);
  put32(head, 0);  // checkSumAdjustment, set once the font is whole
  put32(head, 0x5F0F3CF5);
  put16(head, 0x000B);
  put16(head, upem);
  zeros(head, 16);
  // The bounding box is the em square, not one measured from the outlines.
  put16(head, 0);
  put16(head, 0);
  put16(head, upem);
  put16(head, upem);
  put16(head, 0);
  put16(head, 8);
  put16(head, 2);
  put16(head, 0);
  put16(head, 0);

  std::vector<std::uint8_t> hhea;
  put32(hhea, 0x00010000);
  put16(hhea, upem * 4 / 5);
  // The descender is stored as a 16-bit two's complement: 1000 units per em gives -200, written as
  // 0xFF38.
  put16(hhea, std::uint32_t(-std::int32_t(upem / 5)) & 0xffff);
  put16(hhea, 0);
  put16(hhea, widest);
  put16(hhea, 0);
  put16(hhea, 0);
  put16(hhea, widest);
  put16(hhea, 1);
  zeros(hhea, 14);
  put16(hhea, n);

  std::vector<std::uint8_t> maxp;
  put32(maxp, 0x00005000);
  put16(maxp, n);

  std::vector<std::uint8_t> post;
  put32(post, 0x00030000);
  zeros(post, 28);

  struct Table {
    const char* tag;
    std::span<const std::uint8_t> bytes;
  };
  // Tags stand in ascending byte order, as the sfnt directory requires. The spans point into the
  // local vectors, which must not change from here on.
  const Table tables[] = {{"CFF ", cff}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}, {"post", post}};
  // Summed in 64 bits so that the limit test sees the true size before offsets are narrowed to 32
  // bits.
  std::uint64_t total = 12 + 16 * 6;
  for (const auto& t : tables) total += (t.bytes.size() + 3) / 4 * 4;
  if (total > 0xffffffffu) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(total));
  out.insert(out.end(), {'O', 'T', 'T', 'O'});
  put16(out, 6);
  put16(out, 64);
  put16(out, 2);
  put16(out, 32);
  std::uint32_t offset = 12 + 16 * 6;
  std::size_t head_at = 0;
  for (const auto& t : tables) {
    out.insert(out.end(), t.tag, t.tag + 4);
    put32(out, checksum(t.bytes));
    put32(out, offset);
    put32(out, std::uint32_t(t.bytes.size()));
    if (std::strcmp(t.tag, "head") == 0) head_at = offset;
    offset += std::uint32_t((t.bytes.size() + 3) / 4 * 4);
  }
  for (const auto& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    // The outer remainder avoids four needless zeros after an aligned table; 5 bytes get 3 zeros,
    // 8 get none.
    zeros(out, (4 - t.bytes.size() % 4) % 4);
  }
  // Has to come after all tables and padding are written, while the adjustment field is still
  // zero, because the sum covers the whole font.
  const std::uint32_t adjustment = 0xB1B0AFBAu - checksum(out);
  for (int i = 0; i < 4; ++i) out[head_at + 8 + std::size_t(i)] = std::uint8_t(adjustment >> (24 - 8 * i));
  return out;
}

std::optional<TextFont> prepare(Noted noted, FontKey key, const Probe& probe) {
  if (!noted.data || noted.data->empty()) return std::nullopt;
  const auto& program = **noted.data;
  // The tag comparisons read four bytes, so shorter programs are turned away first.
  if (program.size() < 4) return std::nullopt;
  const auto starts = [&](const char* tag) { return std::memcmp(program.data(), tag, 4) == 0; };
  TextFont font;
  font.key = key;
  if (starts("\x00\x01\x00\x00") || starts("OTTO") || starts("true") || starts("ttcf")) {
    font.data = *noted.data;
    font.index = noted.index;
  } else if (program[0] == 1) {
    auto wrapped = wrap_cff(program, noted.glyphs);
    if (!wrapped) return std::nullopt;
    font.data = Bytes(std::move(*wrapped));
    font.index = 0;
  } else {
    return std::nullopt;
  }
  std::vector<std::uint32_t> glyphs;
  glyphs.reserve(noted.glyphs.size());
  // Map order makes the list ascending, as Probe expects.
  for (const auto& [g, adv] : noted.glyphs) glyphs.push_back(g);
  if (!probe || !probe(*font.data, font.index, glyphs)) return std::nullopt;
  return font;
}

FontKey FontCache::note(FontKey key, std::uint32_t glyph, std::optional<float> advance,
                        const std::function<std::optional<FontData>()>& data) {
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    Noted n;
    if (data) {
      if (auto d = data(); d && d->usable && !d->data.empty()) {
        n.data = std::move(d->data);
        n.index = d->index;
      }
    }
    // An entry is stored even without a usable program, so the callback isn't asked again for this
    // key and finish still reports it, with no font.
    it = fonts_.emplace(key, std::move(n)).first;
  }
  // For a repeated glyph the latest advance stands; an absent one is stored as 0.
  if (it->second.data) it->second.glyphs.insert_or_assign(glyph, advance.value_or(0.0f));
  return key;
}

std::map<FontKey, std::optional<Shared<TextFont>>> FontCache::finish(const Probe& probe) && {
  std::map<FontKey, std::optional<Shared<TextFont>>> out;
  for (auto& [key, noted] : fonts_) {
    auto font = prepare(std::move(noted), key, probe);
    if (font) out.emplace(key, Shared<TextFont>(std::move(*font)));
    else out.emplace(key, std::nullopt);
  }
  return out;
}

}  // namespace vt::prepress::flatten::font
