/*
 * Runs commands against a live session and checks after each one that the engine kept its rules.
 * Both the scripted and the random mode take a snapshot, make the call, then compare the session
 * with the snapshot; only the scripted mode goes on to compare the outcome with `$expect`. The
 * snapshot must be taken just before the call, since identity of the document value, not equality,
 * decides whether a step changed something. The first broken rule ends the run and travels up as
 * text.
 */
#include "engine/tests/scenario.h"

#include "base/json.h"

#include <random>
#include <vector>

#include <fmt/format.h>

#include "doc/document_json.h"
#include "engine/cmd/params.h"
#include "engine/command.h"
#include "engine/script.h"
#include "format/package.h"

namespace vt::engine::scenario {
namespace json = base::json;
namespace {

using Checked = std::expected<void, std::string>;

/// What a step must leave alone or add.
struct Before {
  // Used after the step only to tell whether the same document is still active; its members are
  // not read through this pointer. What has to be compared later is held in the fields below.
  const DocState* state = nullptr;
  base::Shared<doc::Document> doc;
  std::uint64_t revision = 0;
  std::size_t undo = 0;
  /// An open interaction had changed the document: an edit from outside it commits it first.
  bool pending = false;
};

// With no active document this returns an empty snapshot, whose null `state` makes `invariants`
// stop after the check for internal errors.
Before before_step(const Session& session) {
  const DocState* state = session.active();
  if (!state) return {};
  // An interaction that has not yet changed the document leaves no step behind when it ends, so
  // its mere presence is not enough.
  const bool pending = state->interaction && !state->doc.same_object(state->interaction->doc);
  return {state, state->doc, state->revision, state->history.undo.size(), pending};
}

/// Whatever a command stored, the file holds: the document saves, reads back, and reads back as the
/// same stored form. The save merges duplicate assets and drops unused ones, so the document is
/// compared as the save writes it.
Checked saves_and_reopens_equal(const doc::Document& d) {
  // A failure in saving, loading or comparing is reported with its own text, so a message tells
  // which half of the round trip broke.
  auto bytes = format::save(d);
  if (!bytes) return std::unexpected(fmt::format("the document does not save: {}", bytes.error().message()));
  auto loaded = format::load(*bytes);
  if (!loaded) return std::unexpected(fmt::format("the saved document does not open: {}", loaded.error().message()));
  // Works on a copy, because compacting would otherwise alter the very document whose next steps
  // are compared by identity.
  doc::Document compacted = d;
  compacted.compact_assets();
  auto was = doc::document_value(compacted);
  auto now = doc::document_value(loaded->document);
  if (!was || !now) return std::unexpected("the document has no stored form");
  if (*was != *now) {
    const json::Value diff = json::Value::diff(*was, *now);
    // The difference is cut to 400 bytes to keep the message readable when a large part of the
    // document changed.
    return std::unexpected(fmt::format("the document reopens changed: {}", json::dump(diff, json::Style::compact).substr(0, 400)));
  }
  return {};
}

/// The invariants every step keeps, whatever it was expected to do.
Checked invariants(const Session& session, std::string_view id, const Before& before, const CmdResult& result) {
  // Comes before the check of the active document, so an internal error is reported even when the
  // step closed, opened or switched documents.
  if (!result && result.error().kind == EngineErrorKind::internal)
    return std::unexpected(fmt::format("internal error: {}", result.error().text()));
  const DocState* state = session.active();
  // When a step changes which document is active, the revision and undo count from before belong
  // to another document and prove nothing about this one.
  if (!before.state || state != before.state) return {};
  // The interaction's own step, when the step committed it.
  const std::size_t committed = before.pending && !state->interaction ? 1 : 0;
  if (!result) {
    // Replacing the value with an equal copy counts as a change here. The refusal may still have
    // committed an open interaction, which explains the allowance in the undo count below.
    if (!state->doc.same_object(before.doc)) return std::unexpected("a refusal changed the document");
    if (state->revision != before.revision) return std::unexpected("a refusal changed the revision");
    if (state->history.undo.size() != before.undo + committed)
      return std::unexpected("a refusal added an undo step");
  }
  const CommandSpec* spec = session.registry().find(id);
  if (result && spec && spec->edits) {
    const bool changed = !state->doc.same_object(before.doc);
    // With 3 undo steps before, a pending interaction that gets committed and an edit that changes
    // the document, 3 + 1 + 1 = 5 steps are wanted. An edit that changed nothing would leave 4.
    const std::size_t want = before.undo + committed + (changed ? 1 : 0);
    // Once the history is full its size can't grow, so a count equal to the limit is accepted
    // whatever the sum says.
    if (state->history.undo.size() != want && state->history.undo.size() != state->history.limit)
      return std::unexpected(fmt::format("{} undo steps after the edit, expected {}", state->history.undo.size(), want));
    if (changed) {
      const HistoryEntry& step = state->history.undo.back();
      if (step.label != spec->label)
        return std::unexpected(fmt::format("the undo step is labelled `{}`, expected `{}`", step.label, spec->label));
      // `before.doc` already includes what a pending interaction had done, so the edit's own step
      // must lead back to that value and not to the one before the interaction.
      if (!step.doc.same_object(before.doc)) return std::unexpected("the undo step does not restore the document");
    }
  }
  // Runs after refusals and unchanged steps as well; only the costlier save and reopen is skipped
  // for them.
  if (auto checked = state->doc->check(); !checked)
    return std::unexpected(fmt::format("the document check refuses: {}", checked.error().message()));
  // A document the step left as it was saved before.
  if (state->doc.same_object(before.doc)) return {};
  return saves_and_reopens_equal(*state->doc);
}

/// One command call as a script step makes it: the key check, then the engine.
CmdResult call(Session& session, std::string_view id, const json::Value& params) {
  // A refused key never reaches the session, yet it returns as an ordinary command error.
  // `$expect` can therefore match it, and the random mode counts it as a refusal.
  if (auto keys = cmd::params::check_params(session.registry(), id, params); !keys)
    return std::unexpected(std::move(keys.error()));
  return session.execute(id, params);
}

// An expected `error` is tried first, and `result` is then not looked at. Without it a failed step
// is a broken expectation in itself. The pointer checks come after the outcome is settled.
Checked expectations(Session& session, const json::Value& expect, const CmdResult& result) {
  if (!expect.is_object()) return std::unexpected("`$expect` must be an object");
  if (expect.contains("error")) {
    if (result) return std::unexpected(fmt::format("succeeded with {}, expected the error", json::dump(*result, json::Style::compact)));
    if (result.error().text() != expect["error"].get<std::string>())
      return std::unexpected(fmt::format("failed with `{}`", result.error().text()));
  } else if (!result) {
    return std::unexpected(fmt::format("failed with `{}`", result.error().text()));
  } else if (expect.contains("result") && *result != expect["result"]) {
    return std::unexpected(fmt::format("returned {}, expected {}", json::dump(*result, json::Style::compact), json::dump(expect["result"], json::Style::compact)));
  }
  if (expect.contains("at")) {
    for (const auto& [pointer, want] : expect["at"].items()) {
      const json::Value::json_pointer at(pointer);
      if (!result->contains(at)) return std::unexpected(fmt::format("the result has nothing at `{}`", pointer));
      if ((*result)[at] != want)
        return std::unexpected(fmt::format("the result's `{}` is {}, expected {}", pointer, json::dump((*result)[at], json::Style::compact), json::dump(want, json::Style::compact)));
    }
  }
  if (expect.contains("inspect")) {
    // Inspecting is a command of its own, run after the invariants of the step were checked. The
    // next step takes a new snapshot, so nothing this call does is charged to either.
    auto view = session.execute("document.inspect", json::Value::object());
    if (!view) return std::unexpected(fmt::format("document.inspect failed: {}", view.error().text()));
    for (const auto& [pointer, want] : expect["inspect"].items()) {
      const json::Value::json_pointer at(pointer);
      if (!view->contains(at)) return std::unexpected(fmt::format("inspect has nothing at `{}`", pointer));
      if ((*view)[at] != want)
        return std::unexpected(fmt::format("inspect `{}` is {}, expected {}", pointer, json::dump((*view)[at], json::Style::compact), json::dump(want, json::Style::compact)));
    }
  }
  return {};
}

std::string failure_text(const script::Failure& failure) {
  return fmt::format("step {} ({}): {}", failure.index, failure.command, failure.message);
}

}  // namespace

std::expected<void, std::string> run(Session& session, std::string_view text) {
  auto steps = script::parse(text);
  if (!steps) return std::unexpected(std::move(steps.error()));
  auto ran = script::run(*steps, [&](std::string_view id, const json::Value& given) -> CmdResult {
    json::Value params = given;
    json::Value expect = json::Value::object();
    if (params.is_object() && params.contains("$expect")) {
      expect = params["$expect"];
      // `$expect` has to go before `call`, or the key check would see it as a parameter of the
      // command. The removal is done on a copy, as `given` is const.
      params.erase("$expect");
    }
    const Before before = before_step(session);
    CmdResult result = call(session, id, params);
    // Invariants come before expectations: a step that fails exactly as `$expect` says still ends
    // the run if it damaged the document.
    if (auto kept = invariants(session, id, before, result); !kept) return std::unexpected(EngineError::message(kept.error()));
    if (auto met = expectations(session, expect, result); !met) return std::unexpected(EngineError::message(met.error()));
    // An expected failure lets the scenario go on; its text is the step's result.
    if (!result) return json::Value{{"error", result.error().text()}};
    return result;
  });
  if (!ran) return std::unexpected(failure_text(ran.error()));
  return {};
}

namespace {

/// An argument value for a key, drawn from a pool that mixes the kinds the readers take with
/// values they must refuse.
json::Value draw_value(std::mt19937_64& rng, const Session& session) {
  // Gathered anew on each draw, because earlier steps may have added or removed items.
  std::vector<json::Value> ids;
  if (const DocState* state = session.active())
    for (const doc::ItemId id : state->doc->all_items()) ids.emplace_back(id.value);
  // Takes a plain remainder instead of a standard distribution, whose results differ between
  // library implementations. The generator's own sequence is fixed by the standard, so a seed
  // gives the same draws everywhere.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  switch (pick(16)) {
    case 0: return json::Value();
    case 1: return pick(2) == 0;
    // Gives -1 to 5, so small valid indexes and a negative one both turn up.
    case 2: return static_cast<std::int64_t>(pick(7)) - 1;
    case 3: return static_cast<double>(pick(400)) - 50.5;
    case 4: return pick(2) ? 1e308 : -1e308;
    case 5: return json::Value{0.0, 0.0, 120.0, 80.0};
    // Each number is finite, but the distance from the first to the third is 2e308, which
    // overflows a double to infinity.
    case 6: return json::Value{-1e308, 0.0, 1e308, 10.0};
    case 7: return json::Value{static_cast<double>(pick(300)), static_cast<double>(pick(300))};
    case 8: return json::Value::array();
    // Falls back to 7 when there is no document or no item, so the remainder is never taken by
    // zero.
    case 9: return ids.empty() ? json::Value(7) : ids[pick(ids.size())];
    case 10: {
      json::Value some = json::Value::array();
      // Adds up to three existing ids, possibly the same one twice. The fixed id pushed afterwards
      // means the list is never empty.
      for (std::size_t i = pick(4); i > 0 && !ids.empty(); --i) some.push_back(ids[pick(ids.size())]);
      some.push_back(999999);
      return some;
    }
    case 11: return json::Value{{"kind", pick(2) ? "parent" : "doc"}, {"index", pick(3)}};
    case 12: return std::string(pick(2) ? "polygon" : "ellipse");
    case 13: return std::string(pick(2) ? "text" : "unassigned");
    // Carries a two-character line break and a multi-byte character, to take text through the save
    // and reopen check.
    case 14: return std::string("a line\r\nand \xe2\x80\x94 more");
    default: return json::Value{{"x", 1}};
  }
}

}  // namespace

