/*
 * Splits content-stream bytes into operators and operand views in one forward pass. The reader
 * moves at_ over the bytes and hands names, strings and composites to helpers that take a start
 * position and return the position just past the token, or nothing when it is unclosed or over a
 * limit. Finished operands collect in stack_ until an operator word turns them into an Operation
 * whose span points at that array. An inline image's end is worked out from those same operands,
 * so they must still be in place when ID is met. The value functions at the end interpret operand
 * text on request.
 */
#include "pdf/content_tokens.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/ascii.h"

namespace vt::pdf::content {

namespace {

constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

constexpr bool is_delimiter(char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}

constexpr bool is_regular(char c) { return !is_space(c) && !is_delimiter(c); }

constexpr auto hex_digit = base::ascii_hex_value;
constexpr auto is_digit = base::ascii_digit;

/// An integer is a sign and digits; a real has one point among them. Either has a digit.
std::optional<Kind> number_kind(std::string_view w) {
  // The word must not be empty; next passes a run that starts with a regular byte.
  std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
  bool digit = false, point = false;
  for (; i < w.size(); ++i) {
    if (is_digit(w[i])) {
      digit = true;
    } else if (w[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone "-" or "." has no digit and is left to be read as an operator word, while "4." passes
  // as a real.
  if (!digit) return std::nullopt;
  return point ? Kind::real : Kind::integer;
}

/// An inline image's data length from its dictionary: /L or /Length when given, else from its
/// size and colour when the data is not filtered.
std::optional<std::uint64_t> image_length(const Operation& image) {
  if (auto length = image_entry(image, {"L", "Length"}))
    if (auto n = integer_value(*length); n && *n >= 0) return std::uint64_t(*n);
  // Under a filter the pixel size does not give the encoded length, so image_end has to search for
  // EI.
  if (image_entry(image, {"F", "Filter"})) return std::nullopt;
  auto number = [&](std::initializer_list<std::string_view> keys) -> std::optional<std::int64_t> {
    auto o = image_entry(image, keys);
    if (!o) return std::nullopt;
    auto n = integer_value(*o);
    if (!n || *n < 0) return std::nullopt;
    return n;
  };
  auto w = number({"W", "Width"}), h = number({"H", "Height"});
  if (!w || !h) return std::nullopt;
  std::int64_t components = 0, bits = 0;
  auto mask = image_entry(image, {"IM", "ImageMask"});
  // A mask has one bit a pixel, so neither bit depth nor colour space is needed.
  if (mask && mask->text == "true") {
    components = 1;
    bits = 1;
  } else {
    auto bpc = number({"BPC", "BitsPerComponent"});
    auto cs = image_entry(image, {"CS", "ColorSpace"});
    if (!bpc || !cs) return std::nullopt;
    bits = *bpc;
    if (cs->kind == Kind::array) {
      // An indexed space has one component; other arrays are not sized here.
      std::string_view family = cs->text.substr(1);
      // If nothing but white space follows the bracket, the search gives npos, and the min turns
      // that into dropping the whole text.
      family.remove_prefix(std::min(family.find_first_not_of(" \t\r\n\f"), family.size()));
      std::size_t end = family.empty() ? 0 : 1;
      while (end < family.size() && is_regular(family[end])) ++end;
      family = family.substr(0, end);
      if (family == "/Indexed" || family == "/I") components = 1;
    } else if (cs->kind == Kind::name) {
      const std::string name = name_value(*cs);
      if (name == "G" || name == "DeviceGray" || name == "I" || name == "Indexed") components = 1;
      if (name == "RGB" || name == "DeviceRGB") components = 3;
      if (name == "CMYK" || name == "DeviceCMYK") components = 4;
    }
    // A colour space named in the resources leaves components at 0 and so has no size here. The
    // limits on bits keep per_pixel between 1 and 64, so the division below is defined.
    if (components == 0 || bits <= 0 || bits > 16) return std::nullopt;
  }
  // Sizes no file could hold give none rather than overflowing.
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const auto per_pixel = std::uint64_t(components * bits);
  if (std::uint64_t(*w) > (most - 7) / per_pixel) return std::nullopt;
  // Rows are padded to whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2 bytes, 10 RGB pixels
  // of 8 bits take (240 + 7) / 8 = 30.
  const std::uint64_t row = (std::uint64_t(*w) * per_pixel + 7) / 8;
  if (row != 0 && std::uint64_t(*h) > most / row) return std::nullopt;
  return row * std::uint64_t(*h);
}

}  // namespace

std::string_view to_string(TokenError e) {
  switch (e) {
    case TokenError::too_deep:
      return "too deeply nested";
    case TokenError::too_long:
      return "too long";
  }
  return "unreadable";
}

// Moving at_ to the end makes later calls of next return false as well, so an error is final.
bool Tokens::fail(TokenError e) {
  error_ = e;
  at_ = data_.size();
  return false;
}

// A comment's line end is left for the next round, which skips it as white space.
std::size_t Tokens::skip_space(std::size_t at) const {
  while (at < data_.size()) {
    const char c = data_[at];
    if (is_space(c)) {
      ++at;
    } else if (c == '%') {
      while (at < data_.size() && data_[at] != '\n' && data_[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

bool Tokens::operand(Kind kind, std::size_t begin) {
  // A full array is compacted by copying its upper half over the lower, once per kMaxOperands
  // further operands, so long runs stay linear. The copied views remain good because they point
  // into data_, not into the array.
  if (count_ == stack_.size()) {
    std::copy(stack_.end() - limits::kMaxOperands, stack_.end(), stack_.begin());
    count_ = limits::kMaxOperands;
  }
  // The text runs from begin to at_, so callers must move at_ past the token first.
  stack_[count_++] = Operand{data_.substr(begin, at_ - begin), kind};
  return true;
}

std::optional<std::size_t> Tokens::name(std::size_t at) {
  std::size_t i = at + 1;
  while (i < data_.size() && is_regular(data_[i])) ++i;
  if (i - at - 1 > limits::kMaxStringBytes) {
    fail(TokenError::too_long);
    return std::nullopt;
  }
  return i;
}

std::optional<std::size_t> Tokens::literal_string(std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t i = at; i < data_.size(); ++i) {
    // The closing parenthesis of a string of exactly kMaxStringBytes stands at + kMaxStringBytes +
    // 1, so that position is still examined.
    if (i - at > limits::kMaxStringBytes + 1) {
      fail(TokenError::too_long);
      return std::nullopt;
    }
    const char c = data_[i];
    // Skipping the escaped byte keeps "\)" from closing the string and "\(" from opening a level.
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      if (i - at - 1 > limits::kMaxStringBytes) {
        fail(TokenError::too_long);
        return std::nullopt;
      }
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> Tokens::hex_string(std::size_t at) {
  // The window covers the longest allowed text plus its closing bracket. No bracket inside it
  // means too long if bytes remain beyond, and an unclosed string otherwise.
  const std::size_t limit = std::min(data_.size(), at + 1 + limits::kMaxStringBytes + 1);
  const void* close = std::memchr(data_.data() + at + 1, '>', limit - at - 1);
  if (!close) {
    if (limit < data_.size()) fail(TokenError::too_long);
    return std::nullopt;
  }
  return std::size_t(static_cast<const char*>(close) - data_.data()) + 1;
}

// Must be called on "[" or "<<": that first opener makes depth 1, and it stays at least 1 until
// the return, which the index depth - 1 relies on.
std::optional<std::size_t> Tokens::composite(std::size_t at) {
  // Closers that match no opener are skipped, as bad elements of the operand.
  std::array<bool, limits::kOperandNesting> is_dictionary{};
  std::size_t depth = 0;
  std::size_t i = at;
  while (true) {
    i = skip_space(i);
    if (i >= data_.size()) return std::nullopt;
    const char c = data_[i];
    std::optional<std::size_t> end;
    if (c == '[' || (c == '<' && i + 1 < data_.size() && data_[i + 1] == '<')) {
      if (depth == is_dictionary.size()) {
        fail(TokenError::too_deep);
        return std::nullopt;
      }
      is_dictionary[depth++] = c == '<';
      i += c == '<' ? 2 : 1;
      continue;
    }
    if (c == ']' || (c == '>' && i + 1 < data_.size() && data_[i + 1] == '>')) {
      const bool dictionary = c == '>';
      i += dictionary ? 2 : 1;
      // In "[1 >> 2]" the ">>" meets an open array, so it is passed over and the "]" closes the
      // operand.
      if (is_dictionary[depth - 1] == dictionary && --depth == 0) return i;
      continue;
    }
    // Strings are consumed whole so that brackets inside them, as in "[(])]", do not count as
    // closers.
    if (c == '(') {
      end = literal_string(i);
    } else if (c == '<') {
      end = hex_string(i);
    } else if (c == '/') {
      end = name(i);
    } else if (is_delimiter(c)) {
      end = i + 1;
    } else {
      std::size_t j = i;
      while (j < data_.size() && is_regular(data_[j])) ++j;
      end = j;
    }
    if (!end) return std::nullopt;
    i = *end;
  }
}

std::optional<std::size_t> Tokens::image_end(std::size_t begin) const {
  auto ends_at = [&](std::size_t j) {
    return j + 2 <= data_.size() && data_[j] == 'E' && data_[j + 1] == 'I' &&
           (j + 2 == data_.size() || is_space(data_[j + 2]) || is_delimiter(data_[j + 2]));
  };
  // 1. The data's length, from the dictionary or the image's size, when EI follows it.
  const Operation image{"EI", std::span<const Operand>(stack_.data(), count_)};
  // The computed length is tried first because image data may itself contain the letters EI
  // between spaces. It is trusted only if it fits in the remaining bytes and EI follows.
  if (auto length = image_length(image); length && *length <= data_.size() - begin) {
    std::size_t j = begin + *length;
    while (j < data_.size() && is_space(data_[j])) ++j;
    if (ends_at(j)) return j + 2;
  }
  // 2. Else the first EI between white space and white space, a delimiter or the end.
  for (std::size_t j = begin; j + 2 <= data_.size(); ++j) {
    const void* e = std::memchr(data_.data() + j, 'E', data_.size() - j);
    if (!e) return std::nullopt;
    j = std::size_t(static_cast<const char*>(e) - data_.data());
    if ((j == begin || is_space(data_[j - 1])) && ends_at(j)) return j + 2;
  }
  return std::nullopt;
}

bool Tokens::next(Operation& out) {
  // The last operation's span still pointed at stack_, so its operands are dropped here rather
  // than when it was returned.
  if (emitted_) {
    count_ = 0;
    emitted_ = false;
  }
  while (true) {
    at_ = skip_space(at_);
    // Operands with no operator after them are not reported.
    if (at_ >= data_.size()) return false;
    const std::size_t begin = at_;
    const char c = data_[at_];
    std::optional<std::size_t> end;
    Kind kind = Kind::bad;
    if (c == '/') {
      end = name(at_);
      kind = Kind::name;
    } else if (c == '(') {
      end = literal_string(at_);
      kind = Kind::string;
    } else if (c == '[' || (c == '<' && at_ + 1 < data_.size() && data_[at_ + 1] == '<')) {
      end = composite(at_);
      kind = c == '[' ? Kind::array : Kind::dictionary;
    } else if (c == '<') {
      end = hex_string(at_);
      kind = Kind::hex_string;
    } else if (is_delimiter(c)) {
      // A stray ">>" becomes one bad operand of two bytes; other stray delimiters take one.
      end = at_ + ((c == '>' && at_ + 1 < data_.size() && data_[at_ + 1] == '>') ? 2 : 1);
    } else {
      std::size_t j = at_;
      while (j < data_.size() && is_regular(data_[j])) ++j;
      const std::string_view word = data_.substr(at_, j - at_);
      at_ = j;
      if (auto number = number_kind(word)) {
        operand(*number, begin);
      } else if (word == "true" || word == "false") {
        operand(Kind::boolean, begin);
      } else if (word == "null") {
        operand(Kind::null, begin);
      } else if (word == "BI") {
        // Clearing the stack leaves just the dictionary's keys and values for image_end and the EI
        // operation.
        count_ = 0;
      } else if (word == "ID") {
        // The one white-space byte after ID ends the operator; the data begins after it.
        const std::size_t data = at_ < data_.size() && is_space(data_[at_]) ? at_ + 1 : at_;
        auto image = image_end(data);
        if (!image) {
          at_ = data_.size();
          return false;
        }
        at_ = *image;
        out = Operation{"EI", std::span<const Operand>(stack_.data(), count_)};
        emitted_ = true;
        return true;
      } else {
        out = Operation{word, std::span<const Operand>(stack_.data(), count_)};
        emitted_ = true;
        return true;
      }
      continue;
    }
    // A string, array or dictionary still open at the end ends the reading.
    if (!end) {
      at_ = data_.size();
      return false;
    }
    at_ = *end;
    operand(kind, begin);
  }
}

// [SECTION] operand values

std::string name_value(const Operand& name) {
  std::string out;
  const std::string_view text = name.text.substr(std::min<std::size_t>(1, name.text.size()));
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "F#31" gives "F1", while a "#" with fewer than two
    // bytes after it is copied as it is.
    if (text[i] == '#' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool name_is(const Operand& name, std::string_view value) {
  if (name.kind != Kind::name) return false;
  const std::string_view text = name.text.substr(1);
  // Without an escape the bytes compare directly, which avoids building a string.
  if (text.find('#') == std::string_view::npos) return text == value;
  return name_value(name) == value;
}

std::optional<std::int64_t> integer_value(const Operand& o) {
  if (o.kind != Kind::integer) return std::nullopt;
  std::string_view t = o.text;
  const bool negative = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
  std::uint64_t value = 0;
  // The negative range reaches one further, so the magnitude 9223372036854775808 is accepted with
  // a minus sign alone.
  const std::uint64_t max = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                     : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  for (char c : t) {
    const auto digit = std::uint64_t(c - '0');
    // Tested before multiplying, so value cannot wrap: at 922337203685477580 a positive number may
    // take a final 7 but not an 8.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Negating while unsigned lets the lowest 64-bit value through without signed overflow.
  return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

std::optional<Operand> image_entry(const Operation& image, std::initializer_list<std::string_view> keys) {
  // Operands are read as key and value pairs, so a last key without a value is ignored. The
  // earliest matching pair wins, whatever the order of keys.
  for (std::size_t i = 0; i + 1 < image.operands.size(); i += 2)
    for (std::string_view key : keys)
      if (name_is(image.operands[i], key)) return image.operands[i + 1];
  return std::nullopt;
}

}  // namespace vt::pdf::content
