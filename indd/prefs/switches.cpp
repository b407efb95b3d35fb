// On/off switches of the view, grid, guide, document, text and CJK-grid preferences, the mojikumi
// setting, tagged-PDF structure order, the XML-import link and the story preferences.
#include <fmt/format.h>

#include "indd/prefs/reader.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

// A row gives the element and attribute to push, the chunk to read, and the fallback that goes to
// `bool_chunk` with the tag.
struct Switch {
  std::string_view element, name;
  std::uint32_t tag;
  bool fallback;
};
// Values are pushed in row order. Rows of one element lie apart here, so grouping them would
// change the order of the output.
constexpr Switch k_switches[] = {
    {"ViewPreference", "ShowFrameEdges", 0x593, true},
    {"ViewPreference", "ShowRulers", 0x803, true},
    {"GridPreference", "BaselineGridShown", 0x56A, false},
    {"GuidePreference", "GuidesLocked", 0x569, false},
    {"DocumentPreference", "ColumnGuideLocked", 0x56B, true},
    {"TextPreference", "ShowInvisibles", 0xCAC7, false},
    {"GridPreference", "GridsInBack", 0x567, true},
    {"GridPreference", "DocumentGridShown", 0x566, false},
    {"TextPreference", "EnableStylePreviewMode", 0xCAF3, false},
    {"CjkGridPreference", "ShowAllFrameGrids", 0xCD1D, true},
    {"CjkGridPreference", "ShowCharacterCount", 0xCD1E, true},
    {"TextPreference", "HighlightHjViolations", 0xCA62, false},
    {"TextPreference", "HighlightCustomSpacing", 0xCAD3, false},
    {"TextPreference", "HighlightSubstitutedGlyphs", 0xCAD4, false},
};
// Read only when present: a missing chunk gives no value.
constexpr Switch k_present_switches[] = {
    {"CjkGridPreference", "SnapToLayoutGrid", 0xCD14, false},
    {"CjkGridPreference", "ShowAllLayoutGrids", 0xCD1C, false},
};

constexpr std::uint32_t k_mojikumi_chunk = 0x42DB;
constexpr std::uint32_t k_structure_chunk = 0x11C69;
constexpr std::uint32_t k_xml_import_chunk = 0x1BC0B;
constexpr std::uint32_t k_story_chunk = 0x2EE;
constexpr std::uint32_t k_units_chunk_of_story = 0x1202;
constexpr std::int32_t k_q_unit = 0x510F;

// Passes the count straight on to `segments`, zero included, and fails when either the count or
// the units cannot be read.
Result<std::string> unit_string(object::Cursor& c) {
  VT_PREFS_TRY(n, c.u32());
  return c.segments(n);
}

}  // namespace

// Scans key and value pairs until the link key turns up. An empty result means the setting is
// unknown, because the data broke off or no pair had the key, and the caller then pushes nothing.
std::optional<bool> xml_import_link(object::Encoding e, Data d) {
  object::Cursor c(d, e);
  auto count = c.u32();
  if (!count) return std::nullopt;
  // An empty list is a definite false, unlike a list that holds other keys alone, which ends in
  // the empty result below.
  if (*count == 0) return false;
  // Each pair takes at least 8 bytes, so the loop ends with the data whatever the count says.
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto key = unit_string(c);
    if (!key) return std::nullopt;
    auto value = unit_string(c);
    if (!value) return std::nullopt;
    // The first pair with this key settles the answer. Just the exact text "1" means on: "0",
    // "true" and an empty value give false.
    if (*key == "XMediaUI_CreateLink") return *value == "1";
  }
  return std::nullopt;
}

