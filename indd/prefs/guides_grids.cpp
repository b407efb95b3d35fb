// Guide and grid switches, the interface colours of guides, grids and the pasteboard, and the
// baseline and document grids' geometry. Each field is read only when its chunk is long enough,
// so a short chunk gives fewer values and never a half-read colour.
#include <cmath>

#include <fmt/format.h>

#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_guides_shown = 0x568;
constexpr std::uint32_t k_snap = 0x55A;
constexpr std::uint32_t k_guides = 0x53F;
constexpr std::uint32_t k_baseline = 0x55F;
constexpr std::uint32_t k_gridlines = 0x545;
constexpr std::uint32_t k_margin_guides = 0x550;
constexpr std::uint32_t k_column_guides = 0x555;
constexpr std::uint32_t k_pasteboard = 0x5D2;

// These colours stand in for a missing chunk; a chunk that is present but too short gets none of
// them.
constexpr Triple k_grid_color{0.73, 0.73, 0.73};
constexpr Triple k_margin_color{1.0, 0.31, 1.0};
constexpr Triple k_column_color_flagged{0.6, 0.6, 1.0};
constexpr Triple k_column_color_plain{0.6, 0.2, 1.0};
constexpr Triple k_bleed_color{0.97, 0.35, 0.42};
constexpr Triple k_slug_color{0.48, 0.73, 0.85};
constexpr Triple k_preview_color{0.73, 0.73, 0.73};

/// 20 mm in points, the flagged documents' gridline division.
constexpr double k_division_flagged = 56.69291338582678;
constexpr std::uint32_t k_subdivisions_flagged = 10;
constexpr double k_division_plain = 72;
constexpr std::uint32_t k_subdivisions_plain = 8;

// An empty flag pushes nothing, which is how a chunk too short for its switch leaves the attribute
// out.
void push_flag(Build& b, std::string_view element, std::string_view name, Flag f) {
  if (f) b.push(element, name, std::string(*f));
}

// Stores the colour values directly, whereas `colour_at` starts from a uid that refers to a colour
// in the document.
void push_default(Build& b, std::string_view element, std::string_view name, const Triple& color) {
  b.out.ui_colors.push_back({element, name, color});
}

/// The colour whose uid is the u32 at `offset`, when the data holds it.
void colour_at(Build& b, Data d, std::size_t offset, std::string_view element, std::string_view name) {
  // A uid at offset 18 needs 22 bytes. Testing first also keeps `subspan` from starting beyond the
  // data.
  if (d.size() < offset + 4) return;
  object::Cursor c(d.subspan(offset), b.encoding());
  if (auto uid = c.u32()) b.push_ui_color(1, *uid, element, name);
}

}  // namespace

// Takes one chunk at a time, and a chunk that cannot be fetched ends the step with what was pushed
// so far. Offsets count from the start of each chunk, so one short chunk has no effect on the
// others.
Result<void> guide_switches_colours(Build& b) {
  VT_PREFS_TRY(shown, b.chunk(k_guides_shown));
  push_flag(b, "GuidePreference", "GuidesShown", shown ? first_byte_bool(shown->data) : Flag("true"));

  VT_PREFS_TRY(snap, b.chunk(k_snap));
  push_flag(b, "GuidePreference", "GuidesSnapto", snap ? byte_bool_at(snap->data, 0) : Flag("true"));
  // Both snap switches share a chunk, guides at byte 0 and the document grid at byte 2, but their
  // defaults differ.
  push_flag(b, "GridPreference", "DocumentGridSnapto", snap ? byte_bool_at(snap->data, 2) : Flag("false"));

  VT_PREFS_TRY(guides, b.chunk(k_guides));
  // Unlike the other guide chunks, this one and the baseline chunk below have no defaults: without
  // them nothing is pushed.
  if (guides) {
    push_flag(b, "GuidePreference", "GuidesInBack", byte_bool_at(guides->data, 0));
    colour_at(b, guides->data, 18, "GuidePreference", "RulerGuidesColor");
  }

  VT_PREFS_TRY(baseline, b.chunk(k_baseline));
  if (baseline) {
    colour_at(b, baseline->data, 30, "GridPreference", "BaselineColor");
    // The option is the byte right after the colour uid at 30 to 33, so 35 bytes are needed. A
    // value other than 0 or 1 is left out.
    if (baseline->data.size() >= 35) {
      const std::uint8_t option = baseline->data[34];
      if (option == 0) b.push("GridPreference", "BaselineGridRelativeOption", "TopOfPageOfBaselineGridRelativeOption");
      else if (option == 1)
        b.push("GridPreference", "BaselineGridRelativeOption", "TopOfMarginOfBaselineGridRelativeOption");
    }
  }

  VT_PREFS_TRY(grid, b.chunk(k_gridlines));
  if (grid) colour_at(b, grid->data, 32, "GridPreference", "GridColor");
  else push_default(b, "GridPreference", "GridColor", k_grid_color);

  VT_PREFS_TRY(margins, b.chunk(k_margin_guides));
  if (margins) colour_at(b, margins->data, 36, "DocumentPreference", "MarginGuideColor");
  else push_default(b, "DocumentPreference", "MarginGuideColor", k_margin_color);

  VT_PREFS_TRY(columns, b.chunk(k_column_guides));
  // Without the chunk the colour depends on the document's flag; if the flag is not known either,
  // no colour is pushed.
  if (columns) colour_at(b, columns->data, 18, "DocumentPreference", "ColumnGuideColor");
  else if (b.last_flag)
    push_default(b, "DocumentPreference", "ColumnGuideColor", *b.last_flag ? k_column_color_flagged : k_column_color_plain);

  VT_PREFS_TRY(pasteboard, b.chunk(k_pasteboard));
  // The three uids lie side by side and are tested one by one: a 28-byte chunk still gives the
  // bleed and slug colours and lacks just the preview colour.
  if (pasteboard) {
    colour_at(b, pasteboard->data, 20, "PasteboardPreference", "BleedGuideColor");
    colour_at(b, pasteboard->data, 24, "PasteboardPreference", "SlugGuideColor");
    colour_at(b, pasteboard->data, 28, "PasteboardPreference", "PreviewBackgroundColor");
  } else {
    push_default(b, "PasteboardPreference", "BleedGuideColor", k_bleed_color);
    push_default(b, "PasteboardPreference", "SlugGuideColor", k_slug_color);
    push_default(b, "PasteboardPreference", "PreviewBackgroundColor", k_preview_color);
  }
  return {};
}

