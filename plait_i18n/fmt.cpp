/*
 * Fills {name} placeholders in a sentence and, when right-to-left text or directional controls are
 * involved, puts each non-empty value in a Unicode isolate so that it cannot reorder its
 * surroundings. The template is walked twice by the same splitter: the first walk decides for the
 * whole sentence and adds up the size, the second builds the result. Values that arrive already
 * isolated are unwrapped first, so isolates do not pile up when one filled text goes into another.
 * Controls inside an isolated value are balanced on the way, and no state is kept between calls.
 */
#include "plait_i18n/fmt.h"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vt::plait_i18n {

namespace {

// The directional controls, told apart by their UTF-8 bytes alone: all are E2 80 xx or E2 81 xx
// but ALM, D8 9C. Reading bytes keeps ill-formed text safe and needs no decoding.
enum class Dir : std::uint8_t { none, mark, embed, pdf, isolate, pdi };

// The default size of 1 lets a scanner step on by one byte where no control starts.
struct Control {
  Dir dir = Dir::none;
  std::size_t size = 1;
};

// Needs i < s.size(). Callers may land inside a multibyte character without harm, because
// continuation bytes are never 0xD8 or 0xE2. A sequence cut off by the end counts as no control.
Control control_at(std::string_view s, std::size_t i) noexcept {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (b(i) == 0xD8 && i + 1 < s.size() && b(i + 1) == 0x9C) return {Dir::mark, 2};
  if (b(i) != 0xE2 || i + 2 >= s.size()) return {};
  const unsigned c1 = b(i + 1), c2 = b(i + 2);
  if (c1 == 0x80) {
    if (c2 == 0x8E || c2 == 0x8F) return {Dir::mark, 3};
    if (c2 == 0xAA || c2 == 0xAB || c2 == 0xAD || c2 == 0xAE) return {Dir::embed, 3};
    if (c2 == 0xAC) return {Dir::pdf, 3};
  } else if (c1 == 0x81) {
    if (c2 >= 0xA6 && c2 <= 0xA8) return {Dir::isolate, 3};
    if (c2 == 0xA9) return {Dir::pdi, 3};
  }
  return {};
}

bool is_ascii(std::string_view s) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    // Tests the top bit of eight bytes at once, which works in either byte order; memcpy allows
    // any alignment.
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

bool has_control(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (control_at(s, i).dir != Dir::none) return true;
  return false;
}

void append_utf8(std::string& out, char32_t c) {
  char buffer[4];
  std::int32_t n = 0;
  UBool error = false;
  U8_APPEND(buffer, n, 4, static_cast<UChar32>(c), error);
  // A surrogate or a value above U+10FFFF sets error, and nothing is appended.
  if (!error) out.append(buffer, static_cast<std::size_t>(n));
}

// The inside of a value that is one isolate run, with its initiator; the value itself otherwise.
struct Unwrapped {
  // A view into the caller's value, valid only as long as that text lives.
  std::string_view inside;
  char32_t initiator = 0;
};
Unwrapped unwrap(std::string_view value) noexcept {
  // Six bytes are the smallest isolate: a three-byte initiator and a three-byte closer.
  if (value.size() < 6 || !is_one_isolate(value)) return {value, 0};
  const auto third = static_cast<unsigned char>(value[2]);
  // The three initiators differ only in their last byte, 0xA6 to 0xA8, so E2 81 A7 gives k_lri +
  // 1.
  return {value.substr(3, value.size() - 6), static_cast<char32_t>(k_lri + (third - 0xA6u))};
}

// Keeps the text's own controls from closing the outer isolate early or staying open beyond it:
// closers without an opener are dropped and open contexts are closed at the end. A stray U+2069
// between "a" and "b" thus vanishes, and both letters stay inside.
void wrap_into(std::string& out, char32_t initiator, std::string_view text) {
  append_utf8(out, initiator);
  // Open contexts, innermost last: 'i' an isolate, 'e' an embedding or override. Short stacks
  // stay in the string's own buffer.
  std::string open;
  std::size_t isolates = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  const auto flush = [&](std::size_t end) { out.append(text.substr(run, end - run)); };
  for (std::size_t i = 0; i < text.size();) {
    const Control c = control_at(text, i);
    if (c.dir == Dir::none || c.dir == Dir::mark) {
      i += c.size;
      continue;
    }
    // Copies the text before the control but not the control itself, so a case below that appends
    // nothing drops it.
    flush(i);
    const std::string_view ch = text.substr(i, c.size);
    switch (c.dir) {
      case Dir::isolate:
        open.push_back('i');
        ++isolates;
        out.append(ch);
        break;
      case Dir::embed:
        open.push_back('e');
        out.append(ch);
        break;
      case Dir::pdi:
        // A nonzero count guarantees an 'i' in the stack, so the loop below stops before the stack
        // runs empty. Embeddings opened inside the isolate are closed ahead of it.
        if (isolates != 0) {
          while (open.back() == 'e') {
            open.pop_back();
            out.append("\u202C");
          }
          open.pop_back();
          --isolates;
          out.append(ch);
        }
        break;
      case Dir::pdf:
        // Ends an embedding only when that is the innermost context; a closer placed directly
        // inside an isolate has nothing to end and is dropped.
        if (!open.empty() && open.back() == 'e') {
          open.pop_back();
          out.append(ch);
        }
        break;
      case Dir::none:
      case Dir::mark:
        break;
    }
    i += c.size;
    run = i;
  }
  flush(text.size());
  while (!open.empty()) {
    out.append(open.back() == 'i' ? "\u2069" : "\u202C");
    open.pop_back();
  }
  out.append("\u2069");
}

// Hands the pieces to the callback in order, with true for a value and false for literal text.
// Braces have no escape, and a brace that is never closed is copied with the rest of the template.
template <class Piece>
void split(std::string_view templ, std::span<const Arg> args, Piece&& piece) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = templ.find('{', pos);
    if (open == std::string_view::npos) {
      if (pos < templ.size()) piece(templ.substr(pos), false);
      return;
    }
    if (open > pos) piece(templ.substr(pos, open - pos), false);
    const std::size_t close = templ.find('}', open + 1);
    if (close == std::string_view::npos) {
      piece(templ.substr(open), false);
      return;
    }
    const std::string_view name = templ.substr(open + 1, close - open - 1);
    const Arg* found = nullptr;
    // The first argument of a given name wins over later duplicates.
    for (const Arg& a : args) {
      if (a.name == name) {
        found = &a;
        break;
      }
    }
    // An unknown placeholder is copied as written, braces and all.
    if (found != nullptr) piece(found->value, true);
    else piece(templ.substr(open, close - open + 1), false);
    // Scanning resumes in the template after the brace, so braces within a value are never taken
    // as placeholders.
    pos = close + 1;
  }
}

}  // namespace

