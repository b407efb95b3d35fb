/*
 * Turns export records into attribute and text pairs by walking a cursor over the bytes in stored
 * order. Coded fields go through the lookup tables, strings are copied out, and bytes without an
 * attribute are skipped so that the next field lines up. The reflowable EPUB decoder is run on one
 * candidate layout after another until one fits, so its consistency checks are what tell the
 * layouts apart. The fixed-layout and publish decoders apply the same end check to a single
 * layout, while the HTML decoder picks out its fields independently, so one missing field does not
 * cost the rest.
 */
#include "indd/prefs/export_prefs.h"

#include <array>

#include <fmt/format.h>

#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

using Table = std::initializer_list<std::pair<std::uint32_t, std::string_view>>;

const Table k_versions = {{0, "Epub2"}, {1, "Epub3"}};
const Table k_orders = {{1, "LayoutOrder"}, {2, "ArticlePanelOrder"}};
const Table k_covers = {{0, "None"}, {1, "FirstPage"}, {2, "ExternalImage"}};
const Table k_resolutions = {{72, "Ppi72"}, {150, "Ppi150"}};
const Table k_image_sizes = {{0, "SizeFixed"}, {1, "SizeRelativeToTextFlow"}};
const Table k_navigation = {{0, "NoNavigation"}, {2, "TocStyleNavigation"}, {3, "BookmarksNavigation"}};
const Table k_flags = {{0, "false"}, {1, "true"}};


// A code that the table does not list appends nothing and is no error: resolution 72 gives
// "Ppi72", while 100 leaves the attribute out.
void put(ExportPairs& out, std::string_view name, const Table& table, std::uint32_t code) {
  for (const auto& [c, text] : table)
    if (c == code) {
      out.emplace_back(name, std::string(text));
      return;
    }
}

Result<void> string_of(object::Cursor& c, ExportPairs& out, std::string_view name) {
  VT_PREFS_TRY(n, flagged(c));
  out.emplace_back(name, std::move(n.second));
  return {};
}

// Reads a flagged string just to move the cursor past it; its length varies, so a fixed skip could
// not do this.
Result<void> dropped_name(object::Cursor& c) {
  VT_PREFS_TRY_VOID(flagged(c));
  return {};
}

// Reads the record under one guess at its layout: `a` sets the gap after the id and `b` the size
// of the font block. A wrong guess shows up as a short read, a non-empty blank string or leftover
// bytes, and each of these returns an error.
Result<ExportPairs> epub_layout(object::Encoding e, Data d, std::size_t a, std::size_t b) {
  object::Cursor c(d, e);
  ExportPairs out;
  VT_PREFS_TRY(version, c.u32());
  put(out, "Version", k_versions, version);
  VT_PREFS_TRY(order, c.u32());
  put(out, "ExportOrder", k_orders, order);
  VT_PREFS_TRY(cover, c.u32());
  put(out, "EpubCover", k_covers, cover);
  VT_PREFS_TRY_VOID(string_of(c, out, "CoverImageFile"));
  VT_PREFS_TRY_VOID(c.u16());
  VT_PREFS_TRY(toc, flagged(c));
  // The record has no separate switch here: the flag is derived from whether a TOC style name is
  // present.
  out.emplace_back("UseTocStyle", bool_text(!toc.second.empty()));
  out.emplace_back("TocStyleName", style_name(toc));
  VT_PREFS_TRY(split, c.u16());
  put(out, "BreakDocument", k_flags, split);
  VT_PREFS_TRY(paragraph, flagged(c));
  out.emplace_back("ParagraphStyleName", style_name(paragraph));
  VT_PREFS_TRY_VOID(c.skip(46));
  VT_PREFS_TRY_VOID(string_of(c, out, "EpubPublisher"));
  VT_PREFS_TRY_VOID(string_of(c, out, "Id"));
  // The gap is 0 bytes for a = 50 and 2 for a = 52. The subtraction is unsigned, so a layout with
  // `a` below 50 would wrap to a huge skip.
  VT_PREFS_TRY_VOID(c.skip(a - 50));
  VT_PREFS_TRY(images, c.bytes(50));
  object::Cursor ic(images, e);
  VT_PREFS_TRY(appearance, ic.u16());
  // One code decides four attributes: 1 keeps the appearance and turns both image switches off, 0
  // does the reverse, and a higher code leaves all four out.
  if (appearance <= 1) {
    const bool keep = appearance == 1;
    out.emplace_back("PreserveLayoutAppearence", bool_text(keep));
    out.emplace_back("FootnotePlacement", keep ? "FootnoteAfterStory" : "FootnoteInsidePopup");
    out.emplace_back("UseExistingImageOnExport", bool_text(!keep));
    out.emplace_back("UseOriginalImageOnExport", bool_text(!keep));
  }
  VT_PREFS_TRY(resolution, ic.u16());
  put(out, "ImageExportResolution", k_resolutions, resolution);
  VT_PREFS_TRY_VOID(ic.u16());
  VT_PREFS_TRY(size, ic.u16());
  put(out, "CustomImageSizeOption", k_image_sizes, size);
  VT_PREFS_TRY(blank, flagged(c));
  // This string has to be empty in a layout that fits, so text here means the guess is wrong and
  // the next one is tried.
  if (!blank.second.empty()) return std::unexpected(Error::corrupt("EPUB export: string not empty"));
  VT_PREFS_TRY(fonts, c.bytes(b));
  // The embed flag stands at byte 14 of a 26-byte block and at byte 10 of a 20- or 22-byte one.
  object::Cursor fc(fonts.subspan(b == 26 ? 14 : 10), e);
  VT_PREFS_TRY(embed, fc.u16());
  put(out, "EmbedFont", k_flags, embed);
  // A record may end after the font block; otherwise all six metadata strings must follow and use
  // up the rest.
  if (c.remaining() == 0) return out;
  for (const std::string_view name : k_epub_metadata) VT_PREFS_TRY_VOID(string_of(c, out, name));
  if (c.remaining() != 0) return std::unexpected(Error::corrupt("EPUB export: bytes left"));
  return out;
}

}  // namespace

