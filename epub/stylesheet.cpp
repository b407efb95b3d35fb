/*
 * Turns a document's styles into CSS and into the element and class that text in each style is
 * written with. Every style name is first slugged into a class unique within its kind, and
 * `export_mapping` then settles the final class, letting an export tag overrule the slug.
 * `stylesheet_with` passes that class through `class_selector` to head each rule, so markup that
 * takes its classes from the same mapping meets the rule meant for it. Local formatting of a run
 * bypasses the sheet and becomes inline declarations through `override_css`.
 */
#include "epub/stylesheet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "color/color.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "epub/ascii_internal.h"
#include "epub/markup.h"

namespace vt::epub {
namespace {

/// A number with exactly three decimals, the same in every locale; what is not finite writes 0.
std::string decimals3(double v) {
  if (!std::isfinite(v)) v = 0;
  // The largest double has 309 digits before the point; with a sign, the point and three decimals
  // that makes 314 characters, so 400 hold every finite value.
  std::array<char, 400> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 3);
  std::string out = ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0.000");
  // A small negative such as -0.0004 rounds to "-0.000"; dropping the sign writes it like any
  // other zero.
  if (out == "-0.000") out.erase(0, 1);
  return out;
}

/// "color: #rrggbb;" of the swatch at the tint; empty when it does not resolve.
std::string color_declaration(const doc::Document& doc, std::string_view swatch, float tint) {
  const std::optional<color::Color> c = doc.resolve_color(swatch, tint);
  if (!c) return {};
  const std::array<std::uint8_t, 4> rgba = c->to_rgba8(1.0f);
  return fmt::format("color: #{:02x}{:02x}{:02x};", rgba[0], rgba[1], rgba[2]);
}

/// The declarations joined as the sheet writes them: each followed by one blank.
void add(std::string& out, std::string_view declaration) {
  // Skipping empty text lets callers pass on a colour that did not resolve without leaving a stray
  // blank.
  if (declaration.empty()) return;
  out += declaration;
  out += ' ';
}

/// What a character style or a run's overrides say themselves: bold and italic from the font style
/// name, and the fill colour (at tint 1 when the tint is not set).
void add_font_style_words(std::string& out, const doc::CharAttrs& attrs) {
  const std::string* style = attrs.font_style();
  if (!style) return;
  // The words are searched inside the lowered name, so "Bold Italic" adds both declarations and
  // "Semibold" counts as bold.
  const std::string lower = base::ascii_lowered(*style);
  if (lower.find("bold") != std::string::npos) add(out, "font-weight: bold;");
  if (lower.find("italic") != std::string::npos) add(out, "font-style: italic;");
}

void add_fill(std::string& out, const doc::Document& doc, const doc::CharAttrs& attrs) {
  const std::string* fill = attrs.fill();
  if (!fill) return;
  const float* tint = attrs.fill_tint();
  add(out, color_declaration(doc, *fill, tint ? *tint : 1.0f));
}

// CSS knows no spine, so the two spine alignments take a fixed side. The four justified kinds
// differ only in their last line, which is not carried over.
std::string_view text_align(doc::Align a) {
  switch (a) {
    case doc::Align::center: return "center";
    case doc::Align::right:
    case doc::Align::away_from_spine: return "right";
    case doc::Align::left_justified:
    case doc::Align::center_justified:
    case doc::Align::right_justified:
    case doc::Align::fully_justified: return "justify";
    case doc::Align::left:
    case doc::Align::towards_spine: break;
  }
  return "left";
}

bool element_of(std::string_view tag, std::span<const std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), tag) != allowed.end();
}

constexpr std::array<std::string_view, 13> k_para_tags{"p",  "h1",  "h2",  "h3",  "h4",    "h5",        "h6",
                                                       "li", "pre", "div", "aside", "blockquote", "figcaption"};
constexpr std::array<std::string_view, 12> k_char_tags{"b",    "i",    "q",    "em",   "sub",   "sup",
                                                       "span", "code", "mark", "cite", "small", "strong"};

// These selectors name elements only, so a style's class rule outranks them. A paragraph exported
// as h1 therefore takes its size and margins from its style, not from the browser's heading
// defaults.
constexpr std::string_view k_base_rules =
    "body { margin: 0 5%; font-size: 1em; }\n"
    "figure { margin: 1em 0; text-align: center; }\n"
    "figure img { max-width: 100%; }\n"
    "h1, h2, h3 { font-size: inherit; margin: 0; }\n";

}  // namespace

