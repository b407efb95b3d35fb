#pragma once
// A page with a text frame, rectangles and placed images, for the colour and sampling tests.

#include <algorithm>
#include <array>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/tests/families/text_kit.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::style {

/// A program session on one page with a text frame of "colour me" at (0, 0)–(200, 100), and the
/// swatches of a new document.
struct ColorStage : text::StoryStage {
  ColorStage() : StoryStage("colour me") {
    change([](doc::Document& d) { d.swatches_mut() = color::default_swatches(); });
  }

  /// A rectangle (x0, y0, x1, y1) in its own coordinates, placed by `xf`, on `layer` (the default
  /// layer when none), added on top of spread 0, or into the item list `into` when given.
  doc::Item rect_item(const geom::Rect& r, const geom::Affine& xf = {}, std::optional<doc::LayerId> layer = {}) {
    doc::Item item;
    change([&](doc::Document& d) {
      item = doc::Item::make(doc::ItemId{d.alloc()}, layer.value_or(d.default_layer()), doc::Shape::rectangle,
                             geom::shapes::rectangle(r));
    });
    item.xf = xf;
    return item;
  }
  doc::ItemId put(doc::Item item) {
    const doc::ItemId id = item.id;
    change([&](doc::Document& d) { d.spread_mut(0).items.emplace_back(std::move(item)); });
    return id;
  }
  doc::ItemId rect(const geom::Rect& r, const geom::Affine& xf = {}, std::optional<doc::LayerId> layer = {}) {
    return put(rect_item(r, xf, layer));
  }
  /// A frame `r` holding the image `bytes` whose own space is `size`, placed by `graphic_xf`.
  doc::Item image_item(doc::Bytes bytes, std::string mime, const geom::Rect& r, std::array<double, 2> size,
                       const geom::Affine& graphic_xf = {}, std::optional<doc::LayerId> layer = {}) {
    doc::Item frame = rect_item(r, {}, layer);
    change([&](doc::Document& d) {
      doc::Asset asset;
      asset.id = doc::AssetId{d.alloc()};
      asset.name = "picture";
      asset.mime = std::move(mime);
      asset.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      doc::Graphic g;
      g.asset = asset.id;
      g.size = size;
      g.xf = graphic_xf;
      frame.content.kind = g;
      d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
    });
    return frame;
  }
  doc::Item group_item(std::vector<doc::Item> members, const geom::Affine& xf = {}) {
    doc::Item g;
    change([&](doc::Document& d) {
      g = doc::Item::make(doc::ItemId{d.alloc()}, members.front().layer, doc::Shape::group, {});
    });
    doc::ItemList list;
    for (doc::Item& m : members) list.emplace_back(std::move(m));
    g.content.kind = doc::Content::Group{std::move(list)};
    g.xf = xf;
    return g;
  }
  void select_items(std::vector<doc::ItemId> ids) { state().selection = doc::Selection::of_items(std::move(ids)); }

  [[nodiscard]] const doc::Document& current() { return *state().doc; }
  [[nodiscard]] const color::Swatch* swatch(std::string_view name) { return current().swatch(name); }
  [[nodiscard]] const doc::Item& item(doc::ItemId id) { return *current().item(id); }
  [[nodiscard]] std::size_t swatch_count() { return current().swatches->size(); }
  /// The colour of the swatch `name` holds, when it holds one.
  [[nodiscard]] std::optional<color::Color> swatch_color(std::string_view name) {
    const color::Swatch* s = swatch(name);
    if (!s) return std::nullopt;
    if (const auto* c = std::get_if<color::SwatchColor>(&s->value)) return c->color;
    return std::nullopt;
  }
  /// `script` with every "$name" of `ids` replaced by the id's number, longer names first.
  [[nodiscard]] std::expected<void, std::string> run(std::string script,
                                                     std::vector<std::pair<std::string, doc::ItemId>> ids = {}) {
    std::ranges::sort(ids, [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, id] : ids) {
      const std::string token = "$" + name;
      for (std::size_t at = script.find(token); at != std::string::npos; at = script.find(token, at))
        script.replace(at, token.size(), std::to_string(id.value));
    }
    return (*this)(std::move(script));
  }
};

}  // namespace vt::engine::cmd::style