Result<void> grid_geometry(Build& b) {
  const object::Encoding e = b.encoding();
  VT_PREFS_TRY(baseline, b.chunk(k_baseline));
  // Three doubles follow two leading bytes, 2 + 3 * 8 = 26. There are no defaults for a missing or
  // shorter chunk.
  if (baseline && baseline->data.size() >= 26) {
    const Data d = baseline->data;
    VT_PREFS_TRY(division, f64_at(d, 2, e));
    VT_PREFS_TRY(start, f64_at(d, 10, e));
    VT_PREFS_TRY(threshold, f64_at(d, 18, e));
    b.push("GridPreference", "BaselineDivision", num(division));
    b.push("GridPreference", "BaselineStart", num(start));
    // The threshold is stored as a fraction and written as a percentage: 0.75 becomes 75.
    b.push("GridPreference", "BaselineViewThreshold", num(threshold * 100));
  }

  VT_PREFS_TRY(grid, b.chunk(k_gridlines));
  double horizontal = 0, vertical = 0;
  std::uint32_t h_sub = 0, v_sub = 0;
  if (!grid) {
    // An unknown flag counts as plain here, giving a division of 72 with 8 subdivisions, while the
    // column colour above is left out in that case.
    const bool flagged = b.last_flag.value_or(false);
    horizontal = vertical = flagged ? k_division_flagged : k_division_plain;
    h_sub = v_sub = flagged ? k_subdivisions_flagged : k_subdivisions_plain;
  } else if (grid->data.size() < 32) {
    // A short chunk gives no gridline values, not the defaults; the baseline values already pushed
    // stay.
    return {};
  } else {
    // After 8 skipped bytes come a double and a u32 for each direction, at 8, 16, 20 and 28, which
    // end at byte 32 and explain the size test.
    object::Cursor c(grid->data.subspan(8), e);
    VT_PREFS_TRY(h, c.f64());
    VT_PREFS_TRY(hs, c.u32());
    VT_PREFS_TRY(v, c.f64());
    VT_PREFS_TRY(vs, c.u32());
    horizontal = h, h_sub = hs, vertical = v, v_sub = vs;
  }
  // A horizontal division that is not a number drops all four gridline attributes, so the set is
  // not written in part.
  if (std::isnan(horizontal)) return {};
  b.push("GridPreference", "HorizontalGridlineDivision", num(horizontal));
  b.push("GridPreference", "HorizontalGridSubdivision", fmt::format("{}", h_sub));
  b.push("GridPreference", "VerticalGridlineDivision", num(vertical));
  b.push("GridPreference", "VerticalGridSubdivision", fmt::format("{}", v_sub));
  return {};
}

}  // namespace vt::indd::model::prefs
