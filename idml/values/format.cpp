/*
 * Converts style names, numbers, colours, strokes and separators between program values and IDML
 * text, using constant tables and single-pass character loops, with no state kept between calls.
 * Table lookups scan from the top and take the first exact match; a text with no row falls through
 * to an escaping loop, a default or an empty result. Most readers and writers share one table per
 * subject, so a row changed there moves both directions together. Strokes are the exception: many
 * spellings read as one kind and one spelling is written, so a reference can come back in another
 * form. `num` supplies the digits for `pt` and `leading_out`, and `style_self` builds on
 * `style_name_out`.
 */
#include "idml/values/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

#include "base/ascii.h"
#include "base/name_escape.h"
#include "idml/xml/tree.h"

namespace vt::idml::values {

// The tables are kept apart per style kind because the same program name maps differently:
// "[None]" is "$ID/[No character style]" for characters but "$ID/[None]" for objects and cells. A
// caller has to pass the table that matches its kind.
const std::array<BuiltinStyle, 2> k_paragraph_builtins{{
    {"[No Paragraph Style]", "$ID/[No paragraph style]"},
    {"[Basic Paragraph]", "$ID/NormalParagraphStyle"},
}};
const std::array<BuiltinStyle, 1> k_character_builtins{{{"[None]", "$ID/[No character style]"}}};
const std::array<BuiltinStyle, 3> k_object_builtins{{
    {"[None]", "$ID/[None]"},
    {"[Basic Graphics Frame]", "$ID/[Normal Graphics Frame]"},
    {"[Basic Text Frame]", "$ID/[Normal Text Frame]"},
}};
const std::array<BuiltinStyle, 2> k_table_builtins{{
    {"[Basic Table]", "$ID/[Basic Table]"},
    {"[No table style]", "$ID/[No table style]"},
}};
const std::array<BuiltinStyle, 1> k_cell_builtins{{{"[None]", "$ID/[None]"}}};

// Each triple occurs once, so `layer_color_out` gives back the name that `layer_color_in` read. Of
// two rows with the same triple, only the first would ever be written.
const std::array<LayerColor, 16> k_layer_colors{{
    {"Light Blue", "LightBlue", {43, 155, 255}},
    {"Red", "Red", {255, 0, 0}},
    {"Green", "Green", {79, 255, 79}},
    {"Blue", "Blue", {0, 0, 255}},
    {"Yellow", "Yellow", {255, 255, 79}},
    {"Magenta", "Magenta", {255, 79, 255}},
    {"Cyan", "Cyan", {0, 255, 255}},
    {"Gray", "Gray", {128, 128, 128}},
    {"Black", "Black", {0, 0, 0}},
    {"Orange", "Orange", {255, 102, 0}},
    {"Dark Green", "DarkGreen", {0, 84, 0}},
    {"Teal", "Teal", {0, 153, 153}},
    {"Tan", "Tan", {204, 153, 102}},
    {"Brown", "Brown", {153, 51, 0}},
    {"Violet", "Violet", {153, 51, 255}},
    {"Gold", "Gold", {255, 153, 0}},
}};

namespace {

constexpr std::string_view k_id_prefix = "$ID/";

// [SECTION] Numbers

// From 1e15 on a double has no more than three binary fraction digits, so rounding to 9
// decimals changes nothing; skipping it there also keeps the scaled value finite (1e300 * 1e9 is
// an infinity, which would be written as "inf").
constexpr double k_round_limit = 1e15;

}  // namespace

// Rounding hides binary noise: 0.1 + 0.2 gives "0.3". Whole values below the limit leave through
// the integer branch; the rest are rebuilt from scientific digits and an exponent.
std::string num(double value) {
  if (!std::isfinite(value)) return "0";
  double rounded = value;
  if (std::fabs(value) < k_round_limit) rounded = std::round(value * 1e9) / 1e9;
  // Rounding can produce a zero from a tiny value, and a negative one at that: -1e-10 becomes
  // -0.0. Comparing with 0.0 matches both signs, so no "-0" is written.
  if (rounded == 0.0) return "0";
  // The limit also keeps the cast within the range of `int64_t`. Whole values from 1e15 on take
  // the digit path below.
  if (std::fabs(rounded) < k_round_limit && rounded == std::trunc(rounded))
    return std::to_string(static_cast<std::int64_t>(rounded));
  // The shortest digits that read back, placed by their exponent. Fixed notation alone would give
  // every integer digit of a large value exactly ("85522868244776377276..." where the shortest
  // digits are "8552286824477638" and zeros).
  char buffer[32];
  // The longest shortest-form double, such as "-1.7976931348623157e+308", takes 24 characters, so
  // the buffer has room. `to_chars` writes no terminating zero, hence the view built from the
  // returned end pointer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const auto e_at = sci.find('e');
  std::string digits;
  // Keeps the mantissa's digits without sign or point: "-1.25e+01" gives "125". The sign is put
  // back when `out` is started.
  for (const char c : sci.substr(0, e_at))
    if (c >= '0' && c <= '9') digits += c;
  int exponent = 0;
  // `from_chars` rejects a leading "+", so it is stepped over; a "-" is left for it to read.
  std::from_chars(sci.data() + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out = rounded < 0 ? "-" : "";
  if (exponent < 0) {
    out += "0.";
    // The first digit belongs at decimal place -exponent, so one zero fewer precedes it: 0.00125
    // has digits "125" and exponent -3, giving "0." + "00" + "125".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // All digits lie left of the point and zeros fill the rest: 1.2e20 has digits "12" and
    // exponent 20, so 19 zeros follow.
    out += digits;
    out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // The point falls inside the digits, exponent + 1 of them before it: 12.5 has "125" and
    // exponent 1, giving "12", "." and "5".
    out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent) + 1);
  }
  return out;
}

