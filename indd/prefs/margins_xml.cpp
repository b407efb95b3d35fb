// Default margins and columns, column direction, pasteboard, the text-wrap switches of the text
// preferences and the XML preference's default tags.
#include <fmt/format.h>

#include "indd/prefs/reader.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

// The margin, column and pasteboard chunks are also read in `guides_grids.cpp`, which takes guide
// colours from later offsets: here the margins fill bytes 0 to 31, there the colour uid is at 36.
constexpr std::uint32_t k_margin_chunk = 0x550;
constexpr std::uint32_t k_column_chunk = 0x555;
constexpr std::uint32_t k_orientation_chunk = 0x280;
constexpr std::uint32_t k_anchor_chunk = 0x2800;
constexpr std::uint32_t k_pasteboard_chunk = 0x5D2;
constexpr std::uint32_t k_wrap_switch_chunk = 0x3768;
constexpr std::uint32_t k_xml_pref_chunk = 0xBF4F;

// The gutter of a document without column settings, by its last save record's flag.
constexpr double k_gutter_flagged = 14.173228346456694;
constexpr double k_gutter_plain = 12;

struct TagSlot {
  std::string_view name, color;  // empty: read and dropped
};
// The entries follow the stored order of the tags. The blank third one must stay, or the cell and
// image tags would be read from the wrong records.
constexpr TagSlot k_tag_slots[] = {
    {"DefaultStoryTagName", "DefaultStoryTagColor"},
    {"DefaultTableTagName", "DefaultTableTagColor"},
    {{}, {}},
    {"DefaultCellTagName", "DefaultCellTagColor"},
    {"DefaultImageTagName", "DefaultImageTagColor"},
};

// A missing chunk gives 36 for each side, but one shorter than four doubles gives no margins at
// all.
Result<void> page_margins(Build& b) {
  VT_PREFS_TRY(margins, b.chunk(k_margin_chunk));
  std::array<double, 4> v{36, 36, 36, 36};  // left, top, right, bottom
  if (margins) {
    if (margins->data.size() < 32) return {};
    for (std::size_t i = 0; i < v.size(); ++i) {
      VT_PREFS_TRY(f, f64_at(margins->data, 8 * i, b.encoding()));
      v[i] = f;
    }
  }
  std::size_t i = 0;
  for (const std::string_view name : {"Left", "Top", "Right", "Bottom"}) b.push("MarginPreference", name, num(v[i++]));
  return {};
}

// The count takes bytes 0 to 3 and the gutter bytes 4 to 11, hence the 12-byte minimum. Without a
// chunk there is one column, and the flag picks the gutter, an unknown flag counting as plain.
Result<void> columns(Build& b, const std::optional<reader::SharedChunk>& cols) {
  std::uint32_t count = 1;
  double gutter = b.last_flag.value_or(false) ? k_gutter_flagged : k_gutter_plain;
  if (cols) {
    if (cols->data.size() < 12) return {};
    VT_PREFS_TRY(n, i32_at(cols->data, 0, b.encoding()));
    VT_PREFS_TRY(g, f64_at(cols->data, 4, b.encoding()));
    count = static_cast<std::uint32_t>(n);
    gutter = g;
  }
  b.push("MarginPreference", "ColumnCount", fmt::format("{}", count));
  b.push("MarginPreference", "ColumnGutter", num(gutter));
  return {};
}

// The direction is the u16 after the gutter, at byte 12. The orientation chunk is consulted only
// when the column chunk is missing: a 12-byte column chunk gives a count and a gutter but no
// direction.
Result<void> column_direction(Build& b, const std::optional<reader::SharedChunk>& cols) {
  std::optional<std::uint32_t> code;
  if (cols) {
    if (cols->data.size() >= 14) {
      object::Cursor c(cols->data.subspan(12), b.encoding());
      VT_PREFS_TRY(v, c.u16());
      code = v;
    }
  } else {
    VT_PREFS_TRY(text, b.chunk(k_orientation_chunk));
    if (text)
      if (auto v = byte_at_116(text->data)) code = *v;
  }
  // Codes other than 0 and 1 push nothing; a known one goes to both elements, so the two agree.
  if (!code || *code > 1) return {};
  const std::string_view direction = *code == 1 ? "Vertical" : "Horizontal";
  b.push("DocumentPreference", "ColumnDirection", std::string(direction));
  b.push("MarginPreference", "ColumnDirection", std::string(direction));
  return {};
}