// Names that slug to "note", "note-2" and "note" get "note", "note-2" and "note-3": the third
// finds both its slug and the "-2" form taken and counts on.
ClassMap class_names(std::span<const std::string_view> names) {
  ClassMap map;
  std::set<std::string, std::less<>> taken;
  for (const std::string_view name : names) {
    const std::string base = slug(name);
    std::string candidate = base;
    for (std::size_t n = 2; taken.contains(candidate); ++n) candidate = fmt::format("{}-{}", base, n);
    taken.insert(candidate);
    map.insert_or_assign(std::string(name), std::move(candidate));
  }
  return map;
}

ClassMap para_classes(const doc::Styles& styles) {
  // The views point into `styles` and are needed only during this call, since `class_names` copies
  // each name into its map.
  std::vector<std::string_view> names;
  for (const doc::ParagraphStyle& s : styles.paragraph) names.push_back(s.name);
  return class_names(names);
}

ClassMap char_classes(const doc::Styles& styles) {
  std::vector<std::string_view> names;
  for (const doc::CharacterStyle& s : styles.character) names.push_back(s.name);
  return class_names(names);
}

// Only the element depends on `in_figure`; the class comes out the same either way, which is why
// the sheet can ask with `InFigure::no` for every style.
Mapping export_mapping(const doc::Styles& styles, std::string_view name, bool is_character, const ClassMap& classes,
                       InFigure in_figure) {
  // 1.
  const doc::ExportTag* tag = styles.export_tag(name, is_character);
  Mapping m;
  // 2. A caption outside a figure is not valid XHTML: it stays a paragraph of its class.
  if (is_character) m.tag = tag && element_of(tag->tag, k_char_tags) ? tag->tag : "span";
  else m.tag = tag && element_of(tag->tag, k_para_tags) ? tag->tag : "p";
  if (m.tag == "figcaption" && in_figure == InFigure::no) m.tag = "p";
  // 3.
  std::string_view chosen;
  // `chosen` is only a view, so a freshly made slug needs this string to own it until the loop
  // below has read it.
  std::string slugged;
  // A class named by the export tag is not made unique: two styles that name the same one share
  // it, and the later rule wins where they differ.
  if (tag && !tag->class_name.empty()) chosen = tag->class_name;
  else if (const auto it = classes.find(name); it != classes.end()) chosen = it->second;
  else chosen = slugged = slug(name);
  // 4.
  for (std::size_t at = 0; at < chosen.size();) {
    const base::utf8::Decoded d = base::utf8::decode(chosen, at);
    at += d.length;
    // Both ends of the range are dropped too. A class made only of such characters ends up empty,
    // and the sheet then writes no rule for it.
    if (valid_xml_char(d.code_point) && !(d.code_point >= 0xE000 && d.code_point <= 0xE1FF))
      base::utf8::encode(d.code_point, m.class_name);
  }
  return m;
}

