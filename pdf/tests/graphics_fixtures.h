#pragma once
// Documents of placed graphics for the export tests: one page, graphic frames of given assets.

#include <string>
#include <vector>

#include "doc/asset.h"
#include "doc/graphic.h"
#include "pdf/tests/export_fixtures.h"

namespace vt::pdf::test_graphics {

using Buffer = std::vector<std::uint8_t>;

/// A page with one graphic frame per asset, each at 100 × 100 pt.
struct Placed {
  doc::Document d = test_export::document(1, {});
  std::vector<doc::AssetId> assets;

  doc::AssetId add(std::string name, Buffer bytes, std::string mime = "image/png") {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = std::move(name);
    a.mime = std::move(mime);
    a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
    auto id = d.add_asset(std::move(a));
    assets.push_back(id);
    return id;
  }
  /// Changes an asset's description (its bytes stay shared).
  template <class Change>
  void edit(doc::AssetId id, Change&& change) {
    doc::Asset a = *d.assets->at(id);
    change(a);
    d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(a)));
  }
  /// The graphic frame added over `r`, its graphic filling it.
  doc::Item& place(doc::AssetId asset, geom::Rect r = {50, 50, 150, 150}) {
    auto item = doc::test_items::frame(d.alloc(), r);
    item.layer = d.layers.front().id;
    doc::Graphic g;
    g.asset = asset;
    g.size = {r.width(), r.height()};
    g.xf = geom::Affine::translate({r.x0, r.y0});
    item.content.kind = g;
    auto& spread = d.spreads.make_mut()[0].make_mut();
    spread.items.emplace_back(std::move(item));
    return spread.items.back().make_mut();
  }
  static doc::Graphic& graphic(doc::Item& item) { return *item.content.graphic_mut(); }
};

inline PdfOptions with(Standard standard, bool compress = false) {
  PdfOptions o;
  o.standard = standard;
  o.compress_images = compress;
  return o;
}

inline std::string exported(const Placed& p, const PdfOptions& o, std::vector<std::string>* warnings = nullptr) {
  auto out = test_export::run(p.d, o, drawing());
  EXPECT_TRUE(out.report) << (out.report ? "" : out.report.error().text());
  if (warnings && out.report) *warnings = out.report->warnings;
  return out.pdf();
}

}  // namespace vt::pdf::test_graphics