std::string pt(double x, double y) {
  return num(x) + ' ' + num(y);
}

// [SECTION] Ids and style names

std::string style_name_out(BuiltinStyles builtins, std::string_view program_name) {
  // The rows must be tried before the escaping, which would turn the "/" of "$ID/" into ":".
  for (const auto& row : builtins)
    if (row.program == program_name) return std::string(row.idml);
  std::string out;
  out.reserve(program_name.size());
  // A literal ":" needs its backslash because a bare one is read back as the group separator:
  // "Heads/A:B" becomes "Heads:A\:B". Backslashes are doubled so that one already in the name
  // can't be taken for an escape.
  for (const char c : program_name) {
    if (c == '\\')
      out += "\\\\";
    else if (c == ':')
      out += "\\:";
    else if (c == '/')
      out += ':';
    else
      out += c;
  }
  return out;
}

std::string style_name_in(BuiltinStyles builtins, std::string_view idml_name) {
  for (const auto& row : builtins)
    if (row.idml == idml_name) return std::string(row.program);
  // Dropped only after the rows have been compared, since their IDML names include the prefix.
  if (idml_name.starts_with(k_id_prefix)) idml_name.remove_prefix(k_id_prefix.size());
  std::string out;
  out.reserve(idml_name.size());
  for (std::size_t i = 0; i < idml_name.size(); ++i) {
    const char c = idml_name[i];
    if (c == ':') {
      out += '/';
    } else if (c == '\\' && i + 1 < idml_name.size() &&
               (idml_name[i + 1] == ':' || idml_name[i + 1] == '\\')) {
      // Takes the escaped character and moves past it in one step, so the ":" of "A\:B" is not
      // seen again as a separator. A backslash at the very end, or before another character, falls
      // to the last branch and stays.
      out += idml_name[++i];
    } else {
      out += c;
    }
  }
  return out;
}

