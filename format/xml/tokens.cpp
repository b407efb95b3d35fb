/*
 * Cuts XML input into tokens by looking at the byte at the read position and handing over to the
 * scanner for that kind of markup. A successful scan moves the position past its token, while a
 * failed one is remembered and answered from then on. Start tags push their name on a stack of
 * open elements and end tags must match and pop its top, so nesting is checked without building a
 * tree. Values stay raw in the tokens; the free functions at the end turn reference bodies and raw
 * attribute values into characters when a caller asks.
 */
#include "format/xml/tokens.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::format::xml {

namespace {

constexpr bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a name. Anything else may stand in one, so that names in any script and the odd
// punctuation some writers use read as written.
constexpr std::array<bool, 256> k_name_end = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : std::string_view(" \t\r\n/>=<?!\"'&;[]")) t[c] = true;
  return t;
}();

// The cast matters where `char` is signed: bytes from 0x80 up would index below the table. None of
// them is in it, so UTF-8 letters count as part of a name.
constexpr bool ends_name(char c) noexcept { return k_name_end[static_cast<unsigned char>(c)]; }

// Bounds a reference body so that a stray "&" in a long text is refused after a few bytes, not
// after scanning the rest of the input.
constexpr std::size_t k_max_reference = 64;

// Bounds what a message quotes from the input to 64 bytes. The cut comes before `sanitize` because
// it can fall inside a multi-byte sequence.
std::string shown(std::string_view name) { return base::utf8::sanitize(name.substr(0, 64)); }

