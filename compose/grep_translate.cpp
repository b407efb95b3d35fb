// Translation of GREP find patterns and change-to texts into the engine's syntax.

#include <array>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.h"
#include "compose/grep.h"

namespace vt::compose::grep {
namespace {

// `points` is ordered: a find pattern matches any of them, while a change-to text inserts the
// first.
struct TildeEntry {
  char32_t c;
  std::u32string_view points;
};

constexpr std::array<TildeEntry, 45> k_tilde{{
    {U'"', U"\u0022\u201C\u201D"}, {U'\'', U"\u0027\u2018\u2019"}, {U'#', U"\uE000\uE007\uE008"},
    {U'N', U"\uE000"},             {U'X', U"\uE007"},             {U'V', U"\uE008"},
    {U'x', U"\uE001"},             {U'M', U"\uE002"},             {U'R', U"\uE003"},
    {U'P', U"\uE004"},             {U'L', U"\uE011"},             {U'E', U"\uE012"},
    {U'i', U"\uE005"},             {U'y', U"\uE006"},             {U'b', U"\u000A"},
    {U'n', U"\u2028"},             {U'k', U"\u200B"},             {U'j', U"\u200C"},
    {U'-', U"\u00AD"},             {U'~', U"\u2011"},             {U'=', U"\u2013"},
    {U'_', U"\u2014"},             {U'e', U"\u2026"},             {U'8', U"\u2022"},
    {U'2', U"\u00A9"},             {U'r', U"\u00AE"},             {U'd', U"\u2122"},
    {U'6', U"\u00A7"},             {U'7', U"\u00B6"},             {U'[', U"\u2018"},
    {U']', U"\u2019"},             {U'{', U"\u201C"},             {U'}', U"\u201D"},
    {U'S', U"\u00A0"},             {U's', U"\u202F"},             {U'm', U"\u2003"},
    {U'>', U"\u2002"},             {U'f', U"\u2001"},             {U'3', U"\u2004"},
    {U'4', U"\u2005"},             {U'%', U"\u2006"},             {U'/', U"\u2007"},
    {U'.', U"\u2008"},             {U'<', U"\u2009"},             {U'|', U"\u200A"},
}};

// `expansion` is the inside of a bracket set, without its brackets; posix_class() adds them. An
// expansion that starts with `^` therefore has to stand directly after a `[` to act as a
// complement.
struct PosixClass {
  std::string_view name;
  std::string_view expansion;
};
constexpr std::array<PosixClass, 13> k_posix{{
    {"alpha", "\\p{Alphabetic}"},
    {"lower", "\\p{Ll}"},
    {"upper", "\\p{Lu}"},
    {"digit", "\\p{Nd}"},
    {"alnum", "\\p{Alphabetic}\\p{Nd}"},
    {"word", "\\w"},
    {"xdigit", "0-9A-Fa-f"},
    {"space", "\\s"},
    {"blank", "\\t\\p{Zs}"},
    {"punct", "\\p{P}"},
    {"cntrl", "\\p{Cc}"},
    {"graph", "^\\s\\p{Cc}\\p{Cn}"},
    {"print", "^\\p{Cc}\\p{Cn}"},
}};

// Set contents without brackets, so the same text serves in `[...]`, in `[^...]` and inside a
// class the pattern has already opened.
constexpr std::string_view k_vertical = "\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}";
constexpr std::string_view k_horizontal = "\\t\\p{Zs}";

void append_hex(std::string& out, char32_t cp) { fmt::format_to(std::back_inserter(out), "\\x{{{:X}}}", std::uint32_t(cp)); }

/// The translation of `\c` wherever it means the same inside and outside a class; none otherwise.
std::optional<std::string> common_escape(char32_t c) {
  switch (c) {
    case U'H': return fmt::format("[^{}]", k_horizontal);
    case U'V': return fmt::format("[^{}]", k_vertical);
    case U'l': return "\\p{Ll}";
    case U'u': return "\\p{Lu}";
    case U'L': return "\\P{Ll}";
    case U'U': return "\\P{Lu}";
    case U'n': return "\\x{2028}";
    case U'r': return "\\n";
    default: return std::nullopt;
  }
}

// One pass from left to right over the pattern, one character or escape per step, appending to
// `out_`. `in_class_` picks the rules for the next step, since `[`, `-`, `&` and several escapes
// translate differently between brackets. The pattern is held as a view and `out_` is moved out at
// the end, so an object serves for one run while the pattern is alive.
class Translator {
 public:
  explicit Translator(std::string_view p) : p_(p) {}

