/*
 * Fits placed graphics to their frames, frames to their graphics or text, and edits the fitting
 * options stored on a graphic. The commands resolve their targets and read their parameters first,
 * then change the document in one `session.edit`. Text frames take a detour before that edit:
 * `text_fits` picks the frames that qualify, `fit_text_height` searches for a height, and
 * `fitted_text_frame` composes each trial in the shared `TextScratch`. Only the finished
 * rectangles are carried into the edit.
 */
#include "engine/cmd/object/fitting.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/threading.h"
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

// The frame sides that `fitFrameToContent` may move. Other modes ignore the value, though an
// unknown axis name is refused for them too.
enum class Axis : std::uint8_t { both, width, height };

doc::Graphic* graphic_of(doc::Item& item) { return item.content.graphic_mut(); }

/// The graphic's natural rectangle through its transform, in frame coordinates.
geom::Rect content_box(const doc::Graphic& g) {
  // All four corners are needed because the transform may rotate or shear. A 100 by 50 graphic
  // mapped by (x, y) to (-y, x) gets the box x -50..0, y 0..100.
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

// These values must match what `clear_fitting_options` writes, or a graphic just cleared would
// count as needing a clear again.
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

/// Whether "fitFrameToContent" may resize the text frame to its text.
const doc::TextFrame* fittable_text_frame(const doc::Document& d, const doc::Item& item) {
  const doc::TextFrame* tf = item.text_frame();
  if (!tf || tf->options.auto_size != doc::AutoSize::off || tf->options.path) return nullptr;
  if (doc::frame_vertical(d, item)) return nullptr;
  const doc::Story* story = d.story(tf->story);
  // In a story threaded through frames A, B and C only C qualifies. The height search asks whether
  // the story is overset, and that is settled where the thread ends.
  if (!story || story->frames.empty() || story->frames.back() != item.id) return nullptr;
  return tf;
}

struct TextFit {
  doc::ItemId id;
  geom::Rect rect;
};

/// The new rectangles of the fittable text frames among the targets, in target order.
std::expected<std::vector<TextFit>, EngineError> text_fits(Session& session, const doc::Document& current,
                                                           const std::vector<doc::ItemId>& kept, Axis axis) {
  std::vector<TextFit> out;
  TextScratch scratch{current, nullptr, &session.seams()};
  const bool w_moves = axis != Axis::height, h_moves = axis != Axis::width;
  for (const doc::ItemId id : kept) {
    const doc::Item* item = current.item(id);
    const doc::TextFrame* tf = item ? fittable_text_frame(current, *item) : nullptr;
    if (!tf) continue;
    geom::Rect r = item->inner_bounds();
    const double w = r.width(), h = r.height();
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(w) || !std::isfinite(h) || !(w > 0) ||
        !(h > 0))
      return std::unexpected(bad(k_fit, "text frame bounds must be finite and nonempty"));
    // Created at the first frame that qualifies, so a selection of graphics alone builds no cache.
    if (!scratch.cache) scratch.cache = session.seams().new_cache();
    const std::optional<FrameFit> now = fitted_text_frame(scratch, id, r);
    // No lines and no overset means there is no text to measure, so the frame is left as it is. No
    // lines but overset goes on: the text exists and needs more room.
    if (!now || (!now->lines && !now->overset)) continue;
    auto height = [&]() -> std::expected<bool, EngineError> {
      auto found = fit_text_height(r, id, scratch, tf->options.inset[2]);
      if (!found) return std::unexpected(bad(k_fit, found.error()));
      if (*found) r = **found;
      return found->has_value();
    };
    // Height comes first so that the width is then measured with the whole text showing.
    if (h_moves) {
      auto done = height();
      if (!done) return std::unexpected(std::move(done.error()));
      if (!*done) continue;
    }
    if (w_moves && tf->options.columns <= 1) {
      const std::optional<FrameFit> at = fitted_text_frame(scratch, id, r);
      if (!at) continue;
      // The 0.001 keeps the widest line from breaking again at the new edge. With `x0` 10, a
      // rightmost edge of 150 and a right inset of 4, `x1` becomes 154.001; the result is at least
      // 1 pt wide.
      if (at->lines) r.x1 = std::max(at->rightmost + tf->options.inset[3] + 0.001, r.x0 + 1);
      // The new width can change where lines break, so the height found before may no longer hold.
      if (h_moves) {
        auto done = height();
        if (!done) return std::unexpected(std::move(done.error()));
        if (!*done) continue;
      }
    }
    out.push_back({id, r});
  }
  return out;
}

}  // namespace