// Leaves out the control characters other than tab, line feed and carriage return, and also the
// surrogates, U+FFFE and U+FFFF.
bool is_xml_char(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

Tokenizer::Tokenizer(std::string_view input, Limits limits) : in_(input), limits_(limits) {
  // The position moves rather than the view, so token and error offsets still count from the first
  // byte of the input, mark included.
  if (in_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// Storing the error makes it final, as `next` looks at `failed_` before anything else. Moving
// `pos_` to `at` makes `consumed` agree with the error's offset.
std::expected<Token, Error> Tokenizer::fail(ErrorKind kind, std::size_t at, std::string message) {
  failed_ = Error{kind, at, std::move(message)};
  pos_ = at;
  return std::unexpected(*failed_);
}

// Scanners set `pos_` past the token before calling this; at the limit, `fail` takes it back to
// the token's start. With a limit of 2, the third counted token is refused.
std::expected<Token, Error> Tokenizer::counted(Token token) {
  if (nodes_ >= limits_.nodes)
    return fail(ErrorKind::too_many_nodes, token.offset, fmt::format("more than {} XML nodes", limits_.nodes));
  ++nodes_;
  return token;
}

std::expected<Token, Error> Tokenizer::next() {
  if (failed_) return std::unexpected(*failed_);
  // Clearing here means the attributes must be read before the next call, whereas a token's own
  // views last as long as the input does.
  attributes_.clear();
  const std::size_t n = in_.size();
  if (pos_ >= n) return Token{TokenKind::end_of_input, {}, {}, n};
  const char c = in_[pos_];
  if (c == '<') return markup();
  if (c == '&') return reference(pos_);
  // Text runs to the next "<" or "&".
  const char* begin = in_.data() + pos_;
  const std::size_t left = n - pos_;
  const void* lt = std::memchr(begin, '<', left);
  const std::size_t until = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - begin) : left;
  // Searching only up to the "<" keeps this scan within the current text. For "ab&c<d", `until` is
  // 4 and the "&" is at 2, so the token is "ab". The length is at least 1, since the first byte is
  // neither delimiter.
  const void* amp = std::memchr(begin, '&', until);
  const std::size_t length = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - begin) : until;
  const std::size_t at = pos_;
  pos_ += length;
  return counted({TokenKind::text, {}, in_.substr(at, length), at});
}

std::expected<Token, Error> Tokenizer::reference(std::size_t at) {
  std::size_t i = at + 1;
  // A body of exactly 64 bytes still passes, because the ";" may stand at `stop` itself. A
  // name-ending byte such as a space stops the scan earlier and is refused below.
  const std::size_t stop = std::min(in_.size(), i + k_max_reference);
  while (i < stop && in_[i] != ';' && !ends_name(in_[i])) ++i;
  if (i >= in_.size() || in_[i] != ';' || i == at + 1)
    return fail(ErrorKind::syntax, at, "\"&\" does not start a reference ending in \";\"");
  pos_ = i + 1;
  return counted({TokenKind::reference, in_.substr(at + 1, i - at - 1), {}, at});
}

std::expected<Token, Error> Tokenizer::markup() {
  const std::size_t at = pos_;
  const std::string_view rest = in_.substr(at);
  if (rest.starts_with("</")) return end_tag(at);
  if (rest.starts_with("<?")) {
    // Searching after the opening bytes keeps a delimiter from closing itself: "<?>" is
    // unterminated here, as is "<!-->" in the comment branch.
    const std::size_t close = in_.find("?>", at + 2);
    if (close == std::string_view::npos) return fail(ErrorKind::syntax, in_.size(), "unterminated processing instruction");
    std::size_t t = at + 2;
    while (t < close && !is_space(in_[t])) ++t;
    const std::string_view target = in_.substr(at + 2, t - at - 2);
    if (target.empty()) return fail(ErrorKind::syntax, at + 2, "processing instruction without a target");
    pos_ = close + 2;
    // The comparison is case-sensitive and the position is not checked, so "<?xml ...?>" gives a
    // declaration wherever it stands.
    const TokenKind kind = target == "xml" ? TokenKind::declaration : TokenKind::pi;
    return counted({kind, target, in_.substr(t, close - t), at});
  }
  if (rest.starts_with("<!--")) {
    const std::size_t close = in_.find("-->", at + 4);
    if (close == std::string_view::npos) return fail(ErrorKind::syntax, in_.size(), "unterminated comment");
    pos_ = close + 3;
    return counted({TokenKind::comment, {}, in_.substr(at + 4, close - at - 4), at});
  }
  if (rest.starts_with("<![CDATA[")) {
    const std::size_t close = in_.find("]]>", at + 9);
    if (close == std::string_view::npos) return fail(ErrorKind::syntax, in_.size(), "unterminated CDATA section");
    pos_ = close + 3;
    return counted({TokenKind::cdata, {}, in_.substr(at + 9, close - at - 9), at});
  }
  if (rest.starts_with("<!DOCTYPE")) {
    // Skipped whole: quoted literals and the internal subset's comments may hold ">" and "]".
    std::size_t i = at + 9;
    // In `<!DOCTYPE a [<!ENTITY b ">">]>` the "[" sets `subset`, the quoted ">" is jumped over,
    // the next ">" is passed because `subset` is still set, and only the ">" after "]" ends the
    // token. Comments are skipped as units so that an apostrophe in one does not open a literal.
    // Each `break` leads to the failure after the loop.
    bool subset = false;
    while (i < in_.size()) {
      const char c = in_[i];
      if (c == '"' || c == '\'') {
        const std::size_t q = in_.find(c, i + 1);
        if (q == std::string_view::npos) break;
        i = q + 1;
      } else if (subset && in_.substr(i).starts_with("<!--")) {
        const std::size_t close = in_.find("-->", i + 4);
        if (close == std::string_view::npos) break;
        i = close + 3;
      } else if (c == '[' && !subset) {
        subset = true;
        ++i;
      } else if (c == ']' && subset) {
        subset = false;
        ++i;
      } else if (c == '>' && !subset) {
        pos_ = i + 1;
        return counted({TokenKind::doctype, {}, in_.substr(at + 9, i - at - 9), at});
      } else {
        ++i;
      }
    }
    return fail(ErrorKind::syntax, in_.size(), "unterminated document type declaration");
  }
  // Must stay after the comment, CDATA and DOCTYPE tests, which share this prefix.
  if (rest.starts_with("<!")) return fail(ErrorKind::syntax, at, "unknown markup after \"<!\"");
  return tag(at);
}

// Space may follow the name but not precede it: "</a >" closes `a`, while "</ a>" has an empty
// name and is refused. The token is returned without `counted`, so end tags use up no node
// allowance.
std::expected<Token, Error> Tokenizer::end_tag(std::size_t at) {
  std::size_t i = at + 2;
  while (i < in_.size() && !ends_name(in_[i])) ++i;
  const std::string_view name = in_.substr(at + 2, i - at - 2);
  while (i < in_.size() && is_space(in_[i])) ++i;
  if (name.empty() || i >= in_.size() || in_[i] != '>')
    return fail(ErrorKind::syntax, std::min(i, in_.size()), "malformed end tag");
  if (open_.empty())
    return fail(ErrorKind::mismatched_end, at, fmt::format("end tag </{}> with no element open", shown(name)));
  if (open_.back() != name)
    return fail(ErrorKind::mismatched_end, at,
                fmt::format("end tag </{}> does not close <{}>", shown(name), shown(open_.back())));
  open_.pop_back();
  pos_ = i + 1;
  return Token{TokenKind::end, name, {}, at};
}

std::expected<Token, Error> Tokenizer::tag(std::size_t at) {
  const std::size_t n = in_.size();
  std::size_t i = at + 1;
  while (i < n && !ends_name(in_[i])) ++i;
  const std::string_view name = in_.substr(at + 1, i - at - 1);
  if (name.empty()) return fail(ErrorKind::syntax, at + 1, "\"<\" not followed by a name");
  for (;;) {
    // Remembers where the space would begin, so that `<a b="1"c="2">` is refused at the `c`. The
    // end of the tag is tested first, as it needs no space before it.
    const std::size_t before = i;
    while (i < n && is_space(in_[i])) ++i;
    if (i >= n) return fail(ErrorKind::syntax, n, fmt::format("unterminated tag <{}>", shown(name)));
    if (in_[i] == '>' || (in_[i] == '/' && i + 1 < n && in_[i + 1] == '>')) {
      const bool empty = in_[i] == '/';
      pos_ = i + (empty ? 2 : 1);
      if (empty) return counted({TokenKind::empty, name, {}, at});
      // Checked only for start tags, so an empty element is still accepted with the maximum number
      // of elements open.
      if (open_.size() >= limits_.depth)
        return fail(ErrorKind::too_deep, pos_, fmt::format("more than {} open elements", limits_.depth));
      auto token = counted({TokenKind::start, name, {}, at});
      // Pushed only once the token is counted, so a start tag refused by the node limit does not
      // raise `depth`.
      if (token) open_.push_back(name);
      return token;
    }
    if (i == before) return fail(ErrorKind::syntax, i, fmt::format("no space before an attribute in <{}>", shown(name)));
    const std::size_t name_at = i;
    while (i < n && !ends_name(in_[i])) ++i;
    const std::string_view key = in_.substr(name_at, i - name_at);
    if (key.empty()) return fail(ErrorKind::syntax, i, fmt::format("unexpected character in <{}>", shown(name)));
    while (i < n && is_space(in_[i])) ++i;
    if (i >= n || in_[i] != '=')
      return fail(ErrorKind::attribute, i, fmt::format("attribute {} has no value", shown(key)));
    ++i;
    while (i < n && is_space(in_[i])) ++i;
    if (i >= n || (in_[i] != '"' && in_[i] != '\''))
      return fail(ErrorKind::attribute, i, fmt::format("the value of attribute {} is not quoted", shown(key)));
    const char quote = in_[i];
    const std::size_t value_at = i + 1;
    const std::size_t close = in_.find(quote, value_at);
    if (close == std::string_view::npos)
      return fail(ErrorKind::attribute, n, fmt::format("the value of attribute {} is not closed", shown(key)));
    const std::string_view raw = in_.substr(value_at, close - value_at);
    // Also catches many forgotten quotes: in `<a b="1><c d="2">` the value runs on to the next
    // quote, and the error points at the "<" inside it.
    if (const std::size_t lt = raw.find('<'); lt != std::string_view::npos)
      return fail(ErrorKind::attribute, value_at + lt, fmt::format("\"<\" in the value of attribute {}", shown(key)));
    attributes_.push_back({key, raw});
    i = close + 1;
  }
}

std::expected<char32_t, std::string> character_reference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::unexpected(fmt::format("malformed character reference &{};", shown(body)));
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return std::unexpected(fmt::format("malformed character reference &{};", shown(body)));
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int d = hex ? base::ascii_hex_value(c) : base::ascii_digit(c) ? c - '0' : -1;
    if (d < 0) return std::unexpected(fmt::format("malformed character reference &{};", shown(body)));
    // For "#x41" the value goes 4, then 4 * 16 + 1 = 65. The previous value is at most 0x10FFFF,
    // so one more digit fits in 32 bits before the test below.
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    // Past the last code point it cannot come back; stopping here keeps the value from wrapping.
    if (value > 0x10FFFF) return std::unexpected(fmt::format("character reference &{}; is not a character", shown(body)));
  }
  // Refuses values in range that XML does not allow, such as "#0" and "#xD800".
  if (!is_xml_char(value)) return std::unexpected(fmt::format("character reference &{}; is not a character", shown(body)));
  return static_cast<char32_t>(value);
}

