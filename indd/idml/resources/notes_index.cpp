/*
 * Produces the footnote options as a node and the index options as a list of attributes. Each has
 * two routes: values taken from the model when the options exist, or a set of defaults when the
 * pointer is null. Footnote helpers fill two lists side by side, plain attributes and typed
 * properties, which `footnote_option` joins at the end. Index styles are looked up by name among
 * the document's styles, and the title and entry separator of a document without index options
 * follow from its editions. Output order is the order of the appends.
 */
#include "indd/idml/resources/notes_index.h"

#include <array>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::resources {

namespace {

using values::Node;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using model::prefs::FootnoteOptions;
using model::prefs::IndexOptions;
using model::prefs::NoteRule;

std::string boolean(bool b) { return b ? "true" : "false"; }

Node property(std::string name, std::string type, std::string value) {
  Node n;
  n.name = std::move(name);
  n.attributes = {{"type", std::move(type)}};
  n.text = std::move(value);
  return n;
}

// Linear search by code; an unlisted code gives nothing, and `rule_props` then writes no "Type"
// property for the rule.
std::optional<std::string_view> stroke_name(std::uint32_t code) {
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 16> k_names = {{
      {23081, "Solid"},          {23082, "Dashed"},        {23095, "Canned Dashed 4x4"}, {23096, "Canned Dashed 3x2"},
      {23097, "Canned Dotted"},  {23098, "Wavy"},          {23099, "Straight Hash"},     {23100, "Right Slant Hash"},
      {23102, "White Diamond"},  {23103, "Japanese Dots"}, {45060, "ThinThin"},          {45061, "ThinThick"},
      {45062, "ThickThin"},      {45063, "ThickThick"},    {45065, "ThickThinThick"},    {45082, "Triple_Stroke"},
  }};
  for (const auto& [c, name] : k_names)
    if (c == code) return name;
  return std::nullopt;
}

// Writes the plain half of a rule. The prefix keeps the two rules apart: "Rule" yields "RuleTint",
// "ContinuingRule" yields "ContinuingRuleTint".
void rule_attrs(Pairs& out, std::string_view prefix, const NoteRule& r) {
  out.emplace_back(fmt::format("{}On", prefix), boolean(r.on));
  out.emplace_back(fmt::format("{}LineWeight", prefix), format::num(r.line_weight));
  out.emplace_back(fmt::format("{}Tint", prefix), format::num(r.tint));
  out.emplace_back(fmt::format("{}GapTint", prefix), format::num(r.gap_tint));
  out.emplace_back(fmt::format("{}LeftIndent", prefix), format::num(r.left_indent));
  out.emplace_back(fmt::format("{}Width", prefix), format::num(r.width));
  out.emplace_back(fmt::format("{}Offset", prefix), format::num(r.offset));
}

// Writes the referenced half of a rule: stroke style and two colours. Each is looked up on its
// own, so a missing swatch drops just that one property and the others still appear.
void rule_props(const Writer& w, std::vector<Node>& out, std::string_view prefix, const NoteRule& r) {
  if (const auto name = stroke_name(r.stroke_type))
    out.push_back(property(fmt::format("{}Type", prefix), "object", fmt::format("StrokeStyle/$ID/{}", *name)));
  const auto& refs = w.document.swatch_refs;
  if (const auto it = refs.find(r.color); it != refs.end()) out.push_back(property(fmt::format("{}Color", prefix), "object", it->second));
  if (const auto it = refs.find(r.gap_color); it != refs.end())
    out.push_back(property(fmt::format("{}GapColor", prefix), "object", it->second));
}

// The returned view outlives the table only because callers fill the table with string literals.
// They pass temporary arrays, so views into other storage would dangle.
template <std::size_t N>
std::optional<std::string_view> code_name(std::uint32_t code, const std::array<std::pair<std::uint32_t, std::string_view>, N>& table) {
  for (const auto& [c, name] : table)
    if (c == code) return name;
  return std::nullopt;
}

// Adds nothing for an empty value, so callers can pass a failed lookup straight on.
void enumeration(std::vector<Node>& out, std::string name, std::optional<std::string_view> value) {
  if (value) out.push_back(property(std::move(name), "enumeration", std::string(*value)));
}

// Values held in `rules` are written only when that part is present; the others are written
// regardless, apart from "EosPlacement", which has its own optional. Attributes and properties go
// to separate lists, so the two can be filled in any interleaving.
void from_model(const Writer& w, const FootnoteOptions& o, Pairs& attrs, std::vector<Node>& props) {
  const std::optional<model::prefs::FootnoteRules>& rules = o.rules;
  // Needs a major version of 12 or more, the rules, and a stored straddling value; if one is
  // missing, the attribute is left out.
  if (w.document.major > 11 && rules && rules->straddling) attrs.emplace_back("EnableStraddling", boolean(*rules->straddling));
  attrs.emplace_back("StartAt", fmt::format("{}", o.start_at));
  attrs.emplace_back("Prefix", o.prefix);
  attrs.emplace_back("Suffix", o.suffix);
  attrs.emplace_back("FootnoteTextStyle", w.style_ref(o.text_style, true));
  attrs.emplace_back("FootnoteMarkerStyle", w.style_ref(o.marker_style, false));
  attrs.emplace_back("SeparatorText", o.separator_text);
  attrs.emplace_back("SpaceBetween", format::num(o.space_between));
  attrs.emplace_back("Spacer", format::num(o.spacer));
  if (rules) attrs.emplace_back("FootnoteMinimumFirstBaselineOffset", format::num(rules->min_first_baseline));
  if (o.eos_placement) attrs.emplace_back("EosPlacement", boolean(*o.eos_placement));
  if (rules) {
    attrs.emplace_back("NoSplitting", boolean(rules->no_splitting));
    rule_attrs(attrs, "Rule", rules->rule);
    rule_attrs(attrs, "ContinuingRule", rules->continuing_rule);
  }
  // The table size is spelled out because it can't be deduced from a braced list.
  enumeration(props, "FootnoteNumberingStyle",
              code_name<3>(o.numbering_style, {{{51719, "Arabic"}, {51722, "Symbols"}, {51800, "Asterisks"}}}));
  enumeration(props, "RestartNumbering", code_name<2>(o.restart, {{{0, "DontRestart"}, {1, "PageRestart"}}}));
  enumeration(props, "ShowPrefixSuffix",
              code_name<3>(o.show_prefix_suffix, {{{0, "NoPrefixSuffix"}, {1, "PrefixSuffixReference"}, {3, "PrefixSuffixBoth"}}}));
  // The position is spread over two codes that count only as a pair: 0 and 1 give "RubyMarker", 1
  // and 0 give "SuperscriptMarker". Other pairs, such as 1 and 1, leave the property out.
  std::optional<std::string_view> marker;
  if (o.marker_positioning == 0 && o.marker_positioning_b == 0) marker = "NormalMarker";
  if (o.marker_positioning == 0 && o.marker_positioning_b == 1) marker = "RubyMarker";
  if (o.marker_positioning == 1 && o.marker_positioning_b == 0) marker = "SuperscriptMarker";
  enumeration(props, "MarkerPositioning", marker);
  if (rules) {
    rule_props(w, props, "Rule", rules->rule);
    rule_props(w, props, "ContinuingRule", rules->continuing_rule);
  }
}

// Defaults for a document without footnote options. Swatches and styles are named directly instead
// of being looked up, so the result depends on nothing but the major version.
void fixed(const Writer& w, Pairs& attrs, std::vector<Node>& props) {
  if (w.document.major > 11) attrs.emplace_back("EnableStraddling", "true");
  attrs.insert(attrs.end(), {{"FootnoteTextStyle", "ParagraphStyle/$ID/NormalParagraphStyle"},
                             {"StartAt", "1"},
                             {"Prefix", ""},
                             {"Suffix", ""},
                             {"FootnoteMarkerStyle", "CharacterStyle/$ID/[No character style]"},
                             {"SeparatorText", "\t"},
                             {"SpaceBetween", "0"},
                             {"Spacer", "0"},
                             {"FootnoteMinimumFirstBaselineOffset", "0"},
                             {"EosPlacement", "false"},
                             {"NoSplitting", "false"}});
  for (const std::string_view prefix : {"Rule", "ContinuingRule"}) {
    // The two default rules differ only in width, 72 against 288. Members not named here keep the
    // defaults of `NoteRule`.
    NoteRule r{.on = true, .line_weight = 1, .tint = 100, .gap_tint = 100, .width = prefix == "Rule" ? 72.0 : 288.0};
    rule_attrs(attrs, prefix, r);
  }
  enumeration(props, "FootnoteNumberingStyle", "Arabic");
  enumeration(props, "RestartNumbering", "DontRestart");
  enumeration(props, "ShowPrefixSuffix", "NoPrefixSuffix");
  enumeration(props, "MarkerPositioning", "SuperscriptMarker");
  for (const std::string_view prefix : {"Rule", "ContinuingRule"}) {
    props.push_back(property(fmt::format("{}Type", prefix), "object", "StrokeStyle/$ID/Solid"));
    props.push_back(property(fmt::format("{}Color", prefix), "object", "Color/Black"));
    props.push_back(property(fmt::format("{}GapColor", prefix), "object", "Swatch/None"));
  }
}

// Replaces each en dash, three bytes in UTF-8, with the two characters "^=". For "a–b" the "a" is
// copied, the match at 1 appends "^=" and moves to 4, and "b" follows, giving "a^=b". Other bytes
// are copied one at a time, which keeps other multi-byte characters whole.
std::string en_dashes_as_code(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with("\xE2\x80\x93")) {
      out += "^=";
      at += 3;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// Several editions share a title, and the non-ASCII ones are spelled as UTF-8 bytes. Editions
// without a case give nothing, which `language_attrs` uses to choose its next step.
std::optional<std::string_view> title_of(Edition e) {
  switch (e) {
    case Edition::english:
    case Edition::french:
    case Edition::german:
    case Edition::dutch: return "Index";
    case Edition::italian: return "Indice";
    case Edition::korean: return "\xEC\x83\x89\xEC\x9D\xB8";
    case Edition::japanese:
    case Edition::chinese: return "\xE7\xB4\xA2\xE5\xBC\x95";
    case Edition::czech: return "Rejst\xC5\x99\xC3\xADk";
    case Edition::portuguese: return "\xC3\x8Dndice";
    case Edition::russian: return "\xD0\xA3\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C";
    default: return std::nullopt;
  }
}

constexpr std::string_view k_ideographic_comma = "\xE3\x80\x81";

/// Title and entry separator of a document without index options, from the editions it was saved by.
void language_attrs(const Writer& w, Pairs& out) {
  const Edition saving = w.saving_edition();
  const Edition found = w.edition();
  const auto separator = [&](bool japanese) { out.emplace_back("BetweenEntriesSeparator", japanese ? k_ideographic_comma : "; "); };
  // The saving edition comes first and alone decides the title here. The found edition takes
  // precedence for the separator: saving Japanese with none found gives the ideographic comma, but
  // saving Japanese with English found gives "; ".
  if (const auto title = title_of(saving)) {
    out.emplace_back("Title", *title);
    separator(found == Edition::japanese || (found == Edition::none && saving == Edition::japanese));
    return;
  }
  // Reached only when the saving edition has no title, so the found edition supplies both values.
  if (found != Edition::none) {
    std::optional<std::string_view> title;
    // Compares enumerator values, so the order of `Edition` matters: an edition placed after
    // `chinese` gets no title here, though its separator is still written.
    if (static_cast<std::uint8_t>(found) <= static_cast<std::uint8_t>(Edition::chinese)) title = title_of(found);
    // This one writer value suppresses the English title but not the separator.
    if (found == Edition::english && w.document.writer_value && *w.document.writer_value == 0x0101) title.reset();
    if (title) out.emplace_back("Title", *title);
    separator(found == Edition::japanese);
    return;
  }
  // With no title and no found edition, an unknown saving edition still gets a separator; for
  // other values neither attribute is written.
  if (saving == Edition::unknown) separator(false);
}

}  // namespace

// A null pointer selects the fixed defaults. Properties are gathered separately and attached under
// one "Properties" child, which is left out when there are none.
Node footnote_option(const Writer& w, const FootnoteOptions* options) {
  Node node;
  node.name = "FootnoteOption";
  std::vector<Node> props;
  if (options)
    from_model(w, *options, node.attributes, props);
  else
    fixed(w, node.attributes, props);
  if (!props.empty()) {
    Node& holder = node.children.emplace_back();
    holder.name = "Properties";
    holder.children = std::move(props);
  }
  return node;
}

// Returns the first style, in the order of the document's style map, that has the right kind and
// name. Without a match it returns the built-in "no style" reference of that kind, so the result
// always names a style.
std::string index_style(const Writer& w, const model::prefs::Flagged& name, bool paragraph) {
  const std::string wanted = model::prefs::style_name(name);
  for (const auto& [uid, style] : w.document.styles) {
    if (style.paragraph != paragraph) continue;
    // Built-in styles are compared by their key, others by their stored name, so the wanted name
    // must be in the matching form.
    if ((style.builtin ? object::builtin_key(style.name) : style.name) != wanted) continue;
    // A style inside a group is passed over even if its name matches, and the search goes on,
    // since the wanted name carries no group path.
    if (const auto g = w.group_paths.find(uid); g != w.group_paths.end() && !g->second.empty()) continue;
    return w.style_ref(uid, paragraph);
  }
  return paragraph ? "ParagraphStyle/$ID/[No paragraph style]" : "CharacterStyle/$ID/[No character style]";
}

Pairs index_options(const Writer& w, const IndexOptions* options) {
  Pairs out;
  // "Title" and "BetweenEntriesSeparator" are missing from this list because `language_attrs`
  // appends them, or leaves them out, according to the editions.
  if (!options) {
    const std::string none_p = "ParagraphStyle/$ID/[No paragraph style]", none_c = "CharacterStyle/$ID/[No character style]";
    out = {{"TitleStyle", none_p},
           {"ReplaceExistingIndex", "true"},
           {"IncludeBookDocuments", "false"},
           {"IncludeHiddenEntries", "false"},
           {"IndexFormat", "NestedFormat"},
           {"IncludeSectionHeadings", "true"},
           {"IncludeEmptyIndexSections", "false"},
           {"Level1Style", none_p},
           {"Level2Style", none_p},
           {"Level3Style", none_p},
           {"Level4Style", none_p},
           {"SectionHeadingStyle", none_p},
           {"PageNumberStyle", none_c},
           {"CrossReferenceStyle", none_c},
           {"CrossReferenceTopicStyle", none_c},
           {"FollowingTopicSeparator", "  "},
           {"PageRangeSeparator", "^="},
           {"BetweenPageNumbersSeparator", ", "},
           {"BeforeCrossReferenceSeparator", ". "},
           {"EntryEndSeparator", ""}};
    language_attrs(w, out);
    return out;
  }
  const IndexOptions& o = *options;
  const auto& sep = o.separators;
  // Separators are read by position, so the indices must follow the model's order, not the order
  // of the attributes. Only the page range separator has its en dashes turned into the "^=" code,
  // the same form the defaults use.
  out = {{"Title", o.title},
         {"TitleStyle", index_style(w, o.title_style, true)},
         {"ReplaceExistingIndex", boolean(o.replace_existing)},
         {"IncludeBookDocuments", boolean(o.include_hidden)},
         {"IncludeSectionHeadings", boolean(o.include_section_headings)},
         {"FollowingTopicSeparator", sep[0]},
         {"BetweenPageNumbersSeparator", sep[1]},
         {"BetweenEntriesSeparator", sep[2]},
         {"BeforeCrossReferenceSeparator", sep[3]},
         {"PageRangeSeparator", en_dashes_as_code(sep[4])},
         {"EntryEndSeparator", sep[5]}};
  static constexpr std::array<std::string_view, 8> k_levels = {"Level1Style",         "Level2Style",        "Level3Style",
                                                               "Level4Style",         "SectionHeadingStyle", "PageNumberStyle",
                                                               "CrossReferenceStyle", "CrossReferenceTopicStyle"};
  // The names run parallel to `o.styles`, which must hold at least eight entries. Positions 0 to 4
  // are paragraph styles and 5 to 7 character styles: "SectionHeadingStyle" at 4 is looked up
  // among paragraph styles, "PageNumberStyle" at 5 among character styles. Reordering the names
  // would break both the pairing and this split.
  for (std::size_t i = 0; i < k_levels.size(); ++i) out.emplace_back(k_levels[i], index_style(w, o.styles[i], i < 5));
  return out;
}

}  // namespace vt::indd::idml::resources
