/*
 * Turns the document and the export options into sheets and answers what lies on them. sheets
 * takes the chosen pages, or the spreads holding them, and works out trim, bleed and media boxes,
 * reporting a bad page list as an error. exported_items walks a spread's items with their
 * transforms, and page_graphics and page_text_frames narrow that walk to what overlaps a sheet's
 * media box. The relabel functions change a finished PDF's bytes without changing its length, so
 * byte offsets inside it still hold.
 */
#include "pdf/export/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/layer.h"

namespace vt::pdf::pipeline {

namespace {

/// Inside and outside on the left and right edges of a page of `side`.
struct Sides {
  double left, right;
};
Sides page_sides(doc::PageSide side, double inside, double outside) {
  // A left-hand page has its spine on the right.
  if (side == doc::PageSide::left) return {outside, inside};
  return {inside, outside};
}

double non_negative(double v) {
  // Negative, infinite and NaN lengths count as 0, so they cannot spoil the boxes computed from
  // them.
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

double mark_start(const PdfOptions& options, double top, double bottom, double inside, double outside) {
  // The largest value wins: an offset of 6 with bleeds of 9, 9, 0 and 12 starts the marks at 12 on
  // all sides.
  return std::max({non_negative(options.marks.offset), non_negative(top), non_negative(bottom),
                   non_negative(inside), non_negative(outside)});
}

std::array<double, 4> bleed_values(const doc::Document& doc, const PdfOptions& options) {
  // The order is top, bottom, inside, outside, which callers rely on when they unpack it. With
  // bleed switched off all four stay 0.
  std::array<double, 4> bleed{};
  if (options.bleed) {
    for (std::size_t i = 0; i < 4; ++i) bleed[i] = non_negative(doc.settings.bleed[i]);
  }
  return bleed;
}

double marks_distance(const doc::Document& doc, const PdfOptions& options) {
  const auto [top, bottom, inside, outside] = bleed_values(doc, options);
  return mark_start(options, top, bottom, inside, outside);
}

std::expected<std::vector<Sheet>, PdfError> sheets(const doc::Document& doc, const PdfOptions& options) {
  // 1.
  const std::size_t n = doc.page_count();
  std::vector<std::uint32_t> pages;
  if (options.pages) {
    pages = *options.pages;
  } else {
    for (std::size_t i = 0; i < n; ++i) pages.push_back(std::uint32_t(i));
  }
  if (pages.empty()) return std::unexpected(PdfError(PdfErrorKind::nothing_to_export, 0, {}));
  // The whole list is checked before any sheet is built. Indices count from 0, but the error gives
  // the page counted from 1.
  for (auto index : pages) {
    if (index >= n)
      return std::unexpected(PdfError(PdfErrorKind::page_does_not_exist, std::uint64_t(index) + 1, {}));
  }
  // 2. Top, bottom, inside, outside.
  const auto [top, bottom, inside, outside] = bleed_values(doc, options);
  const double distance = marks_distance(doc, options);

  // 3. Every page's place and every spread's first page found in one walk each, not one per page.
  std::vector<Sheet> out;
  std::vector<bool> spread_done;
  const auto& spreads = *doc.spreads;
  const std::vector<doc::PageLoc> locs = doc.page_locs();
  const std::vector<std::uint64_t> firsts = options.spreads ? doc.first_pages() : std::vector<std::uint64_t>{};
  for (auto index : pages) {
    const doc::PageLoc* loc = index < locs.size() ? &locs[index] : nullptr;
    if (!loc)
      return std::unexpected(PdfError(PdfErrorKind::page_does_not_exist, std::uint64_t(index) + 1, {}));
    const auto& spread = *spreads[loc->spread];
    Sheet sheet;
    sheet.spread = loc->spread;
    Sides sides{};
    if (options.spreads) {
      spread_done.resize(spreads.size(), false);
      // A spread gives one sheet, at the place of its first listed page, and shows all its pages
      // even if only one was asked for.
      if (spread_done[loc->spread]) continue;
      spread_done[loc->spread] = true;
      sheet.trim = spread.bounds();
      const std::size_t first = static_cast<std::size_t>(firsts[loc->spread]);
      for (std::size_t p = 0; p < spread.pages.size(); ++p) {
        if (p > 0) sheet.label += "\xE2\x80\x93";
        sheet.label += doc.page_name(first + p);
      }
      sides = {inside, outside};
      // Only the outermost pages decide the spread's edges. A left-hand page at the left end has
      // its outside edge there; any other page has its spine there and takes the inside bleed. The
      // right end mirrors this.
      if (auto outer = spread.outer_page_indices()) {
        sides.left = spread.pages[outer->first].side == doc::PageSide::left ? outside : inside;
        sides.right = spread.pages[outer->second].side == doc::PageSide::left ? inside : outside;
      }
    } else {
      const auto& page = spread.pages[loc->page];
      sheet.trim = page.bounds();
      sheet.label = doc.page_name(index);
      sides = page_sides(page.side, inside, outside);
    }
    // y grows downwards, so the top bleed is taken from y0 and the bottom bleed added to y1.
    sheet.bleed = {sheet.trim.x0 - sides.left, sheet.trim.y0 - top, sheet.trim.x1 + sides.right,
                   sheet.trim.y1 + bottom};
    if (options.marks.any()) {
      // The distance is at least as large as each bleed, so the box grown from the trim by it also
      // takes in the bleed.
      const double grow = distance + kMarksExtent;
      sheet.media = {sheet.trim.x0 - grow, sheet.trim.y0 - grow, sheet.trim.x1 + grow, sheet.trim.y1 + grow};
    } else {
      sheet.media = sheet.bleed;
    }
    out.push_back(std::move(sheet));
  }
  return out;
}

std::vector<std::size_t> sheet_spreads(const doc::Document& doc, const PdfOptions& options) {
  std::vector<std::size_t> out;
  // A failure gives an empty list and the error is dropped. When pages are exported singly, a
  // spread appears once for each of its listed pages.
  if (auto s = sheets(doc, options)) {
    for (const auto& sheet : *s) out.push_back(sheet.spread);
  }
  return out;
}

bool item_exported(const doc::Item& item) {
  return !item.hidden && !item.nonprinting;
}

bool layer_exported(const doc::Layer& layer) {
  return layer.visible && layer.printable;
}

std::vector<std::pair<geom::Affine, const doc::Item*>> exported_items(const doc::Document& doc,
                                                                      std::size_t spread) {
  std::vector<std::pair<geom::Affine, const doc::Item*>> out;
  // Each result pairs an item with its parent's transform; the item's own transform is not yet
  // included.
  if (spread >= doc.spreads->size()) return out;
  std::vector<std::pair<geom::Affine, const doc::Item*>> stack;
  for (const auto& item : (*doc.spreads)[spread]->items) {
    auto layer = std::find_if(doc.layers.begin(), doc.layers.end(),
                              [&](const auto& l) { return l.id == item->layer; });
    // Only top-level items are tested against their layer, and one whose layer is not found is
    // left out. Children follow their parent.
    if (layer != doc.layers.end() && layer_exported(*layer)) stack.emplace_back(geom::Affine{}, &*item);
  }
  while (!stack.empty()) {
    // The entry is copied before it is popped, as the pushes below may reuse its place. The last
    // one pushed is visited first, so the result is not in document order.
    auto [xf, item] = stack.back();
    stack.pop_back();
    // Skipping an item here also leaves out everything inside it, since its children are never
    // pushed.
    if (!item_exported(*item)) continue;
    out.emplace_back(xf, item);
    const auto inner = xf * item->xf;
    for (const auto& [index, child] : item->shown_children()) stack.emplace_back(inner, child);
  }
  return out;
}

namespace {

bool overlaps(const geom::Rect& a, const geom::Rect& b) {
  // The comparison is strict: boxes that merely touch do not overlap, nor does one without width
  // or height.
  return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> page_graphics(const doc::Document& doc,
                                                                            std::span<const Sheet> sheets) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& sheet : sheets) {
    std::vector<std::string> names;
    for (const auto& [xf, item] : exported_items(doc, sheet.spread)) {
      const auto* graphic = item->graphic();
      if (graphic == nullptr) continue;
      auto asset = doc.assets->find(graphic->asset);
      if (asset == doc.assets->end()) continue;
      const auto& name = asset->second->name;
      // The walk covers the whole spread, so this test picks out what falls on this sheet. A name
      // used several times is listed once.
      if (overlaps(xf.transform_rect_bbox(item->bounds()), sheet.media) &&
          std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    }
    // A sheet without graphics still gets an entry, with an empty list.
    out.emplace_back(sheet.label, std::move(names));
  }
  return out;
}

std::vector<std::vector<PageFrame>> page_text_frames(const doc::Document& doc, std::span<const Sheet> sheets) {
  std::vector<std::vector<PageFrame>> out;
  for (const auto& sheet : sheets) {
    std::vector<PageFrame> frames;
    for (const auto& [xf, item] : exported_items(doc, sheet.spread)) {
      if (!item->is_text_frame()) continue;
      const auto box = xf.transform_rect_bbox(item->visible_bounds());
      if (!overlaps(box, sheet.media)) continue;
      const std::string id = doc::id_text(item->id);
      frames.push_back(PageFrame{
          item->name.empty() ? fmt::format("text frame {}", id) : fmt::format("text frame `{}` ({})", item->name.str(), id),
          {box.x0 - sheet.media.x0, box.y0 - sheet.media.y0, box.x1 - sheet.media.x0, box.y1 - sheet.media.y0}});
    }
    out.push_back(std::move(frames));
  }
  return out;
}

bool print_color(const doc::Document& doc, const PdfOptions& options) {
  if (options.standard == Standard::pdf_a2b) return false;
  // An RGB blend space still counts as print colour when the standard is a PDF/X one.
  if (doc.settings.blend_space == doc::BlendSpace::rgb) return options.standard.is_pdfx();
  return true;
}

std::optional<std::vector<std::uint8_t>> relabel_pdf_header(std::span<const std::uint8_t> bytes,
                                                            std::string_view from, std::string_view to) {
  // Equal lengths are required because a PDF's cross-reference table holds byte offsets, which a
  // longer or shorter label would shift.
  if (from.empty() || from.size() != to.size()) return std::nullopt;
  // Only the first 1024 bytes are searched, so the same text deeper in the file is left alone;
  // only the first match is replaced.
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                              std::min<std::size_t>(bytes.size(), 1024));
  const auto at = head.find(from);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  std::memcpy(out.data() + at, to.data(), to.size());
  return out;
}

std::vector<std::uint8_t> relabel_catalog_version(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  if (out.size() < 8) return out;
  const std::string_view key = "/Version";
  auto white = [](std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; };
  auto continues = [](std::uint8_t c) { return std::isalnum(c) != 0 || c == '.'; };
  std::size_t i = 0;
  while (true) {
    const std::string_view text(reinterpret_cast<const char*>(out.data()), out.size());
    const auto at = text.find(key, i);
    if (at == std::string_view::npos) break;
    std::size_t j = at + key.size();
    while (j < out.size() && white(out[j])) ++j;
    // The name must end after the 7: "/Version /1.7" is changed, while "/1.75" or "/1.7.2" is
    // kept.
    if (j + 4 <= out.size() && text.compare(j, 4, "/1.7") == 0 &&
        (j + 4 == out.size() || !continues(out[j + 4]))) {
      // Only the last digit is overwritten, turning 1.7 into 1.6 in place.
      out[j + 3] = '6';
      j += 4;
    }
    // j already lies past the key, so each round moves forward and the search ends.
    i = j;
  }
  return out;
}

}  // namespace vt::pdf::pipeline
