/*
 * Writes the designmap's Layer, Section and DocumentUser elements from the document model the
 * writer holds. Layers and sections put the model's own values on the start tag first, let
 * add_missing fill in defaults that are still absent, and open child elements last, because a
 * start tag takes no more attributes once content follows. Sections follow the writer's section
 * ranges, and a range's position also picks its layout length and names a section that has no uid.
 */
#include "indd/idml/layers_sections.h"

#include <array>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"

namespace vt::indd::idml {

namespace {

std::string_view boolean(bool b) { return b ? "true" : "false"; }

// A code without a name here gives nullopt, and write_sections then writes no PageNumberStyle
// element for the section.
std::optional<std::string_view> page_number_style(std::uint32_t code) {
  switch (code) {
    case 0x4C12: return "Kanji";
    case 0x4C13: return "DoubleLeadingZeros";
    case 0x4C15: return "Arabic";
    case 0x4C16: return "UpperRoman";
    case 0x4C17: return "LowerRoman";
    case 0x4C19: return "LowerLetters";
    case 0x4C1A: return "SingleLeadingZeros";
    default: return std::nullopt;
  }
}

/// What each edition calls the user it cannot name.
bool unknown_user_name(Edition e, std::string_view name) {
  struct Row {
    Edition edition;
    std::string_view name;
  };
  static constexpr Row k_rows[] = {
      {Edition::english, "Unknown User Name"},
      {Edition::french, "Nom d'utilisateur inconnu"},
      {Edition::german, "Unbekannter Benutzername"},
      {Edition::dutch, "Onbekende gebruikersnaam"},
      {Edition::italian, "Nome ut. sconosciuto"},
      {Edition::korean, "\uc54c \uc218 \uc5c6\ub294 \uc0ac\uc6a9\uc790 \uc774\ub984"},
      {Edition::japanese, "\u4e0d\u660e\u306a\u30e6\u30fc\u30b6\u30fc\u540d"},
      {Edition::chinese, "\u4e0d\u660e\u7684\u4f7f\u7528\u8005\u540d\u7a31"},
      {Edition::chinese, "\u672a\u77e5\u7528\u6237\u540d"},
      {Edition::czech, "Nezn\u00e1m\u00e9 jm\u00e9no u\u017eivatele"},
      {Edition::portuguese, "Nome de usu\u00e1rio desconhecido"},
      {Edition::russian, "\u041d\u0435\u0438\u0437\u0432\u0435\u0441\u0442\u043d\u043e\u0435 \u0438\u043c\u044f "
                         "\u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044f"},
  };
  // An edition may have several rows, as Chinese has, so a row whose edition matches but whose
  // name differs must not end the search.
  for (const Row& r : k_rows)
    if (r.edition == e && r.name == name) return true;
  return false;
}

}  // namespace

// What is already on the tag wins, so the model's values have to be written before this call, and
// the call has to come before any child element.
void add_missing(vt::idml::xml::Xml& x, const std::vector<std::pair<std::string, std::string>>& attrs) {
  for (const auto& [name, value] : attrs)
    if (!x.has_attr(name)) x.attr(name, value);
}

std::string section_self(const model::spread::Section& s, std::size_t position) {
  // A uid of 0 means the section has none. The position is written in hex, so position 10 gives
  // "dSectiona".
  if (s.uid != 0) return format::uref(s.uid);
  return fmt::format("dSection{:x}", position);
}

void write_layers(const Writer& w, vt::idml::xml::Xml& x) {
  for (const auto& layer : w.document.layers) {
    // The first entry of the document's list is the application's own, never a layer of IDML.
    if (layer.first) continue;
    // 1.
    x.start("Layer").attr("Self", format::uref(layer.uid)).attr("Name", layer.name);
    x.attr("Visible", boolean(layer.visible)).attr("Locked", boolean(layer.locked));
    // 2.
    if (layer.settings) {
      // A layer without settings gets none of these four here, which leaves them to whatever the
      // observed Layer attributes supply.
      x.attr("IgnoreWrap", boolean(layer.settings->ignore_wrap)).attr("LockGuides", boolean(layer.settings->lock_guides));
      x.attr("UI", boolean(layer.settings->ui)).attr("Printable", boolean(layer.settings->printable));
    }
    // 3.
    add_missing(x, *w.observed("Layer"));
    // 4.
    if (layer.settings && layer.settings->color) {
      const auto& c = *layer.settings->color;
      // Properties is opened only once there is a node to put in it, so a colour that yields none
      // leaves no empty element behind.
      if (auto node = format::ui_color_property("LayerColor", {c[0], c[1], c[2]})) {
        x.start("Properties");
        node->write(x);
        x.end();
      }
    }
    // 5.
    x.end();
  }
}

void write_sections(const Writer& w, vt::idml::xml::Xml& x) {
  // The ranges store positions in this flat page list, not uids, so both must come from the same
  // state of the document.
  const std::vector<std::uint32_t> pages = pages::document_pages(w.document);
  const std::vector<pages::Range>& ranges = w.section_ranges;
  const std::vector<std::pair<std::string, std::string>> defaults = values::element_attrs("Section", w.document.major);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const model::spread::Section& s = *ranges[i].section;
    // 1.
    x.start("Section").attr("Self", section_self(s, i)).attr("Length", fmt::format("{}", ranges[i].count));
    x.attr("Name", s.prefix).attr("ContinueNumbering", boolean(s.continue_numbering));
    x.attr("IncludeSectionPrefix", boolean(s.include_prefix)).attr("Marker", s.marker);
    x.attr("PageStart", format::uref(pages[ranges[i].first]));
    // 2.
    if (w.document.major >= 8)
      if (const auto name = pages::alternate_layout_name(s)) {
        // The lengths are indexed by the range's position, so the writer must hold one for each
        // section range, in the same order.
        x.attr("AlternateLayoutLength", fmt::format("{}", w.layout_lengths[i])).attr("AlternateLayout", *name);
      }
    // 3.
    add_missing(x, defaults);
    // 4. A section on the first page numbers from its start even when it continues numbering (so
    // the pages are named); without the number a reader would count that section from 1.
    if (!s.continue_numbering || ranges[i].first == 0) x.attr("PageNumberStart", fmt::format("{}", s.page_number_start));
    // 5.
    x.attr("SectionPrefix", s.prefix);
    // 6.
    if (const auto style = page_number_style(s.page_number_style)) {
      x.start("Properties").start("PageNumberStyle").attr("type", "enumeration").text(*style).end().end();
    }
    // 7.
    x.end();
  }
}

void write_users(const Writer& w, vt::idml::xml::Xml& x) {
  // With a known edition the name is compared with that edition's own placeholder texts.
  // Edition::none has no text to compare with, so there a kind of 2 marks the unknown user.
  const Edition edition = w.saving_edition();
  for (std::size_t i = 0; i < w.document.users.size(); ++i) {
    const auto& [kind, name] = w.document.users[i];
    // 1.
    const bool unknown = edition == Edition::none ? kind == 2 : unknown_user_name(edition, name);
    // Every recognised placeholder becomes the same key, so "Unbekannter Benutzername" from a
    // German edition and "Unknown User Name" from an English one are written alike.
    const std::string written = unknown ? "$ID/Unknown User Name" : name;
    // 2.
    const std::string self = fmt::format("dDocumentUser{:x}", i);
    // The array holds only views, so self and written have to be named strings that live until the
    // element is written.
    const std::array<std::pair<std::string_view, std::string_view>, 2> attrs{{{"Self", self}, {"UserName", written}}};
    x.empty("DocumentUser", attrs);
  }
}

}  // namespace vt::indd::idml