std::optional<ExportPairs> epub_export(object::Encoding e, Data d) {
  static constexpr std::array<std::pair<std::size_t, std::size_t>, 6> k_layouts = {{{50, 20}, {50, 22}, {50, 26}, {52, 20}, {52, 22}, {52, 26}}};
  // Order matters, as the first fit is returned. Each attempt starts a new cursor and vector, so
  // pairs from a failed guess are not carried over.
  for (const auto& [a, b] : k_layouts)
    if (auto pairs = epub_layout(e, d, a, b)) return std::move(*pairs);
  return std::nullopt;
}

ExportPairs html_export(object::Encoding e, Data d) {
  ExportPairs out;
  const auto u16_at = [&](std::size_t at) { return object::Cursor(d.subspan(at), e).u16(); };
  if (d.size() >= 8)
    if (auto order = object::Cursor(d.subspan(4), e).u32()) put(out, "ExportOrder", k_orders, *order);
  // A u16 at 48 ends at byte 50, hence more than 49 bytes; the size tests also keep `subspan`
  // within the data.
  if (d.size() > 49)
    if (auto view = u16_at(48)) put(out, "ViewDocumentAfterExport", k_flags, *view);
  if (d.size() >= 56)
    if (auto layout = u16_at(54)) put(out, "PreserveLayoutAppearence", k_flags, *layout);
  // The gap between the dropped strings is 6 or 10 bytes. The first gap that reads through to the
  // u16 ends the search, even if its code is not in the flag table and so adds no pair.
  for (const std::size_t gap : {6u, 10u}) {
    const auto overrides = [&]() -> Result<std::uint16_t> {
      object::Cursor c(d, e);
      VT_PREFS_TRY_VOID(c.skip(98));
      VT_PREFS_TRY_VOID(dropped_name(c));
      VT_PREFS_TRY_VOID(c.skip(gap));
      VT_PREFS_TRY_VOID(dropped_name(c));
      VT_PREFS_TRY_VOID(dropped_name(c));
      return c.u16();
    }();
    if (overrides) {
      put(out, "PreserveLocalOverride", k_flags, *overrides);
      break;
    }
  }
  return out;
}

Result<ExportPairs> fixed_layout_export(object::Encoding e, Data d) {
  object::Cursor c(d, e);
  ExportPairs out;
  VT_PREFS_TRY(cover, c.u32());
  put(out, "EpubCover", k_covers, cover);
  VT_PREFS_TRY_VOID(string_of(c, out, "CoverImageFile"));
  VT_PREFS_TRY_VOID(c.u16());
  VT_PREFS_TRY(toc, flagged(c));
  out.emplace_back("TocStyleName", style_name(toc));
  VT_PREFS_TRY_VOID(c.u16());
  VT_PREFS_TRY_VOID(string_of(c, out, "EpubPublisher"));
  VT_PREFS_TRY_VOID(string_of(c, out, "Id"));
  VT_PREFS_TRY_VOID(c.skip(16));
  VT_PREFS_TRY_VOID(dropped_name(c));
  VT_PREFS_TRY_VOID(c.skip(12));
  for (const std::string_view name : k_epub_metadata) VT_PREFS_TRY_VOID(string_of(c, out, name));
  VT_PREFS_TRY_VOID(dropped_name(c));
  VT_PREFS_TRY(navigation, c.bytes(12));
  // The style code is the last u32 of the 12-byte block, bytes 8 to 11.
  VT_PREFS_TRY(style, object::Cursor(navigation.subspan(8), e).u32());
  put(out, "EpubNavigationStyles", k_navigation, style);
  if (c.remaining() != 0) return std::unexpected(Error::corrupt("fixed layout export: bytes left"));
  return out;
}

Result<ExportPairs> publish_export(object::Encoding e, Data d) {
  object::Cursor c(d, e);
  ExportPairs out;
  VT_PREFS_TRY_VOID(c.skip(8));
  for (const std::string_view name : {"PublishFileName", "PublishDescription", "PublishPageRange"})
    VT_PREFS_TRY_VOID(string_of(c, out, name));
  VT_PREFS_TRY_VOID(c.skip(16));
  VT_PREFS_TRY_VOID(dropped_name(c));
  VT_PREFS_TRY_VOID(c.skip(7));
  VT_PREFS_TRY_VOID(dropped_name(c));
  VT_PREFS_TRY_VOID(c.skip(5));
  VT_PREFS_TRY(cover, flagged(c));
  out.emplace_back("CoverPage", style_name(cover));
  if (c.remaining() != 0) return std::unexpected(Error::corrupt("publish export: bytes left"));
  return out;
}

}  // namespace vt::indd::model::prefs
