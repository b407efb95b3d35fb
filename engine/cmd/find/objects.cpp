// Find/Change of page items by their paint, opacity, kind, layer and label.

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "doc/item.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::find {
namespace json = base::json;

namespace {

/// A criterion or change member of the wanted JSON type; another type counts as absent.
std::optional<double> number(const json::Value& params, std::string_view key) {
  // Parameters that are no object have no members, so the criterion counts as absent and no error
  // is raised.
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(std::string(key));
  if (it == params.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// The order of the tests decides: a group is a group whatever its content, and content is asked
// before the line shape, so a graphic line that carries text is "text" and not "line".
std::string_view kind_of(const doc::Item& item) {
  if (item.shape == doc::Shape::group) return "group";
  if (item.content.graphic()) return "graphic";
  if (item.content.text_frame()) return "text";
  if (item.shape == doc::Shape::graphic_line) return "line";
  return "shape";
}

// A criterion left empty accepts any item, so a request without criteria matches every item that
// is walked.
struct Criteria {
  std::optional<std::string> fill;
  std::optional<std::string> stroke;
  std::optional<double> stroke_weight;
  std::optional<double> opacity;
  std::optional<std::string> kind;
  std::optional<doc::LayerId> layer;
  std::optional<std::string> label;

  [[nodiscard]] bool met_by(const doc::Item& item) const {
    if (fill && item.fill->swatch != *fill) return false;
    // The swatch counts only on a stroke with a weight above zero: an item with the wanted swatch
    // and weight 0 is not found.
    if (stroke && (item.stroke->swatch != *stroke || !(item.stroke->weight > 0))) return false;
    if (stroke_weight && !(std::abs(item.stroke->weight - *stroke_weight) < 0.000001)) return false;
    // The item holds its opacity as a float, and 0.3 widened from float is about 0.30000001. An
    // exact comparison with the request's double would miss it, hence the slack of a thousandth.
    if (opacity && !(std::abs(static_cast<double>(item.opacity) - *opacity) < 0.001)) return false;
    if (kind && kind_of(item) != *kind) return false;
    if (layer && item.layer != *layer) return false;
    if (label && item.label != *label) return false;
    return true;
  }
};

// Members of a group are tested on their own, whether or not the group itself met the criteria,
// and groups within groups are followed down.
void walk(const doc::ItemList& items, const std::function<void(const doc::Item&)>& visit) {
  for (const auto& item : items) {
    visit(*item);
    if (const auto* group = item->content.group()) walk(group->items, visit);
  }
}

}  // namespace

std::vector<doc::ItemId> find_objects(const doc::Document& d, const json::Value& params) {
  // 1.
  Criteria c{str_param(params, "fill"), str_param(params, "stroke"), number(params, "strokeWeight"),
             number(params, "opacity"), str_param(params, "kind"), std::nullopt, str_param(params, "label")};
  // The name stands for the first layer that bears it. An unknown name must end the search here:
  // leaving `layer` empty would drop the criterion and match items on all layers.
  if (const auto name = str_param(params, "layer")) {
    const auto it = std::ranges::find_if(d.layers, [&](const doc::Layer& l) { return l.name == *name; });
    if (it == d.layers.end()) return {};
    c.layer = it->id;
  }
  // 2., 3.
  std::vector<doc::ItemId> out;
  const auto visit = [&](const doc::Item& item) {
    if (c.met_by(item)) out.push_back(item.id);
  };
  for (const auto& spread : *d.spreads) walk(spread->items, visit);
  for (const auto& spread : *d.parents) walk(spread->items, visit);
  return out;
}

CmdResult objects(Session& session, const json::Value& params) {
  // 1., 2.
  session.reset_find_scope();
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 3.
  std::vector<doc::ItemId> found = find_objects(*(*state)->doc, params);
  // 4.
  const auto it = params.is_object() ? params.find("select") : params.end();
  // Only an explicit `false` turns selecting off; an absent member or one of another type counts
  // as true.
  const bool select = !(params.is_object() && it != params.end() && it->is_boolean() && !it->get<bool>());
  // The ids are copied out first, because `found` is moved into the selection below.
  json::Value ids = json::Value::array();
  for (const doc::ItemId id : found) ids.push_back(id.value);
  // When nothing is found, the selection and the revision stay as they are.
  if (select && !found.empty()) {
    (*state)->selection = doc::Selection::of_items(std::move(found));
    (*state)->bump_revision();
  }
  // 5.
  return json::Value{{"ids", std::move(ids)}};
}

// The ids are collected before the edit begins, so a change made to one item cannot alter which
// others match.
CmdResult change_objects(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "find.changeObjects";
  // 1.
  session.reset_find_scope();
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const std::vector<doc::ItemId> found = find_objects(*(*state)->doc, params);
  // 3.
  const auto member = params.is_object() ? params.find("change") : params.end();
  if (!params.is_object() || member == params.end() || !member->is_object())
    return std::unexpected(bad(k_id, "`change` required"));
  const json::Value& to = *member;
  const std::optional<std::string> fill = str_param(to, "fill");
  const std::optional<std::string> stroke = str_param(to, "stroke");
  const std::optional<double> weight = number(to, "strokeWeight");
  const std::optional<double> opacity = number(to, "opacity");
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The answer counts the items found, including those that already had the new values.
    for (const doc::ItemId id : found) {
      d.update_item(id, [&](doc::Item& item) {
        // The fill is replaced as a whole, while the stroke changes member by member: a new stroke
        // swatch alone keeps the weight.
        if (fill) item.fill = doc::Fill::of_swatch(*fill);
        if (stroke) item.stroke.make_mut().swatch = *stroke;
        // A negative weight is stored as 0, and below it an opacity of 1.5 as 1.
        if (weight) item.stroke.make_mut().weight = std::max(*weight, 0.0);
        if (opacity) item.opacity = static_cast<float>(std::clamp(*opacity, 0.0, 1.0));
      });
    }
    // 5.
    return json::Value{{"changed", found.size()}};
  });
}

}  // namespace vt::engine::cmd::find
