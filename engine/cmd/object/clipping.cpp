/*
 * Turns the opaque or dark part of a placed image into the outline of its frame, and separately
 * reports, edits or removes the clip a graphic already carries. For tracing, the decoded pixmap is
 * reduced to a grid of inside cells, the grid is traced into polygons, and these are mapped
 * through the graphic's size and transform into the item's own path. The graphic's clip is read
 * and changed only by the options command. Both commands check parameters and targets on the
 * active document before they open an edit.
 */
#include "engine/cmd/object/clipping.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "geom/trace.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_options = "object.clippingPathOptions";
constexpr std::string_view k_trace = "object.clippingPath";

/// The sampled cells of the pixmap: true where the pixel counts as inside.
struct Mask {
  // Row by row, cols * rows entries of 0 or 1; row r, column c is at r * cols + c.
  std::vector<std::uint8_t> cells;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  // Image pixels per cell, the same along both axes.
  double step = 1.0;
};

// Reads a single pixel for each cell, without averaging. The indexing is unchecked, so the pixmap
// must have nonzero sides and four bytes a pixel, which clipping_path makes sure of.
Mask sample(const Pixmap& px, bool alpha, double threshold) {
  Mask m;
  // A sampled decode is the mask's grid already: one pixel a cell.
  const bool sampled = px.source_width > 0;
  if (sampled) {
    m.step = px.step;
    m.cols = px.width;
    m.rows = px.height;
  } else {
    // The longer side sets the step, and the floor of 1 keeps a small image at one cell a pixel. A
    // row of 10 pixels at step 2.5 gives 4 cells, which read pixels 0, 2, 5 and 7.
    m.step = std::max(std::max(px.width, px.height) / double(k_trace_cells), 1.0);
    m.cols = static_cast<std::uint32_t>(std::ceil(px.width / m.step));
    m.rows = static_cast<std::uint32_t>(std::ceil(px.height / m.step));
  }
  m.cells.assign(std::size_t{m.cols} * m.rows, 0);
  const auto at = [&](std::uint32_t i, std::uint32_t limit) {
    if (sampled) return i;
    return std::min(static_cast<std::uint32_t>(std::floor(std::min(m.step * i, 65535.0))), limit - 1);
  };
  // Green is byte 1 and alpha byte 3 in either order; only red and blue change places.
  const std::size_t red = px.bgra ? 2 : 0;
  const std::size_t blue = px.bgra ? 0 : 2;
  // Brightness over white in thousandths, exact in integers: summed in floating point, an opaque
  // grey of 230 comes to 229.99999999999997 and would count as darker than 230.
  const double dark_below = (255 - threshold) * 1000;
  for (std::uint32_t r = 0; r < m.rows; ++r) {
    const std::size_t row = std::size_t{at(r, px.height)} * px.width;
    for (std::uint32_t c = 0; c < m.cols; ++c) {
      const std::uint8_t* p = &px.pixels[(row + at(c, px.width)) * 4];
      bool inside = false;
      if (alpha) {
        // Strictly above: threshold 0 takes in whatever isn't fully transparent, 255 takes in
        // nothing.
        inside = p[3] > threshold;
      } else {
        // The pixel laid over white: dark pixels count, transparent ones don't.
        const long lum = 299L * p[red] + 587L * p[1] + 114L * p[blue] + 1000L * (255 - p[3]);
        // At threshold 25 the limit is 230000: an opaque grey of 229 sums to 229000 and is inside,
        // one of 230 is not.
        inside = double(lum) < dark_below;
      }
      m.cells[std::size_t{r} * m.cols + c] = inside ? 1 : 0;
    }
  }
  return m;
}

json::Value report(doc::ItemId id, const doc::Graphic& g) {
  if (!g.clip) return json::Value{{"id", id.value}, {"type", "none"}};
  const doc::ClippingPath& c = g.clip->get();
  return json::Value{{"id", id.value},
                     {"type", base::name_of(c.kind)},
                     {"anchors", c.path.anchor_count()},
                     {"invert", c.invert},
                     {"includeInsideEdges", c.include_inside_edges},
                     {"threshold", c.threshold},
                     {"tolerance", c.tolerance},
                     {"inset", c.inset},
                     {"sourceName", c.source_name}};
}

}  // namespace

