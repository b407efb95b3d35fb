#pragma once
// Compact JSON text for large answers: `CompactOut` writes what `TextOut` writes in the compact
// style, and lets a hot record writer put whole values straight into its text through
// `CompactText`, whose members are those of `Out` without virtual calls or checks, so that one
// writer templated on its output serves both. Such a writer names its keys as `PlainKey`s, which
// `CompactText` copies without looking at their characters.

#include <charconv>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_number.h"
#include "base/json_whole.h"

namespace vt::base::json {

/// A key known when compiling, checked then to have nothing to escape; any `Out` takes it as its text.
class PlainKey {
 public:
  template <std::size_t N>
  consteval explicit PlainKey(const char (&text)[N]) : text_(text, N - 1) {
    for (const char ch : text_) {
      const auto c = static_cast<unsigned char>(ch);
      // Not a constant expression, so a key to escape does not compile.
      if (c < 0x20 || c == '"' || c == '\\') throw "a key with a character to escape";
    }
  }
  constexpr operator std::string_view() const { return text_; }  // NOLINT: implicit by design

 private:
  std::string_view text_;
};

/// Compact text written inline; unchecked, so its writers write whole values.
class CompactText {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view key) {
    item();
    quoted(key);
    put(':');
    first_ = true;
  }
  // Inlined, so that the length is a constant: a few stores.
  [[gnu::always_inline]] void key(PlainKey key) {
    const std::string_view k = key;
    char* at = room(k.size() + 4);
    const char* start = at;
    *at = ',';
    at += first_ ? 0 : 1;
    *at++ = '"';
    std::memcpy(at, k.data(), k.size());
    at += k.size();
    *at++ = '"';
    *at++ = ':';
    len_ += static_cast<std::size_t>(at - start);
    first_ = true;
  }
  void null() { word("null"); }
  void boolean(bool v) { word(v ? "true" : "false"); }
  void integer(std::int64_t v) { digits(v); }
  void unsigned_integer(std::uint64_t v) { digits(v); }
  void number(double v) { real(v); }
  void number_f32(float v) { real(v); }
  void string(std::string_view v) {
    item();
    quoted(v);
  }

  void reserve(std::size_t bytes) {
    if (bytes > buf_.size() - len_) grow(bytes);
  }
  [[nodiscard]] std::string_view text() const { return {buf_.data(), len_}; }

 private:
  // A comma before every item but the first of its container and the value after a key.
  void item() {
    if (!first_) put(',');
    first_ = false;
  }
  void open(char c) {
    item();
    put(c);
    first_ = true;
  }
  void close(char c) {
    put(c);
    first_ = false;
  }
  void word(std::string_view w) {
    item();
    put(w);
  }
  template <class F>
  void real(F v) {
    item();
    if (const char* end = write_whole(room(k_whole_room), v)) {
      len_ = static_cast<std::size_t>(end - buf_.data());
      return;
    }
    scratch_.clear();
    if constexpr (sizeof(F) == 4) {
      append_float(scratch_, v);
    } else {
      append_double(scratch_, v);
    }
    put(scratch_);
  }
  template <class I>
  void digits(I v) {
    item();
    char* at = room(24);
    len_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
  }
  // Written straight into the buffer, appends being calls of their own.
  char* room(std::size_t n) {
    reserve(n);
    return buf_.data() + len_;
  }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    len_ += s.size();
  }
  void quoted(std::string_view s) {
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == '"' || c == '\\') return escaped(s);
    }
    char* at = room(s.size() + 2);
    at[0] = '"';
    std::memcpy(at + 1, s.data(), s.size());
    at[s.size() + 1] = '"';
    len_ += s.size() + 2;
  }
  void escaped(std::string_view s);
  void grow(std::size_t bytes);

  // Its first `len_` bytes are the text.
  std::string buf_;
  std::size_t len_ = 0;
  std::string scratch_;
  bool first_ = true;
};

/// The text of `TextOut` in the compact style, the order of calls checked as there.
class CompactOut final : public Out {
 public:
  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool v) override;
  void integer(std::int64_t v) override;
  void unsigned_integer(std::uint64_t v) override;
  void number(double v) override;
  void number_f32(float v) override;
  void string(std::string_view v) override;
  void value(const Value& v) override;

  /// Where the next value goes, for a writer that writes exactly one whole value there.
  [[nodiscard]] CompactText& whole_value();
  void reserve(std::size_t bytes) { text_.reserve(bytes); }

  [[nodiscard]] std::string_view text() const { return text_.text(); }

 private:
  /// Before a value: inside an object only after its key.
  void before_value();
  CompactText text_;
  // Whether each open container is an object.
  std::vector<bool> open_;
  bool after_key_ = false;
};

}  // namespace vt::base::json
