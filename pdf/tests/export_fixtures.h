#pragma once
// Documents and drawing modules for the export tests: a module that fills with the swatch's RGB
// and records what it was handed, so that the walk can be checked before the real fill, text and
// graphics modules exist.

#include <map>
#include <string>
#include <vector>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/tests/item_fixtures.h"
#include "geom/shapes.h"
#include "pdf/export/exporter.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::pdf::test_export {

/// Fills solid in the swatch's RGB; records the ids of the items filled and stroked, in order. Its
/// text module marks each composed line as one span of the line's paragraph.
struct Recording : Drawing {
  mutable std::vector<std::uint64_t> filled, stroked, texts, graphics;

  std::optional<surface::Color> swatch_color(Exporter& ex, std::string_view swatch, float tint) const override {
    auto c = ex.doc.resolve_color(swatch, tint);
    if (!c) return std::nullopt;
    auto rgba = c->to_rgba8(1);
    return surface::DeviceColor::rgb(rgba[0], rgba[1], rgba[2]);
  }
  std::optional<surface::Paint> fill_paint_in(Exporter& ex, const doc::Fill& fill, const geom::Rect&,
                                              const geom::Affine&) const override {
    auto c = swatch_color(ex, fill.swatch, fill.tint);
    if (!c) return std::nullopt;
    return std::optional<surface::Paint>(std::in_place, std::in_place_type<surface::Color>, *c);
  }
  void fill_item_path(Exporter&, surface::Surface& s, const doc::Item& item, const surface::Paint& paint,
                      const geom::BezPath& path) const override {
    filled.push_back(item.id.value);
    s.set_fill(paint);
    s.draw_path(path);
    s.set_fill(std::nullopt);
  }
  void stroke(Exporter&, surface::Surface&, const doc::Item& item, const geom::BezPath&) const override {
    stroked.push_back(item.id.value);
  }
  void graphic(Exporter&, surface::Surface&, const doc::Item& item, const doc::Graphic&,
               const std::vector<std::string>*) const override {
    graphics.push_back(item.id.value);
  }
  bool frame_text(Exporter& ex, surface::Surface& s, const compose::ComposedStory&, const compose::FrameText& frame,
                  std::string_view, const geom::Affine&, ShownOn) const override {
    texts.push_back(frame.frame.value);
    const doc::Story* story = ex.tagging.story ? ex.doc.story(*ex.tagging.story) : nullptr;
    for (const auto& line : frame.lines) {
      if (line.glyphs.empty()) continue;
      auto id = ex.tagging.on ? s.begin_marked(surface::Tag::span) : std::nullopt;
      s.set_fill(surface::DeviceColor::gray(0));
      s.draw_path(geom::rect_path({0, line.baseline - 2, 10, line.baseline}));
      s.set_fill(std::nullopt);
      if (ex.tagging.on) s.end_marked();
      if (id && story) ex.frame_tags[{*ex.tagging.story, story->para_at(line.start)}].push_back(*id);
    }
    return false;
  }
};

/// The pipeline's modules, with a flattener that keeps the file it is handed and fails: what a
/// PDF/X-1a export writes before flattening.
struct HandedOver : Drawing {
  mutable std::string pdf;
  std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> input, const prepress::flatten::FlattenDocumentOptions&) const override {
    pdf.assign(input.begin(), input.end());
    return std::unexpected(prepress::flatten::FlattenDocumentError("kept"));
  }
};

inline doc::Item rect(std::uint64_t id, geom::Rect r, std::string swatch = "[Black]") {
  auto it = doc::test_items::frame(id, r);
  it.fill = doc::Fill::of_swatch(std::move(swatch));
  return it;
}

/// `pages` letter pages, facing, with the given items on the first spread.
inline doc::Document document(std::uint64_t pages, std::vector<doc::Item> items, bool facing = false) {
  doc::NewDocument nd;
  nd.pages = pages;
  nd.facing_pages = facing;
  auto d = doc::make_document(nd);
  auto& spreads = d.spreads.make_mut();
  auto& spread = spreads[0].make_mut();
  for (auto& it : items) {
    it.layer = d.layers.front().id;
    spread.items.emplace_back(std::move(it));
  }
  return d;
}

struct Exported {
  std::expected<ExportReport, PdfError> report;
  [[nodiscard]] std::string pdf() const { return report ? std::string(report->pdf.begin(), report->pdf.end()) : ""; }
};

inline Exported run(const doc::Document& d, const PdfOptions& o, const Drawing& modules) {
  compose::cache::Cache cache(compose::cache_seams());
  return {export_pdf_with_report(d, cache, o, modules)};
}

/// `mutool trace` of page 1 (1-based `page`).
inline std::string trace(const std::string& pdf, int page = 1) {
  test_pdf::TempFile file(pdf);
  return test_tools::command_output(fmt::format("mutool trace {} {} 2>&1", file.path(), page));
}

inline std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace vt::pdf::test_export
