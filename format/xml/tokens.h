#pragma once
// A lenient XML pull tokenizer for the XML parts of imported packages. It reads a byte slice and
// hands out one token at a time as views into it; nothing is copied and no entity is ever expanded,
// so no document can make it read a file or grow past its input. What it tolerates beyond XML 1.0,
// because the programs that write such parts do: duplicate attribute names (all are kept), any
// named reference (handed out for the caller to resolve or drop), "&#X41;" with an upper-case X,
// and carriage returns in text kept as written. What it still refuses: unterminated markup, an
// end tag that does not close the open element, unquoted or valueless attributes, "<" inside an
// attribute value, a reference without its ";".
//
// Work is one pass over the input; memory is the open-element stack (at most `Limits::depth`
// views) and one tag's attribute list. Tokens other than end tags are counted against
// `Limits::nodes`, which bounds what any tree built from them can hold.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::format::xml {

enum class TokenKind : std::uint8_t {
  start,        ///< `<name attrs>`; `name` and `Tokenizer::attributes`
  end,          ///< `</name>`, already checked against the open start tag
  empty,        ///< `<name attrs/>`, not counted as open
  text,         ///< character data as written: not unescaped, line ends kept
  cdata,        ///< the content of `<![CDATA[…]]>`
  comment,      ///< the content of `<!--…-->`
  pi,           ///< `<?target data?>`: `name` the target, `data` what follows it, untrimmed
  declaration,  ///< `<?xml …?>`, `data` as for `pi`
  doctype,      ///< `<!DOCTYPE …>` with any internal subset; `data` the body, never interpreted
  reference,    ///< `&body;`: `name` the body ("amp", "#65", "#x41")
  end_of_input  ///< `Tokenizer::depth` tells whether elements were left open
};

struct Attribute {
  std::string_view name;
  std::string_view raw;  ///< between the quotes, not normalised (see `normalize_attribute`)
};

struct Token {
  TokenKind kind = TokenKind::end_of_input;
  std::string_view name;
  std::string_view data;
  std::size_t offset = 0;  ///< of the token's first byte
};

enum class ErrorKind : std::uint8_t {
  syntax,          ///< malformed or unterminated markup
  attribute,       ///< an attribute without "=" or without a quoted value
  mismatched_end,  ///< an end tag with nothing open or naming another element
  too_deep,        ///< a start tag with `Limits::depth` elements already open
  too_many_nodes   ///< more than `Limits::nodes` tokens other than end tags
};

struct Error {
  ErrorKind kind = ErrorKind::syntax;
  std::size_t offset = 0;  ///< bytes consumed when the fault was found
  std::string message;     ///< the description, without the offset
};

struct Limits {
  std::size_t depth = 256;
  std::uint64_t nodes = std::numeric_limits<std::uint64_t>::max();
};

class Tokenizer {
 public:
  /// A UTF-8 byte-order mark at the start is skipped.
  explicit Tokenizer(std::string_view input, Limits limits = {});

  /// The next token; after an error or `end_of_input` every call answers the same again.
  [[nodiscard]] std::expected<Token, Error> next();

  /// The attributes of the last `start` or `empty` token, in source order, duplicates included.
  [[nodiscard]] std::span<const Attribute> attributes() const noexcept { return attributes_; }
  /// Input bytes read so far.
  [[nodiscard]] std::size_t consumed() const noexcept { return pos_; }
  /// Elements open now.
  [[nodiscard]] std::size_t depth() const noexcept { return open_.size(); }
  /// Tokens counted against `Limits::nodes` so far.
  [[nodiscard]] std::uint64_t nodes() const noexcept { return nodes_; }

 private:
  std::expected<Token, Error> markup();
  std::expected<Token, Error> tag(std::size_t at);
  std::expected<Token, Error> end_tag(std::size_t at);
  std::expected<Token, Error> reference(std::size_t at);
  std::expected<Token, Error> counted(Token token);
  std::expected<Token, Error> fail(ErrorKind kind, std::size_t at, std::string message);

  std::string_view in_;
  std::size_t pos_ = 0;
  Limits limits_;
  std::uint64_t nodes_ = 0;
  std::vector<std::string_view> open_;
  std::vector<Attribute> attributes_;
  std::optional<Error> failed_;
};

/// The character of a character reference's body ("#65", "#x41", "#X41"): a valid XML character,
/// else the description of the fault.
[[nodiscard]] std::expected<char32_t, std::string> character_reference(std::string_view body);

/// The character of one of the five predefined entities ("lt", "gt", "amp", "quot", "apos").
[[nodiscard]] std::optional<char> predefined_entity(std::string_view name) noexcept;

/// An attribute value normalised as XML 1.0 does for CDATA attributes: character references and the
/// five predefined entities replaced, each literal tab, line feed and carriage return a space (CR
/// LF one space), spaces not collapsed. Refuses invalid UTF-8, another entity name and a malformed
/// reference, with the description.
[[nodiscard]] std::expected<std::string, std::string> normalize_attribute(std::string_view raw);

}  // namespace vt::format::xml
