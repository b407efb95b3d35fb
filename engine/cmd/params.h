#pragma once
// Checking the keys of requests from other programs against the names a command's one-line
// parameter text declares, so a misspelt key is refused instead of silently doing nothing. The
// names are read out of the human-readable text itself: "{name?: type, other (why), a | b, …the
// settings as file.new} or {…}". Texts that cannot be read leave the command unchecked.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::params {

/// References are followed this many levels deep at most.
inline constexpr std::size_t k_max_depth = 5;

/// What a parameter text names: the accepted names in text order, and the text after each "…".
struct ParamKeys {
  std::vector<std::string> names;
  std::vector<std::string> references;
  friend bool operator==(const ParamKeys&, const ParamKeys&) = default;
};

/// The content inside the leading "{…}" and the text after it.
struct ObjectBody {
  std::string_view body;
  std::string_view rest;
};

/// Cuts at each top-level `separator` (outside brackets and quotes); pieces are not trimmed, and an
/// empty text gives one empty piece.
[[nodiscard]] std::vector<std::string_view> split_top(std::string_view text, char separator);
[[nodiscard]] std::expected<ObjectBody, std::string> object_body(std::string_view text);
[[nodiscard]] std::expected<ParamKeys, std::string> doc_keys(std::string_view text);
/// An ASCII identifier: a letter or "_", then letters, digits or "_".
[[nodiscard]] bool is_key(std::string_view text) noexcept;
/// The optimal string alignment distance over code points, ASCII capitals folded.
[[nodiscard]] std::size_t distance(std::string_view a, std::string_view b);

/// The declarations a reference names: words that are registered ids (punctuation trimmed from
/// their ends) right after the word "as" or "of".
[[nodiscard]] std::vector<const CommandSpec*> named_commands(const Registry& registry, std::string_view reference);
/// Every name the command accepts ("id" too when it takes "ids", "pathBytes" when it takes "path"),
/// then those of the commands it refers to; none when that cannot be told.
[[nodiscard]] std::optional<std::vector<std::string>> accepted(const Registry& registry, std::string_view text,
                                                               std::size_t depth = 0);

/// Refuses the first key (in byte order) the parameter text does not name.
[[nodiscard]] std::expected<void, EngineError> check_keys(const Registry& registry, std::string_view id,
                                                          std::string_view text, const base::json::Value& params);
/// `check_keys` with the declaration's text; an unknown id and "type.char" and "type.para", which
/// take open attribute maps, pass.
[[nodiscard]] std::expected<void, EngineError> check_params(const Registry& registry, std::string_view id,
                                                            const base::json::Value& params);

}  // namespace vt::engine::cmd::params