  std::expected<std::string, GrepError> run() {
    while (pos_ < p_.size()) {
      auto r = in_class_ ? class_char() : outer_char();
      if (!r) return std::unexpected(std::move(r.error()));
    }
    return std::move(out_);
  }

 private:
  char32_t peek(std::size_t at) const { return at < p_.size() ? base::utf8::decode(p_, at).code_point : 0; }
  /// Reads one character, returning it and moving past it.
  char32_t take() {
    const auto d = base::utf8::decode(p_, pos_);
    pos_ += d.length;
    return d.code_point;
  }
  void copy_from(std::size_t start) { out_.append(p_.substr(start, pos_ - start)); }

  std::expected<void, GrepError> outer_char() {
    const std::size_t start = pos_;
    const char32_t c = take();
    if (c == U'[') {
      out_ += '[';
      if (pos_ < p_.size() && p_[pos_] == '^') {
        out_ += '^';
        ++pos_;
      }
      // A `]` straight after `[` or `[^` is a member and not the end of the class: `[]a]` becomes
      // `[\]a]`.
      if (pos_ < p_.size() && p_[pos_] == ']') {
        out_ += "\\]";
        ++pos_;
      }
      in_class_ = true;
      after_dash_ = false;
      return {};
    }
    if (c == U'~') return tilde_escape(/*in_class=*/false);
    if (c == U'\\') {
      if (pos_ >= p_.size()) return std::unexpected(err("GREP pattern ends with a backslash"));
      const std::size_t esc = pos_;
      const char32_t e = take();
      if (auto common = common_escape(e)) {
        out_ += *common;
      } else if (e == U'h') {
        out_ += fmt::format("[{}]", k_horizontal);
      } else if (e == U'v') {
        out_ += fmt::format("[{}]", k_vertical);
      } else if (e == U'N') {
        out_ += "[^\\n]";
      } else if (e == U'R') {
        // The pair comes first, so that `\r\n` is matched as one break before the single
        // characters are tried.
        out_ += fmt::format("(?:\\r\\n|[{}])", k_vertical);
      } else {
        out_ += '\\';
        copy_from(esc);
      }
      return {};
    }
    copy_from(start);
    return {};
  }

  std::expected<void, GrepError> class_char() {
    const std::size_t start = pos_;
    const char32_t c = take();
    // The flag lasts for one character: whatever follows a dash clears it, and the `-` case sets
    // it again when needed.
    const bool was_after_dash = std::exchange(after_dash_, false);
    switch (c) {
      case U']':
        out_ += ']';
        in_class_ = false;
        return {};
      case U'&':
        // Escaped so that `&&` stays two members and cannot be read as a set operator.
        out_ += "\\&";
        return {};
      case U'-':
        // The second dash of a pair is escaped, so `[+--]` becomes `[+-\-]`, a range from `+` to
        // `-`, and the pair is not read as an operator.
        if (was_after_dash) {
          out_ += "\\-";
        } else {
          out_ += '-';
          after_dash_ = true;
        }
        return {};
      case U'[':
        if (pos_ < p_.size() && p_[pos_] == ':') return posix_class();
        out_ += "\\[";
        return {};
      case U'~':
        return tilde_escape(/*in_class=*/true);
      case U'\\': {
        if (pos_ >= p_.size()) return std::unexpected(err("GREP pattern ends with a backslash"));
        const std::size_t esc = pos_;
        const char32_t e = take();
        if (e == U'N' || e == U'R') {
          return std::unexpected(err(fmt::format("GREP: \\{} can't be used inside [...]", char(e))));
        }
        if (auto common = common_escape(e)) {
          out_ += *common;
        } else if (e == U'h') {
          out_ += k_horizontal;
        } else if (e == U'v') {
          out_ += k_vertical;
        } else {
          out_ += '\\';
          copy_from(esc);
        }
        return {};
      }
      default:
        copy_from(start);
        return {};
    }
  }

