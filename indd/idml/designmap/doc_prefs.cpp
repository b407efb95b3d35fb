/*
 * Writes the preference elements that stand directly in the root document, on either side of the
 * preferences reference. Each element is built as a node in layers: values stored in the model
 * first, then values chosen by edition or version, then the built-in table's defaults. Later
 * layers only fill gaps, so this order decides which value wins.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/defaults.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::families {

namespace {

bool has(const values::Node& n, std::string_view name) { return n.attr(name).has_value(); }

// Leaves an existing attribute alone, which is what lets a stored value win over a computed one.
// `set` is the counterpart that overwrites.
void append_missing(values::Node& n, std::string_view name, std::string value) {
  if (!has(n, name)) n.attributes.emplace_back(name, std::move(value));
}

/// A later pair of a name replaces the earlier one's value in its place, as the XML writer does.
void set(values::Node& n, std::string_view name, std::string value) {
  const auto it = std::ranges::find(n.attributes, name, &std::pair<std::string, std::string>::first);
  if (it != n.attributes.end()) it->second = std::move(value);
  else n.attributes.emplace_back(name, std::move(value));
}

// Japanese depends on the DOM version: 13 gives the first title, 14 to 18 give none, 19 gives the
// second. Without a title the caller omits the attribute instead of writing an empty one.
std::optional<std::string_view> endnote_title(Edition e, std::uint32_t major) {
  switch (e) {
    case Edition::english: return "Endnotes";
    case Edition::french: return "Notes de fin";
    case Edition::german: return "Endnoten";
    case Edition::dutch: return "Eindnoten";
    case Edition::italian: return "Note di chiusura";
    case Edition::korean: return "\ubbf8\uc8fc";
    case Edition::japanese:
      if (major < 14) return "\u6587\u672b\u811a\u6ce8";
      if (major > 18) return "\u5f8c\u6ce8";
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

values::Node endnote_option(const Writer& w) {
  // The model keeps no endnote options and no last-save code yet: the node is the edition's.
  values::Node n;
  n.name = "EndnoteOption";
  if (const auto title = endnote_title(w.saving_edition(), w.dom_numbers().first)) n.attributes.emplace_back("EndnoteTitle", *title);
  n.attributes.emplace_back("EndnoteMarkerStyle", "CharacterStyle/$ID/[No character style]");
  n.attributes.emplace_back("EndnoteTextStyle", "ParagraphStyle/$ID/NormalParagraphStyle");
  return n;
}

// The early return applies even when the model stores values for `name`: without a table entry or
// a version rule the element is not written.
void preference_element(const Writer& w, vt::idml::xml::Xml& x, std::string_view name) {
  const model::document::Document& d = w.document;
  const auto [dom_major, dom_minor] = w.dom_numbers();
  // 1.–2.
  const std::string key = fmt::format("Document/{}", name);
  std::optional<values::Node> base = values::present(key, d.major);
  if (!base) {
    // These three elements have version rules of their own for when the table does not mark them
    // as present. The first tests the document's version, the other two the DOM version: 7.4 fails
    // and 7.5 passes, 21.0 fails and 21.1 passes, 10.0 fails and 10.1 passes.
    const bool tagged = name == "TaggedPDFPreference" && (d.major > 7 || (d.major == 7 && d.minor > 4));
    const bool html5 = name == "Html5ExportPreference" && (dom_major > 21 || (dom_major == 21 && dom_minor != 0));
    const bool fxl = name == "HTMLFXLExportPreference" && (dom_major > 10 || (dom_major == 10 && dom_minor != 0));
    if (!tagged && !html5 && !fxl) return;
    // A version rule has already decided that the element is written, so the table is asked for
    // its defaults without the presence condition. If it has none, a bare named node serves as the
    // base.
    base = values::element(key, d.major);
    if (!base) {
      base = values::Node{};
      base->name = std::string(name);
      if (html5) base->attributes = {{"TextExportFormat", "HtmlTag"}, {"CopyFonts", "false"}};
    }
  }
  // 3.
  values::Node n;
  if (name == "EndnoteOption") n = endnote_option(w);
  else n.name = base->name.empty() ? std::string(name) : base->name;
  // 4.
  for (const auto& v : d.prefs.values)
    if (v.element == name) set(n, v.name, v.value);
  // 5. The model keeps no saving version apart from the format version.
  const std::pair<std::uint32_t, std::uint32_t> effective{d.major, d.minor};
  // This step has to stay between the stored values and the merge: it must not override the
  // former, and it must come before the table can supply the same attributes.
  if (name == "WatermarkPreference") {
    std::optional<std::pair<std::string_view, std::string_view>> font;
    // The string is tested before the edition, so a match decides the font whatever the edition
    // is. For an edition not named here no font is added at this step.
    if (d.assignment_string == "\u672a\u6307\u5b9a\u7684 InCopy \u5167\u5bb9") font = {"Adobe Ming Std", "L"};
    else if (w.edition() == Edition::english) font = {"Minion Pro", "Regular"};
    else if (w.edition() == Edition::korean) font = {"Adobe Myungjo Std", "M"};
    else if (w.edition() == Edition::japanese) font = {"Kozuka Mincho Pro", "R"};
    if (font) {
      append_missing(n, "WatermarkFontFamily", std::string(font->first));
      append_missing(n, "WatermarkFontStyle", std::string(font->second));
    }
  } else if (name == "AdjustLayoutPreference") {
    // True only for version 14.0 with a known patch number of 0 or 1; an absent patch number gives
    // "false".
    const bool on = effective == std::pair<std::uint32_t, std::uint32_t>{14, 0} && d.writer_patch && *d.writer_patch <= 1;
    append_missing(n, "EnableAdjustLayout", on ? "true" : "false");
    append_missing(n, "AllowFontSizeAndLeadingAdjustment", "false");
    append_missing(n, "EnableAutoAdjustMargins", "false");
  } else if (name == "PublishExportPreference" && effective.first == 11) {
    // Version 11.0 gets "Ppi72" and no "PublishPdf" here, 11.1 gets "Ppi96", and 11.2 gets "Ppi96"
    // and "PublishPdf".
    if (effective.second == 0) append_missing(n, "ImageExportResolution", "Ppi72");
    else append_missing(n, "ImageExportResolution", "Ppi96");
    if (effective.second >= 2) append_missing(n, "PublishPdf", "false");
  } else if (name == "PublishExportPreference" && effective.first > 11) {
    append_missing(n, "ImageExportResolution", "Ppi96");
    append_missing(n, "PublishPdf", "false");
  }
  // 6.
  values::Node colors;
  colors.name = "Properties";
  for (const auto& c : d.prefs.ui_colors)
    if (c.element == name)
      if (auto node = format::ui_color_property(c.name, {c.color[0], c.color[1], c.color[2]})) colors.children.push_back(std::move(*node));
  // Attached before the merge, so that the table's own "Properties" is merged into this node and
  // adds just the colours the model lacks.
  if (!colors.children.empty()) n.children.push_back(std::move(colors));
  // 7.–8.
  n.merge(*base);
  n.write(x);
}

void preferences_before_resources(const Writer& w, vt::idml::xml::Xml& x) { preference_element(w, x, "ConditionalTextPreference"); }

void preferences_after_resources(const Writer& w, vt::idml::xml::Xml& x) {
  // The array order is the order of the elements in the output.
  constexpr std::array<std::string_view, 10> k_names{
      "EndnoteOption",          "TextFrameFootnoteOptionsObject", "LinkedStoryOption",       "LinkedPageItemOption",
      "WatermarkPreference",    "TaggedPDFPreference",            "AdjustLayoutPreference",  "HTMLFXLExportPreference",
      "PublishExportPreference", "Html5ExportPreference"};
  for (const std::string_view name : k_names) preference_element(w, x, name);
}

}  // namespace vt::indd::idml::families
