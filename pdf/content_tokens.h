#pragma once
// The operators of decoded content-stream bytes with their operands, read in place: an operand is
// a view into the bytes with its kind, arrays and dictionaries whole, and the operand stack is a
// fixed array, so reading allocates nothing whatever the stream holds.
//
// Bad input never reads past the bytes. Each byte is looked at a bounded number of times; nesting
// is bounded by limits::kOperandNesting and a string's or name's length by limits::kMaxStringBytes,
// and past either the reading stops with an error. A run of operands reaching twice
// limits::kMaxOperands keeps its last limits::kMaxOperands. A string, array or dictionary left
// open by the end of the bytes ends the reading without error, as does an inline image whose end
// is missing; stray closing brackets and braces are operands of kind `bad`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pdf/limits.h"

namespace vt::pdf::content {

enum class Kind : std::uint8_t { integer, real, boolean, null, name, string, hex_string, array, dictionary, bad };

/// One operand as written: "/F#31", "(a\\)b)", "<41>", "[1 (x)]", "<</A 1>>", "12", "-.5", "true".
struct Operand {
  std::string_view text;
  Kind kind = Kind::bad;
};

/// One operator with the operands before it. An inline image is one operator "EI" whose operands
/// are the keys and values written between BI and ID, in order; its data is skipped.
struct Operation {
  std::string_view op;
  std::span<const Operand> operands;
};

enum class TokenError : std::uint8_t { too_deep, too_long };

class Tokens {
 public:
  explicit Tokens(std::string_view data) : data_(data) {}
  /// The next operation into `out`, valid until the next call; false at the end or on an error.
  [[nodiscard]] bool next(Operation& out);
  [[nodiscard]] std::optional<TokenError> error() const { return error_; }

 private:
  bool operand(Kind kind, std::size_t begin);
  std::optional<std::size_t> composite(std::size_t at);
  std::optional<std::size_t> literal_string(std::size_t at);
  std::optional<std::size_t> hex_string(std::size_t at);
  std::optional<std::size_t> name(std::size_t at);
  std::size_t skip_space(std::size_t at) const;
  std::optional<std::size_t> image_end(std::size_t data_begin) const;
  bool fail(TokenError e);

  std::string_view data_;
  std::size_t at_ = 0;
  std::array<Operand, 2 * limits::kMaxOperands> stack_{};
  std::size_t count_ = 0;
  std::optional<TokenError> error_;
  bool emitted_ = false;
};

/// "too deeply nested" or "too long".
[[nodiscard]] std::string_view to_string(TokenError e);

/// A name operand's bytes without the slash and with its #xx escapes undone ("#" not followed by
/// two hex digits stands for itself).
[[nodiscard]] std::string name_value(const Operand& name);
/// True when `name` is a name operand whose value is `value`.
[[nodiscard]] bool name_is(const Operand& name, std::string_view value);
/// The value of an integer operand; none for another kind or one past 64 bits.
[[nodiscard]] std::optional<std::int64_t> integer_value(const Operand& o);
/// The value after the first key among `keys` in an inline image's operands (names without the
/// slash); none when no key is there.
[[nodiscard]] std::optional<Operand> image_entry(const Operation& image, std::initializer_list<std::string_view> keys);

}  // namespace vt::pdf::content
