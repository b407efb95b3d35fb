#pragma once
// Compact JSON text for large answers: `CompactOut` writes what `TextOut` writes in the compact
// style, and lets a hot record writer put whole values straight into its text through
// `CompactText`, whose members are those of `Out` without virtual calls or checks, so that one
// writer templated on its output serves both.

#include <charconv>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_number.h"

namespace vt::base::json {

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
  void null() { word("null"); }
  void boolean(bool v) { word(v ? "true" : "false"); }
  void integer(std::int64_t v) { digits(v); }
  void unsigned_integer(std::uint64_t v) { digits(v); }
  void number(double v) {
    item();
    scratch_.clear();
    append_double(scratch_, v);
    put(scratch_);
  }
  void number_f32(float v) {
    item();
    scratch_.clear();
    append_float(scratch_, v);
    put(scratch_);
  }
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
