/*
 * Gathers the command tables of the given families into one registry with lookup by id, and
 * describes a command's current state as JSON. `specs_` keeps the order of the families, while
 * `by_id_` is a sorted list of positions in it, so the two must change together. `info` runs the
 * command's own availability test, and `write_json` writes out the answer.
 */
#include "engine/command.h"

#include <algorithm>
#include <functional>

#include "base/json.h"

#include "engine/session.h"

namespace vt::engine {

CmdResult not_built(Session&, const base::json::Value&) { return std::unexpected(EngineError::message(k_not_built)); }

// Adapts a writer that streams JSON to a command that returns a value; on an error the partly
// built tree is dropped.
CmdResult tree_of(CommandWriter write, Session& session, const base::json::Value& params) {
  base::json::TreeOut tree;
  if (auto written = write(session, params, tree); !written) return std::unexpected(std::move(written.error()));
  return std::move(tree.result());
}

Registry Registry::from_families(std::span<const Family> families) {
  std::vector<CommandSpec> all;
  for (const Family& f : families) {
    std::vector<CommandSpec> table = f.specs();
    all.insert(all.end(), std::make_move_iterator(table.begin()), std::make_move_iterator(table.end()));
  }
  return Registry(std::move(all));
}

Registry::Registry(std::vector<CommandSpec> specs) : specs_(std::move(specs)) {
  by_id_.reserve(specs_.size());
  for (std::size_t k = 0; k < specs_.size(); ++k) by_id_.push_back(Entry{specs_[k].id, k});
  // Equal ids are ordered by position, so that `find`, which takes the lower bound, gives the one
  // registered first: of positions 3 and 9, it is 3.
  std::ranges::sort(by_id_, [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.at < b.at; });
}

const CommandSpec* Registry::find(std::string_view id) const noexcept {
  const auto it = std::ranges::lower_bound(by_id_, id, std::less<>{}, &Entry::id);
  return it != by_id_.end() && it->id == id ? &specs_[it->at] : nullptr;
}

CommandInfo CommandSpec::info(const Session& session) const {
  CommandInfo out;
  out.id = id;
  out.label = label;
  out.menu.assign(menu.begin(), menu.end());
  if (shortcut) out.shortcut = std::string(*shortcut);
  out.params = params;
  // A command without a test counts as enabled.
  if (available) out.disabled_reason = available(session);
  out.enabled = !out.disabled_reason;
  return out;
}

void write_json(base::json::Out& out, const CommandInfo& info) {
  out.begin_object();
  out.key("id");
  out.string(info.id);
  out.key("label");
  out.string(info.label);
  out.key("menu");
  out.begin_array();
  for (const std::string& m : info.menu) out.string(m);
  out.end_array();
  out.key("shortcut");
  if (info.shortcut)
    out.string(*info.shortcut);
  else
    out.null();
  out.key("params");
  out.string(info.params);
  out.key("enabled");
  out.boolean(info.enabled);
  // Left out altogether when enabled, whereas a missing `shortcut` is written as null.
  if (info.disabled_reason) {
    out.key("disabled_reason");
    out.string(*info.disabled_reason);
  }
  out.end_object();
}

}  // namespace vt::engine
