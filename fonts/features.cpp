#include "fonts/features.h"

#include <hb-ot.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <memory>
#include <memory_resource>

#include "base/utf8.h"
#include "base/utf8_short.h"
#include "fonts/names.h"

namespace vt::fonts {

namespace {

struct BidiRelease {
  void operator()(UBiDi* b) const noexcept { ubidi_close(b); }
};

hb_script_t hb_script_of(UScriptCode code) {
  const char* name = uscript_getShortName(code);
  return name ? hb_script_from_string(name, -1) : HB_SCRIPT_UNKNOWN;
}

bool is_neutral_script(UScriptCode s) { return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN; }

UScriptCode icu_script(char32_t c) {
  UErrorCode e = U_ZERO_ERROR;
  const UScriptCode s = uscript_getScript(UChar32(c), &e);
  return U_SUCCESS(e) ? s : USCRIPT_UNKNOWN;
}

// The characters of one- and two-byte UTF-8 (Latin, Greek, Cyrillic, Hebrew, Arabic and more),
// most of most texts, answer from a table ICU filled once.
UScriptCode script_of(char32_t c) {
  static const std::array<std::int16_t, 0x800> low = [] {
    std::array<std::int16_t, 0x800> t{};
    for (char32_t a = 0; a < t.size(); ++a) t[a] = std::int16_t(icu_script(a));
    return t;
  }();
  return c < low.size() ? UScriptCode(low[c]) : icu_script(c);
}

// What a character's bidirectional class tells of the levels before the algorithm runs.
enum : std::uint8_t {
  // The class can give a character an odd level. No ASCII character has one.
  k_can_be_rtl = 1,
  // The class may take a level of its own in a text whose other characters are R, AL and the
  // neutrals, marks and joiners that follow them.
  k_own_level = 2,
  // Arabic numbers act as R on the neutrals between them, in any paragraph.
  k_arabic_number = 4,
  // Neither a strong left-to-right letter nor a number.
  k_not_letter_or_number = 8,
};

std::uint8_t bidi_kind_of(UCharDirection d) {
  switch (d) {
    case U_LEFT_TO_RIGHT:
    case U_EUROPEAN_NUMBER:
      return k_own_level;
    case U_ARABIC_NUMBER:
      return k_own_level | k_arabic_number;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return k_can_be_rtl | k_not_letter_or_number;
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
      return k_can_be_rtl | k_own_level | k_not_letter_or_number;
    case U_WHITE_SPACE_NEUTRAL:
    case U_OTHER_NEUTRAL:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_DIR_NON_SPACING_MARK:
    case U_SEGMENT_SEPARATOR:
    case U_BOUNDARY_NEUTRAL:
      return k_not_letter_or_number;
    default:  // paragraph separators, left-to-right embeddings, overrides and isolates, their ends
      return k_own_level | k_not_letter_or_number;
  }
}

// As `script_of`: the characters of one- and two-byte UTF-8 answer from a table.
std::uint8_t bidi_kind(char32_t c) {
  static const std::array<std::uint8_t, 0x800> low = [] {
    std::array<std::uint8_t, 0x800> t{};
    for (char32_t a = 0; a < t.size(); ++a) t[a] = bidi_kind_of(u_charDirection(UChar32(a)));
    return t;
  }();
  return c < low.size() ? low[c] : bidi_kind_of(u_charDirection(UChar32(c)));
}

}  // namespace

std::vector<DirectionRun> direction_runs(std::string_view text) {
  std::vector<DirectionRun> runs;
  if (text.empty()) return runs;
  // The classes met, and the one script of the text's letters, if it has one.
  std::uint8_t kinds = 0;
  UScriptCode only = USCRIPT_COMMON;
  bool one_script = true;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode_short(text, at);
    kinds |= bidi_kind(d.code_point);
    if (const UScriptCode s = script_of(d.code_point); !is_neutral_script(s)) {
      if (only == USCRIPT_COMMON) only = s;
      else one_script = one_script && s == only;
    }
    at += d.length;
  }
  // With R or AL and only classes that follow them, the paragraph level is 1 and so is every
  // character's, as the full algorithm would find. Without a class that can make a level odd,
  // every level is even unless Arabic numbers meet a neutral they can turn right to left.
  const bool all_rtl = (kinds & k_can_be_rtl) && !(kinds & k_own_level);
  const bool algorithm = (kinds & k_can_be_rtl) ? !all_rtl
                                                : (kinds & k_arabic_number) && (kinds & k_not_letter_or_number);
  // One level and one script throughout: the steps below would make one run of it.
  if (!algorithm && one_script) {
    runs.push_back({0, text.size(), all_rtl, hb_script_of(only)});
    return runs;
  }
  // 1. The characters with their byte offsets and scripts.
  struct Char {
    std::size_t at;
    char32_t c;
    UScriptCode script;
  };
  // The scratch of a short text, most runs, lives on the stack.
  std::array<std::byte, 4096> scratch;
  std::pmr::monotonic_buffer_resource arena(scratch.data(), scratch.size());
  std::pmr::vector<Char> chars(&arena);
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode_short(text, at);
    chars.push_back({at, d.code_point, script_of(d.code_point)});
    at += d.length;
  }
  // Bytes rather than bits: every step below reads them, and bits cost a shift and mask each.
  std::pmr::vector<std::uint8_t> rtl(chars.size(), all_rtl ? 1 : 0, &arena);
  if (algorithm) {
    // The text in UTF-16 for the bidi algorithm, and each character's first unit.
    std::u16string utf16;
    std::vector<std::int32_t> unit;
    utf16.reserve(chars.size());
    unit.reserve(chars.size());
    for (const Char& ch : chars) {
      unit.push_back(std::int32_t(utf16.size()));
      const base::utf8::Utf16 u = base::utf8::to_utf16(ch.c);
      utf16.append(u.units, u.count);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiRelease> bidi(ubidi_openSized(std::int32_t(utf16.size()), 0, &status));
    if (U_SUCCESS(status) && utf16.size() <= std::size_t(INT32_MAX)) {
      ubidi_setPara(bidi.get(), utf16.data(), std::int32_t(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
      const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
      if (levels && U_SUCCESS(status)) {
        for (std::size_t i = 0; i < chars.size(); ++i) rtl[i] = levels[unit[i]] & 1;
      }
    }
  }
  // 2.
  UScriptCode current = USCRIPT_COMMON;
  for (const auto& ch : chars) {
    if (!is_neutral_script(ch.script)) {
      current = ch.script;
      break;
    }
  }
  // 3, 4. A common character that opens a run of a new direction takes the script of the first
  // real letter of that run, as the text's first run does; else a space between a right-to-left
  // word and a left-to-right one would make a run of its own in the right-to-left script.
  auto script_ahead = [&](std::size_t i, UScriptCode fallback) {
    for (std::size_t j = i; j < chars.size() && rtl[j] == rtl[i]; ++j) {
      if (!is_neutral_script(chars[j].script)) return chars[j].script;
    }
    return fallback;
  };
  // A text's runs alternate between few scripts: the last one named is kept.
  UScriptCode named = USCRIPT_INVALID_CODE;
  hb_script_t named_hb = HB_SCRIPT_UNKNOWN;
  auto hb_script = [&](UScriptCode s) {
    if (s != named) {
      named = s;
      named_hb = hb_script_of(s);
    }
    return named_hb;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    UScriptCode s = chars[i].script;
    if (is_neutral_script(s)) s = i > 0 && rtl[i] != rtl[i - 1] ? script_ahead(i, current) : current;
    if (i > 0 && (rtl[i] != rtl[i - 1] || s != current)) {
      runs.push_back({start, chars[i].at, rtl[i - 1] != 0, hb_script(current)});
      start = chars[i].at;
    }
    current = s;
  }
  runs.push_back({start, text.size(), rtl.back() != 0, hb_script(current)});
  return runs;
}

bool is_rtl(char32_t c) {
  const UCharDirection d = u_charDirection(UChar32(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

std::vector<hb_feature_t> script_features(std::span<const hb_feature_t> features, hb_script_t script) {
  const hb_tag_t calt = HB_TAG('c', 'a', 'l', 't');
  auto calt_off = [&](const hb_feature_t& f) { return f.tag == calt && f.value == 0; };
  std::vector<hb_feature_t> out(features.begin(), features.end());
  if (script == HB_SCRIPT_ARABIC && std::any_of(out.begin(), out.end(), calt_off)) std::erase_if(out, calt_off);
  return out;
}

std::optional<hb_feature_t> feature(std::string_view text) {
  // A leading sign always is the sign, so "-lig" is a short tag switched off, never the tag "-lig".
  std::uint32_t value = 1;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    value = text[0] == '-' ? 0 : 1;
    text.remove_prefix(1);
  }
  if (text.size() != 4) return std::nullopt;
  return hb_feature_t{HB_TAG(text[0], text[1], text[2], text[3]), value, HB_FEATURE_GLOBAL_START,
                      HB_FEATURE_GLOBAL_END};
}

std::optional<LineMetrics> line_metrics(std::span<const std::byte> bytes, std::uint32_t index) {
  auto font = FontTables::open(FontData::borrowed(bytes), index);
  if (!font) return std::nullopt;
  // A fresh font at the default location keeps HarfBuzz's own scale, its units per em, so that the
  // extents come out in font units. HarfBuzz takes 1000 for a stored value outside 16..16384;
  // scaling by the stored value instead would multiply the extents by stored / 1000.
  hb_font_t* plain = hb_font_create(font->hb_face());
  const unsigned stored = font->stored_units_per_em();
  hb_font_extents_t e{};
  hb_font_get_h_extents(plain, &e);
  hb_font_destroy(plain);
  return LineMetrics{float(std::max(1u, stored)), float(e.ascender), float(e.descender), float(e.line_gap)};
}

std::uint32_t first_glyph(const FontFace& face, std::span<const char32_t> chars) {
  for (char32_t c : chars) {
    if (const std::uint32_t g = face.glyph_for(c)) return g;
  }
  return 0;
}

}  // namespace vt::fonts

namespace vt::fonts::features {

FontFeatures font_features(const FontFace& face) {
  FontFeatures out;
  hb_face_t* hb = face.font_tables().hb_face();
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    const unsigned count = hb_ot_layout_table_get_feature_tags(hb, table, 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(count);
    unsigned n = count;
    hb_ot_layout_table_get_feature_tags(hb, table, 0, &n, tags.data());
    for (unsigned i = 0; i < n; ++i) {
      char text[4];
      hb_tag_to_string(tags[i], text);
      const std::string tag(text, 4);
      if (tag.starts_with("ss")) {
        std::string_view digits = std::string_view(tag).substr(2);
        if (digits.starts_with('+')) digits.remove_prefix(1);
        int set = 0;
        bool number = !digits.empty();
        for (char d : digits) {
          if (d < '0' || d > '9') number = false;
          else set = set * 10 + (d - '0');
        }
        hb_ot_name_id_t label = HB_OT_NAME_ID_INVALID;
        if (number && set >= 1 && set <= 20 && !out.stylistic_set_names.contains(set) &&
            hb_ot_layout_feature_get_name_ids(hb, table, i, &label, nullptr, nullptr, nullptr, nullptr) &&
            label != HB_OT_NAME_ID_INVALID) {
          const std::uint16_t ids[] = {std::uint16_t(label)};
          if (auto name = names::name(face.font_tables(), ids); name && !name->empty()) {
            out.stylistic_set_names.emplace(set, std::move(*name));
          }
        }
      }
      out.tags.insert(tag);
    }
  }
  return out;
}

}  // namespace vt::fonts::features
