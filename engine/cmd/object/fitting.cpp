#include "engine/cmd/object/fitting.h"

#include "base/json.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_fit = "object.fit";
constexpr std::string_view k_options = "object.fittingOptions";

enum class Axis : std::uint8_t { both, width, height };

doc::Graphic* graphic_of(doc::Item& item) { return std::get_if<doc::Graphic>(&item.content.kind); }

/// The graphic's natural rectangle through its transform, in frame coordinates.
geom::Rect content_box(const doc::Graphic& g) {
  const geom::Point corners[] = {g.xf * geom::Point{0, 0}, g.xf * geom::Point{g.size[0], 0},
                                 g.xf * geom::Point{0, g.size[1]}, g.xf * geom::Point{g.size[0], g.size[1]}};
  geom::Rect r = geom::Rect::from_point(corners[0]);
  for (const geom::Point& p : corners) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

bool default_options(const doc::Graphic& g) {
  return g.auto_fit == doc::Fitting::none && g.fit_align == doc::center_ref &&
         std::all_of(g.crop.begin(), g.crop.end(), [](double c) { return c == 0; });
}

/// The targets that name an item neither locked nor on a locked layer, in order; "no active
/// document" first.
std::expected<std::vector<doc::ItemId>, EngineError> editable_targets(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const doc::Document& current = *(*state)->doc;
  std::vector<doc::ItemId> kept;
  for (const doc::ItemId id : *ids)
    if (const doc::Item* item = current.item(id); item && unlocked(current, *item)) kept.push_back(id);
  return kept;
}

}  // namespace

std::optional<doc::Fitting> fitting_mode(std::string_view text) { return base::enum_from_name<doc::Fitting>(text); }

CmdResult fit(Session& session, const json::Value& params) {
  // 1.
  auto editable = editable_targets(session, params);
  if (!editable) return std::unexpected(std::move(editable.error()));
  const std::vector<doc::ItemId>& kept = *editable;
  // 2.
  const std::string mode = str_param(params, "mode").value_or("fitProportionally");
  const std::string axis_text = str_param(params, "axis").value_or("both");
  Axis axis = Axis::both;
  if (axis_text == "width") axis = Axis::width;
  else if (axis_text == "height") axis = Axis::height;
  else if (axis_text != "both") return std::unexpected(bad(k_fit, fmt::format("unknown axis `{}`", axis_text)));
  const bool to_content = mode == "fitFrameToContent";
  const std::optional<doc::Fitting> fitting = fitting_mode(mode);
  // 3. Text frames are fitted to their composed text; the composer has not landed, so they stay.
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::ItemId> changed;
    for (const doc::ItemId id : kept) {
      doc::Item* item = d.item_mut(id);
      doc::Graphic* g = item ? graphic_of(*item) : nullptr;
      if (!g) continue;
      const geom::Rect frame = item->inner_bounds();
      if (to_content) {
        const geom::Rect c = content_box(*g);
        const bool w = axis != Axis::height;
        const bool h = axis != Axis::width;
        item->path = geom::shapes::rectangle(
            geom::Rect{w ? c.x0 : frame.x0, h ? c.y0 : frame.y0, w ? c.x1 : frame.x1, h ? c.y1 : frame.y1});
      } else {
        if (!fitting || *fitting == doc::Fitting::none)
          return std::unexpected(bad(k_fit, fmt::format("unknown mode `{}`", mode)));
        if (auto xf = g->fitted(frame, *fitting)) g->xf = *xf;
      }
      changed.push_back(id);
    }
    if (auto finite = check_finite(d, changed, k_fit); !finite) return std::unexpected(std::move(finite.error()));
    return ok();
  });
}

CmdResult fitting_options(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  std::optional<doc::Fitting> fitting;
  if (auto text = str_param(params, "fitting")) {
    fitting = fitting_mode(*text);
    if (!fitting) return std::unexpected(bad(k_options, fmt::format("unknown fitting `{}`", *text)));
  }
  std::optional<bool> auto_fit;
  if (params.is_object() && params.contains("autoFit") && params["autoFit"].is_boolean())
    auto_fit = params["autoFit"].get<bool>();
  std::optional<std::uint8_t> align;
  if (params.is_object() && params.contains("align") && is_index(params["align"]))
    align = static_cast<std::uint8_t>(std::min<std::uint64_t>(params["align"].get<std::uint64_t>(), 8));
  std::optional<doc::Sides> crop;
  if (params.is_object() && params.contains("crop")) {
    const json::Value& v = params["crop"];
    if (v.is_number()) {
      crop.emplace();
      crop->fill(v.get<double>());
    } else if (v.is_array() && v.size() == 4) {
      crop.emplace();
      for (std::size_t i = 0; i < 4; ++i) (*crop)[i] = v[i].is_number() ? v[i].get<double>() : 0.0;
    } else {
      return std::unexpected(bad(k_options, fmt::format("bad `crop`: {} (n or [t, l, b, r])", v.dump())));
    }
  }
  const bool fit_now = !(auto_fit == false && !fitting && !align && !crop);
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::ItemId> changed;
    for (const doc::ItemId id : *ids) {
      doc::Item* item = d.item_mut(id);
      doc::Graphic* g = item ? graphic_of(*item) : nullptr;
      if (!g) continue;
      // 1.
      if (align) g->fit_align = *align;
      if (crop) g->crop = *crop;
      // 2.
      const doc::Fitting now = fitting.value_or(g->auto_fit);
      // 3.
      if (auto_fit == false) g->auto_fit = doc::Fitting::none;
      else if (auto_fit == true) g->auto_fit = now == doc::Fitting::none ? doc::Fitting::fill_proportionally : now;
      else if (fitting && g->auto_fit != doc::Fitting::none) g->auto_fit = *fitting;
      // 4.
      if (fit_now)
        if (auto xf = g->fitted(item->inner_bounds(), now)) g->xf = *xf;
      // 5.
      changed.push_back(id);
    }
    if (auto finite = check_finite(d, changed, k_options); !finite) return std::unexpected(std::move(finite.error()));
    return json::Value{{"changed", changed.size()}};
  });
}

CmdResult clear_fitting_options(Session& session, const json::Value& params) {
  // 1.
  auto editable = editable_targets(session, params);
  if (!editable) return std::unexpected(std::move(editable.error()));
  const doc::Document& current = *session.active()->doc;
  std::vector<doc::ItemId> kept;
  for (const doc::ItemId id : *editable)
    if (const doc::Graphic* g = current.item(id)->graphic(); g && !default_options(*g)) kept.push_back(id);
  // 2.
  if (kept.empty()) return json::Value{{"changed", 0}};
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : kept)
      (void)d.update_item(id, [](doc::Item& item) {
        doc::Graphic& g = *graphic_of(item);
        g.auto_fit = doc::Fitting::none;
        g.fit_align = doc::center_ref;
        g.crop = {};
      });
    return json::Value{{"changed", kept.size()}};
  });
}

}  // namespace vt::engine::cmd::object
