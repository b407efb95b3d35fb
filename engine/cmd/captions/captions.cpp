/*
 * Creates caption frames beside items and keeps the live ones up to date. For a target, the
 * command works out its full transform into the spread, fills the template, places a rectangle
 * next to the item's bounding box and adds a text frame there. A live caption also stores the
 * source's id and the unfilled template. The refresh later passes these through the same fill with
 * the same kind of transform, so both yield text by the same rules. It replaces only the text: the
 * frame stays where it is when its source moves.
 */
#include "engine/cmd/captions/captions.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/live_captions.h"
#include "engine/session.h"

namespace vt::engine::cmd::captions {
namespace json = base::json;

namespace {

constexpr std::string_view k_id = "object.caption";
constexpr std::string_view k_default_template = "{name}";

/// The asset the item's placed graphic shows, when the document holds it.
const doc::Asset* asset_of(const doc::Document& d, const doc::Graphic* graphic) {
  // A null graphic is accepted, so value_of can pass on an item without one. The pointer returned
  // leads into the document's asset table and is owned by it.
  if (graphic == nullptr) return nullptr;
  const auto it = d.assets->find(graphic->asset);
  return it == d.assets->end() ? nullptr : &*it->second;
}

// Takes what follows the last slash, in capitals: "image/jpeg" gives "JPEG". A type without a
// slash is used whole.
std::string upper_format(std::string_view mime) {
  const std::size_t slash = mime.rfind('/');
  return base::ascii_uppered(slash == std::string_view::npos ? mime : mime.substr(slash + 1));
}

/// The effective resolution: pixel width over the printed width in inches, the graphic's natural
/// width scaled by the full transform applied to the image transform's first column.
std::string ppi(const doc::Asset& asset, const doc::Graphic* graphic, const geom::Affine& xf) {
  // Written as a negated comparison so that a NaN width is turned away along with zero and
  // negative ones. An empty result leaves the variable blank in the caption.
  if (!asset.pixels || graphic == nullptr || !(graphic->size[0] > 0)) return {};
  const double p = graphic->xf.a;
  const double q = graphic->xf.b;
  // The length of the transformed column is the horizontal scale whatever the rotation. An image
  // 300 pixels wide with a natural width of 144 pt, scaled by 0.5, prints 72 pt or 1 inch wide,
  // which gives 300.
  const double scale = std::hypot(xf.a * p + xf.c * q, xf.b * p + xf.d * q);
  const double inches = graphic->size[0] * scale / 72.0;
  if (!(inches > 0)) return {};
  const double value = std::round(static_cast<double>((*asset.pixels)[0]) / inches);
  // A tiny but positive width can still overflow the division to infinity, which must not reach
  // the text.
  if (!std::isfinite(value)) return {};
  return fmt::format("{:.0f}", value);
}

// Looks up one template variable. Alt text and label belong to the item and are answered before
// the asset test, so they work for items without a placed file; the variables after it need the
// asset and give an empty text without one.
std::string value_of(const doc::Document& d, const doc::Item& item, const geom::Affine& xf, std::string_view name) {
  const doc::Graphic* graphic = item.graphic();
  const doc::Asset* asset = asset_of(d, graphic);
  if (name == "altText") return item.extras->alt_text;
  if (name == "label") return item.label.str();
  if (asset == nullptr) return {};
  if (name == "name") return asset->name;
  if (name == "path") return asset->link.value_or(std::string());
  if (name == "format") return upper_format(asset->mime);
  if (name == "dimensions")
    return asset->pixels ? fmt::format("{} \u00d7 {}", (*asset->pixels)[0], (*asset->pixels)[1]) : std::string();
  if (name == "ppi") return ppi(*asset, graphic, xf);
  return {};
}

// Finiteness is tested on its own because a NaN compares false with the limit and would otherwise
// pass.
bool within_bounds(const geom::Rect& r) {
  for (const double v : {r.x0, r.y0, r.x1, r.y1})
    if (!std::isfinite(v) || std::abs(v) > k_max_coordinate) return false;
  return true;
}

std::expected<Position, EngineError> position_param(const json::Value& params) {
  const std::string given = str_param(params, "position").value_or("below");
  if (given == "below") return Position::below;
  if (given == "above") return Position::above;
  if (given == "left") return Position::left;
  if (given == "right") return Position::right;
  return std::unexpected(bad(k_id, fmt::format("unknown position `{}`", given)));
}

// Orders by spread first and by the path within it second. Comparing bare spread indexes is enough
// only because refresh_live has already dropped the parent spreads.
bool loc_before(const doc::ItemLoc& a, const doc::ItemLoc& b) {
  if (a.spread.index != b.spread.index) return a.spread.index < b.spread.index;
  return a.path < b.path;
}

}  // namespace

// For a source from (100, 100) to (200, 150), offset 6 and height 24, below spans y 156 to 180,
// above y 70 to 94, left x -50 to 94 and right x 206 to 350. The side positions ignore the height
// and take the source's own.
geom::Rect place(Position position, const geom::Rect& s, double o, double h) {
  switch (position) {
    case Position::below:
      return {s.x0, s.y1 + o, s.x1, s.y1 + o + h};
    case Position::above:
      return {s.x0, s.y0 - o - h, s.x1, s.y0 - o};
    case Position::left:
      return {s.x0 - o - k_side_width, s.y0, s.x0 - o, s.y1};
    case Position::right:
      return {s.x1 + o, s.y0, s.x1 + o + k_side_width, s.y1};
  }
  return s;
}

// Works in one pass from left to right and never rescans inserted values, so an alt text holding
// "{name}" appears literally. With the label 3, "Fig {label}: {x" gives "Fig 3: {x".
std::string fill(const doc::Document& document, const doc::Item& item, const geom::Affine& xf,
                 std::string_view template_text) {
  std::string out;
  std::size_t at = 0;
  while (at < template_text.size()) {
    const std::size_t open = template_text.find('{', at);
    if (open == std::string_view::npos) break;
    // The first closing brace ends the variable, so braces do not nest: "{a{b}" asks for a
    // variable called "a{b", which is unknown and gives nothing.
    const std::size_t close = template_text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out += template_text.substr(at, open - at);
    out += value_of(document, item, xf, template_text.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  out += template_text.substr(std::min(at, template_text.size()));
  return out;
}

// Collects the new texts in a reading pass and writes them afterwards, so no frame or story
// pointer from the first pass is used once stories are being changed.
bool refresh_live(doc::Document& d, std::span<const doc::ItemId> frames) {
  // 1. In document order, as a walk of every item would meet them.
  std::vector<std::pair<doc::ItemLoc, doc::ItemId>> found;
  // Frames that no longer exist and frames on parent spreads drop out here.
  for (const doc::ItemId id : frames)
    if (std::optional<doc::ItemLoc> loc = d.find(id); loc && !loc->spread.is_parent()) found.emplace_back(*loc, id);
  std::ranges::sort(found, [](const auto& a, const auto& b) { return loc_before(a.first, b.first); });
  // 2.
  std::vector<std::pair<doc::StoryId, std::string>> pending;
  for (const auto& [loc, id] : found) {
    const doc::Item* frame = d.item_at(loc);
    if (frame == nullptr || !frame->live_caption || frame->text_frame() == nullptr) continue;
    const std::optional<doc::ItemLoc> source_loc = d.find(frame->live_caption->source);
    const doc::Item* source = source_loc ? d.item_at(*source_loc) : nullptr;
    if (source == nullptr) continue;
    std::string text = fill(d, *source, d.parent_xf(*source_loc) * source->xf, frame->live_caption->template_text);
    const doc::Story* story = d.story(frame->text_frame()->story);
    // Texts that already match are not queued. That keeps unchanged stories untouched and makes
    // the return value mean a real change.
    if (story != nullptr && story->text() != text) pending.emplace_back(frame->text_frame()->story, std::move(text));
  }
  // 3.
  for (const auto& [id, text] : pending)
    if (doc::Story* story = d.story_mut(id)) story->replace(0, story->len(), text);
  // 4.
  return !pending.empty();
}

bool refresh_live(doc::Document& document) { return refresh_live(document, walk_live_captions(document)); }

// Checks its parameters and the style before the edit begins. Inside, vanished targets are
// skipped, while a frame out of bounds or one that cannot be added ends the command with an error.
CmdResult caption(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.-7.
  const std::string template_text = str_param(params, "text").value_or(std::string(k_default_template));
  const auto position = position_param(params);
  if (!position) return std::unexpected(position.error());
  const double offset = f64_or(params, "offset", 0.0);
  // A height of 0 or less becomes 1 pt, so the frame above or below is never flat or upside down.
  const double height = std::max(k_min_height, f64_or(params, "height", k_default_height));
  const std::optional<std::string> style = str_param(params, "style");
  const bool live = bool_or(params, "live", false);
  // 8.
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (style && state->doc->styles->para(*style) == nullptr)
    return std::unexpected(bad(k_id, fmt::format("no paragraph style `{}`", *style)));
  // 9.
  const doc::LayerId layer = state->active_layer;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> made;
    for (const doc::ItemId id : *ids) {
      // 1.
      const std::optional<doc::ItemLoc> loc = d.find(id);
      const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
      if (item == nullptr) continue;
      // 2., 3.
      const geom::Affine xf = d.parent_xf(*loc) * item->xf;
      // The caption sits beside the upright box around the transformed item, so a rotated item
      // gets an unrotated caption clear of its corners when the offset is not negative.
      const geom::Rect source = xf.transform_rect_bbox(item->inner_bounds());
      // Filled before the frame is added, because item points into the document that
      // add_text_frame changes; it is not read after that.
      const std::string text = fill(d, *item, xf, template_text);
      // 4. A frame out at infinity would be written as null and the document not open again.
      const geom::Rect rect = place(*position, source, offset, height);
      if (!within_bounds(rect)) {
        // Tries the placement again at the least height to decide which parameter to name. If that
        // fits, the height was too large: 2000000 at offset 0 beside an item near the origin
        // blames the height. For left and right the height has no effect, so the offset is named.
        const bool by_offset = !within_bounds(place(*position, source, offset, k_min_height));
        return std::unexpected(bad(k_id, fmt::format("`{}` puts the caption frame beyond ±{} pt",
                                                     by_offset ? "offset" : "height", k_max_coordinate)));
      }
      // 5.
      doc::ParaFormat format;
      format.style = style.value_or(d.styles->default_paragraph);
      // 6.
      auto added = d.add_text_frame(loc->spread, {rect.x0, rect.y0}, {rect.x1, rect.y1}, layer, text, format);
      if (!added) return std::unexpected(EngineError::from(added.error()));
      // 7.
      if (live)
        (void)d.update_item(added->first,
                            [&](doc::Item& frame) { frame.live_caption = doc::LiveCaption{id, template_text}; });
      // 8.
      made.push_back(added->first);
    }
    // Reached with nothing made when none of the targets exists any more; the selection is then
    // left as it was.
    if (made.empty()) return std::unexpected(bad(k_id, "nothing to caption"));
    selection = doc::Selection::of_items(made);
    json::Value out = json::Value::array();
    for (const doc::ItemId id : made) out.push_back(id.value);
    return json::Value::object({{"ids", std::move(out)}});
  });
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_id, "Generate Static Caption", {"Object", "Captions"},
          R"~({text?: template (default "{name}"; variables {name} {path} {altText} {label} {ppi} {dimensions} {format}), position?: below|above|left|right, offset? (pt, 0), height? (pt, 24), style?: paragraph style, live?: bool (kept current as the source changes), ids?} → {ids})~",
          has_selection, caption, true, true),
  };
}

}  // namespace vt::engine::cmd::captions
