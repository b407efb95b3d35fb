#pragma once
// The light half of the JSON kit, for widely included headers: the value-tree type by declaration,
// the error type, and the output interface that record writers write to. The heavy half with the
// reader, the schemas and the tree is "base/json.h"; include it in .cpp files only.
//
// Records declare their stored form beside their type as two functions found by argument-dependent
// lookup, defined in a .cpp with a `Record` schema (base/json.h):
//   void write_json(base::json::Out&, const Layer&);
//   base::json::Status read_json(const base::json::Value&, Layer&);
// Plain enumerations declare `enum_names(E)` returning their members' stored names (base/enum_names.h).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vt::base::json {

using Value = nlohmann::json;

/// A reading failure: one message without position, in the stored forms' own texts
/// ("missing field `{}`", "invalid type: {}, expected {}", ...).
struct Error {
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};

using Status = std::expected<void, Error>;
template <class T>
using Result = std::expected<T, Error>;

/// Where record writers write: the text writers and the value-tree builder implement it, so one
/// writer per record serves both and they cannot drift apart.
class Out {
 public:
  virtual ~Out() = default;
  virtual void begin_object() = 0;
  virtual void key(std::string_view key) = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void null() = 0;
  virtual void boolean(bool v) = 0;
  virtual void integer(std::int64_t v) = 0;
  virtual void unsigned_integer(std::uint64_t v) = 0;
  virtual void number(double v) = 0;
  virtual void number_f32(float v) = 0;
  virtual void string(std::string_view v) = 0;
  /// Writes a whole value tree (its objects in key order).
  virtual void value(const Value& v) = 0;
};

enum class Style { pretty, compact };

/// Writes JSON text: pretty (two-space indent, one member per line) or compact (no blanks), keys in
/// the order written, strings escaping only the quotation mark, the backslash and control
/// characters, and no trailing newline.
class TextOut final : public Out {
 public:
  explicit TextOut(Style style = Style::pretty) : style_(style) {}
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

  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

 private:
  void before_value();
  void newline(std::size_t level);
  struct Level {
    bool object;
    std::size_t count = 0;
  };
  Style style_;
  std::string text_;
  std::vector<Level> stack_;
  bool after_key_ = false;
};

/// Appends `s` as a JSON string literal with the escaping of TextOut.
void append_quoted(std::string& out, std::string_view s);

}  // namespace vt::base::json
