#pragma once
// The failure of a command, as a value. Exceptions inside the engine mean faults only; the command
// runner contains them and answers `internal`.

#include <expected>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::doc {
struct DocError;
}

namespace vt::engine {

enum class EngineErrorKind {
  unknown_command,     // "unknown command `{id}`"
  not_available,       // "command `{id}` is not available right now: {detail}"
  invalid_params,      // "invalid parameters for `{id}`: {detail}"
  no_active_document,  // "no active document"
  message,             // the detail itself
  internal,            // "internal error in `{id}` (the document was kept as it was): {detail}"
};

struct EngineError {
  EngineErrorKind kind = EngineErrorKind::message;
  /// The command id as the caller passed it; empty for the kinds that carry none.
  std::string command;
  /// The reason, the plain message or the fault's message.
  std::string detail;

  [[nodiscard]] static EngineError unknown_command(std::string_view id);
  [[nodiscard]] static EngineError not_available(std::string_view id, std::string_view reason);
  [[nodiscard]] static EngineError invalid_params(std::string_view id, std::string_view reason);
  [[nodiscard]] static EngineError no_active_document();
  [[nodiscard]] static EngineError message(std::string_view text);
  [[nodiscard]] static EngineError internal(std::string_view id, std::string_view message);
  /// A document-model error becomes a plain message with the model's own text.
  [[nodiscard]] static EngineError from(const doc::DocError& error);

  /// The text the user sees.
  [[nodiscard]] std::string text() const;

  friend bool operator==(const EngineError&, const EngineError&) = default;
};

/// What a command answers: its JSON result or its failure.
using CmdResult = std::expected<base::json::Value, EngineError>;

}  // namespace vt::engine
