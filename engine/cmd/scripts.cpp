#include "base/json.h"
#include "engine/cmd/scripts.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine {

std::expected<script::Results, script::Failure> Session::run_script(std::span<const script::Step> steps) {
  return script::run(steps, [this](std::string_view id, const base::json::Value& params) { return execute(id, params); });
}

namespace cmd::scripts {
namespace {

constexpr std::string_view k_id = "script.run";

/// The active document as the script found it.
struct Before {
  base::Shared<doc::Document> doc;
  doc::Selection selection;
  History history;
  std::uint64_t uid = 0;
};

}  // namespace

std::vector<CommandSpec> specs() {
  return {{.id = k_id,
           .label = "Run Script",
           .params = "{text} — command script lines (`command.id {json}`, JSON lines or a JSON array; `$N.path` "
                     "refers to earlier results) → {results, steps}",
           .available = always,
           .run = run,
           .acts = true,
           .edits = true}};
}

CmdResult run(Session& session, const base::json::Value& params) {
  const std::optional<std::string> text = str_param(params, "text");
  if (!text) return std::unexpected(bad(k_id, "`text` required"));
  auto steps = script::parse(*text);
  if (!steps) return std::unexpected(bad(k_id, steps.error()));

  // Each step records its own undo step, as on its own; the runner puts the mark back afterwards.
  session.in_edit = false;
  // The steps may open, close and replace documents, so the state is found again by its id.
  std::optional<Before> before;
  if (const DocState* state = session.active())
    before = Before{state->doc, state->selection, state->history, state->uid};

  auto ran = session.run_script(*steps);

  DocState* state = session.active();
  if (before && state && state->uid == before->uid) {
    if (ran) {
      // Cutting the undo list back to its old length removes nothing once the limit made each step
      // drop the oldest entry; the list as it was is what "Run Script" must land on.
      state->history = std::move(before->history);
    } else {
      state->doc = std::move(before->doc);
      state->selection = std::move(before->selection);
      state->history = std::move(before->history);
      state->bump_revision();
    }
  }
  if (!ran)
    return std::unexpected(bad(k_id, fmt::format("step {} ({}): {}", ran.error().index, ran.error().command,
                                                 ran.error().message)));
  base::json::Value results = base::json::Value::array();
  for (JsonValue& result : *ran) results.push_back(std::move(result.get()));
  return base::json::Value{{"results", std::move(results)}, {"steps", steps->size()}};
}

}  // namespace cmd::scripts
}  // namespace vt::engine
