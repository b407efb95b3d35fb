// `styles_part`: character and paragraph styles, grouped, with their settings.
#include "idml/export/styles.h"

#include <algorithm>
#include <vector>

#include "idml/export/char_attrs.h"
#include "idml/export/designmap.h"
#include "idml/export/items.h"
#include "idml/export/para_attrs.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

using xml::El;

El style_el(std::string_view kind, std::string self, std::string name) {
  return El::make(kind).attr("Self", std::move(self)).attr("Name", std::move(name));
}

/// The based-on property leads the style's properties, as the reader looks for it there.
void based_on(std::vector<El>& props, std::string self) { props.insert(props.begin(), p("BasedOn", "object", std::move(self))); }

El character_group(Ex& ex) {
  const auto& styles = ex.document.styles->character;
  El root = El::make("RootCharacterStyleGroup").attr("Self", ex.fresh());
  root.push(style_el("CharacterStyle", character_self("[None]"), "$ID/[No character style]"));
  StyleGroup groups;
  for (const doc::CharacterStyle& style : styles) {
    if (style.name.empty() || style.name == "[None]") continue;
    El el = style_el("CharacterStyle", character_self(style.name),
                     values::style_name_out(values::k_character_builtins, style.name));
    std::vector<El> props;
    char_attrs(ex, el, props, style.chars);
    if (style.based_on) based_on(props, character_self(*style.based_on));
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  std::move(groups).emit(root, "CharacterStyleGroup", "");
  return root;
}

El paragraph_group(Ex& ex) {
  const auto& styles = ex.document.styles->paragraph;
  El root = El::make("RootParagraphStyleGroup").attr("Self", ex.fresh());
  root.push(style_el("ParagraphStyle", paragraph_self("[No Paragraph Style]"), "$ID/[No paragraph style]"));
  const bool has_basic = std::ranges::any_of(styles, [](const doc::ParagraphStyle& s) { return s.name == "[Basic Paragraph]"; });
  // Ranges without a style of their own name the basic one.
  if (!has_basic)
    root.push(style_el("ParagraphStyle", paragraph_self("[Basic Paragraph]"), "$ID/NormalParagraphStyle"));
  StyleGroup groups;
  for (const doc::ParagraphStyle& style : styles) {
    if (style.name.empty() || style.name == "[No Paragraph Style]") continue;
    El el = style_el("ParagraphStyle", paragraph_self(style.name),
                     values::style_name_out(values::k_paragraph_builtins, style.name));
    if (style.next_style) el.set("NextStyle", paragraph_self(*style.next_style));
    std::vector<El> props;
    para_attrs(ex, el, props, style.para);
    char_attrs(ex, el, props, style.chars);
    if (style.based_on) based_on(props, paragraph_self(*style.based_on));
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  std::move(groups).emit(root, "ParagraphStyleGroup", "");
  return root;
}

}  // namespace

std::string styles_part(Ex& ex) {
  El root = pkg_root("Styles");
  root.push(character_group(ex));
  root.push(paragraph_group(ex));
  return xml::document(root);
}

}  // namespace vt::idml::exporter