  /// At `[:` inside a class (the `[` read).
  std::expected<void, GrepError> posix_class() {
    // For `[[:alpha:]]`, `pos_` is 2, at the first colon. The name starts at 3, `:]` is found at
    // 8, and reading resumes at 10, where the last `]` closes the outer class.
    const std::size_t name_start = pos_ + 1;
    const std::size_t close = p_.find(":]", name_start);
    if (close == std::string_view::npos) return std::unexpected(err("GREP: unclosed [:class:]"));
    const std::string_view written = p_.substr(name_start, close - name_start);
    const bool negated = written.starts_with('^');
    const std::string_view name = negated ? written.substr(1) : written;
    const PosixClass* found = nullptr;
    for (const auto& k : k_posix) {
      if (k.name == name) found = &k;
    }
    if (found == nullptr) return std::unexpected(err(fmt::format("GREP: unknown class [:{}:]", written)));
    // The class gets brackets of its own so that its `^` does not negate the whole outer class.
    // Negation wraps a further set: `[:^graph:]` gives `[^[^\s\p{Cc}\p{Cn}]]`, the complement of a
    // complement.
    out_ += negated ? fmt::format("[^[{}]]", found->expansion) : fmt::format("[{}]", found->expansion);
    pos_ = close + 2;
    return {};
  }

  /// At `~` (read); the next character, when it has an entry, is consumed with it.
  std::expected<void, GrepError> tilde_escape(bool in_class) {
    // Looked up before it is consumed: in `~q` the `q` has no entry, so a literal `~` goes out and
    // `q` is read as an ordinary character next.
    const auto points = pos_ < p_.size() ? tilde(peek(pos_)) : std::u32string_view{};
    if (points.empty()) {
      out_ += "\\~";
      return {};
    }
    // Consumed even where it would be syntax, so in `[a~]]` the first `]` is part of the escape
    // and the second closes the class.
    take();
    // Several points need a set of their own outside a class: `~'` becomes
    // `[\x{27}\x{2018}\x{2019}]`. Inside one they simply join the members.
    const bool bracket = !in_class && points.size() >= 2;
    if (bracket) out_ += '[';
    for (const char32_t cp : points) append_hex(out_, cp);
    if (bracket) out_ += ']';
    return {};
  }

  std::string_view p_;
  std::size_t pos_ = 0;
  bool in_class_ = false;
  bool after_dash_ = false;
  std::string out_;
};

}  // namespace

std::u32string_view tilde(char32_t c) {
  for (const auto& t : k_tilde) {
    if (t.c == c) return t.points;
  }
  return {};
}

std::expected<std::string, GrepError> translate(std::string_view pattern) {
  if (pattern.size() > k_max_pattern_bytes) {
    return std::unexpected(err(fmt::format("GREP pattern longer than {} bytes", k_max_pattern_bytes)));
  }
  return Translator(pattern).run();
}

// The result is read again for `$n`, `${n}` and `$$`, so each literal dollar has to leave here
// doubled.
std::string translate_replacement(std::string_view change_to) {
  std::string out;
  std::size_t pos = 0;
  while (pos < change_to.size()) {
    const auto d = base::utf8::decode(change_to, pos);
    const std::size_t start = pos;
    pos += d.length;
    const char next = pos < change_to.size() ? change_to[pos] : '\0';
    switch (d.code_point) {
      case U'$':
        // One digit is taken and braced, so `$12` becomes `${1}2`: group 1 followed by the literal
        // 2.
        if (next >= '0' && next <= '9') {
          out += fmt::format("${{{}}}", next);
          ++pos;
        } else {
          out += "$$";
        }
        break;
      case U'\\':
        if (pos >= change_to.size()) {
          out += '\\';
          break;
        }
        if (next == 'r') {
          out += '\n';
          ++pos;
        } else if (next == 't') {
          out += '\t';
          ++pos;
        } else if (next == 'n') {
          out += "\u2028";
          ++pos;
        } else if (next == '$') {
          out += "$$";
          ++pos;
        } else {
          // The backslash is dropped and the character kept, so `\~` inserts a plain `~`. It is
          // copied here and not left for the next round, where it would start an escape.
          const auto e = base::utf8::decode(change_to, pos);
          out.append(change_to.substr(pos, e.length));
          pos += e.length;
        }
        break;
      case U'~': {
        const auto points = pos < change_to.size() ? tilde(base::utf8::decode(change_to, pos).code_point)
                                                   : std::u32string_view{};
        if (points.empty()) {
          out += '~';
        } else {
          // No entry holds a dollar sign, so the inserted character needs no doubling.
          base::utf8::encode(points.front(), out);
          pos += base::utf8::decode(change_to, pos).length;
        }
        break;
      }
      default:
        out.append(change_to.substr(start, d.length));
    }
  }
  return out;
}

}  // namespace vt::compose::grep
