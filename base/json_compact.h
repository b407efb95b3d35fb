#pragma once
// Compact JSON text for large answers: `CompactOut` writes what `TextOut` writes in the compact
// style, and lets a hot record writer put whole values straight into its text through
// `CompactText`, whose members are those of `Out` without virtual calls or checks, so that one
// writer templated on its output serves both.

#include <charconv>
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
    append_quoted(text_, key);
    text_.push_back(':');
    first_ = true;
  }
  void null() { word("null"); }
  void boolean(bool v) { word(v ? "true" : "false"); }
  void integer(std::int64_t v) { digits(v); }
  void unsigned_integer(std::uint64_t v) { digits(v); }
  void number(double v) {
    item();
    append_double(text_, v);
  }
  void number_f32(float v) {
    item();
    append_float(text_, v);
  }
  void string(std::string_view v) {
    item();
    append_quoted(text_, v);
  }

  void reserve(std::size_t bytes) { text_.reserve(text_.size() + bytes); }
  [[nodiscard]] const std::string& text() const& { return text_; }
  [[nodiscard]] std::string text() && { return std::move(text_); }

 private:
  // A comma before every item but the first of its container and the value after a key.
  void item() {
    if (!first_) text_.push_back(',');
    first_ = false;
  }
  void open(char c) {
    item();
    text_.push_back(c);
    first_ = true;
  }
  void close(char c) {
    text_.push_back(c);
    first_ = false;
  }
  void word(std::string_view w) {
    item();
    text_.append(w);
  }
  template <class I>
  void digits(I v) {
    item();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    text_.append(buf, r.ptr);
  }

  std::string text_;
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

  [[nodiscard]] const std::string& text() const& { return text_.text(); }
  [[nodiscard]] std::string text() && { return std::move(text_).text(); }

 private:
  /// Before a value: inside an object only after its key.
  void before_value();
  CompactText text_;
  // Whether each open container is an object.
  std::vector<bool> open_;
  bool after_key_ = false;
};

}  // namespace vt::base::json