// Two escapings are layered, in this order: "Heads/Title" first becomes the IDML name
// "Heads:Title", then `escape_name` makes that "Heads%3aTitle". The kind and its "/" stay outside
// both.
std::string style_self(std::string_view kind, BuiltinStyles builtins, std::string_view program_name) {
  return std::string(kind) + '/' + base::escape_name(style_name_out(builtins, program_name));
}

// [SECTION] Fonts and layer colours

std::string_view xref_tag(std::string_view tag_content) {
  // The second trim is needed for a space before the closing slash: "pageNum /" loses the "/" and
  // then the space that it leaves at the end.
  std::string_view tag = xml::trim(tag_content);
  while (tag.ends_with('/')) tag.remove_suffix(1);
  return xml::trim(tag);
}

std::string_view xref_block_type(std::string_view tag_content) {
  static constexpr std::pair<std::string_view, std::string_view> k_blocks[] = {
      {"fullPara", "FullParagraphBuildingBlock"},    {"paraText", "ParagraphTextBuildingBlock"},
      {"paraNum", "ParagraphNumberBuildingBlock"},   {"pageNum", "PageNumberBuildingBlock"},
      {"chapNum", "ChapterNumberBuildingBlock"},     {"fileName", "FileNameBuildingBlock"},
      {"txtAnchrName", "BookmarkNameBuildingBlock"}, {"partialPara", "PartialParagraphBuildingBlock"},
  };
  const std::string_view tag = xref_tag(tag_content);
  // Cuts off whatever follows the first word, so `txtAnchrName x="1"` is looked up as
  // "txtAnchrName". With no white space the search gives `npos`, and `min` turns that into the
  // whole tag.
  const std::string_view word = tag.substr(0, std::min(tag.size(), tag.find_first_of(" \t\r\n")));
  for (const auto& [name, type] : k_blocks)
    if (name == word) return type;
  return {};
}

std::optional<std::string> font_family_in(std::string_view text) {
  // 1. Line ends off both ends.
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // 2. The family before a tab and its style.
  text = text.substr(0, text.find('\t'));
  // 3. Leading white space, then one "$ID/".
  const std::string_view trimmed = xml::trim(text);
  // This exit has to come before the pointer subtraction below, which needs `trimmed` to be a
  // non-empty slice of `text`. A text that starts with a tab ends here too, as nothing precedes
  // the tab.
  if (trimmed.empty()) return std::nullopt;
  // The distance between the two starts is the length of the leading white space. Removing just
  // that, rather than using `trimmed`, keeps trailing white space in the family: "  $ID/Serif "
  // gives "Serif ".
  text.remove_prefix(static_cast<std::size_t>(trimmed.data() - text.data()));
  if (text.starts_with(k_id_prefix)) text.remove_prefix(k_id_prefix.size());
  // 4. Nothing but white space is no family; trailing white space stays.
  if (xml::trim(text).empty()) return std::nullopt;
  return std::string(text);
}

std::optional<Rgb8> layer_color_in(std::string_view idml_name) {
  for (const auto& row : k_layer_colors)
    if (row.idml == idml_name) return row.rgb;
  return std::nullopt;
}

// The match is exact in all three channels; a colour one step off gives none. The returned view
// refers to a string literal, so it outlives the call.
std::optional<std::string_view> layer_color_out(const Rgb8& rgb) {
  for (const auto& row : k_layer_colors)
    if (row.rgb == rgb) return row.idml;
  return std::nullopt;
}

// [SECTION] Stroke types

