#pragma once
// A session over the core's families and the two colour families, on one page with a new
// document's swatches, for the colour settings and colour theme tests.

#include <algorithm>
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/color_theme/color_theme.h"
#include "engine/cmd/colorsettings/colorsettings.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine::cmd {

inline const Registry& color_registry() {
  static const Registry registry = [] {
    std::vector<Family> list(core_families().begin(), core_families().end());
    list.push_back({"colorsettings", colorsettings::specs});
    list.push_back({"color_theme", color_theme::specs});
    return Registry::from_families(list);
  }();
  return registry;
}

struct ColorStage {
  Session session{color_registry()};

  ColorStage() {
    doc::Document d = kit::document("Colour");
    d.swatches_mut() = color::default_swatches();
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] DocState& state() { return *session.active(); }
  [[nodiscard]] const doc::Document& current() { return *state().doc; }
  /// Changes the document outside any command, as a test sets up what it needs.
  template <class F>
  void change(F&& f) {
    doc::Document d = *state().doc;
    f(d);
    state().doc = base::Shared<doc::Document>(std::move(d));
  }
  void select_items(std::vector<doc::ItemId> ids) { state().selection = doc::Selection::of_items(std::move(ids)); }
  [[nodiscard]] const color::Swatch* swatch(std::string_view name) { return current().swatch(name); }
  [[nodiscard]] std::size_t swatch_count() { return current().swatches->size(); }

  /// A rectangle frame on spread 0, holding the image `bytes` of natural size `r` when given.
  doc::ItemId frame(const geom::Rect& r, std::optional<std::pair<doc::Bytes, std::string>> image = std::nullopt) {
    doc::ItemId id{};
    change([&](doc::Document& d) {
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle(r));
      if (image) {
        doc::Asset asset;
        asset.id = doc::AssetId{d.alloc()};
        asset.name = "picture";
        asset.bytes = base::Shared<doc::Bytes>(std::move(image->first));
        asset.mime = std::move(image->second);
        doc::Graphic g;
        g.asset = asset.id;
        g.size = {r.x1 - r.x0, r.y1 - r.y0};
        item.content.kind = g;
        d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
      }
      id = item.id;
      d.spread_mut(0).items.emplace_back(std::move(item));
    });
    return id;
  }

  /// Runs `script` on the scenario runner, each "$name" of `ids` replaced by the id's number.
  std::expected<void, std::string> run(std::string script, std::vector<std::pair<std::string, doc::ItemId>> ids = {}) {
    std::ranges::sort(ids, [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, id] : ids) {
      const std::string token = "$" + name;
      for (std::size_t at = script.find(token); at != std::string::npos; at = script.find(token, at))
        script.replace(at, token.size(), std::to_string(id.value));
    }
    return scenario::run(session, script);
  }
};

}  // namespace vt::engine::cmd
