#pragma once
// Parent references in command parameters, and the parent page commands.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::layout::parents {

/// A parent as a parameter names it: not given (the key absent), none, or a parent spread's id.
struct ParentRef {
  enum class Kind { not_given, none, id };
  Kind kind = Kind::not_given;
  doc::SpreadId id{};
  [[nodiscard]] bool is_id() const { return kind == Kind::id; }
  /// The parent a page takes: the id, or none for both other kinds.
  [[nodiscard]] std::optional<doc::SpreadId> parent() const {
    return is_id() ? std::optional<doc::SpreadId>(id) : std::nullopt;
  }
};

/// `value` null for an absent key. A label match wins over a prefix match.
[[nodiscard]] std::expected<ParentRef, EngineError> parent_ref(std::string_view id, const doc::Document& document,
                                                               const base::json::Value* value);
/// The index in the parent list a prefix, label or index names.
[[nodiscard]] std::optional<std::size_t> parent_spread_index(const doc::Document& document,
                                                             const base::json::Value& value);

[[nodiscard]] CmdResult parent_new(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult parent_delete(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult parent_edit(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult parent_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::layout::parents