std::optional<FrameFit> fitted_text_frame(TextScratch& scratch, doc::ItemId frame, const geom::Rect& r) {
  const geom::Rect box{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
  if (!scratch.doc.update_item(frame, [&](doc::Item& item) { item.path = geom::shapes::rectangle(box); }))
    return std::nullopt;
  ++scratch.compositions;
  // Both `seams` and `cache` are dereferenced unchecked, so the caller has to set them before the
  // first trial.
  return scratch.seams->frame_fit(*scratch.cache, scratch.doc, frame);
}

std::expected<std::optional<geom::Rect>, std::string> fit_text_height(const geom::Rect& r, doc::ItemId frame,
                                                                      TextScratch& scratch, double bottom_inset,
                                                                      int max_trials) {
  geom::Rect trial = r;
  int trials = 0;
  auto overset_at = [&](double height) -> std::optional<bool> {
    trial.y1 = r.y0 + height;
    ++trials;
    const std::optional<FrameFit> f = fitted_text_frame(scratch, frame, trial);
    if (!f) return std::nullopt;
    return f->overset;
  };
  // 1.
  double h = std::clamp(r.height(), 1.0, k_max_text_height);
  double low = 1;
  // 2. At most 15 doublings from 1 pt reach the limit.
  for (;;) {
    const std::optional<bool> over = overset_at(h);
    if (!over) return std::nullopt;
    if (!*over) break;
    if (h >= k_max_text_height) return std::unexpected("text does not fit within the 20,000 pt fitting limit");
    low = h;
    h = std::min(2 * h, k_max_text_height);
  }
  // 3. One composition stays for step 4.
  for (int round = 0; round < 32 && trials + 1 < max_trials && h - low >= 0.001; ++round) {
    const double m = low + (h - low) / 2;
    const std::optional<bool> over = overset_at(m);
    if (!over) return std::nullopt;
    (*over ? low : h) = m;
  }
  // 4.
  trial.y1 = r.y0 + h;
  // The last midpoint tried may have been overset, so the frame is composed again at `h` to read
  // line positions that belong to the returned height.
  ++trials;
  const std::optional<FrameFit> f = fitted_text_frame(scratch, frame, trial);
  if (!f) return std::nullopt;
  if (f->lines) {
    const double x = f->lowest_bottom + bottom_inset;
    // Takes in a last line that ends just past the frame edge. With `y0` 0, `h` 130 and a line
    // bottom plus inset of 130.01, the bottom moves to 130.01; at 131 it would stay at 130.
    if (std::isfinite(x) && r.y0 + h < x && x <= r.y0 + h + 0.02) trial.y1 = x;
  }
  // 5.
  return trial;
}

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
  // 3.
  std::vector<TextFit> texts;
  if (to_content) {
    // Measured before the edit starts, so text that cannot fit is reported with the document
    // untouched. `active()` can be dereferenced because `editable_targets` has already checked for
    // a document.
    auto found = text_fits(session, *session.active()->doc, kept, axis);
    if (!found) return std::unexpected(std::move(found.error()));
    texts = std::move(*found);
  }
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::ItemId> changed;
    for (const TextFit& t : texts) {
      if (auto item = d.item_mut(t.id)) {
        item->path = geom::shapes::rectangle(t.rect);
        changed.push_back(t.id);
      }
    }
    for (const doc::ItemId id : kept) {
      auto item = d.item_mut(id);
      doc::Graphic* g = item ? graphic_of(*item) : nullptr;
      if (!g) continue;
      const geom::Rect frame = item->inner_bounds();
      if (to_content) {
        const geom::Rect c = content_box(*g);
        const bool w = axis != Axis::height;
        const bool h = axis != Axis::width;
        // Sides outside the chosen axis keep the frame's values. With axis `width`, a frame of
        // 0,0–100,100 and content at 10,20–60,80 give 10,0–60,100.
        item->path = geom::shapes::rectangle(
            geom::Rect{w ? c.x0 : frame.x0, h ? c.y0 : frame.y0, w ? c.x1 : frame.x1, h ? c.y1 : frame.y1});
      } else {
        // `none` is a valid stored option but not a way to fit, so it is refused like an unknown
        // name.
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
      // An entry that is not a number counts as 0, so [5, null, 5, 0] sets 5, 0, 5, 0.
      for (std::size_t i = 0; i < 4; ++i) (*crop)[i] = v[i].is_number() ? v[i].get<double>() : 0.0;
    } else {
      return std::unexpected(bad(k_options, fmt::format("bad `crop`: {} (n or [t, l, b, r])", shown(v))));
    }
  }
  // False only when the request does nothing but turn auto-fit off, which leaves the graphic where
  // it is. A request with no options at all still fits again with the stored mode.
  const bool fit_now = !(auto_fit == false && !fitting && !align && !crop);
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::ItemId> changed;
    for (const doc::ItemId id : *ids) {
      auto item = d.item_mut(id);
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
    // The unchecked dereference of `graphic_of` relies on `kept` holding only items found to have
    // a graphic.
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
