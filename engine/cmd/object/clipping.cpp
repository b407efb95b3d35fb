#include "engine/cmd/object/clipping.h"

#include "base/json.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_options = "object.clippingPathOptions";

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
        auto* g = std::get_if<doc::Graphic>(&item.content.kind);
        if (!g || !g->clip) return;
        ++count;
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
