/*
 * Sets, clears and lists the page transitions of a document. A transition applies to a spread but
 * is stored on the spread's first page, and both commands rely on that place. `set` reads the
 * transition, resolves the target spreads and then changes them in one session edit; `list` only
 * reads.
 */
#include "engine/cmd/transitions/transitions.h"

#include "base/json.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "doc/document.h"
#include "doc/page.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::transitions {
namespace json = base::json;

namespace {

constexpr std::string_view k_id = "page.transition";

/// "all", else "spread", else the spreads of "pages" (1-based, those past the end skipped) with
/// repeats next to each other merged.
std::vector<std::size_t> target_spreads(const doc::Document& d, const json::Value& params) {
  std::vector<std::size_t> out;
  if (const json::Value* all = member(params, "all"); all != nullptr && all->is_boolean() && all->get<bool>()) {
    for (std::size_t i = 0; i < d.spreads->size(); ++i) out.push_back(i);
    return out;
  }
  // This is a 0-based index, unlike the 1-based `pages`, and it is passed on unchecked; `set`
  // tests its range.
  if (const auto spread = id_param(params, "spread")) return {std::size_t(*spread)};
  const json::Value* pages = member(params, "pages");
  if (pages == nullptr || !pages->is_array()) return out;
  for (const json::Value& n : *pages) {
    if (!is_index(n) || n.get<std::uint64_t>() == 0) continue;
    const std::optional<doc::PageLoc> loc = d.page_loc(std::size_t(n.get<std::uint64_t>() - 1));
    if (!loc) continue;
    // Only the previous spread is compared. If pages 2 and 3 share spread 1, the pages [1, 2, 3]
    // give spreads {0, 1}.
    if (out.empty() || out.back() != loc->spread) out.push_back(loc->spread);
  }
  return out;
}

CmdResult set(Session& session, const json::Value& params) {
  // 1.
  const std::string word = str_param(params, "kind").value_or("none");
  // Left empty for "none", which is also what a missing `kind` means; assigning it then removes
  // the transition from the pages.
  std::optional<doc::PageTransition> transition;
  if (word != "none") {
    const auto kind = base::enum_from_name<doc::TransitionKind>(word);
    if (!kind) return std::unexpected(bad(k_id, fmt::format("unknown kind `{}`", word)));
    // 2.
    const json::Value* duration = member(params, "duration");
    // A missing or non-numeric duration becomes 1 second, and a number outside the range is
    // clamped instead of refused.
    const double seconds = duration != nullptr && duration->is_number() ? duration->get<double>() : 1.0;
    transition = doc::PageTransition{*kind, std::clamp(seconds, 0.0, k_max_duration), bool_or(params, "horizontal", false)};
  }
  // 3.
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  // 4.
  const std::vector<std::size_t> spreads = target_spreads(*state->doc, params);
  // Also reached when `pages` was given but held no usable page number.
  if (spreads.empty()) return std::unexpected(bad(k_id, "give `pages` (1-based), `spread` or `all`"));
  // 5., 6.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const std::size_t i : spreads) {
      if (i >= d.spreads->size()) return std::unexpected(bad(k_id, fmt::format("no spread {}", i)));
      // A spread without pages has nowhere to store a transition and is passed over, though it
      // still counts in the answer.
      if (!(*d.spreads)[i]->pages.empty()) d.spread_mut(i).pages.front().transition = transition;
    }
    return json::Value{{"spreads", spreads.size()}};
  });
}

CmdResult list(Session& session, const json::Value&) {
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  json::Value out = json::Value::array();
  const auto& spreads = *state->doc->spreads;
  for (std::size_t i = 0; i < spreads.size(); ++i) {
    // Spreads without a transition are left out, so the answer can be shorter than the document
    // and each row carries its own index.
    if (spreads[i]->pages.empty() || !spreads[i]->pages.front().transition) continue;
    const doc::PageTransition& t = *spreads[i]->pages.front().transition;
    // The index is 0-based and can be given back as `spread` when setting.
    out.push_back(json::Value{{"spread", i},
                              {"kind", base::name_of(t.kind)},
                              {"duration", t.duration},
                              {"horizontal", t.horizontal}});
  }
  return out;
}

}  // namespace

// Both commands need an open document; "none" is accepted as a kind here but does not appear in
// the listing.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_id, "Page Transition", {},
          "{pages?: [1-based] | spread? | all?: bool, kind: "
          "blinds|box|comb|cover|dissolve|fade|push|split|uncover|wipe|zoomIn|zoomOut|none, duration?: seconds (1), "
          "horizontal?: bool} — for interactive PDF",
          has_doc, set, true, true),
      row(std::nullopt, "page.transitions", "Page Transitions", {}, "{} → [{spread, kind, duration, horizontal}]",
          has_doc, list, false, false),
  };
}

}  // namespace vt::engine::cmd::transitions
