/*
 * Writes one paragraph or character style as an XML element, with attributes first, then
 * properties, then export tag maps. Stored values are converted before the element is opened, and
 * defaults come later and fill only names not yet taken. The path splits on whether the style is a
 * root: a root takes the root defaults, while any other style adds its shortcuts, version defaults
 * and preview colour. Both paths collect default property nodes that are finally written together
 * with the style's own properties.
 */
#include "indd/idml/styles/text_style.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/model/style.h"

namespace vt::indd::idml::styles {

namespace {

using model::style::Style;

constexpr std::uint32_t k_nested_styles = 0x1B75;
constexpr std::uint32_t k_line_styles = 0x1BBB;
constexpr std::uint32_t k_grep_styles = 0x1BBA;
/// How many styles of a based-on chain the empty-styles answer looks at; chains may be cyclic.
constexpr int k_chain_limit = 32;

void attrs_missing(vt::idml::xml::Xml& x, const values::Attrs& attrs) {
  // Only views are built, so the strings of the argument have to last until the call returns.
  std::vector<std::pair<std::string_view, std::string_view>> views(attrs.begin(), attrs.end());
  x.attrs_missing(views);
}

/// "false" when the first style of the chain that sets `code` holds a list with entries.
std::string_view empty_styles(const Writer& w, const Style& style, std::uint32_t code) {
  const Style* s = &style;
  for (int looked = 0; s && looked < k_chain_limit; ++looked) {
    // The nearest style that sets the code decides, even with an empty list: a style holding an
    // empty list answers "true" although its base may hold entries. Running out of bases, or
    // reaching the limit, also answers "true".
    if (const model::attrs::Value* v = s->attrs.get(code)) {
      const auto* list = std::get_if<model::attrs::v::Styles>(&v->v);
      return list && list->count != 0 ? "false" : "true";
    }
    if (!s->based_on) break;
    const auto it = w.document.styles.find(*s->based_on);
    s = it == w.document.styles.end() ? nullptr : &it->second;
  }
  return "true";
}

bool at_least(std::uint32_t major, std::uint32_t minor, std::pair<std::uint32_t, std::uint32_t> min) {
  // The minor number counts only when the majors are equal: against 10.1, version 11.0 passes and
  // 10.0 fails.
  return major > min.first || (major == min.first && minor >= min.second);
}

}  // namespace

bool root_text_style(const Style& style) {
  // All three conditions are needed; a built-in style with such a name that has a base is written
  // like an ordinary style.
  return style.builtin && !style.based_on && style.name.starts_with("[No ");
}

void root_lists(std::vector<attrs::Property>& properties, std::uint32_t major) {
  if (major >= 8) return;
  std::erase_if(properties, [](const attrs::Property& p) {
    const auto* records = std::get_if<attrs::Records>(&p.value);
    return p.name == "TabList" && records && records->empty();
  });
}

ShortcutTexts style_shortcut(const Style& style, std::optional<std::uint16_t> platform) {
  if (!style.shortcut) return {};
  const std::uint32_t word = style.shortcut->key;
  // A stored key of zero gives explicit zero texts, unlike a style with no shortcut record, which
  // gives no texts at all.
  if (word == 0) return {"0 0", "0 0 0"};
  // The upper half of the word is the class and the lower half the key: 0x80000041 splits into
  // 0x8000 and 65. With modifier bytes 1 and 2, combined to 258, the extended text becomes "258 65
  // 1".
  const std::uint32_t key_class = word >> 16, key = word & 0xFFFF;
  const unsigned modifiers = (unsigned{style.shortcut->modifiers[0]} << 8) | style.shortcut->modifiers[1];
  if (key_class == 0x8000) return {"0 0", fmt::format("{} {} 1", modifiers, key)};
  if (key_class == 0xC000 && key >= '0' && key <= '9') {
    std::optional<std::string> first;
    // The Mac OS key codes skip one number after the digit 7: '7' (55) gives 89 and '8' (56) gives
    // 91. On Windows '7' gives 103. With another platform, or none, the first text stays empty.
    if (platform == 0) first = fmt::format("{} {}", modifiers, key + (key <= '7' ? 0x22 : 0x23));
    else if (platform == 3) first = fmt::format("{} {}", modifiers, key + 0x30);
    return {first, "0 0 0"};
  }
  return {};
}

std::vector<std::pair<std::string, std::string>> export_flags(const std::optional<model::style::StyleExport>& e,
                                                              const Writer& w, bool text_style) {
  struct Flag {
    std::string_view name;
    std::pair<std::uint32_t, std::uint32_t> since;
  };
  static constexpr Flag k_flags[] = {{"SplitDocument", {10, 1}}, {"EmitCss", {10, 1}}, {"IncludeClass", {13, 0}}};
  static constexpr std::uint16_t k_defaults[] = {0, 1, 1};
  // Without stored settings the defaults apply, which is "false" for the first flag and "true" for
  // the others. Names, defaults and stored flags are matched by position, so their order must stay
  // the same.
  const std::span<const std::uint16_t> flags = e ? std::span<const std::uint16_t>(e->flags) : std::span(k_defaults);
  const auto& d = w.document;
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < std::min(flags.size(), std::size(k_flags)); ++i) {
    const Flag& f = k_flags[i];
    // A document in an older format still gets a flag when the program version that saved it knew
    // the flag: format 8.0 saved by 13.0 carries all three for a text style.
    const bool saved_late = d.writer_version && at_least(d.writer_version->first, d.writer_version->second, f.since);
    if (!at_least(d.major, d.minor, f.since) && !saved_late) continue;
    if (i == 0 && !text_style) continue;
    // Only 0 and 1 have a text, so a flag with a larger value is left out.
    if (flags[i] > 1) continue;
    out.emplace_back(f.name, flags[i] ? "true" : "false");
  }
  return out;
}

