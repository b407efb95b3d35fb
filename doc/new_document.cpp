/*
 * Holds the built-in page presets, fills a new document's settings from one of them, and reads and
 * writes both records as JSON. Presets are a constant list that presets() lends out and
 * from_preset searches by name. Each record type has one schema, used for writing and reading
 * alike. The settings made or read here are what make_document later builds a document from.
 */
#include "doc/new_document.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

using geom::Unit;

// The ISO sizes are their millimetres at 72 / 25.4 points each, written out as the list shows them.
const std::vector<Preset> k_presets{
    {"Letter", Intent::print, 612, 792, Unit::picas},
    {"Legal", Intent::print, 612, 1008, Unit::picas},
    {"Tabloid", Intent::print, 792, 1224, Unit::picas},
    {"Letter - Half", Intent::print, 396, 612, Unit::picas},
    {"A0", Intent::print, 2383.937007874016, 3370.393700787402, Unit::millimeters},
    {"A1", Intent::print, 1683.7795275590554, 2383.937007874016, Unit::millimeters},
    {"A2", Intent::print, 1190.5511811023623, 1683.7795275590554, Unit::millimeters},
    {"A3", Intent::print, 841.8897637795277, 1190.5511811023623, Unit::millimeters},
    {"A4", Intent::print, 595.2755905511812, 841.8897637795277, Unit::millimeters},
    {"A5", Intent::print, 419.52755905511816, 595.2755905511812, Unit::millimeters},
    {"A6", Intent::print, 297.6377952755906, 419.52755905511816, Unit::millimeters},
    {"B5", Intent::print, 498.8976377952756, 708.6614173228347, Unit::millimeters},
    {"Business Card", Intent::print, 252, 144, Unit::picas},
    {"Postcard", Intent::print, 432, 288, Unit::picas},
    {"Web 1920 \u00d7 1080", Intent::web, 1920, 1080, Unit::pixels},
    {"Web 1366 \u00d7 768", Intent::web, 1366, 768, Unit::pixels},
    {"Web 1024 \u00d7 768", Intent::web, 1024, 768, Unit::pixels},
    {"Mobile 1080 \u00d7 1920", Intent::mobile, 1080, 1920, Unit::pixels},
    {"Mobile 390 \u00d7 844", Intent::mobile, 390, 844, Unit::pixels},
    {"Tablet 1024 \u00d7 1366", Intent::mobile, 1024, 1366, Unit::pixels},
};

// The strings are the stored keys, which differ from the member names in places, as startPage does
// from start_page. Changing one cuts the link to records already stored under it.
const json::Record<NewDocument>& new_document_schema() {
  // Plain auto makes s an object of its own; a reference would be left pointing into the temporary
  // that the chain of calls starts from.
  static const auto s = json::Record<NewDocument>("NewDocument")
                            .field("title", &NewDocument::title)
                            .field("intent", &NewDocument::intent)
                            .field("width", &NewDocument::width)
                            .field("height", &NewDocument::height)
                            .field("pages", &NewDocument::pages)
                            .field("startPage", &NewDocument::start_page)
                            .field("facingPages", &NewDocument::facing_pages)
                            .field("primaryTextFrame", &NewDocument::primary_text_frame)
                            .field("columns", &NewDocument::columns)
                            .field("gutter", &NewDocument::gutter)
                            .field("margins", &NewDocument::margins)
                            .field("bleed", &NewDocument::bleed)
                            .field("slug", &NewDocument::slug)
                            .field("units", &NewDocument::units);
  return s;
}

const json::Record<Preset>& preset_schema() {
  static const auto s = json::Record<Preset>("Preset")
                            .field("name", &Preset::name)
                            .field("intent", &Preset::intent)
                            .field("width", &Preset::width)
                            .field("height", &Preset::height)
                            .field("units", &Preset::units);
  return s;
}

}  // namespace

// The span borrows the constant list, so it stays valid while the program runs. The list is filled
// during static initialisation, so another file's static initialisers must not count on it.
std::span<const Preset> presets() { return k_presets; }

// Settings a preset has no say in keep their defaults: one page, one column and the title
// "Untitled-1", not the preset's name.
std::optional<NewDocument> NewDocument::from_preset(std::string_view name) {
  const auto it =
      std::find_if(k_presets.begin(), k_presets.end(), [&](const Preset& p) { return base::ascii_iequal(p.name, name); });
  if (it == k_presets.end()) return std::nullopt;
  NewDocument d;
  // Sizes are in points whatever the preset's unit, which only sets the rulers: A4 is 210 mm wide,
  // and 210 * 72 / 25.4 gives the 595.2755905511812 copied here.
  d.width = it->width;
  d.height = it->height;
  d.units = it->units;
  d.intent = it->intent;
  d.margins = Margins::uniform(36.0);
  // The default is facing pages, so web and mobile presets have to turn it off: "a4" gives facing
  // pages, "Mobile 390 × 844" single ones.
  d.facing_pages = it->intent == Intent::print;
  return d;
}

void write_json(json::Out& o, const NewDocument& v) { new_document_schema().write(o, v); }
json::Status read_json(const json::Value& v, NewDocument& out) { return new_document_schema().read(v, out); }
void write_json(json::Out& o, const Preset& v) { preset_schema().write(o, v); }
json::Status read_json(const json::Value& v, Preset& out) { return preset_schema().read(v, out); }

// Adds no range check of its own, since make_document brings the counts into range: 0 pages become
// 1, and 20,000 become 9,999.
json::Result<NewDocument> read_new_document(std::string_view text) { return json::read_text<NewDocument>(text); }
json::Result<std::vector<NewDocument>> read_new_documents(std::string_view text) {
  return json::read_text<std::vector<NewDocument>>(text);
}

}  // namespace vt::doc
