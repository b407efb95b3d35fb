/*
 * Converts digits between scripts, gives alignments their display labels, and reads and writes
 * `Leading` and `Kerning` as JSON. Digit conversion reduces a character to its value and adds that
 * to the zero of the wanted set, which for native digits comes from a table searched by language.
 * The two numbered types share one pair of templates and differ only in the type name and the kind
 * that carries the number.
 */
#include "doc/attr_enums.h"

#include <string>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/adjacent_tag_internal.h"
#include "doc/enum_codec.h"

namespace vt::doc {

namespace json = base::json;

namespace {

struct NativeDigits {
  std::initializer_list<std::string_view> prefixes;
  std::initializer_list<std::string_view> codes;  // matched whole or followed by "-"
  // `map` adds 0 to 9 to this, so the script's ten digits must be consecutive from here.
  char32_t zero;
};

// Tested in order; the first row that matches gives the digits.
const NativeDigits k_native_digits[] = {
    {{"arabic"}, {"ar"}, U'\u0660'},
    {{"persian", "farsi", "urdu"}, {"fa", "ur"}, U'\u06F0'},
    {{"hindi", "marathi", "nepali", "sanskrit"}, {}, U'\u0966'},
    {{"bengali"}, {}, U'\u09E6'},
    {{"gujarati"}, {}, U'\u0AE6'},
    {{"punjabi"}, {}, U'\u0A66'},
    {{"tamil"}, {}, U'\u0BE6'},
    {{"telugu"}, {}, U'\u0C66'},
    {{"kannada"}, {}, U'\u0CE6'},
    {{"malayalam"}, {}, U'\u0D66'},
    {{"thai"}, {}, U'\u0E50'},
    {{"lao"}, {}, U'\u0ED0'},
    {{"tibetan"}, {}, U'\u0F20'},
    {{"burmese"}, {}, U'\u1040'},
    {{"khmer"}, {}, U'\u17E0'},
};

std::optional<char32_t> native_zero(std::string_view language) {
  const std::string lower = base::ascii_lowered(language);
  const std::string_view l = lower;
  for (const auto& row : k_native_digits) {
    for (const auto p : row.prefixes)
      if (l.starts_with(p)) return row.zero;
    // The tag "ar-EG", lowered to "ar-eg", matches "ar" because a hyphen follows; "arn" does not.
    for (const auto code : row.codes)
      if (l == code || (l.starts_with(code) && l.size() > code.size() && l[code.size()] == '-')) return row.zero;
  }
  return std::nullopt;
}

// Indexed by the value of `Align`, so the order must follow that enumeration.
constexpr std::string_view k_align_labels[] = {
    "Align left",
    "Align center",
    "Align right",
    "Justify with last line aligned left",
    "Justify with last line aligned center",
    "Justify with last line aligned right",
    "Justify all lines",
    "Align towards spine",
    "Align away from spine",
};

/// Leading and kerning share one shape: a kind and, for the last kind, a double under "value".
template <class T, class Kind>
json::Status read_numbered(const json::Value& v, T& out, std::string_view type_name, Kind numbered) {
  // The mask has the bit of the one member that carries a number: 2 for `Leading` (points is 1), 8
  // for `Kerning` (manual is 3).
  const detail::AdjacentForm form{type_name, "value", stored_names<Kind>(), std::uint64_t{1} << static_cast<unsigned>(numbered)};
  auto parts = detail::read_adjacent(v, form);
  if (!parts) return std::unexpected(parts.error());
  T r{enum_names(Kind{})[parts->member].value, 0.0};
  if (parts->content != nullptr)
    if (auto s = json::Codec<double>::read(*parts->content, r.value); !s) return s;
  // Assigned last, so a failed read leaves the caller's value as it was.
  out = r;
  return {};
}

template <class T, class Kind>
void write_numbered(json::Out& o, const T& v, Kind numbered) {
  detail::begin_adjacent(o, base::name_of(v.kind));
  if (v.kind == numbered) {
    o.key("value");
    o.number(v.value);
  }
  o.end_object();
}

}  // namespace

char32_t map(Digits digits, char32_t ch, std::string_view language) {
  // The digit's value, 0 to 9: U+0663 gives 3, which `farsi` turns into U+06F3.
  char32_t d = 0;
  if (ch >= U'0' && ch <= U'9')
    d = ch - U'0';
  else if (ch >= U'\u0660' && ch <= U'\u0669')
    d = ch - U'\u0660';
  else if (ch >= U'\u06F0' && ch <= U'\u06F9')
    d = ch - U'\u06F0';
  else
    return ch;
  switch (digits) {
    // Returns the character itself, so a typed Arabic-Indic digit is not turned into a European
    // one.
    case Digits::default_digits: return ch;
    case Digits::arabic: return U'0' + d;
    case Digits::hindi: return U'\u0660' + d;
    case Digits::farsi: return U'\u06F0' + d;
    case Digits::native: {
      const auto zero = native_zero(language);
      return zero ? *zero + d : ch;
    }
  }
  // Reached only when `digits` holds a value outside its enumeration.
  return ch;
}

std::string_view label(Align a) {
  const auto i = static_cast<std::size_t>(a);
  VT_CHECK(i < std::size(k_align_labels), "alignment outside its enumeration");
  return k_align_labels[i];
}

void write_json(json::Out& o, const Leading& v) { write_numbered(o, v, LeadingKind::points); }
json::Status read_json(const json::Value& v, Leading& out) {
  return read_numbered(v, out, "Leading", LeadingKind::points);
}
void write_json(json::Out& o, const Kerning& v) { write_numbered(o, v, KerningKind::manual); }
json::Status read_json(const json::Value& v, Kerning& out) {
  return read_numbered(v, out, "Kerning", KerningKind::manual);
}

}  // namespace vt::doc
