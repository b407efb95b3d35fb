// PDF bytes read page by page into the flattener's display lists, with no fallback profile and
// small element and image budgets. No fault; every ink of the list's items and gradient stops is
// in its ink set, stops ascend, groups nest within the reader's frame bound, text runs hold their
// glyphs' texts in order and keep no font without the writer's probe, images' samples and alpha
// fill them, and a failure is one of the reader's own for a page.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/fault.h"
#include "prepress/flatten/pdf/reader.h"

namespace {

using namespace vt::prepress;
using namespace vt::prepress::flatten;

void check_color(const InkColor& c, std::size_t inks) {
  if (const auto* t = std::get_if<Tints>(&c))
    for (const auto& [id, v] : t->tints) {
      VT_CHECK(id < inks, "every ink is in the set");
      VT_CHECK(v >= 0 && v <= 1, "tints are clamped");
    }
}

void check_paint(const Paint& paint, std::size_t inks) {
  if (const auto* solid = std::get_if<Solid>(&paint)) {
    check_color(solid->color, inks);
    return;
  }
  const auto& stops = std::get<Gradient>(paint).stops;
  VT_CHECK(!stops.empty(), "a gradient has stops");
  float last = 0;
  for (const auto& stop : stops) {
    VT_CHECK(stop.offset >= last && stop.offset <= 1, "stops ascend within 0..1");
    last = stop.offset;
    check_color(stop.color, inks);
  }
}

void check_text(const TextItem& t, std::size_t inks) {
  check_paint(t.paint, inks);
  VT_CHECK(!t.font, "no font is kept without the writer's probe");
  VT_CHECK(t.size > 0 && std::isfinite(t.size), "a run has a usable size");
  VT_CHECK(!t.glyphs.empty(), "a run has glyphs");
  VT_CHECK(!t.text || !t.text->empty(), "a run without text has none");
  std::size_t at = 0;
  for (const auto& g : t.glyphs) {
    VT_CHECK(g.text_start == at && g.text_end >= g.text_start, "the glyphs' texts follow one another");
    at = g.text_end;
  }
  VT_CHECK(at == (t.text ? t.text->size() : 0), "the glyphs' texts make the run's text");
}

void check_image(const ImageItem& im, std::size_t inks) {
  std::size_t channels = 1;
  if (std::holds_alternative<CmykSpace>(im.space)) channels = 4;
  if (const auto* list = std::get_if<InkList>(&im.space)) {
    channels = list->inks.size();
    for (const auto id : list->inks) VT_CHECK(id < inks, "every ink is in the set");
  }
  const std::size_t pixels = std::size_t(im.width) * im.height;
  VT_CHECK(pixels > 0 && im.samples->size() == pixels * channels, "samples fill the image");
  VT_CHECK(!im.alpha || (*im.alpha)->size() == pixels, "alpha covers the image");
}

void check_items(const std::vector<Item>& items, std::size_t inks, std::size_t depth) {
  VT_CHECK(depth <= k_max_group_depth, "groups nest within the bound");
  for (const auto& it : items) {
    if (const auto* f = std::get_if<FillItem>(&it)) {
      check_paint(f->paint, inks);
    } else if (const auto* t = std::get_if<TextItem>(&it)) {
      check_text(*t, inks);
    } else if (const auto* im = std::get_if<ImageItem>(&it)) {
      check_image(*im, inks);
    } else if (const auto* g = std::get_if<GroupItem>(&it)) {
      VT_CHECK(g->opacity >= 0 && g->opacity <= 1, "opacities are clamped");
      check_items(g->items, inks, depth + 1);
      if (g->mask) {
        if (g->mask->backdrop) check_color(*g->mask->backdrop, inks);
        check_items(g->mask->group.items, inks, depth + 1);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = pdf::open_for_reading({data, size});
  if (!doc) return 0;
  const auto count = doc->page_count().value_or(0);
  pdf::ReadOptions options;
  options.fallback.kind = FallbackProfile::Kind::none;
  options.max_elements = 1 << 16;
  options.max_image_bytes = 1 << 24;
  // A rasterised shading holds several floats a pixel: a smaller cap keeps it within the RSS bound.
  options.max_shading_pixels = 1 << 20;
  options.max_shading_work = 1 << 24;
  for (std::uint32_t i = 0; i < count && i < 4; ++i) {
    auto color = pdf::read_color(*doc, i, options.fallback);
    VT_CHECK(color.has_value(), "no fallback profile cannot fail");
    const auto r = pdf::read_page_in(*doc, i, options, std::move(*color));
    if (!r) {
      // Loading a page may repair the file and change its page count.
      VT_CHECK(r.error().kind == pdf::ReadError::Kind::interpreter || r.error().kind == pdf::ReadError::Kind::not_built ||
                   r.error().kind == pdf::ReadError::Kind::page_missing ||
                   r.error().kind == pdf::ReadError::Kind::transfer ||
                   r.error().kind == pdf::ReadError::Kind::alpha_transfer,
               "a page fails in the interpreter, as not built, as missing or on a mask's transfer");
      continue;
    }
    check_items(r->first.items, r->first.inks.inks().size(), 0);
  }
  return 0;
}
