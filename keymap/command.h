#pragma once
// Command references and their binding keys. A `CommandRef` is a command id with JSON parameters;
// its binding key is the id alone, or the id, one blank and the parameters in canonical JSON
// (members sorted by the bytes of their keys, no white space, the escapes below), so that the same
// parameters always give the same key whatever their member order or spacing.
//
// The canonical writer is iterative (a parameter value of any depth cannot exhaust the stack) and
// never throws: a string that is not UTF-8 is written with each ill-formed sequence as U+FFFD, and a
// number that is not finite as null.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json_fwd.h"

namespace vt::keymap {

class CommandRef {
 public:
  /// The command "" with null parameters.
  CommandRef();
  /// A reference with null parameters.
  explicit CommandRef(std::string id);
  /// A reference with these parameters, stored unchanged (null gives the same as the id alone).
  [[nodiscard]] static CommandRef with_params(std::string id, base::json::Value params);

  [[nodiscard]] const std::string& id() const noexcept { return id_; }
  /// The parameters; null when there are none.
  [[nodiscard]] const base::json::Value& params() const noexcept;

  /// The binding key.
  [[nodiscard]] std::string key() const;
  /// The binding key when it is at most `limit` bytes; none ("too long") otherwise. Writing stops as
  /// soon as the text passes the limit, so the work is bounded by the limit, not the parameters.
  [[nodiscard]] std::optional<std::string> key_within(std::size_t limit) const;

  /// Reads a binding key: none for a text over 256 bytes, an empty id or one holding white space,
  /// or parameters that are not one complete JSON value. The parameters are kept as read, so a key
  /// spaced or ordered otherwise gives the reference of the canonical key.
  [[nodiscard]] static std::optional<CommandRef> parse_key(std::string_view text);

  /// Ids equal byte for byte and parameters equal as JSON values.
  friend bool operator==(const CommandRef& a, const CommandRef& b);

 private:
  std::string id_;
  // Shared and never changed: references are copied into hits, lookups and reports, and a null
  // pointer stands for null parameters without an allocation.
  std::shared_ptr<const base::json::Value> params_;
};

/// Appends the canonical JSON text of `value`.
void write_canonical(const base::json::Value& value, std::string& out);
/// Appends the canonical text of `value` while `out` stays within `limit` bytes; false (with `out`
/// holding a cut text past the limit) as soon as it would not.
[[nodiscard]] bool write_canonical_within(const base::json::Value& value, std::string& out, std::size_t limit);
/// Appends `text` as a canonical JSON string, quotes included: \" \\ \t \n \r, other characters below
/// U+0020 as \u00XX in lowercase hexadecimal (U+0008 is \u0008, U+000C is \u000c), the rest as they
/// are.
void write_string(std::string_view text, std::string& out);

}  // namespace vt::keymap

template <>
struct fmt::formatter<vt::keymap::CommandRef> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::CommandRef& r, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(r.key(), ctx);
  }
};
