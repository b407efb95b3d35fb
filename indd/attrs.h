#pragma once
// Attribute lists: counted records of (code, typed parts) that hold most formatting of an INDD
// object. Two value decoders: the text decoder picks a value's shape by its code, the general one
// by a few codes, then by the part identifier and the data's length. A decoder never fails: what no
// rule reads stays `Raw`. A list whose structure runs past its data fails as a whole.
//
// Counts are the file's: nothing is reserved beyond what the remaining bytes can hold.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "indd/audit.h"
#include "indd/record.h"

namespace vt::indd::model::attrs {

namespace v {
struct F64 { double value = 0; friend bool operator==(const F64&, const F64&) = default; };
struct I32 { std::int32_t value = 0; friend bool operator==(const I32&, const I32&) = default; };
struct U16 { std::uint16_t value = 0; friend bool operator==(const U16&, const U16&) = default; };
struct U32 { std::uint32_t value = 0; friend bool operator==(const U32&, const U32&) = default; };
struct Point { double x = 0, y = 0; friend bool operator==(const Point&, const Point&) = default; };
struct Pair { std::uint32_t first = 0, second = 0; friend bool operator==(const Pair&, const Pair&) = default; };
struct TableStroke { std::uint32_t first = 0, second = 0; friend bool operator==(const TableStroke&, const TableStroke&) = default; };
struct Triple { std::uint32_t a = 0, b = 0, c = 0; friend bool operator==(const Triple&, const Triple&) = default; };
struct String { std::string text; friend bool operator==(const String&, const String&) = default; };
struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
}  // namespace v

enum class Delimiter : std::uint8_t { dropcap, any_word, any_character, tabs, end_nested_style, digits, sentence, repeat, text };

struct NestedStyle {
  Delimiter delimiter = Delimiter::text;
  std::string text;  ///< the one character of a `text` delimiter
  std::uint32_t style = 0;
  std::uint32_t repetition = 1;
  bool inclusive = true;
  friend bool operator==(const NestedStyle&, const NestedStyle&) = default;
};
struct GrepStyle {
  std::string expression;
  std::uint32_t style = 0;
  friend bool operator==(const GrepStyle&, const GrepStyle&) = default;
};
struct LineStyle {
  std::uint32_t style = 0;
  std::uint32_t lines = 0;
  friend bool operator==(const LineStyle&, const LineStyle&) = default;
};
using StyleItems = std::variant<std::vector<NestedStyle>, std::vector<GrepStyle>, std::vector<LineStyle>>;

struct TabStop {
  std::string leader;
  std::optional<std::string> align_on;
  double position = 0;
  std::uint16_t alignment = 0;
  friend bool operator==(const TabStop&, const TabStop&) = default;
};

namespace v {
struct TabStops { std::vector<TabStop> stops; friend bool operator==(const TabStops&, const TabStops&) = default; };
struct Styles {
  std::optional<StyleItems> items;
  std::uint32_t count = 0;
  friend bool operator==(const Styles&, const Styles&) = default;
};
struct BulletChar { std::uint32_t first = 0, second = 0; friend bool operator==(const BulletChar&, const BulletChar&) = default; };
struct Dashes {
  std::vector<double> lengths;
  std::uint16_t word = 0;
  friend bool operator==(const Dashes&, const Dashes&) = default;
};
struct Glyph { std::string text; friend bool operator==(const Glyph&, const Glyph&) = default; };
struct Features {
  std::vector<std::pair<std::string, std::uint32_t>> list;
  friend bool operator==(const Features&, const Features&) = default;
};
struct Triples {
  std::vector<std::array<double, 3>> list;
  friend bool operator==(const Triples&, const Triples&) = default;
};
struct Raw {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Raw&, const Raw&) = default;
};
}  // namespace v

/// One decoded value. Floats compare by IEEE equality, so a NaN never equals.
struct Value {
  std::variant<v::F64, v::I32, v::U16, v::U32, v::Point, v::Pair, v::TableStroke, v::Triple, v::String, v::Text,
               v::TabStops, v::Styles, v::BulletChar, v::Dashes, v::Glyph, v::Features, v::Triples, v::Raw>
      v;
  /// The text of a `String` value; none for every other variant.
  [[nodiscard]] std::optional<std::string> as_string() const;
  friend bool operator==(const Value&, const Value&) = default;
};

using Decoder = Value (*)(object::Encoding, std::uint32_t code, std::uint32_t id, std::span<const std::uint8_t> data);

/// The text decoder: the shape follows the code.
[[nodiscard]] Value decode_text(object::Encoding e, std::uint32_t code, std::uint32_t id, std::span<const std::uint8_t> data);
/// The general decoder: a few codes, then the part identifier and the length.
[[nodiscard]] Value decode(object::Encoding e, std::uint32_t code, std::uint32_t id, std::span<const std::uint8_t> data);

struct Delimited {
  Delimiter delimiter = Delimiter::text;
  std::string text;
  std::uint32_t repetition = 1;
  bool inclusive = true;
};
/// A nested style's delimiter text; none when refused.
[[nodiscard]] std::optional<Delimited> nested_delimiter(std::string_view text);

struct Attrs {
  std::vector<std::pair<std::uint32_t, Value>> records;
  audit::Recorder* recorder = nullptr;  ///< shared with the reader, never owned
  audit::List list = audit::List::general;

  [[nodiscard]] static Result<Attrs> parse(object::Encoding e, std::span<const std::uint8_t> chunk, audit::List list,
                                           audit::Recorder* recorder = nullptr);
  [[nodiscard]] static Result<Attrs> parse_short(object::Encoding e, std::span<const std::uint8_t> chunk,
                                                 audit::List list, audit::Recorder* recorder = nullptr);
  [[nodiscard]] static Result<Attrs> parse_at(object::Cursor& c, audit::List list, audit::Recorder* recorder = nullptr);
  [[nodiscard]] static Result<Attrs> parse_text(object::Cursor& c, std::uint64_t count, audit::List list,
                                                audit::Recorder* recorder = nullptr);
  [[nodiscard]] static Result<Attrs> records_of(object::Cursor& c, std::uint64_t count, Decoder decoder,
                                                audit::List list, audit::Recorder* recorder = nullptr);

  /// The value of the first record with this code (a repeated code: the first wins).
  [[nodiscard]] const Value* get(std::uint32_t code) const;
  /// Notes a code the writer cannot map, with a sample of its value.
  void unknown_code(std::uint32_t code, const Value& value) const;

  friend bool operator==(const Attrs& a, const Attrs& b) { return a.list == b.list && a.records == b.records; }
};

/// The sample `unknown_code` notes for a value.
[[nodiscard]] std::uint64_t sample(const Value& value);

}  // namespace vt::indd::model::attrs
