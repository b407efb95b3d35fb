/*
 * Streams the font resources in one pass: each family with its fonts in the order of the
 * document's font map, then the composite fonts sorted by uid. `Writer` supplies the document and
 * the family names, and one `Xml` is handed down through the helpers, so the order of calls is the
 * order of the output. Every `start` needs its matching `end`, and an element's attributes must
 * come before its children. Codes without a known name lead to a left-out attribute, not a guessed
 * value.
 */
#include "indd/idml/resources/fonts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::resources {

namespace {

using vt::idml::xml::Xml;

// An unlisted code gives nothing, so "FontType" is omitted; that differs from -1, which is written
// out as "Unknown".
std::optional<std::string_view> font_type(std::int32_t code) {
  switch (code) {
    case -1: return "Unknown";
    case 0: return "Type1";
    case 1: return "TrueType";
    case 3: return "ATC";
    case 6: return "OpenTypeCFF";
    case 7: return "OpenTypeCID";
    case 8: return "OpenTypeTT";
    default: return std::nullopt;
  }
}

/// Documents last saved by the first builds of version 7 keep the PostScript name as a key.
bool old_build(const model::document::Document& d) {
  // Both the version and the build must be present. Version 7.0 with build 522 counts as old,
  // build 523 does not.
  return d.writer_version && *d.writer_version == std::pair<std::uint32_t, std::uint32_t>{7, 0} && d.writer_build &&
         *d.writer_build < 523;
}

std::string trim_end(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

void family(const Writer& w, Xml& x, const model::font::FontFamily& f, bool old) {
  const model::document::Document& d = w.document;
  const auto [idml_name, plain] = w.family_names(f);
  const std::string self = fmt::format("di{:x}", f.uid);
  x.start("FontFamily").attr("Self", self).attr("Name", idml_name);
  // Trimming affects only the font names built from `base`; the family's own "Name" attribute
  // keeps its trailing white space.
  const std::string base = d.major >= 21 ? trim_end(idml_name) : idml_name;
  // True from version 9.2 on: 9.1 gets no "TypekitID", 9.2 and 10.0 do.
  const bool typekit = d.major > 9 || (d.major == 9 && d.minor >= 2);
  for (const model::font::Font& font : f.fonts) {
    // A font without a style name is shown as "Regular", but its key stays the bare family name.
    // With both family names "Foo", "Name" is "Foo Regular" while "Self" ends in "FontnFoo".
    const std::string name = font.name.empty() ? base + " Regular" : base + " " + font.name;
    const std::string key = font.name.empty() ? plain : plain + " " + font.name;
    x.start("Font")
        .attr("Self", self + "Fontn" + key)
        .attr("FontFamily", plain)
        .attr("Name", name)
        .attr("PostScriptName", old && !font.postscript_name.empty() ? "$ID/" + font.postscript_name : font.postscript_name)
        .attr("FontStyleName", font.builtin ? "$ID/" + font.name : font.name);
    if (const auto t = font_type(font.font_type)) x.attr("FontType", *t);
    // Values with the top bit set, which would be negative as signed numbers, are not written.
    if (f.writing_script < 0x8000'0000u) x.attr("WritingScript", fmt::format("{}", f.writing_script));
    x.attr("FullName", font.full_name)
        .attr("FullNameNative", font.full_name_native)
        .attr("FontStyleNameNative", font.style_name_native)
        .attr("PlatformName", font.platform_name ? *font.platform_name : std::string("$ID/"))
        .attr("Version", font.version);
    if (typekit) x.attr("TypekitID", font.typekit_id.idml());
    x.end();
  }
  x.end();
}

// The option is a single yes or no, so the four flags must agree. Flags 1, 1, 1, 0 give an empty
// view, and the caller then leaves the attribute out.
std::string_view scale_option(const std::array<std::uint16_t, 4>& flags) {
  if (std::ranges::all_of(flags, [](std::uint16_t v) { return v == 1; })) return "true";
  if (std::ranges::all_of(flags, [](std::uint16_t v) { return v == 0; })) return "false";
  return {};
}

void entry(const Writer& w, Xml& x, const model::cjk::CompositeFontEntry& e, bool first) {
  x.start("CompositeFontEntry")
      .attr("Self", format::uref(e.uid))
      .attr("Name", e.name.idml())
      .attr("FontStyle", e.font_style.idml())
      .attr("RelativeSize", format::num(e.relative_size))
      .attr("HorizontalScale", format::num(e.horizontal_scale))
      .attr("VerticalScale", format::num(e.vertical_scale));
  // The first entry gets no "CustomCharacters", and since its characters are never read here, it
  // raises no warning either.
  if (!first) {
    model::cjk::Characters chars = e.characters();
    if (chars.warning) warn(w, std::move(*chars.warning));
    x.attr("CustomCharacters", chars.text);
  }
  // Any value other than 0 or 1 leaves "Locked" out.
  if (e.locked <= 1) x.attr("Locked", e.locked == 1 ? "true" : "false");
  if (const std::string_view s = scale_option(e.scale_flags); !s.empty()) x.attr("ScaleOption", s);
  x.attr("BaselineShift", format::num(e.baseline_shift));
  // A font uid the document doesn't hold gives no "Properties" child.
  if (const auto f = w.document.fonts.find(e.font); f != w.document.fonts.end()) {
    const attrs::Property applied{"AppliedFont", "string", w.family_names(f->second).first};
    format::properties_with(x, std::span(&applied, 1));
  }
  x.end();
}

}  // namespace

std::string fonts(const Writer& w) {
  const model::document::Document& d = w.document;
  Xml x;
  w.package_root(x, "Fonts");
  const bool old = old_build(d);
  for (const auto& [uid, f] : d.fonts) family(w, x, f, old);
  std::vector<const model::document::CompositeFont*> composites;
  composites.reserve(d.composite_fonts.size());
  for (const auto& c : d.composite_fonts) composites.push_back(&c);
  // Sorting pointers leaves the document untouched, and the stable sort keeps model order among
  // equal uids.
  std::ranges::stable_sort(composites, {}, &model::document::CompositeFont::uid);
  for (const model::document::CompositeFont* c : composites) {
    const std::string name = c->name.idml();
    x.start("CompositeFont").attr("Self", "CompositeFont/" + base::escape_name(name)).attr("Name", name);
    for (std::size_t i = 0; i < c->entries.size(); ++i) entry(w, x, c->entries[i], i == 0);
    x.end();
  }
  x.end();
  return x.finish();
}

}  // namespace vt::indd::idml::resources
