#pragma once
// The scenario runner the command families are tested on: a command script run on a session's
// active document, each step checked as it runs.
//
// A step's parameters may carry "$expect" (taken out before the command sees them):
//   {"result": value}            the result, exactly;
//   {"error": text}              the failure's text, exactly (without one the step must succeed);
//   {"at": {pointer: value}}      JSON-pointer assertions on the result;
//   {"inspect": {pointer: value}} JSON-pointer assertions on "document.inspect" after the step.
// Every step, expected or not, must also keep these: the parameter keys pass `check_params` (a
// refusal there is the step's error), a failure leaves the document value and revision alone, an
// edit that changed the document adds exactly one undo step labelled with the command's label
// holding the value from before (after the step of an interaction it committed first),
// `Document::check` passes, and a document the step changed saves and reopens with the same stored
// form.
// The first broken expectation ends the run with a message naming the step.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "engine/session.h"

namespace vt::engine::scenario {

/// Runs the scenario text (either script form); the error names the first step that broke an
/// expectation or an invariant.
[[nodiscard]] std::expected<void, std::string> run(Session& session, std::string_view text);

/// How the steps of a random run ended.
struct Tally {
  std::size_t succeeded = 0;
  std::size_t refused = 0;
};

/// Random mode: `steps` commands drawn from `ids` with arguments drawn from the keys their
/// parameter texts accept, from seed `seed`. No step may fail with an internal error, and every
/// step keeps the invariants above.
[[nodiscard]] std::expected<Tally, std::string> random(Session& session, std::span<const std::string_view> ids,
                                                      std::uint64_t seed, std::size_t steps);

}  // namespace vt::engine::scenario