// Several classes are joined without a blank, so the selector matches an element that bears all of
// them. For "-5a" the hyphen is copied, the 5 after it is escaped and the letter copied, giving
// ".-\35 a".
std::optional<std::string> class_selector(std::string_view class_attr) {
  std::string out;
  // These are the characters at which HTML splits a class attribute; a no-break space stays part
  // of the name.
  const auto space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  for (std::size_t at = 0; at < class_attr.size();) {
    if (space(class_attr[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < class_attr.size() && !space(class_attr[end])) ++end;
    const std::string_view piece = class_attr.substr(at, end - at);
    at = end;
    out += '.';
    // Counts characters, not bytes, because the digit rules below ask for the first and second
    // character.
    std::size_t position = 0;
    for (std::size_t i = 0; i < piece.size(); ++position) {
      const base::utf8::Decoded d = base::utf8::decode(piece, i);
      i += d.length;
      const char32_t c = d.code_point;
      const bool letter = detail::ascii_letter(c) || c == '_';
      const bool digit = detail::ascii_digit(c);
      // An identifier may not start with a digit, nor with "-" and a digit, nor be "-" alone.
      const bool copied = c > 0x7F || letter || (c == '-' && piece != "-") ||
                          (digit && position != 0 && !(position == 1 && piece.front() == '-'));
      // The blank after an escape ends it; without it a following letter such as "c" would be read
      // as one more hex digit.
      if (copied) base::utf8::encode(c, out);
      else out += fmt::format("\\{:x} ", static_cast<std::uint32_t>(c));
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A setting the run does not override comes back as null and adds nothing, and neither does an
// underline that is set to false.
std::string override_css(const doc::Document& doc, const doc::CharAttrs& overrides) {
  std::string out;
  // 1.
  add_font_style_words(out, overrides);
  // 2.
  add_fill(out, doc, overrides);
  // 3.
  if (const bool* underline = overrides.underline(); underline && *underline) add(out, "text-decoration: underline;");
  // 4.
  if (const doc::Capitalization* caps = overrides.capitalization(); caps && *caps == doc::Capitalization::all_caps)
    add(out, "text-transform: uppercase;");
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string stylesheet_with(const doc::Document& doc, const GenericFamilies& generic_families,
                            std::span<const FontView> fonts) {
  std::string out;
  // 1.
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const WeightStyle ws = css_weight_style(fonts[i].style);
    out += fmt::format("@font-face {{ font-family: \"{}\"; src: url(\"{}\"); font-weight: {}; font-style: {}; }}\n",
                       css_string(fonts[i].family), font_file(i, fonts[i]).path, ws.weight, ws.style);
  }
  // 2.
  out += k_base_rules;
  // 3.
  const doc::Styles& styles = *doc.styles;
  // The size of this style stands for 1em throughout the sheet.
  double base = styles.resolve_para_style("[Basic Paragraph]").second.size;
  // Written as a negated comparison so that NaN is caught as well as zero, negative and tiny sizes
  // before anything is divided by it.
  if (!(base >= 1.0)) base = 1.0;
  // With a base of 12 points, 18 points become 1.500.
  const auto em = [&](double points) { return decimals3(points / base); };
  // 4.
  const ClassMap paras = para_classes(styles);
  for (const doc::ParagraphStyle& style : styles.paragraph) {
    // The style still holds its class in the map, so leaving out its rule shifts no other name.
    if (style.name == "[No Paragraph Style]") continue;
    const std::optional<std::string> selector =
        class_selector(export_mapping(styles, style.name, false, paras, InFigure::no).class_name);
    if (!selector) continue;
    const auto [p, c] = styles.resolve_para_style(style.name);
    std::string d;
    add(d, fmt::format("text-align: {};", text_align(p.align)));
    // Leading in points becomes a factor of the font size: 18 over 12 gives 1.500. Sizes below 1
    // divide as 1.
    const double line_height =
        c.leading.kind == doc::LeadingKind::points ? c.leading.value / std::max(c.size, 1.0) : p.auto_leading;
    // The four margins follow the CSS order top, right, bottom, left.
    add(d, fmt::format("margin: {}em {}em {}em {}em; text-indent: {}em; line-height: {};", em(p.space_before),
                       em(p.right_indent), em(p.space_after), em(p.left_indent), em(p.first_line_indent),
                       decimals3(line_height)));
    // "manual" still lets a word break at a soft hyphen in the text.
    add(d, p.hyphenate ? "hyphens: auto; -webkit-hyphens: auto;" : "hyphens: manual;");
    add(d, fmt::format("font-family: \"{}\", {};", css_string(c.font_family),
                       generic_family(c.font_family, generic_families)));
    const WeightStyle ws = css_weight_style(c.font_style);
    add(d, fmt::format("font-weight: {}; font-style: {};", ws.weight, ws.style));
    add(d, fmt::format("font-size: {}em;", em(c.size)));
    if (c.tracking != 0) add(d, fmt::format("letter-spacing: {}em;", decimals3(c.tracking / 1000)));
    if (c.capitalization == doc::Capitalization::small_caps ||
        c.capitalization == doc::Capitalization::open_type_all_small_caps)
      add(d, "font-variant: small-caps;");
    else if (c.capitalization == doc::Capitalization::all_caps)
      add(d, "text-transform: uppercase;");
    // Both lines have to stand in one declaration, since a second `text-decoration` would replace
    // the first.
    if (c.underline && c.strikethrough) add(d, "text-decoration: underline line-through;");
    else if (c.underline) add(d, "text-decoration: underline;");
    else if (c.strikethrough) add(d, "text-decoration: line-through;");
    add(d, color_declaration(doc, c.fill, c.fill_tint));
    // `add` has left a blank after the last declaration, so the closing brace needs none of its
    // own.
    out += fmt::format("{} {{ {}}}\n", *selector, d);
  }
  // 5. A character style's own settings only: what it inherits comes with its paragraph's rule.
  const ClassMap chars = char_classes(styles);
  for (const doc::CharacterStyle& style : styles.character) {
    if (style.name == "[None]") continue;
    const std::optional<std::string> selector =
        class_selector(export_mapping(styles, style.name, true, chars, InFigure::no).class_name);
    if (!selector) continue;
    std::string d;
    add_font_style_words(d, style.chars);
    add_fill(d, doc, style.chars);
    // A style that sets no size leaves it out, so the run keeps the size of its paragraph.
    if (const double* size = style.chars.size()) add(d, fmt::format("font-size: {}em;", em(*size)));
    out += fmt::format("{} {{ {}}}\n", *selector, d);
  }
  return out;
}

}  // namespace vt::epub
