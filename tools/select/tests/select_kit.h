#pragma once
// Documents for the selection tool's tests: a board of letter pages with rectangles, graphic
// frames and layers, and canvas points of its first spread.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

#include "doc/graphic.h"
#include "doc/layer.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select::kit {

using snap::kit::Board;
using snap::kit::nothing_on;

/// A frame holding a placed graphic of the size, drawn 1:1 from the frame's origin.
inline doc::Item graphic_frame(Board& b, const geom::Rect& frame, double w, double h, const geom::Affine& at = {}) {
  doc::Item item = b.rect(frame);
  doc::Graphic g;
  g.size = {w, h};
  g.xf = at;
  item.content.kind = std::move(g);
  return item;
}

/// A layer added after the default one.
inline doc::LayerId add_layer(Board& b, bool visible, bool locked) {
  doc::Layer layer = b.d.layers.front();
  layer.id = doc::LayerId{b.d.alloc()};
  layer.name = "Layer " + std::to_string(b.d.layers.size() + 1);
  layer.visible = visible;
  layer.locked = locked;
  b.d.layers.push_back(layer);
  return layer.id;
}

inline engine::ToolContext context(const Board& b, std::vector<doc::ItemId> selected = {}, double zoom = 1.0,
                                   bool content = false) {
  doc::Selection s = doc::Selection::of_items(std::move(selected));
  s.content = content;
  return b.context(nothing_on(), zoom, std::move(s));
}

/// A point of the board's first spread on the canvas.
inline geom::Point canvas(const engine::ToolContext& ctx, double x, double y) {
  return layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {x, y});
}

/// The JSON text with each `$name` replaced by the id's number.
inline base::json::Value golden(std::string text, const std::map<std::string, doc::ItemId>& ids = {}) {
  for (const auto& [name, id] : ids)
    for (std::size_t at; (at = text.find("$" + name)) != std::string::npos;)
      text.replace(at, name.size() + 1, std::to_string(id.value));
  return base::json::Value::parse(text);
}

inline base::json::Value feed(SelectionTool& tool, const engine::ToolContext& ctx, const tools::kit::Gesture& g) {
  return tools::kit::actions_json(g.feed(tool, ctx));
}

/// How many overlays of the kind the list holds.
template <class Kind>
std::size_t count(const std::vector<engine::Overlay>& list) {
  std::size_t n = 0;
  for (const engine::Overlay& o : list) n += std::holds_alternative<Kind>(o) ? 1 : 0;
  return n;
}

inline tools::kit::Gesture gesture(const engine::ToolContext& ctx) { return tools::kit::Gesture(layout_of(ctx)); }

}  // namespace vt::tools::select::kit
