/*
 * Finds the font entry that sets a given character and maps composite fonts to and from JSON. The
 * lookup reads only the font's own entries. The JSON functions at the end go through one schema
 * per type, shared by reading and writing, so both directions use the same keys.
 */
#include "doc/composite_font.h"

#include <algorithm>

#include "base/json.h"
#include "doc/char_list.h"

namespace vt::doc {

namespace json = base::json;

namespace {

const json::Record<CompositeFontEntry>& entry_schema() {
  // Built once, on the first call, even if several threads arrive together; later calls return the
  // same object.
  static const auto s = [] {
    json::Record<CompositeFontEntry> r("CompositeFontEntry");
    r.field("name", &CompositeFontEntry::name)
        .field("characters", &CompositeFontEntry::characters)
        .field("family", &CompositeFontEntry::family)
        .field("style", &CompositeFontEntry::style)
        .field("relativeSize", &CompositeFontEntry::relative_size)
        .field("horizontalScale", &CompositeFontEntry::horizontal_scale)
        .field("verticalScale", &CompositeFontEntry::vertical_scale)
        .field("baselineShift", &CompositeFontEntry::baseline_shift)
        .field("scaleOption", &CompositeFontEntry::scale_option);
    return r;
  }();
  return s;
}

const json::Record<CompositeFont>& font_schema() {
  static const auto s = [] {
    json::Record<CompositeFont> r("CompositeFont");
    r.field("name", &CompositeFont::name).field("entries", &CompositeFont::entries);
    return r;
  }();
  return s;
}

}  // namespace

// With entries A listing "x", B listing nothing and C listing "xy", x gives C, because the search
// from the back meets C before A, and z gives B. Adding or removing entries can leave the returned
// pointer dangling.
const CompositeFontEntry* CompositeFont::entry(char32_t ch) const {
  // A listing entry wins over a base entry wherever either stands; of two listings, the later.
  const auto listed = std::find_if(entries.rbegin(), entries.rend(), [&](const CompositeFontEntry& e) {
    return !e.characters.empty() && holds_char(e.characters, ch);
  });
  if (listed != entries.rend()) return &*listed;
  const auto base =
      std::find_if(entries.begin(), entries.end(), [](const CompositeFontEntry& e) { return e.characters.empty(); });
  return base != entries.end() ? &*base : nullptr;
}

void write_json(json::Out& o, const CompositeFontEntry& v) { entry_schema().write(o, v); }
json::Status read_json(const json::Value& v, CompositeFontEntry& out) { return entry_schema().read(v, out); }
void write_json(json::Out& o, const CompositeFont& v) { font_schema().write(o, v); }
json::Status read_json(const json::Value& v, CompositeFont& out) { return font_schema().read(v, out); }

}  // namespace vt::doc