// Only the letter classes count; Arabic-Indic digits have a class of their own and do not make a
// text right-to-left.
bool is_rtl_letter(char32_t c) noexcept {
  const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

bool has_rtl_letter(std::string_view text) noexcept {
  if (is_ascii(text)) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    // U8_NEXT gives a negative c for ill-formed bytes and still moves i on, so they are skipped.
    if (c >= 0 && is_rtl_letter(static_cast<char32_t>(c))) return true;
  }
  return false;
}

bool is_one_isolate(std::string_view text) noexcept {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Control c = control_at(text, i);
    if (c.dir == Dir::isolate) {
      ++depth;
    } else if (c.dir == Dir::pdi) {
      if (depth == 0) return false;
      // The closer of the first isolate has to be the very end of the text. Two isolates side by
      // side, or any text after the closer, give false.
      if (depth == 1) return i + c.size == text.size();
      --depth;
    } else if (depth == 0) {
      return false;
    }
    i += c.size;
  }
  // Reached for empty text or an isolate that is never closed.
  return false;
}

std::string wrap(char32_t initiator, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 6);
  wrap_into(out, initiator, text);
  return out;
}

// With check false, the sentence is never isolated, and values still lose an outer isolate.
std::string fill(std::string_view templ, std::span<const Arg> args, bool check) {
  bool isolate = false;
  std::size_t values = 0;
  split(templ, args, [&](std::string_view text, bool value) {
    if (value) values += text.size() + 6;
    // Once the answer is known, the walk goes on only to add up the sizes.
    if (!check || isolate || is_ascii(text)) return;
    // Right-to-left letters count anywhere, controls only in values and only inside their outer
    // isolate. An isolated "abc" in an English sentence therefore comes out as plain "abc".
    if (has_rtl_letter(text) || (value && has_control(unwrap(text).inside))) isolate = true;
  });
  std::string out;
  out.reserve(templ.size() + values);
  split(templ, args, [&](std::string_view text, bool value) {
    if (!value) {
      out.append(text);
      return;
    }
    const Unwrapped u = unwrap(text);
    // A value that brought its own isolate keeps that initiator; others get k_fsi, which takes the
    // direction from the value's first strong character. An empty value adds no controls.
    if (!isolate) out.append(u.inside);
    else if (!text.empty()) wrap_into(out, u.initiator != 0 ? u.initiator : k_fsi, u.inside);
  });
  return out;
}

std::string fmt(std::string_view templ, std::span<const Arg> args) { return fill(templ, args, true); }

std::string fmt(std::string_view templ, std::initializer_list<Arg> args) {
  // The list's array lives until the call ends, which is enough because the returned string owns
  // its bytes.
  return fill(templ, std::span<const Arg>(args.begin(), args.size()), true);
}

}  // namespace vt::plait_i18n