// Stops at the first read that fails; what was pushed before that stays in the build.
Result<void> switches(Build& b) {
  for (const Switch& s : k_switches) {
    VT_PREFS_TRY(text, b.bool_chunk(s.tag, s.fallback));
    if (text) b.push(s.element, s.name, std::string(*text));
  }
  for (const Switch& s : k_present_switches) {
    // This lookup drops the row when the chunk is absent, so `bool_chunk` is asked here for
    // existing chunks alone.
    VT_PREFS_TRY(present, b.chunk(s.tag));
    if (!present) continue;
    VT_PREFS_TRY(text, b.bool_chunk(s.tag, s.fallback));
    if (text) b.push(s.element, s.name, std::string(*text));
  }

  VT_PREFS_TRY(mojikumi, b.chunk(k_mojikumi_chunk));
  if (!mojikumi) {
    b.push("MojikumiUiPreference", "MojikumiUiSettings", "16383");
  } else if (mojikumi->data.size() >= 2) {
    object::Cursor c(mojikumi->data, b.encoding());
    VT_PREFS_TRY(v, c.u16());
    // The stored 16 bits are written as a signed number: 0xFFFF comes out as -1, not 65535.
    b.push("MojikumiUiPreference", "MojikumiUiSettings", fmt::format("{}", static_cast<std::int16_t>(v)));
  }

  VT_PREFS_TRY(structure, b.chunk(k_structure_chunk));
  // The two values go together: a missing chunk gives one pair, code 1 the other, and any other
  // code or a chunk under 4 bytes leaves both out.
  if (!structure) {
    b.push("TaggedPDFPreference", "StructureOrder", "UseXMLStructure");
    b.push("DictionaryPreference", "RecomposeWhenChanged", "true");
  } else if (structure->data.size() >= 4) {
    object::Cursor c(structure->data, b.encoding());
    VT_PREFS_TRY(code, c.u32());
    if (code == 1) {
      b.push("TaggedPDFPreference", "StructureOrder", "UseArticles");
      b.push("DictionaryPreference", "RecomposeWhenChanged", "false");
    }
  }

  VT_PREFS_TRY(xml_import, b.chunk(k_xml_import_chunk));
  if (xml_import)
    if (auto link = xml_import_link(b.encoding(), xml_import->data))
      b.push("XMLImportPreference", "CreateLinkToXML", std::string(bool_text(*link)));

  VT_PREFS_TRY(story, b.chunk(k_story_chunk));
  if (!story) {
    b.push("StoryPreference", "OpticalMarginAlignment", "false");
    b.push("StoryPreference", "FrameType", "TextFrameType");
    VT_PREFS_TRY(units, b.chunk(k_units_chunk_of_story));
    // Without a units record of exactly 56 bytes no margin size is pushed, though the two defaults
    // above already are.
    if (units && units->data.size() == 56) {
      auto size_unit = i32_at(units->data, 12, b.encoding());
      if (!size_unit) return std::unexpected(size_unit.error());
      // Fixed texts, not written by `num`.
      b.push("StoryPreference", "OpticalMarginSize", *size_unit == k_q_unit ? "9.2125984251969" : "12");
    }
  } else if (story->data.size() == 16) {
    // The 16-byte record holds an f64 at bytes 2 to 9 and two u16 values at 12 and 14. The cursor
    // starts at 12, so the alignment has to be read before the frame type.
    const object::Encoding e = b.encoding();
    object::Cursor align(story->data.subspan(12), e);
    VT_PREFS_TRY(alignment, align.u16());
    VT_PREFS_TRY(frame, align.u16());
    VT_PREFS_TRY(size, f64_at(story->data, 2, e));
    // A code above 1 leaves out just its own value; the margin size is pushed either way.
    if (alignment <= 1) b.push("StoryPreference", "OpticalMarginAlignment", std::string(bool_text(alignment == 1)));
    if (frame <= 1) b.push("StoryPreference", "FrameType", frame == 1 ? "FrameGridType" : "TextFrameType");
    b.push("StoryPreference", "OpticalMarginSize", num(size));
  }
  return {};
}

}  // namespace vt::indd::model::prefs
