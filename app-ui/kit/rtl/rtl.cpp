/*
 * Turns logical-order text into positioned runs that can be drawn from left to right, and shows
 * them in labels, tooltips, combo faces and text fields. A `LayoutJob` passes through `layout`,
 * which either calls `lay_out` directly or first looks in the context's cache. `lay_out` wraps in
 * logical order, then reorders and shapes each row by itself, and the resulting `Galley` is shared
 * read-only. `may_have_rtl` is the gate in front of nearly every entry point, so other text mostly
 * goes straight to the toolkit. `FieldFace` works differently: it hides a field's own text before
 * the field is submitted and paints the reordered text over it afterwards.
 */
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>

#include "base/hash_mix.h"
#include "base/utf8.h"
#include "ui/field.h"
#include "ui/memory.h"
#include "ui/mirror.h"

namespace vt::app_ui::rtl {

namespace {

bool is_ascii(std::string_view text) noexcept {
  // A word at a time: almost every English text of the interface ends here.
  const char* p = text.data();
  std::size_t n = text.size();
  // `memcpy` reads the word without any alignment requirement on `p`. A text of 19 bytes takes two
  // words here and leaves 3 bytes for the loop below; an empty text passes both loops and counts
  // as ASCII.
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  return true;
}

// The explicit controls count even among purely Latin letters, because they can change the order
// and must be taken out before drawing.
bool needs_rtl(char32_t c) noexcept {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE: return true;
    default: return false;
  }
}

// Narrower than `needs_rtl`: Arabic-Indic digits and bare controls do not count. A text of only
// such digits therefore goes through the reordering path, yet `isolate` returns it unchanged.
bool strongly_rtl(char32_t c) noexcept {
  const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

bool ignorable(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

template <class Pred>
bool any_char(std::string_view text, Pred pred) {
  // The walk stops at the first match and moves by the decoded length, so it depends on `decode`
  // reporting a length of at least 1 at every position.
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (pred(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

// One character of the job in logical order with the section that draws it.
struct Char {
  char32_t c;
  // Index into the job's `sections`. It travels with the character through reordering, so format
  // and colour can still be found in display order.
  std::uint32_t section;
};

// Infinity passes through and means no wrapping. NaN has to be caught by name, because every
// comparison with it is false and a row would then never be seen as too wide.
float sanitized_width(float w) noexcept { return std::isnan(w) || w < 0.0f ? 0.0f : w; }

// Measures with the font the context returns for the format's family and size, and falls back to
// estimates when it returns null. It keeps a reference to the context, so it must not outlive it.
class FontMetrics final : public Metrics {
 public:
  explicit FontMetrics(ui::Context& ctx) : ctx_(ctx) {}
  float advance(const TextFormat& f, char32_t c) override {
    ImFont* font = font_of(f);
    if (!font) return estimate(f, c);
    // Characters above U+FFFF are measured as the font's fallback glyph, since the lookup here is
    // limited to 16-bit values.
    const ImFontGlyph* g = c <= 0xFFFF ? font->FindGlyph(static_cast<ImWchar>(c)) : font->FindGlyph(font->FallbackChar);
    // The advance is stored for the size the font was baked at and is scaled to the requested one:
    // 8 units at a baked size of 16 become 6 at size 12.
    return g ? g->AdvanceX * f.size / font->FontSize : 0.0f;
  }
  float row_height(const TextFormat& f) override { return f.size; }
  bool has_glyph(const TextFormat& f, char32_t c) override {
    ImFont* font = font_of(f);
    // Without a font nothing will ever be baked, so every character counts as present; otherwise
    // such layouts would stay incomplete and never be cached.
    if (!font) return true;
    // The lookup without fallback is what tells a real glyph from the replacement that `advance`
    // would accept. A character above U+FFFF is reported as missing, so a layout showing one is
    // not cached.
    return c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  }
  static float estimate(const TextFormat& f, char32_t c) {
    const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH));
    return (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? f.size : f.size * 0.5f;
  }

 private:
  ImFont* font_of(const TextFormat& f) { return ctx_.font(f.family, f.size); }
  ui::Context& ctx_;
};

// Reordered, shaped and cleaned for drawing: the row's characters in display order.
std::vector<Char> display_order(const std::vector<Char>& row) {
  std::vector<UChar> u16;
  // A character outside the basic plane takes two units, so unit and character indices drift
  // apart. For a row of one ordinary and one such character, `owner` holds 0, 1, 1.
  std::vector<std::uint32_t> owner;  // the row character of each UTF-16 unit
  u16.reserve(row.size());
  for (std::uint32_t i = 0; i < row.size(); ++i) {
    UChar buf[2];
    int32_t n = 0;
    UBool err = false;
    U16_APPEND(buf, n, 2, static_cast<UChar32>(row[i].c), err);
    (void)err;  // two units always hold one code point
    for (int32_t k = 0; k < n; ++k) {
      u16.push_back(buf[k]);
      owner.push_back(i);
    }
  }
  const auto len = static_cast<int32_t>(u16.size());
  std::vector<Char> out;
  if (len == 0) return out;
  UErrorCode status = U_ZERO_ERROR;
  // The bidi object keeps a pointer to the text given to `ubidi_setPara` instead of copying it, so
  // `u16` must stay alive and unchanged until the last index query below.
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(len, 0, &status), &ubidi_close);
  // On failure the row comes back in logical order, so the text is still drawn, only not
  // reordered.
  if (U_FAILURE(status)) return row;
  // Visual indices then skip the controls that the reordered text leaves out.
  ubidi_setReorderingOptions(bidi.get(), UBIDI_OPTION_REMOVE_CONTROLS);
  // The base direction comes from the first strong character of this row, left-to-right if there
  // is none. Each wrapped row is a paragraph of its own here. The reordering options must be set
  // before this call to take effect.
  ubidi_setPara(bidi.get(), u16.data(), len, UBIDI_DEFAULT_LTR, nullptr, &status);
  std::vector<UChar> visual(static_cast<std::size_t>(len) + 1);
  const int32_t vlen = ubidi_writeReordered(bidi.get(), visual.data(), static_cast<int32_t>(visual.size()),
                                            UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  if (U_FAILURE(status) || vlen < 0) return row;
  visual.resize(static_cast<std::size_t>(vlen));
  // Visual indices can be mapped back only if the library counts as many result units as were
  // written. Otherwise every character below takes the section of the row's first one.
  const bool mapped = ubidi_getResultLength(bidi.get()) == vlen;
  // Shaped in display order with the length kept, so each unit still maps back to its character; a
  // lam-alef ligature leaves a space beside it, which is dropped.
  std::vector<UChar> shaped(visual.size() + 1);
  UErrorCode shape_status = U_ZERO_ERROR;
  const int32_t slen = u_shapeArabic(visual.data(), vlen, shaped.data(), static_cast<int32_t>(shaped.size()),
                                     U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                         U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                                     &shape_status);
  // Shaping is optional: if it fails or changes the length, the reordered but unshaped text is
  // used, because the index mapping needs equal lengths.
  const bool have_shape = U_SUCCESS(shape_status) && slen == vlen;
  const std::vector<UChar>& src = have_shape ? shaped : visual;
  out.reserve(static_cast<std::size_t>(vlen));
  for (int32_t v = 0; v < vlen;) {
    UChar32 c;
    const int32_t start = v;
    U16_NEXT(src.data(), v, vlen, c);
    // A space in `shaped` where `visual` held something else is the filler beside a ligature. A
    // space present in both belongs to the text and stays.
    if (have_shape && c == u' ' && visual[static_cast<std::size_t>(start)] != u' ') continue;
    if (ignorable(static_cast<char32_t>(c))) continue;
    std::uint32_t section = row.front().section;
    if (mapped) {
      UErrorCode s = U_ZERO_ERROR;
      // `start` is the visual unit index before `U16_NEXT` moved on. It leads to a logical unit,
      // and `owner` leads from there to the row character and its section.
      const int32_t logical = ubidi_getLogicalIndex(bidi.get(), start, &s);
      if (U_SUCCESS(s) && logical >= 0 && logical < len) section = row[owner[static_cast<std::size_t>(logical)]].section;
    }
    out.push_back({static_cast<char32_t>(c), section});
  }
  return out;
}

// Counterpart of `display_order` for jobs without right-to-left script: the order stays and only
// the ignorable characters go.
std::vector<Char> logical_order(const std::vector<Char>& row) {
  std::vector<Char> out;
  out.reserve(row.size());
  for (const Char& ch : row)
    if (!ignorable(ch.c)) out.push_back(ch);
  return out;
}

float width_of(const std::vector<Char>& chars, const LayoutJob& job, Metrics& m) {
  float w = 0.0f;
  for (const Char& ch : chars) w += m.advance(job.sections[ch.section].format, ch.c);
  return w;
}

}  // namespace

bool may_have_rtl(std::string_view text) noexcept { return !is_ascii(text) && any_char(text, needs_rtl); }

std::string isolate(std::string_view text) {
  if (is_ascii(text) || !any_char(text, strongly_rtl)) return std::string(text);
  std::string out;
  // Each of the two isolate characters takes 3 bytes in UTF-8, hence 6 more.
  out.reserve(text.size() + 6);
  out += "\u2068";
  out += text;
  out += "\u2069";
  return out;
}

LayoutJob LayoutJob::single(std::string text, TextFormat format) {
  LayoutJob job;
  // Section offsets are 32 bits wide, so the end is capped instead of wrapping around. The size is
  // read before `text` is moved from.
  const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
  job.text = std::move(text);
  if (end > 0) job.sections.push_back({0, end, std::move(format)});
  return job;
}

std::string Galley::visual_text() const {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) out += '\n';
    for (const Run& run : rows[r].runs) out += run.text;
  }
  return out;
}

std::unique_ptr<Metrics> metrics_of(ui::Context& ctx) { return std::make_unique<FontMetrics>(ctx); }

// Wrapping and cutting work on logical characters before shaping, while the final widths are
// measured on what is shown. A row's `width` can therefore differ from the sum that decided its
// break. The galley keeps a copy of the job because drawing needs the section formats and the
// cache compares the whole job.
Galley lay_out(const LayoutJob& job, Metrics& metrics, float pixels_per_point) {
  Galley g;
  g.job = job;
  g.pixels_per_point = pixels_per_point;
  if (job.sections.empty()) return g;
  // Decided once for the whole job: a single right-to-left character sends every row through
  // `display_order`.
  const bool bidi = may_have_rtl(job.text);
  const float max_width = sanitized_width(job.wrap.max_width);
  // A limit of 0 rows is treated as 1.
  const std::uint32_t max_rows = std::max<std::uint32_t>(job.wrap.max_rows, 1);

  // 1. The characters in logical order, each with its section; text no section covers is not shown.
  std::vector<std::vector<Char>> paragraphs(1);
  for (std::uint32_t s = 0; s < job.sections.size(); ++s) {
    const Section& sec = job.sections[s];
    const std::size_t end = std::min<std::size_t>(sec.end, job.text.size());
    for (std::size_t i = base::utf8::floor_boundary(job.text, sec.begin); i < end;) {
      const base::utf8::Decoded d = base::utf8::decode(job.text, i);
      // The line break only separates and is not stored. "a\n" gives two paragraphs, the second
      // empty, and so two rows. A paragraph may run on over several sections.
      if (d.code_point == U'\n')
        paragraphs.emplace_back();
      else
        paragraphs.back().push_back({d.code_point, s});
      i += d.length;
    }
  }

  // 2. Rows: wrapped greedily at spaces (or anywhere), a word wider than the row cut where it must.
  std::vector<std::vector<Char>> rows;
  bool cut = false;
  for (const std::vector<Char>& para : paragraphs) {
    std::size_t start = 0;
    while (true) {
      // Checked before a row is added, so `cut` is set only when something is left over: a text
      // that fills exactly `max_rows` rows does not count as cut.
      if (rows.size() == max_rows) {
        cut = true;
        break;
      }
      float w = 0.0f;
      std::size_t i = start;
      std::size_t last_break = start;
      for (; i < para.size(); ++i) {
        const float a = metrics.advance(job.sections[para[i].section].format, para[i].c);
        // The `i > start` test lets each row take at least one character even at width 0, without
        // which the outer loop would never advance.
        if (w + a > max_width && i > start) break;
        w += a;
        if (job.wrap.break_anywhere || para[i].c == U' ') last_break = i + 1;
      }
      std::size_t end = i;
      // With every advance 1 and a width of 5, "abc defg" stops at i = 5 with `last_break` 4, so
      // the rows are "abc " and "defg". "abcdefg" has no break and is cut at 5.
      if (i < para.size() && last_break > start && !job.wrap.break_anywhere) end = last_break;
      rows.emplace_back(para.begin() + static_cast<std::ptrdiff_t>(start), para.begin() + static_cast<std::ptrdiff_t>(end));
      // Spaces at a wrap stay behind.
      while (end < para.size() && para[end].c == U' ' && end > start) ++end;
      if (end >= para.size()) break;
      start = end;
    }
    if (cut) break;
  }

  // 3. A row that was cut short ends with the overflow character, the logical start kept.
  if (cut && !rows.empty()) {
    std::vector<Char>& last = rows.back();
    std::vector<Char> mark;
    for (std::size_t i = 0; i < job.wrap.overflow_character.size();) {
      const base::utf8::Decoded d = base::utf8::decode(job.wrap.overflow_character, i);
      // The mark takes the format of the text it follows, or the first section's when the row is
      // empty. That index is valid because a job without sections has already returned.
      mark.push_back({d.code_point, last.empty() ? 0 : last.back().section});
      i += d.length;
    }
    const float mark_w = width_of(mark, job, metrics);
    float w = width_of(last, job, metrics);
    // Characters are dropped from the logical end until the mark fits: five characters of width 1
    // plus a mark of width 1 in a width of 5 leave four and the mark. An emptied row gets the mark
    // even if it is wider than the limit. This precedes reordering, so the mark is placed by the
    // bidi pass too.
    while (!last.empty() && w + mark_w > max_width) {
      w -= metrics.advance(job.sections[last.back().section].format, last.back().c);
      last.pop_back();
    }
    last.insert(last.end(), mark.begin(), mark.end());
    g.elided = true;
  }

  // 4. Each row in display order, in runs of one section, measured.
  float y = 0.0f;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<Char> shown = bidi ? display_order(rows[r]) : logical_order(rows[r]);
    // Shaping draws presentation forms, so the glyphs that matter are those shown.
    for (const Char& ch : shown)
      if (!metrics.has_glyph(job.sections[ch.section].format, ch.c)) g.complete = false;
    Row row;
    row.y = y;
    float x = 0.0f;
    for (const Char& ch : shown) {
      // A new run starts whenever the section changes in display order, so one section may own
      // several runs in a row: characters of sections 0, 1, 0 give three runs.
      if (row.runs.empty() || row.runs.back().section != ch.section) row.runs.push_back({{}, ch.section, x, 0.0f});
      Run& run = row.runs.back();
      base::utf8::encode(ch.c, run.text);
      const float a = metrics.advance(job.sections[ch.section].format, ch.c);
      run.width += a;
      x += a;
    }
    row.width = x;
    row.height = r == 0 ? job.first_row_min_height : 0.0f;
    // Height is taken from the logical characters, so ignorable ones that are not drawn still
    // count. An empty row gets the first section's height, which keeps blank lines visible.
    for (const Char& ch : rows[r]) row.height = std::max(row.height, metrics.row_height(job.sections[ch.section].format));
    if (rows[r].empty()) row.height = std::max(row.height, metrics.row_height(job.sections.front().format));
    y += row.height;
    g.size.x = std::max(g.size.x, row.width);
    g.rows.push_back(std::move(row));
  }
  g.size.y = y;
  // 5. Alignment within the wrapping width when it is finite, else within the widest row.
  const float frame = std::isfinite(max_width) ? max_width : g.size.x;
  const float share = job.halign == Align::center ? 0.5f : job.halign == Align::max ? 1.0f : 0.0f;
  if (share > 0.0f)
    for (Row& row : g.rows) {
      // In a frame of 100 a row of 40 moves by 30 when centred and by 60 at the far end. Only the
      // runs move; `size.x` remains the widest row.
      const float dx = (frame - row.width) * share;
      for (Run& run : row.runs) run.x += dx;
    }
  return g;
}

// The key only selects a slot; `layout` compares the whole job before trusting it. A new job field
// that affects the layout belongs here as well, or jobs differing only in it would keep replacing
// each other.
std::uint64_t layout_key(const LayoutJob& job, float pixels_per_point) noexcept {
  std::uint64_t h = base::hash_mix(0x7274'6c2d'6361'6368ULL, std::hash<std::string_view>{}(job.text));
  auto mix = [&h](std::uint64_t v) { h = base::hash_mix(h, v); };
  auto mixf = [&mix](float f) {
    std::uint32_t bits;
    // Floats are hashed by their bits. 0.0 and -0.0 compare equal but may get different keys,
    // which costs no more than an extra layout.
    std::memcpy(&bits, &f, 4);
    mix(bits);
  };
  auto mixc = [&mix](ui::Premul c) { mix((std::uint64_t{c.r} << 24) | (std::uint64_t{c.g} << 16) | (std::uint64_t{c.b} << 8) | c.a); };
  for (const Section& s : job.sections) {
    mix((std::uint64_t{s.begin} << 32) | s.end);
    mix(std::hash<std::string_view>{}(s.format.family));
    mixf(s.format.size);
    mixc(s.format.color);
    mixc(s.format.background);
    mix((s.format.underline ? 1u : 0u) | (s.format.strikethrough ? 2u : 0u));
  }
  mixf(job.wrap.max_width);
  mix(job.wrap.max_rows);
  mix(job.wrap.break_anywhere);
  mix(std::hash<std::string_view>{}(job.wrap.overflow_character));
  mixf(job.first_row_min_height);
  // The alignment fits in the low 8 bits, so the flag at 0x100 cannot overlap it.
  mix(static_cast<std::uint64_t>(job.halign) | (job.justify ? 0x100u : 0u));
  mix(std::hash<std::string_view>{}(job.language));
  mixf(pixels_per_point);
  return h;
}

LayoutCache& cache_of(ui::Context& ctx) {
  return ctx.memory().temporary_or(ui::MemoryId::of("vellumtrove.rtl.layout-cache"), LayoutCache{});
}

GalleyRef layout(ui::Context& ctx, const LayoutJob& job) {
  const float ppp = ctx.viewport().pixels_per_point;
  FontMetrics metrics(ctx);
  // 1. and 2. The ordinary path, and texts too big to keep; a glyph still to be baked is asked for
  // here as well, or a text in a script new to the atlas would never get its glyphs.
  if (!may_have_rtl(job.text) || job.text.size() > k_max_cached_bytes || job.sections.size() > k_max_cached_sections) {
    auto galley = std::make_shared<const Galley>(lay_out(job, metrics, ppp));
    if (!galley->complete) ctx.want_glyphs(galley->visual_text());
    return galley;
  }
  // 3. Through the cache, emptied when the font set is not the one it was filled with.
  LayoutCache& cache = cache_of(ctx);
  const std::shared_ptr<const ui::FontDefinitions> fonts = ctx.fonts();
  // The cache holds a reference to the font set, so the old set stays alive and a new one cannot
  // appear at the same address and pass for it. `filled` tells a fresh cache from one filled under
  // a null set.
  if (!cache.filled || cache.fonts != fonts) {
    cache.entries.clear();
    cache.fonts = fonts;
    cache.filled = true;
  }
  // A clock for recency: it advances once per cached look-up and stops at its maximum, since
  // wrapping to 0 would make the newest entries look oldest.
  if (cache.uses != UINT64_MAX) ++cache.uses;
  const std::uint64_t key = layout_key(job, ppp);
  if (auto it = cache.entries.find(key); it != cache.entries.end()) {
    if (it->second.galley->job == job && it->second.galley->pixels_per_point == ppp) {
      it->second.stamp = cache.uses;
      ++cache.hits;
      return it->second.galley;
    }
  }
  // Also reached when the key is found but the job differs; the new layout then replaces that
  // entry below.
  ++cache.misses;
  auto galley = std::make_shared<const Galley>(lay_out(job, metrics, ppp));
  // A glyph still to be baked would change the measures next frame: ask for it, keep nothing.
  if (!galley->complete) {
    // The display text is requested, not the job's, because shaping may have put in presentation
    // forms that the logical text does not contain. This frame still draws the incomplete layout.
    ctx.want_glyphs(galley->visual_text());
    return galley;
  }
  // At 256 entries one is removed before the new one goes in, so the limit holds. Replacing an
  // entry under an existing key does not grow the map and needs no eviction. Callers that still
  // hold the evicted galley keep it alive through their own reference.
  if (cache.entries.size() > k_cache_entries - 1 && !cache.entries.contains(key)) {
    auto oldest = std::ranges::min_element(cache.entries, {}, [](const auto& e) { return e.second.stamp; });
    cache.entries.erase(oldest);
  }
  cache.entries[key] = CacheEntry{galley, cache.uses};
  return galley;
}

GalleyRef plain(ui::Context& ctx, std::string_view text, const TextFormat& format) {
  return layout(ctx, LayoutJob::single(std::string(text), format));
}

GalleyRef truncated(ui::Context& ctx, std::string_view text, const TextFormat& format, float max_width) {
  LayoutJob job = LayoutJob::single(std::string(text), format);
  job.wrap.max_width = sanitized_width(max_width);
  // With one row and breaks allowed anywhere, the text is filled up to the width instead of
  // stopping at a word. The mark at the end is the default of `TextWrapping`.
  job.wrap.max_rows = 1;
  job.wrap.break_anywhere = true;
  return layout(ctx, job);
}

std::string shown(ui::Context& ctx, std::string_view text) {
  // The toolkit treats "##" and what follows as part of a widget's identity and does not display
  // it. Only the part before it is reordered and the suffix is put back untouched, so the suffix
  // cannot move into the visible text.
  const std::size_t id = text.find("##");
  const std::string_view visible = text.substr(0, id);
  if (!may_have_rtl(visible)) return std::string(text);
  // The default format has no width limit, so the only line breaks in the result are those of the
  // text itself.
  std::string out = plain(ctx, visible, TextFormat{})->visual_text();
  if (id != std::string_view::npos) out += text.substr(id);
  return out;
}

std::string shown(ui::Context* ctx, std::string text) {
  // Without a context there is nothing to measure with, so the text comes back as it was.
  if (!ctx || !may_have_rtl(std::string_view(text).substr(0, text.find("##")))) return text;
  return shown(*ctx, text);
}

// A null pointer becomes the empty string. `size_` is computed from `text_`, so `text_` has to be
// declared first in the class. Ordinary text is borrowed here, not copied, and the caller must
// keep it alive.
Shown::Shown(ui::Context& ctx, const char* text) : text_(text ? text : ""), size_(std::strlen(text_)) {
  settle(ctx);
}

Shown::Shown(ui::Context& ctx, const std::string& text) : text_(text.c_str()), size_(text.size()) {
  settle(ctx);
}

Shown::Shown(ui::Context& ctx, std::string&& text) : owned_(std::move(text)) {
  // Taken only after the move, because a short string may keep its characters inside the string
  // object, where the old address would not be valid.
  text_ = owned_.c_str();
  size_ = owned_.size();
  settle(ctx);
}

Shown::Shown(ui::Context& ctx, std::string_view text)
    : text_(text.data()), size_(text.size()), terminated_(false) {
  settle(ctx);
}

const char* Shown::c_str() const {
  if (!terminated_) {
    owned_.assign(view());
    text_ = owned_.c_str();
    terminated_ = true;
  }
  return text_;
}

void Shown::settle(ui::Context& ctx) {
  const std::string_view all = view();
  if (!may_have_rtl(all.substr(0, all.find("##")))) return;
  // `all` may point into `owned_`. That works because `shown` builds a separate string before the
  // assignment replaces the old contents.
  owned_ = shown(ctx, all);
  text_ = owned_.c_str();
  size_ = owned_.size();
  terminated_ = true;
}

void text(ui::Context& ctx, std::string_view text) {
  if (!may_have_rtl(text)) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    return;
  }
  const std::string s = shown(ctx, text);
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
}

void tooltip(ui::Context& ctx, std::string_view text) {
  if (!may_have_rtl(text)) {
    // The text goes in as an argument, so percent signs in it are not read as formats, and the
    // precision bounds the read without needing a terminating zero.
    ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    return;
  }
  const std::string s = shown(ctx, text);
  ImGui::SetTooltip("%.*s", static_cast<int>(s.size()), s.data());
}

void wrapped(ui::Context& ctx, std::string_view text) {
  if (!may_have_rtl(text)) {
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    return;
  }
  WidgetArea area{ctx, ImGui::GetContentRegionAvail().x};
  area.wrap = WrapMode::wrap;
  area.style.size = ImGui::GetFontSize();
  // The toolkit's text colour (disabled and faded included), premultiplied as the format takes it.
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(ImGui::GetColorU32(ImGuiCol_Text));
  const auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  // White with an alpha byte of 128 becomes 128 in all four channels. Scaling the colour by alpha
  // matters because `show_galley` converts it back before drawing.
  area.style.color = {byte(c.x * c.w), byte(c.y * c.w), byte(c.z * c.w), byte(c.w)};
  (void)label(area, std::string(text));
}

FieldFace::FieldFace(ui::Context& ctx, const char* label, std::string_view text) : ctx_(ctx) {
  // While the field is being edited its own text must stay visible, so the face steps aside. The
  // ID is computed from the current ID stack, so the face must be constructed where the field
  // itself will be submitted.
  if (!ui::in_pass(ctx) || !may_have_rtl(text) || ImGui::GetActiveID() == ImGui::GetID(label)) return;
  active_ = true;
  text_.assign(text);
  color_ = ImGui::GetColorU32(ImGuiCol_Text);
  // Only the alpha is cleared, which makes the field draw its text invisibly while its layout and
  // input work as usual.
  ImGui::PushStyleColor(ImGuiCol_Text, color_ & ~IM_COL32_A_MASK);
  // The logical text drawn unseen is no part of what the log records.
  logging_ = GImGui->LogEnabled;
  GImGui->LogEnabled = false;
}

// Must directly follow the field, since the rectangle read here is that of the last submitted
// item. Clearing `active_` first keeps the destructor from popping the style colour a second time.
void FieldFace::paint() {
  if (!active_) return;
  active_ = false;
  ImGui::PopStyleColor();
  GImGui->LogEnabled = logging_;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  TextFormat format;
  format.size = ImGui::GetFontSize();
  // The padding is taken off on both sides: an item 100 wide with a padding of 4 leaves 92 for the
  // text.
  const GalleyRef g = truncated(ctx_, text_, format, max.x - min.x - 2.0f * pad.x);
  const ImVec2 at{min.x + pad.x, min.y + pad.y};
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(min, max, true);
  for (const Row& row : g->rows)
    for (const Run& run : row.runs) {
      const ImVec2 pos{at.x + run.x, at.y + row.y};
      list->AddText(nullptr, format.size, pos, color_, run.text.data(), run.text.data() + run.text.size());
      // Logging is back on by now, so the log receives the displayed text in braces, as the
      // toolkit marks its own input fields.
      if (logging_) ImGui::LogSetNextTextDecoration("{", "}");
      if (logging_) ImGui::LogRenderedText(&pos, run.text.data(), run.text.data() + run.text.size());
    }
  list->PopClipRect();
}

// Restores the colour and the logging flag when `paint` was not reached, for example because the
// field threw.
FieldFace::~FieldFace() {
  if (!active_) return;
  ImGui::PopStyleColor();
  GImGui->LogEnabled = logging_;
}

bool text_field(ui::Context& ctx, const char* label, std::string& text) {
  // The face stands where the field's own text would.
  const ui::mirror::Keep whole(ctx);
  // The face must exist before the field so that its text is hidden, and `paint` comes right after
  // it. An edit made in this call shows on the face in the next frame, because the face copied the
  // text beforehand.
  FieldFace face(ctx, label, text);
  const bool changed = ui::text_field(ctx, label, text);
  face.paint();
  return changed;
}

bool text_field_hinted(ui::Context& ctx, const char* label, std::string& text, std::string_view hint) {
  const ui::mirror::Keep whole(ctx);
  FieldFace face(ctx, label, text);
  // The temporary `Shown` lives until the end of this full expression, so its pointer stays valid
  // throughout the call.
  const bool changed = ui::text_field_hinted(ctx, label, text, Shown(ctx, hint).c_str());
  face.paint();
  return changed;
}

// A layout of 40 by 10 anchored right and centred vertically (2, 1) at (100, 50) gets its top left
// at (60, 45).
ui::Vec2 anchored(Anchor anchor, ui::Vec2 size, ui::Vec2 at) noexcept {
  if (anchor.horizontal == 1) at.x -= size.x * 0.5f;
  if (anchor.horizontal == 2) at.x -= size.x;
  if (anchor.vertical == 1) at.y -= size.y * 0.5f;
  if (anchor.vertical == 2) at.y -= size.y;
  return at;
}

void draw(ui::Painter& painter, const Galley& galley, ui::Vec2 at) {
  for (const Row& row : galley.rows)
    for (const Run& run : row.runs) {
      const TextFormat& f = galley.job.sections[run.section].format;
      painter.text({at.x + run.x, at.y + row.y}, f.size, f.color, run.text);
    }
}

ui::Rect paint(ui::Context& ctx, ui::Painter& painter, Anchor anchor, std::string_view text, const TextFormat& format,
               ui::Vec2 at) {
  const GalleyRef g = plain(ctx, text, format);
  // An empty text has no section, so nothing is drawn and the result is a rectangle of no size at
  // the given point.
  if (g->job.sections.empty()) return {at, at};
  const ui::Vec2 top_left = anchored(anchor, g->size, at);
  draw(painter, *g, top_left);
  return {top_left, {top_left.x + g->size.x, top_left.y + g->size.y}};
}

ui::combo::TextPainter combo_text(ui::Context& ctx, std::string text, bool right_to_left) {
  // In a right-to-left interface even Latin text needs a painter, because it has to stand at the
  // right of its room.
  if (!right_to_left && !may_have_rtl(text)) return nullptr;
  return [&ctx, text = std::move(text), right_to_left](ui::Painter& painter, ui::Rect room, ui::Premul color,
                                                       float size) {
    TextFormat format;
    format.size = size;
    format.color = color;
    const GalleyRef g = truncated(ctx, text, format, room.max.x - room.min.x);
    const float x = right_to_left ? room.max.x - g->size.x : room.min.x;
    // Centred vertically: a room from 10 to 30 and a height of 12 give y = 14, with 4 left above
    // and below.
    draw(painter, *g, {x, (room.min.y + room.max.y - g->size.y) * 0.5f});
  };
}

ui::combo::ComboBox with_face(ui::combo::ComboBox box, ui::Context& ctx, std::string text,
                              bool right_to_left) {
  // Built from a copy first, because the next statement moves `text` into the box.
  ui::combo::TextPainter painter = combo_text(ctx, text, right_to_left);
  return std::move(box).selected_text(std::move(text)).text_painter(std::move(painter));
}

WidgetText widget(const WidgetArea& area, WidgetText text) {
  LayoutJob job;
  // The variant is returned untouched until right-to-left text is certain; only then are its
  // contents moved out.
  if (auto* s = std::get_if<std::string>(&text)) {
    if (!may_have_rtl(*s)) return text;
    job = LayoutJob::single(std::move(*s), area.style);
  } else if (auto* j = std::get_if<LayoutJob>(&text)) {
    if (!may_have_rtl(j->text)) return text;
    job = std::move(*j);
  } else {
    return text;
  }
  if (job.language.empty()) job.language = area.language;
  const float width = sanitized_width(area.available_width);
  // The area's mode replaces the job's own width and row limits. Breaking anywhere and the mark
  // are overridden only for `truncate`; the other modes keep what the job asked for.
  switch (area.wrap) {
    case WrapMode::extend:
      job.wrap.max_width = std::numeric_limits<float>::infinity();
      job.wrap.max_rows = std::numeric_limits<std::uint32_t>::max();
      break;
    case WrapMode::wrap:
      job.wrap.max_width = width;
      job.wrap.max_rows = std::numeric_limits<std::uint32_t>::max();
      break;
    case WrapMode::truncate:
      job.wrap.max_width = width;
      job.wrap.max_rows = 1;
      job.wrap.break_anywhere = true;
      job.wrap.overflow_character = "\u2026";
      break;
  }
  return layout(area.context, job);
}

namespace {
// A finished layout as a toolkit item at the cursor.
void show_galley(const Galley& g) {
  // Read before `Dummy`, which moves the cursor on. `Dummy` also creates the item that the hover
  // and click tests in `label` refer to.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(g.size.x, g.size.y));
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (const Row& row : g.rows)
    for (const Run& run : row.runs) {
      const TextFormat& f = g.job.sections[run.section].format;
      // Formats hold premultiplied colours while the draw list takes straight ones, so each is
      // converted back first.
      const ui::Rgba8 c = ui::to_straight(f.color);
      list->AddText(nullptr, f.size, ImVec2(at.x + run.x, at.y + row.y), IM_COL32(c.r, c.g, c.b, c.a),
                    run.text.data(), run.text.data() + run.text.size());
    }
}
}  // namespace

ui::Response label(const WidgetArea& area, const WidgetText& text, bool enabled) {
  ui::Response r;
  if (!ui::in_pass(area.context)) return r;
  const WidgetText shown = widget(area, text);
  // The toolkit draws these texts itself, so their characters are asked for here.
  if (const auto* s = std::get_if<std::string>(&shown)) {
    area.context.want_glyphs(*s);
    ImGui::TextUnformatted(s->data(), s->data() + s->size());
  } else if (const auto* j = std::get_if<LayoutJob>(&shown)) {
    area.context.want_glyphs(j->text);
    ImGui::TextUnformatted(j->text.data(), j->text.data() + j->text.size());
  } else {
    const GalleyRef& g = std::get<GalleyRef>(shown);
    show_galley(*g);
    if (g->elided && enabled && ImGui::IsItemHovered()) {
      // Laid out again without limits, in the first section's format throughout. `lay_out` marks a
      // galley as elided only after its check for an empty section list, so `front()` exists for
      // its results.
      const GalleyRef full = plain(area.context, g->job.text, g->job.sections.front().format);
      ImGui::BeginTooltip();
      show_galley(*full);
      ImGui::EndTooltip();
    }
  }
  r = ui::last_item(area.context);
  r.hovered = ImGui::IsItemHovered();
  r.clicked = ImGui::IsItemClicked();
  return r;
}

}  // namespace vt::app_ui::rtl
