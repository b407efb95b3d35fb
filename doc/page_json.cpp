// Stored forms of pages, spreads, guides and sections.

#include "base/json.h"
#include "doc/page.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// Writing and reading both go through this one record, so a key is spelled in a single place and
// the two directions cannot drift apart. The static is built on the first call and lives until the
// program ends, which keeps the returned reference valid. The keys are literals apart from the
// member names: renaming a member leaves stored data readable, while changing a key does not. The
// schemas below work the same way.
const json::Record<Margins>& margins_schema() {
  static const auto s = json::Record<Margins>("Margins")
                            .field("top", &Margins::top, json::required)
                            .field("bottom", &Margins::bottom, json::required)
                            .field("inside", &Margins::inside, json::required)
                            .field("outside", &Margins::outside, json::required);
  return s;
}

// No page width is among these fields, so whether the positions fit cannot be judged here;
// Columns::valid_positions decides that at use. A list may thus be stored that no longer matches
// the count: two columns have four edges, and raising the count to 3 leaves four where six are
// needed.
const json::Record<Columns>& columns_schema() {
  static const auto s = json::Record<Columns>("Columns")
                            .field("count", &Columns::count, json::required)
                            .field("gutter", &Columns::gutter, json::required)
                            .field("positions", &Columns::positions, stored::is_absent);
  return s;
}

// The position means y or x depending on the orientation, so neither is of use without the other.
const json::Record<Guide>& guide_schema() {
  static const auto s = json::Record<Guide>("Guide")
                            .field("orientation", &Guide::orientation, json::required)
                            .field("position", &Guide::position, json::required)
                            .field("spread", &Guide::spread)
                            .field("locked", &Guide::locked)
                            .field("layer", &Guide::layer, stored::is_absent)
                            .field("liquid", &Guide::liquid, json::omit_default);
  return s;
}

// The link to another parent spread is held as an id alone, and nothing here looks that spread up.
const json::Record<ParentInfo>& parent_info_schema() {
  static const auto s = json::Record<ParentInfo>("ParentInfo")
                            .field("prefix", &ParentInfo::prefix, json::required)
                            .field("name", &ParentInfo::name, json::required)
                            .field("basedOn", &ParentInfo::based_on, stored::is_absent);
  return s;
}

const json::Record<PageTransition>& transition_schema() {
  static const auto s = json::Record<PageTransition>("PageTransition")
                            .field("kind", &PageTransition::kind, json::required)
                            .field("duration", &PageTransition::duration)
                            .field("horizontal", &PageTransition::horizontal);
  return s;
}

// The x is stored although Spread::relayout can derive it, because items stand in spread
// coordinates and are matched to pages by position. Repagination also compares it with a fresh
// layout: two pages 600 wide belong at 0 and 600, and a spread that may shuffle and has its second
// page at 610 is rebuilt under a new id.
const json::Record<Page>& page_schema() {
  static const auto s = json::Record<Page>("Page")
                            .field("id", &Page::id, json::required)
                            .field("width", &Page::width, json::required)
                            .field("height", &Page::height, json::required)
                            .field("x", &Page::x, json::required)
                            .field("margins", &Page::margins, json::required)
                            .field("columns", &Page::columns, json::required)
                            .field("localMargins", &Page::local_margins, json::omit_default)
                            .field("parent", &Page::parent, stored::is_absent)
                            .field("side", &Page::side)
                            .field("overridden", &Page::overridden, json::omit_default)
                            .field("guides", &Page::guides, json::omit_default)
                            .field("showParentItems", &Page::show_parent_items)
                            .field("liquid", &Page::liquid, json::omit_default)
                            .field("showParentOverlay", &Page::show_parent_overlay, json::omit_default)
                            .field("transition", &Page::transition, stored::is_absent)
                            .field("viewRotation", &Page::view_rotation, json::omit_default);
  return s;
}

// The order of both lists carries meaning: pages follow the row, items run from back to front. The
// presence of the parent entry alone makes this a parent spread.
const json::Record<Spread>& spread_schema() {
  static const auto s = json::Record<Spread>("Spread")
                            .field("id", &Spread::id, json::required)
                            .field("pages", &Spread::pages, json::required)
                            .field("items", &Spread::items, json::required)
                            .field("parent", &Spread::parent, stored::is_absent)
                            .field("allowShuffle", &Spread::allow_shuffle);
  return s;
}

// The start is a page index and the start number is what that page shows: start 4 with number 1
// makes the page at index 4 page 1. Being optional, the number keeps "continue from before"
// distinct from every real value.
const json::Record<Section>& section_schema() {
  static const auto s = json::Record<Section>("Section")
                            .field("start", &Section::start, json::required)
                            .field("startNumber", &Section::start_number, stored::is_absent)
                            .field("style", &Section::style)
                            .field("prefix", &Section::prefix, json::omit_default)
                            .field("marker", &Section::marker, json::omit_default)
                            .field("includePrefix", &Section::include_prefix);
  return s;
}

}  // namespace

// These overloads stand in the namespace of their types so that argument-dependent lookup finds
// them from generic JSON code.
void write_json(json::Out& o, const Margins& v) { margins_schema().write(o, v); }
json::Status read_json(const json::Value& v, Margins& out) { return margins_schema().read(v, out); }
void write_json(json::Out& o, const Columns& v) { columns_schema().write(o, v); }
json::Status read_json(const json::Value& v, Columns& out) { return columns_schema().read(v, out); }
void write_json(json::Out& o, const Guide& v) { guide_schema().write(o, v); }
json::Status read_json(const json::Value& v, Guide& out) { return guide_schema().read(v, out); }
void write_json(json::Out& o, const ParentInfo& v) { parent_info_schema().write(o, v); }
json::Status read_json(const json::Value& v, ParentInfo& out) { return parent_info_schema().read(v, out); }
void write_json(json::Out& o, const PageTransition& v) { transition_schema().write(o, v); }
json::Status read_json(const json::Value& v, PageTransition& out) { return transition_schema().read(v, out); }
void write_json(json::Out& o, const Page& v) { page_schema().write(o, v); }
json::Status read_json(const json::Value& v, Page& out) { return page_schema().read(v, out); }
void write_json(json::Out& o, const Spread& v) { spread_schema().write(o, v); }
// Pages keep the x they were stored with, as no relayout follows here.
json::Status read_json(const json::Value& v, Spread& out) { return spread_schema().read(v, out); }
void write_json(json::Out& o, const Section& v) { section_schema().write(o, v); }
json::Status read_json(const json::Value& v, Section& out) { return section_schema().read(v, out); }

}  // namespace vt::doc
