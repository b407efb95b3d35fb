// The booklet margins, the layout-grid and story-grid records, the master text frame switches, the
// blending space and page shuffling. A record that cannot be decoded loses its element with a
// warning; a single value with an unknown code is left out without one.
#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_booklet_options = 0xAF0;
constexpr std::uint32_t k_layout_grid = 0xCD2F;
constexpr std::uint32_t k_story_grid = 0xCD2E;
constexpr std::uint32_t k_master_text_frame = 0x59C;
constexpr std::uint32_t k_blending_space = 0x1081F;
constexpr std::uint32_t k_page_shuffle = 0x5A6;
// Used for all four margins when the document has no booklet record.
constexpr double k_default_booklet_margin = 36;
/// Version 7 has no primary text frame switch.
constexpr std::uint32_t k_major_without_primary_frame = 7;

}  // namespace

// A missing record writes four defaults, but one that cannot be decoded writes no margin at all,
// so a damaged record never passes for margins of 36.
Result<void> booklet_margins_step(Build& b) {
  constexpr std::string_view element = "PrintBookletOption";
  VT_PREFS_TRY(c, b.chunk(k_booklet_options));
  std::array<double, 4> margins{k_default_booklet_margin, k_default_booklet_margin, k_default_booklet_margin, k_default_booklet_margin};
  if (c) {
    object::Cursor cur(c->data, b.encoding());
    auto read = four_floats_after_name(cur);
    if (!read) {
      b.left_out(element);
      return {};
    }
    margins = *read;
  }
  // The order must match that of the values in `margins`, since names and values are paired by
  // index.
  const std::array<std::string_view, 4> names = {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"};
  for (std::size_t i = 0; i < names.size(); ++i) b.push(element, names[i], num(margins[i]));
  return {};
}

Result<void> grid_records_step(Build& b) {
  // The two grids are handled separately: a missing or undecodable one does not keep the other
  // from being added.
  for (const auto& [tag, element] : {std::pair<std::uint32_t, std::string_view>{k_layout_grid, "LayoutGridDataInformation"},
                                     {k_story_grid, "StoryGridDataInformation"}}) {
    VT_PREFS_TRY(c, b.chunk(tag));
    if (!c) continue;
    object::Cursor cur(c->data, b.encoding());
    auto grid = grid_record(cur, element);
    if (grid) b.out.grids.push_back(std::move(*grid));
    else b.left_out(element);
  }

  VT_PREFS_TRY(master, b.chunk(k_master_text_frame));
  // The record's presence is itself the value; its bytes are not read. Both switches get the same
  // text, and version 7 gets only the first.
  const std::string_view present = bool_text(master.has_value());
  b.push("DocumentPreference", "MasterTextFrame", std::string(present));
  if (b.major != k_major_without_primary_frame) b.push("DocumentPreference", "CreatePrimaryTextFrame", std::string(present));

  VT_PREFS_TRY(blending, b.chunk(k_blending_space));
  // A missing record means CMYK. A record that is present but shorter than 4 bytes, or holds a
  // code other than 2 or 3, writes nothing.
  if (!blending) {
    b.push("TransparencyPreference", "BlendingSpace", "CMYK");
  } else if (blending->data.size() >= 4) {
    object::Cursor cur(blending->data, b.encoding());
    VT_PREFS_TRY(space, cur.u32());
    if (space == 2) b.push("TransparencyPreference", "BlendingSpace", "RGB");
    else if (space == 3) b.push("TransparencyPreference", "BlendingSpace", "CMYK");
  }

  VT_PREFS_TRY(shuffle, b.chunk(k_page_shuffle));
  // Without the record, or when its first byte gives no flag, the attribute is left out and no
  // default is written.
  if (shuffle)
    if (const Flag f = first_byte_bool(shuffle->data)) b.push("DocumentPreference", "AllowPageShuffle", std::string(*f));
  return {};
}

}  // namespace vt::indd::model::prefs
