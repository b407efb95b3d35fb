/*
 * Builds a command's failure as a value and later turns it into the sentence the user sees. The
 * factories pass each text they are given through one UTF-8 check and store it unformatted, so
 * kind, command and detail can still be compared or inspected. Only `text` adds the wording,
 * chosen by kind.
 */
#include "engine/engine_error.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/doc_error.h"

namespace vt::engine {
namespace {

// A refusal may quote what the caller passed; its text must still be UTF-8 wherever it is shown or
// written as JSON.
std::string text_of(std::string_view s) {
  // Valid text is copied unchanged; only invalid text goes through the replacement.
  return base::utf8::is_valid(s) ? std::string(s) : base::utf8::sanitize(s);
}

}  // namespace

EngineError EngineError::unknown_command(std::string_view id) {
  return {EngineErrorKind::unknown_command, text_of(id), {}};
}
EngineError EngineError::not_available(std::string_view id, std::string_view reason) {
  return {EngineErrorKind::not_available, text_of(id), text_of(reason)};
}
EngineError EngineError::invalid_params(std::string_view id, std::string_view reason) {
  return {EngineErrorKind::invalid_params, text_of(id), text_of(reason)};
}
EngineError EngineError::no_active_document() { return {EngineErrorKind::no_active_document, {}, {}}; }
EngineError EngineError::message(std::string_view text) { return {EngineErrorKind::message, {}, text_of(text)}; }
EngineError EngineError::internal(std::string_view id, std::string_view message) {
  return {EngineErrorKind::internal, text_of(id), text_of(message)};
}
// Goes through `message`, so the model's text gets the same UTF-8 check.
EngineError EngineError::from(const doc::DocError& error) { return message(error.message()); }

std::string EngineError::text() const {
  switch (kind) {
    case EngineErrorKind::unknown_command: return fmt::format("unknown command `{}`", command);
    case EngineErrorKind::not_available: return fmt::format("command `{}` is not available right now: {}", command, detail);
    case EngineErrorKind::invalid_params: return fmt::format("invalid parameters for `{}`: {}", command, detail);
    case EngineErrorKind::no_active_document: return "no active document";
    case EngineErrorKind::message: return detail;
    case EngineErrorKind::internal:
      return fmt::format("internal error in `{}` (the document was kept as it was): {}", command, detail);
  }
  // The switch returns for each enumerator; this line serves only a `kind` holding some other
  // value.
  return detail;
}

}  // namespace vt::engine
