#pragma once
// Command scripts: a text listing engine commands with their JSON parameters, where a parameter
// string may name an earlier step's result ("$0.ids.0" for the value itself, "${last.id}" inside a
// longer text, "$$" for a dollar sign).
//
// All JSON goes through `base::json::parse` and its depth limit, so the parameters `resolve` walks
// are never deeper than that limit; substituted values are not walked again.

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/engine_error.h"
#include "engine/json_value.h"

namespace vt::engine::script {

struct Step {
  /// Never empty.
  std::string command;
  /// An object, except in the line form, which takes whatever JSON value is written.
  JsonValue params;
  friend bool operator==(const Step&, const Step&) = default;
};

/// One value per step that ran, in step order.
using Results = std::vector<JsonValue>;

struct Failure {
  /// The results of the steps before the failing one.
  Results results;
  std::string command;
  /// The failing step, from 0: the number of steps that ran.
  std::size_t index = 0;
  std::string message;
};

using RunCommand = std::function<CmdResult(std::string_view id, const base::json::Value& params)>;

/// Both text forms: a JSON array of step objects, or lines.
[[nodiscard]] std::expected<std::vector<Step>, std::string> parse(std::string_view text);
/// One step object {"command", "params"?}.
[[nodiscard]] std::expected<Step, std::string> step_of(const base::json::Value& value);
/// Whether `text` ("$" and the rest) is a whole-value reference: "last" or digits, then segments
/// of ASCII letters, digits, "-" and "_".
[[nodiscard]] bool is_reference(std::string_view text) noexcept;
/// The value `reference` (written without its "$") names among the results.
[[nodiscard]] std::expected<base::json::Value, std::string> lookup(std::string_view reference,
                                                                  std::span<const JsonValue> results);
/// The parameters with every reference replaced.
[[nodiscard]] std::expected<base::json::Value, std::string> resolve(const base::json::Value& params,
                                                                   std::span<const JsonValue> results);
/// Runs the steps in order through `run_command`; the first failure ends the run.
[[nodiscard]] std::expected<Results, Failure> run(std::span<const Step> steps, const RunCommand& run_command);

}  // namespace vt::engine::script