Result<void> pasteboard(Build& b) {
  VT_PREFS_TRY(board, b.chunk(k_pasteboard_chunk));
  double horizontal = -1, vertical = 72;
  bool margins = true;
  if (board) {
    if (board->data.size() < 16) {
      // A chunk too short for two doubles suppresses both margin attributes, so the defaults set
      // above do not pass for stored values.
      margins = false;
    } else {
      VT_PREFS_TRY(h, f64_at(board->data, 0, b.encoding()));
      VT_PREFS_TRY(v, f64_at(board->data, 8, b.encoding()));
      horizontal = h;
      vertical = v;
    }
  }
  if (margins) {
    b.push("PasteboardPreference", "PasteboardMargins", num(horizontal) + " " + num(vertical));
    b.push("PasteboardPreference", "MinimumSpaceAboveAndBelow", num(vertical));
  }
  // Without the chunk the switch is written from major version 9 on. With it, the size must be
  // exactly 34 and byte 32 must be 0 or 1, whatever the version.
  if (!board) {
    if (b.major >= 9) b.push("PasteboardPreference", "MatchPreviewBackgroundToThemeColor", "false");
  } else if (board->data.size() == 34 && board->data[32] <= 1) {
    b.push("PasteboardPreference", "MatchPreviewBackgroundToThemeColor", std::string(bool_text(board->data[32] == 1)));
  }
  return {};
}

Result<void> wrap_switches(Build& b) {
  VT_PREFS_TRY(sw, b.chunk(k_wrap_switch_chunk));
  if (!sw || sw->data.size() < 3) return {};
  b.push("TextPreference", "AbutTextToTextWrap", std::string(*flag_at(sw->data, 0)));
  b.push("TextPreference", "ZOrderTextWrap", std::string(*flag_at(sw->data, 2)));
  // The third switch stands at byte 4 and is read only from chunks of 6 bytes or more; shorter
  // ones still give the first two.
  if (sw->data.size() >= 6) b.push("TextPreference", "HonourTextIndentsWithTextWrap", std::string(*flag_at(sw->data, 4)));
  return {};
}

// Each tag is a unit count, the name of that many units and a colour uid. Names vary in length, so
// a tag can be reached only by reading those before it, and a failed read ends the step with the
// earlier tags already pushed.
Result<void> xml_tags(Build& b) {
  VT_PREFS_TRY(tags, b.chunk(k_xml_pref_chunk));
  if (!tags) return {};
  object::Cursor c(tags->data, b.encoding());
  for (const TagSlot& slot : k_tag_slots) {
    VT_PREFS_TRY(units, c.u32());
    VT_PREFS_TRY(name, c.segments(units));
    VT_PREFS_TRY(uid, c.u32());
    // The test comes after all three reads so that the cursor has passed the dropped tag.
    if (slot.name.empty()) continue;
    b.push("XMLPreference", slot.name, std::move(name));
    VT_PREFS_TRY(rgb, b.reader.ui_color(uid));
    // A uid that yields no colour leaves the name without one, and the loop goes on.
    if (rgb) b.out.ui_colors.push_back({"XMLPreference", slot.color, {rgb->red, rgb->green, rgb->blue}});
  }
  return {};
}

}  // namespace

// The column chunk is fetched once and shared by the two functions that need it. The anchor chunk
// is not decoded here but kept on the build.
Result<void> margins_xml(Build& b) {
  VT_PREFS_TRY_VOID(page_margins(b));
  VT_PREFS_TRY(cols, b.chunk(k_column_chunk));
  VT_PREFS_TRY_VOID(columns(b, cols));
  VT_PREFS_TRY_VOID(column_direction(b, cols));
  VT_PREFS_TRY(anchor, b.chunk(k_anchor_chunk));
  b.anchor_chunk = std::move(anchor);
  VT_PREFS_TRY_VOID(pasteboard(b));
  VT_PREFS_TRY_VOID(wrap_switches(b));
  return xml_tags(b);
}

}  // namespace vt::indd::model::prefs
