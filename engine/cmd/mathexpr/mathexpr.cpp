/*
 * Typesets math expressions to SVG and either returns the picture or puts it in the document. Both
 * ways of inserting, and the editing of an existing equation, go through math_item, which stores
 * the picture as an asset and wraps it in a rectangle frame of the same size. The asset's name and
 * MIME type written there are what is_equation later looks for, so the two must stay in step.
 * Parameters are read before session.edit opens, while checks that need the target item or the
 * finished size run inside it.
 */
#include "engine/cmd/mathexpr/mathexpr.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "doc/anchored.h"
#include "doc/page.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "engine/cmd/anchored/anchored.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/math/typeset.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::mathexpr {
namespace json = base::json;
namespace {

constexpr std::string_view k_insert = "math.insert";
constexpr std::string_view k_svg = "math.svg";
constexpr std::string_view k_asset_name = "math.svg";
constexpr std::string_view k_mime = "image/svg+xml";
constexpr double k_default_size = 12;

// Out-of-range sizes are pulled to the nearest limit, not refused: 1 becomes 2 and 1000 becomes
// 400.
double size_param(const json::Value& params) {
  return std::clamp(f64_or(params, "size", k_default_size), k_min_size, k_max_size);
}

// A value that is not a number, such as the string "100" or null, counts as absent, so the
// caller's default stands and no error is raised.
std::optional<double> number_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// The finiteness test covers infinities and NaN, and testing all four edges catches a frame that
// starts inside the limit but ends outside it: x = 999,990 with a width of 20 ends at 1,000,010
// and fails.
bool within_extent(const geom::Rect& r) {
  const auto in = [](double v) { return std::isfinite(v) && std::fabs(v) <= k_max_extent; };
  return in(r.x0) && in(r.y0) && in(r.x1) && in(r.y1);
}

CmdResult svg(Session& session, const json::Value& params) {
  const std::optional<std::string> latex = str_param(params, "latex");
  if (!latex) return std::unexpected(bad(k_svg, "`latex` required"));
  // Typesetting itself needs no document, but the command is refused without an active one.
  if (!session.active()) return std::unexpected(EngineError::no_active_document());
  const math::Picture p = math::to_svg(*latex, size_param(params));
  return json::Value{{"svg", p.svg}, {"width", p.width}, {"height", p.height}};
}

// Builds a complete new equation with math_item, then takes only its path and content, so the
// existing item keeps its id, layer and name.
CmdResult edit_equation(Session& session, std::uint64_t id, const std::string& latex, double size) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::ItemId item_id{id};
    const doc::Item* item = d.item(item_id);
    if (!item) return std::unexpected(bad(k_insert, "no such object"));
    if (!is_equation(d, *item)) return std::unexpected(bad(k_insert, "`id` is not an equation"));
    const std::optional<geom::Rect> box = item->path.bounds();
    if (!box) return std::unexpected(bad(k_insert, "equation has no geometry"));
    // The old top left corner is the origin of the new frame, so the equation grows or shrinks to
    // the right and downwards. A box starting at (36, 50) with a new picture of 40 by 18 becomes
    // (36, 50) to (76, 68). `item` is not used after this call, which changes the document.
    const doc::Item made = math_item(d, latex, item->layer, size, box->x0, box->y0);
    d.update_item(item_id, [&](doc::Item& i) {
      i.path = made.path;
      i.content = made.content;
      // Set separately because the extras of `made` are not copied; without it the next edit would
      // start from the old expression.
      i.extras.make_mut().alt_text = latex;
    });
    return json::Value{{"id", id}};
  });
}