void style_element(const Writer& w, vt::idml::xml::Xml& x, const Style& style, std::string_view element) {
  const auto& d = w.document;
  const bool root = root_text_style(style);
  // 1.–4.
  const std::string name = w.grouped_name(style.uid, style.name, style.builtin);
  mapping::TextAttrs mapped = mapping::text_attrs_of(w, style.attrs, !style.paragraph);
  if (style.paragraph) std::erase_if(mapped.attributes, [](const auto& a) { return a.first == "KerningValue"; });
  if (root) {
    // These removals come before the style's own names are collected below, so that a removed
    // property is not reported to the root defaults as one the style writes itself.
    std::erase_if(mapped.properties, [](const attrs::Property& p) { return p.name == "AllNestedStyles"; });
    root_lists(mapped.properties, d.major);
  }
  // 5.–6.
  // As `style_ref` names a style of the document, and a generated root style alike.
  x.start(element).attr("Self", fmt::format("{}/{}", element, base::escape_name(name))).attr("Name", name);
  // A paragraph style without a next style names itself.
  if (style.paragraph && !root) x.attr("NextStyle", w.style_ref(style.next_style.value_or(style.uid), true));
  // 7.–9.
  for (const auto& [n, v] : mapped.attributes) x.attr(n, v);
  x.attr("Imported", style.imported ? "true" : "false");
  if (at_least(d.major, d.minor, {11, 2}) ||
      (d.writer_version && at_least(d.writer_version->first, d.writer_version->second, {11, 2})))
    x.attr("StyleUniqueId", style.guid ? *style.guid : std::string("$ID/"));
  // 10. A version 9 document carries none of them.
  if (style.paragraph && (d.major >= 10 || (d.major == 8 && d.minor != 0))) {
    // The version test also leaves out 8.0, while 8.1 and 10.0 pass.
    x.attr("EmptyNestedStyles", empty_styles(w, style, k_nested_styles));
    x.attr("EmptyLineStyles", empty_styles(w, style, k_line_styles));
    x.attr("EmptyGrepStyles", empty_styles(w, style, k_grep_styles));
  }
  // 11.
  for (const auto& [n, v] : export_flags(style.export_settings, w, true)) x.attr(n, v);
  std::vector<values::Node> nodes;
  if (root) {
    // 12.
    std::vector<std::string> own_attrs, own_props;
    for (const auto& a : mapped.attributes) own_attrs.push_back(a.first);
    for (const auto& p : mapped.properties) own_props.push_back(p.name);
    RootValues defaults = root_values(w, element, own_attrs, own_props);
    // Names already on the element, such as the export flags, keep their value.
    for (const auto& [n, v] : defaults.attributes)
      if (!x.has_attr(n)) x.attr(n, v);
    nodes = std::move(defaults.properties);
  } else {
    // 13.
    const ShortcutTexts keys = style_shortcut(style, d.writer_platform);
    x.attr_opt("KeyboardShortcut", keys.shortcut);
    if (d.major >= 15) x.attr_opt("ExtendedKeyboardShortcut", keys.extended);
    if (const std::optional<values::Node> defaults = values::element(element, d.major)) {
      // The element's defaults go first, so they win over the second group wherever both hold a
      // name. Both come after the shortcuts and stored values, which therefore stay as written.
      attrs_missing(x, defaults->attributes);
      attrs_missing(x, values::when_written(element, d.major));
      if (const values::Node* props = defaults->child("Properties")) nodes = props->children;
    }
    std::optional<values::Node> preview;
    if (style.preview_color.state == model::style::PreviewColor::State::none) {
      preview = values::Node{.name = "PreviewColor", .attributes = {{"type", "enumeration"}}, .children = {}, .text = "Nothing"};
    } else if (style.preview_color.state == model::style::PreviewColor::State::rgb) {
      const auto& c = style.preview_color.rgb;
      preview = format::ui_color_property("PreviewColor", {c[0], c[1], c[2]});
    }
    if (preview) {
      // Replacing the default node in place keeps a single PreviewColor property. In any state
      // other than none or rgb, the default is left as it is.
      const auto it = std::ranges::find(nodes, std::string_view("PreviewColor"), &values::Node::name);
      if (it != nodes.end()) *it = std::move(*preview);
      else nodes.push_back(std::move(*preview));
    }
  }
  // 14.
  if (style.based_on)
    if (const auto it = d.styles.find(*style.based_on); it != d.styles.end()) {
      const Style& base = it->second;
      attrs::Property based{.name = "BasedOn", .type = "object", .value = w.style_ref(base.uid, style.paragraph)};
      // A base of this kind is named by string instead of by reference. A base uid that the
      // document lacks gives no BasedOn property at all.
      if (base.builtin && base.name.starts_with("[No "))
        based = {.name = "BasedOn", .type = "string", .value = format::style_name(base.name, true)};
      // Put at the front so that the link precedes the style's converted properties.
      mapped.properties.insert(mapped.properties.begin(), std::move(based));
    }
  // 15.
  format::properties_with(x, mapped.properties, nodes);
  // 16. Maps that carry attributes are left out.
  if (style.export_settings) {
    // Computed once for all maps of the style, since they share its settings. A flag that was left
    // out above is missing on the maps too.
    const auto flags = export_flags(style.export_settings, w, true);
    const auto flag = [&](std::string_view n) -> std::optional<std::string> {
      const auto it = std::ranges::find(flags, n, &std::pair<std::string, std::string>::first);
      return it == flags.end() ? std::nullopt : std::optional(it->second);
    };
    for (const model::style::ExportTagMap& m : style.export_settings->maps) {
      if (!m.attributes.empty()) continue;
      // The empty ExportAttributes is exact here, because maps that carry attributes were skipped
      // just before.
      x.start("StyleExportTagMap")
          .attr("Self", fmt::format("{}StyleExportTagMapn{}", format::uref(style.uid), m.export_type))
          .attr("ExportType", m.export_type)
          .attr("ExportTag", m.tag)
          .attr("ExportClass", m.class_name)
          .attr("ExportAttributes", "")
          .attr_opt("SplitDocument", flag("SplitDocument"))
          .attr_opt("EmitCss", flag("EmitCss"))
          .end();
    }
  }
  // 17.
  x.end();
}

}  // namespace vt::indd::idml::styles