namespace {

using Kind = doc::StrokeType::Kind;

struct StrokeKey {
  std::string_view key;
  Kind kind;
};

// The keys are reference names lower-cased with spaces and hyphens removed.
const StrokeKey k_stroke_keys[] = {
    {"wavy", doc::StrokeType::Wavy{}},
    {"dashed", doc::StrokeType::Dashed{}},
    {"dashed(3and2)", doc::StrokeType::Dashed{}},
    {"dashed(4and4)", doc::StrokeType::Dashed{}},
    {"canneddashed3x2", doc::StrokeType::Dashed{}},
    {"canneddashed4x4", doc::StrokeType::Dashed{}},
    {"dotted", doc::StrokeType::Dotted{}},
    {"japanesedots", doc::StrokeType::Dotted{}},
    {"canneddotted", doc::StrokeType::Dotted{}},
    {"thinthin", doc::StrokeType::ThinThin{}},
    {"thickthin", doc::StrokeType::ThickThin{}},
    {"thinthick", doc::StrokeType::ThinThick{}},
    {"thickthick", doc::StrokeType::ThickThick{}},
    {"thinthickthin", doc::StrokeType::ThinThickThin{}},
    {"thickthinthick", doc::StrokeType::ThickThinThick{}},
    {"straighthash", doc::StrokeType::Hashed{}},
    {"leftslanthash", doc::StrokeType::Hashed{}},
    {"rightslanthash", doc::StrokeType::Hashed{}},
};

// Any of the four prefixes reads as a named style, but `stroke_type_out` writes just the last, so
// "DottedStrokeStyle/X" comes back as "CustomStrokeStyle/X".
constexpr std::string_view k_style_prefixes[] = {"StripedStrokeStyle/", "DashedStrokeStyle/",
                                                 "DottedStrokeStyle/", "CustomStrokeStyle/"};

// The references written, by the index of the kind in `StrokeType::Kind`; "style" is written with
// its name.
constexpr std::string_view k_stroke_out[] = {
    "StrokeStyle/$ID/Solid",      "StrokeStyle/$ID/Dashed",        "StrokeStyle/$ID/Canned Dotted",
    "StrokeStyle/$ID/ThickThin",  "StrokeStyle/$ID/ThinThick",     "StrokeStyle/$ID/ThinThin",
    "StrokeStyle/$ID/ThickThick", "StrokeStyle/$ID/ThinThickThin", "StrokeStyle/$ID/ThickThinThick",
    "StrokeStyle/$ID/Wavy",       "StrokeStyle/$ID/Straight Hash", "StrokeStyle/$ID/Solid",
    "CustomStrokeStyle/",
};
// Checks the number of rows, not their order. A kind inserted in the middle of the variant needs
// its row at the same position, or the later kinds are written with the wrong reference.
static_assert(std::size(k_stroke_out) == std::variant_size_v<Kind>, "a stroke kind without a reference");

}  // namespace

doc::StrokeType stroke_type_in(std::string_view reference) {
  // 1. A stroke style of the document by its name.
  for (const std::string_view prefix : k_style_prefixes)
    if (reference.starts_with(prefix))
      return {doc::StrokeType::Style{base::unescape_name(reference.substr(prefix.size()))}};
  // 2. A built-in type by its last path step, loosely spelled.
  const auto slash = reference.rfind('/');
  // For example "StrokeStyle/$ID/Canned Dotted" leaves "Canned Dotted", which the loop below
  // reduces to "canneddotted". A reference without a slash is used whole.
  const std::string_view last = slash == std::string_view::npos ? reference : reference.substr(slash + 1);
  std::string key;
  key.reserve(last.size());
  for (const char c : last) {
    if (c == ' ' || c == '-') continue;
    key += base::ascii_lower(c);
  }
  // Rows carry only a default-built kind, so variants merge: the three hash spellings all give
  // `Hashed`, and the slant is not kept. "Solid" needs no row, being the fallback.
  for (const auto& row : k_stroke_keys)
    if (row.key == key) return {row.kind};
  return {doc::StrokeType::Solid{}};
}

std::string stroke_type_out(const doc::StrokeType& type) {
  const std::string_view reference = k_stroke_out[type.kind.index()];
  // `escape_name` here is the counterpart of `unescape_name` in `stroke_type_in`; changing one
  // side alone would break the round trip of style names.
  if (const auto* style = std::get_if<doc::StrokeType::Style>(&type.kind))
    return std::string(reference) + base::escape_name(style->name);
  return std::string(reference);
}