// Tracing runs on the current document before the edit, so a refusal there leaves nothing half
// changed. Targets without a graphic, asset bytes or a usable decode are passed over; the command
// fails only when none is left.
CmdResult clipping_path(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const std::string type = str_param(params, "type").value_or("alpha");
  if (type != "alpha" && type != "edges")
    return std::unexpected(bad(k_trace, fmt::format("unknown type `{}` (alpha, edges)", type)));
  // 3.
  const double threshold = std::clamp(f64_or(params, "threshold", doc::clip_threshold), 0.0, 255.0);
  const double tolerance = std::max(f64_or(params, "tolerance", doc::clip_tolerance), 0.1);
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 5.
  std::vector<std::pair<doc::ItemId, geom::PathData>> traced;
  for (const doc::ItemId id : *ids) {
    const doc::Item* item = current.item(id);
    const doc::Graphic* g = item ? item->graphic() : nullptr;
    if (!g) continue;
    const auto asset = current.assets->find(g->asset);
    if (asset == current.assets->end() || !asset->second->has_bytes()) continue;
    // Placed PDF pages do not decode yet, so no shown box is ever cut out here.
    const std::optional<Pixmap> px =
        session.seams().decode_pixmap(*asset->second->bytes, asset->second->page, k_trace_cells);
    // The size test guards the unchecked reads in sample, and the step test, written as a
    // negation, also turns away NaN before the division by the step.
    if (!px || px->width == 0 || px->height == 0 || px->pixels.size() != std::size_t{px->width} * px->height * 4 ||
        !(px->step >= 1 && px->step <= 65535))
      continue;
    const Mask m = sample(*px, type == "alpha", threshold);
    // The tolerance is given in image pixels but the tracer works in cells: 2 pixels at step 4
    // become 0.5 cell.
    const auto outlines = geom::trace::trace(m.cells, m.cols, m.rows, tolerance / m.step, k_trace_min_area);
    // One image with nothing inside refuses the whole command, even if others were traced.
    if (outlines.empty()) return std::unexpected(bad(k_trace, "nothing to trace (the image is empty at this threshold)"));
    geom::PathData path;
    for (const geom::trace::Polygon& outline : outlines) {
      std::vector<geom::Point> points;
      points.reserve(outline.size());
      // Cells are scaled to the graphic's size, then carried by its transform into the item's
      // coordinates. With a size of 200 over 50 columns, x = 25 becomes 100 before the transform.
      for (const geom::Point& p : outline)
        points.push_back(g->xf * geom::Point{p.x * g->size[0] / m.cols, p.y * g->size[1] / m.rows});
      path.subpaths.push_back(geom::SubPath::polyline(points, true));
    }
    traced.emplace_back(id, std::move(path));
  }
  // 6.
  if (traced.empty()) return std::unexpected(bad(k_trace, "select a frame with a placed graphic"));
  // 7.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::ItemId> changed;
    for (auto& [id, path] : traced)
      if (d.update_item(id, [&](doc::Item& item) {
            // The outline fits the graphic where it now stands, so the old shape, corners and
            // automatic fitting are dropped with the old path.
            item.path = path;
            item.shape = doc::Shape::path;
            item.corners = geom::CornerOptions{};
            if (auto* g = item.content.graphic_mut()) g->auto_fit = doc::Fitting::none;
          }))
        changed.push_back(id);
    if (auto finite = check_finite(d, changed, k_trace); !finite) return std::unexpected(std::move(finite.error()));
    // 8.
    return json::Value{{"changed", traced.size()}};
  });
}

// With neither a type nor a flag this is a query and opens no edit.
CmdResult clipping_path_options(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const std::optional<std::string> type = str_param(params, "type");
  if (type && *type != "none")
    return std::unexpected(bad(
        k_options, fmt::format("type `{}` can't be set here (only `none`); object.clippingPath traces an outline", *type)));
  // 3.
  std::optional<bool> flags[2];
  const char* keys[2] = {"invert", "includeInsideEdges"};
  for (std::size_t i = 0; i < 2; ++i) {
    // An absent flag stays empty, which later means leave as is, unlike an explicit false.
    if (!params.is_object() || !params.contains(keys[i])) continue;
    if (!params[keys[i]].is_boolean()) return std::unexpected(bad(k_options, fmt::format("{} must be true or false", keys[i])));
    flags[i] = params[keys[i]].get<bool>();
  }
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 5.
  const doc::Document& current = *(*state)->doc;
  std::vector<doc::ItemId> kept;
  for (const doc::ItemId id : *ids)
    if (const doc::Item* item = current.item(id); item && item->graphic()) kept.push_back(id);
  if (kept.empty()) return std::unexpected(bad(k_options, "select a frame with a placed graphic"));
  // 7. A report changes nothing.
  if (!type && !flags[0] && !flags[1]) {
    json::Value items = json::Value::array();
    for (const doc::ItemId id : kept) items.push_back(report(id, *current.item(id)->graphic()));
    return json::Value{{"items", std::move(items)}};
  }
  // 6.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t count = 0;
    for (const doc::ItemId id : kept)
      (void)d.update_item(id, [&](doc::Item& item) {
        auto* g = item.content.graphic_mut();
        // Graphics without a clip are left alone and not counted, so "changed" can be less than
        // the number of targets.
        if (!g || !g->clip) return;
        ++count;
        // Removal wins over the flags: "none" together with "invert" just drops the clip.
        if (type) {
          g->clip.reset();
          return;
        }
        doc::ClippingPath& c = g->clip->make_mut();
        if (flags[0]) c.invert = *flags[0];
        if (flags[1]) c.include_inside_edges = *flags[1];
      });
    return json::Value{{"changed", count}};
  });
}

}  // namespace vt::engine::cmd::object