std::optional<char> predefined_entity(std::string_view name) noexcept {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return std::nullopt;
}

std::expected<std::string, std::string> normalize_attribute(std::string_view raw) {
  if (const auto bad = base::utf8::first_invalid(raw))
    return std::unexpected(fmt::format("invalid UTF-8 at byte {} of an attribute value", *bad));
  // Most values hold nothing to replace.
  bool plain = true;
  for (const char c : raw) plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
  if (plain) return std::string(raw);
  std::string out;
  // Enough for the whole result, since no reference is shorter than the UTF-8 it stands for.
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      out += ' ';
    } else if (c == '\t' || c == '\n') {
      out += ' ';
    } else if (c == '&') {
      const std::size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return std::unexpected(std::string("\"&\" without \";\" in an attribute value"));
      const std::string_view body = raw.substr(i + 1, semi - i - 1);
      if (body.starts_with('#')) {
        auto cp = character_reference(body);
        if (!cp) return std::unexpected(std::move(cp.error()));
        // Appended directly, so "&#10;" gives a real line feed where a literal one becomes a
        // space.
        base::utf8::encode(*cp, out);
      } else if (const auto ch = predefined_entity(body)) {
        out += *ch;
      } else {
        return std::unexpected(fmt::format("undeclared entity &{}; in an attribute value", shown(body)));
      }
      // Resumes after the ";", and replaced text is not scanned again: "&amp;lt;" gives "&lt;",
      // not "<".
      i = semi;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vt::format::xml
