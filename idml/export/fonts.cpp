/*
 * Writes the fonts resource in two passes over shared state. The first writes the composite fonts
 * and adds the families and styles of their entries to ex.fonts; the second lists that table, one
 * FontFamily with its Font children per family. The second pass must follow the first, and the
 * whole must follow the writers that fill the table, or fonts they name would be missing.
 */
#include "idml/export/fonts.h"

#include <fmt/format.h>

#include "idml/import/text_helpers.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

std::string without_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != ' ') out += c;
  return out;
}

// Percentages by moving the point, so that every fraction reads back as itself.
xml::El entry_el(std::string_view font_id, std::size_t i, const doc::CompositeFontEntry& entry) {
  xml::El el = xml::El::make("CompositeFontEntry")
                   .attr("Self", fmt::format("vtComposite{}_{}", font_id, i))
                   .attr("Name", entry.name)
                   .attr("CustomCharacters", entry.characters)
                   .attr("FontStyle", entry.style)
                   .attr("RelativeSize", import::percent_text(entry.relative_size))
                   .attr("HorizontalScale", import::percent_text(entry.horizontal_scale))
                   .attr("VerticalScale", import::percent_text(entry.vertical_scale))
                   .attr("BaselineShift", import::percent_text(entry.baseline_shift))
                   .attr("ScaleOption", bool_s(entry.scale_option));
  // The family is written as a child property, while the entry's style is a plain attribute above.
  std::vector<xml::El> props;
  props.push_back(p("AppliedFont", "string", entry.family));
  return with_props(std::move(el), std::move(props));
}

// The names are all derived from family and style. With family_self "di1a", "Noto Sans" and "Bold"
// give the Self "di1aFontnNoto Sans Bold", the full name "Noto Sans Bold" and the PostScript name
// "$ID/NotoSans-Bold". The family's own id in front ties each font to its family element.
xml::El font_el(std::string_view family_self, const std::string& family, const std::string& style) {
  const std::string full = family + ' ' + style;
  return xml::El::make("Font")
      .attr("Self", fmt::format("{}Fontn{} {}", family_self, family, style))
      .attr("FontFamily", family)
      .attr("Name", full)
      .attr("PostScriptName", fmt::format("$ID/{}-{}", without_spaces(family), without_spaces(style)))
      .attr("Status", "NotAvailable")
      .attr("FontStyleName", style)
      .attr("FontType", "OpenTypeTT")
      .attr("WritingScript", "0")
      .attr("FullName", full)
      .attr("FullNameNative", full)
      .attr("FontStyleNameNative", style)
      .attr("PlatformName", "$ID/")
      .attr("Version", "$ID/")
      .attr("TypekitID", "$ID/");
}

}  // namespace

// The result runs parallel to the input, so fonts_part can index both with the same k.
std::vector<std::string> composite_font_selfs(const std::vector<doc::CompositeFont>& fonts) {
  std::vector<std::string_view> names;
  names.reserve(fonts.size());
  for (const doc::CompositeFont& font : fonts) names.push_back(font.name);
  return first_named_selfs("CompositeFont/", names);
}

std::string fonts_part(Ex& ex) {
  const std::vector<doc::CompositeFont>& composites = ex.document.styles->composite_fonts;
  const std::vector<std::string> selfs = composite_font_selfs(composites);
  xml::El root = pkg_root("Fonts");
  for (std::size_t k = 0; k < composites.size(); ++k) {
    const doc::CompositeFont& font = composites[k];
    xml::El el = xml::El::make("CompositeFont").attr("Self", selfs[k]).attr("Name", font.name);
    // The entry ids follow the font's own id, so a repeated name cannot repeat them.
    const std::string_view font_id = std::string_view(selfs[k]).substr(std::string_view("CompositeFont/").size());
    for (std::size_t i = 0; i < font.entries.size(); ++i) {
      const doc::CompositeFontEntry& entry = font.entries[i];
      // An entry without a family names no font.
      if (!entry.family.empty()) ex.fonts[entry.family].insert(entry.style);
      el.push(entry_el(font_id, i, entry));
    }
    root.push(std::move(el));
  }
  for (const auto& [family, styles] : ex.fonts) {
    ex.skip();
    // The id comes from the export's counter in hexadecimal, not from the family's name: a counter
    // of 26 gives "di1a". The Font children build their ids on it.
    const std::string family_self = fmt::format("di{:x}", ex.counter());
    xml::El el = xml::El::make("FontFamily").attr("Self", family_self).attr("Name", family);
    for (const std::string& style : styles) el.push(font_el(family_self, family, style));
    root.push(std::move(el));
  }
  return xml::document(root);
}

}  // namespace vt::idml::exporter