// [SECTION] Leading and nested styles

std::optional<doc::Leading> leading_in(std::string_view text) {
  // Compared before any trimming, unlike the number below, so "Auto" with spaces around it does
  // not count as automatic.
  if (text == "Auto") return doc::Leading::automatic();
  const auto value = xml::read_number(xml::trim(text));
  // An infinity or NaN must not become a point size: `num` would later write it as "0".
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return doc::Leading::points(*value);
}

// The pair is value first, type second, the reverse of `nested_until_out`; both halves are text,
// so mind the order when unpacking.
std::pair<std::string, std::string_view> leading_out(const doc::Leading& leading) {
  if (leading.kind == doc::LeadingKind::automatic) return {"Auto", "enumeration"};
  return {num(leading.value), "unit"};
}

namespace {

struct UntilName {
  doc::NestedUntilKind kind;
  std::string_view idml;
};
// Every kind but `chars`, which is written as a string.
constexpr UntilName k_until_names[] = {
    {doc::NestedUntilKind::sentences, "Sentence"},
    {doc::NestedUntilKind::words, "AnyWord"},
    {doc::NestedUntilKind::characters, "AnyCharacter"},
    {doc::NestedUntilKind::letters, "Letters"},
    {doc::NestedUntilKind::digits, "Digits"},
    {doc::NestedUntilKind::tab, "Tabs"},
    {doc::NestedUntilKind::forced_line_break, "ForcedLineBreak"},
    {doc::NestedUntilKind::em_space, "EmSpaces"},
    {doc::NestedUntilKind::en_space, "EnSpaces"},
    {doc::NestedUntilKind::dropcap, "Dropcap"},
};

}  // namespace

doc::NestedUntil nested_until_in(std::string_view type, std::string_view value) {
  // Tested before the trim because white space in a "string" value may itself be among the
  // characters that end the style.
  if (type == "string") return doc::NestedUntil::any_of(std::string(value));
  const std::string_view trimmed = xml::trim(value);
  for (const auto& row : k_until_names)
    if (row.idml == trimmed) return doc::NestedUntil::of(row.kind);
  return doc::NestedUntil::of(doc::NestedUntilKind::words);
}

std::pair<std::string_view, std::string> nested_until_out(const doc::NestedUntil& until) {
  if (until.kind == doc::NestedUntilKind::chars) return {"string", until.chars};
  for (const auto& row : k_until_names)
    if (row.kind == until.kind) return {"enumeration", std::string(row.idml)};
  // Reached only by a kind without a row. It matches the default that `nested_until_in` gives an
  // unknown name.
  return {"enumeration", "AnyWord"};
}

// [SECTION] Separators

std::string toc_separator_in(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "^" at the very end has no partner to form a code with, so it is copied like any ordinary
    // character. This test also keeps the read of `text[i + 1]` in range.
    if (text[i] != '^' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    if (next == '^')
      out += '^';
    else if (next == 't' || next == 'y')
      out += '\t';
    else
      out.append({'^', next});
    // Codes are consumed as pairs from the left, so "^^t" gives "^" and then a plain "t", not a
    // tab.
    ++i;
  }
  return out;
}

std::string toc_separator_out(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass does both replacements, so the "^" written for a tab is not doubled. A "^" followed
  // by a tab becomes "^^^t", which `toc_separator_in` reads back as the same two characters.
  for (const char c : text) {
    if (c == '^')
      out += "^^";
    else if (c == '\t')
      out += "^t";
    else
      out += c;
  }
  return out;
}

std::string list_text_out(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // "^" is left single here, unlike in `toc_separator_out`, so caret codes already in the text
  // pass through unchanged.
  for (const char c : text) {
    if (c == '\t')
      out += "^t";
    else
      out += c;
  }
  return out;
}

}  // namespace vt::idml::values