CmdResult insert(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> latex = str_param(params, "latex");
  if (!latex) return std::unexpected(bad(k_insert, "`latex` required"));
  const double size = size_param(params);
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  // 2.
  const doc::LayerId layer = state.active_layer;
  // 3.
  if (const std::optional<std::uint64_t> id = id_param(params, "id")) return edit_equation(session, *id, *latex, size);
  // Read after the `id` branch, so an edit ignores `spread`, `x` and `y`; an inline insertion
  // ignores the position too, but a bad `spread` still refuses it.
  auto spread = spread_param(params, k_insert);
  if (!spread) return std::unexpected(std::move(spread.error()));
  // The generated endnote story is rebuilt from the notes, which would wipe an anchor mark in it:
  // there, as in a table cell or a footnote, the equation becomes a frame.
  const std::optional<doc::TextSel>& text = state.selection.text;
  if (text && !text->cell && state.doc->endnote_story != text->story) {
    const doc::StoryId story = text->story;
    const auto [from, to] = text->range();
    return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
      const doc::Item item = math_item(d, *latex, layer, size, 0, 0);
      std::size_t at = from;
      if (doc::Story* s = d.story_mut(story)) {
        // Both ends are held to the story's length before the selected text is deleted. In a story
        // of length 7, a selection from 5 to 9 deletes 5 to 7 and anchors at 5; a plain caret
        // deletes nothing.
        at = std::min(from, s->len());
        s->delete_range(at, std::min(to, s->len()));
      }
      auto after = anchored::anchor_items(d, story, at, std::span(&item, 1), doc::AnchorPosition{});
      if (!after) return std::unexpected(std::move(after.error()));
      // Collapses the selection to a caret at the position anchor_items returned, so typing goes
      // on from there.
      selection.text->anchor = selection.text->focus = *after;
      return json::Value{{"inline", true}, {"pos", *after}};
    });
  }
  // Frame placement.
  geom::Point at{36, 36};
  if (const doc::Spread* s = state.doc->spread(*spread); s && !s->pages.empty()) {
    const geom::Rect margins = s->pages.front().margin_rect();
    at = {margins.x0, margins.y0};
  }
  // Each coordinate overrides its default alone: with a margin corner of (54, 54), giving only x =
  // 100 places the frame at (100, 54).
  if (const auto x = number_param(params, "x")) at.x = *x;
  if (const auto y = number_param(params, "y")) at.y = *y;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Item item = math_item(d, *latex, layer, size, at.x, at.y);
    // Checked on the finished item, since the width and height are known only after typesetting.
    if (!item.path.bounds() || !within_extent(*item.path.bounds()))
      return std::unexpected(bad(k_insert, "the equation must lie within ±1,000,000 pt of the spread's origin"));
    auto inserted = d.insert_item(*spread, std::move(item));
    if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
    selection = doc::Selection::of_items({*inserted});
    return json::Value{{"id", inserted->value}};
  });
}

}  // namespace

doc::Item math_item(doc::Document& d, std::string_view latex, doc::LayerId layer, double size, double x, double y) {
  // 1.
  const math::Picture p = math::to_svg(latex, size);
  // 2.
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = std::string(k_asset_name);
  asset.mime = std::string(k_mime);
  asset.bytes = base::Shared<doc::Bytes>(doc::Bytes(p.svg.begin(), p.svg.end()));
  // The returned id is the one to keep: when an identical asset already exists, it need not be the
  // id allocated above.
  const doc::AssetId asset_id = d.add_asset(std::move(asset));
  // 3.
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle,
                                   geom::shapes::rectangle(geom::Rect{x, y, x + p.width, y + p.height}));
  doc::Graphic graphic;
  graphic.asset = asset_id;
  graphic.size = {p.width, p.height};
  // Frame and picture share one coordinate space, so the graphic needs the same offset as the
  // rectangle. At (36, 36) a picture of 40 by 18 fills the frame from (36, 36) to (76, 54).
  graphic.xf = geom::Affine::translate({x, y});
  item.content.kind = std::move(graphic);
  item.extras.make_mut().alt_text = std::string(latex);
  item.name = std::string("Math");
  return item;
}

bool is_equation(const doc::Document& d, const doc::Item& item) {
  if (std::holds_alternative<doc::Content::Unassigned>(item.content.kind)) return true;
  const doc::Graphic* g = item.graphic();
  // The lookup comes before `at` because a graphic may name an asset the document does not hold;
  // such an item is not an equation.
  if (!g || !d.assets->contains(g->asset)) return false;
  const doc::Asset& a = *d.assets->at(g->asset);
  // Goes by the asset and not the item's name, so renaming the frame leaves it editable. Changing
  // either constant would stop equations in existing documents from being recognised.
  return a.name == k_asset_name && a.mime == k_mime;
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_insert, "Insert Math Expression…", {"Type"}, "{latex, size?: points (12), x?, y?, spread?} or {id, latex, size?} — at the text insertion point (inline), else as a frame; with `id`: edits that equation", has_doc, insert, true, true),  // 0
      row(std::nullopt, k_svg, "Math Expression SVG", {}, "{latex, size?} → {svg, width, height} — typeset without placing", has_doc, svg, false, false),  // 1
  };
}

}  // namespace vt::engine::cmd::mathexpr