std::expected<Tally, std::string> random(Session& session, std::span<const std::string_view> ids, std::uint64_t seed,
                                        std::size_t steps) {
  std::mt19937_64 rng(seed);
  Tally tally;
  for (std::size_t i = 0; i < steps; ++i) {
    // `ids` must not be empty when there are steps to run, since the remainder is taken by its
    // size.
    const std::string_view id = ids[rng() % ids.size()];
    const CommandSpec* spec = session.registry().find(id);
    if (!spec) return std::unexpected(fmt::format("no command `{}`", id));
    // When the parameter text yields no key list, the command is still run, with an empty object.
    const auto keys = cmd::params::accepted(session.registry(), spec->params);
    json::Value params = json::Value::object();
    if (keys)
      for (const std::string& key : *keys)
        if (rng() % 2 == 0) params[key] = draw_value(rng, session);
    const Before before = before_step(session);
    const CmdResult result = call(session, id, params);
    // Names the seed, the step and the parameters. Because each draw depends on the ones before it
    // and on the items present, replaying needs the same starting document and command list too.
    if (auto kept = invariants(session, id, before, result); !kept)
      return std::unexpected(fmt::format("seed {} step {} ({} {}): {}", seed, i, id, json::dump(params, json::Style::compact), kept.error()));
    ++(result ? tally.succeeded : tally.refused);
  }
  return tally;
}

}  // namespace vt::engine::scenario
