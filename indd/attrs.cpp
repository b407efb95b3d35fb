/*
 * Turns lists of attribute records into typed values that are looked up by code. The parse
 * functions differ in where the record count comes from and in which decoder they pass on, and all
 * of them end in records_of, which walks the framing. A decoder picks a type from the code, the
 * part id and the size, and falls back to the raw bytes when the data does not fit. An odd value
 * therefore costs only its type, while broken framing fails the whole list. A recorder, when
 * given, is told of parsed, read and unknown codes.
 */
#include "indd/attrs.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"

namespace vt::indd::model::attrs {

namespace {

using object::Cursor;
using Bytes = std::span<const std::uint8_t>;

// Copies the bytes, so the value does not depend on the chunk it was read from.
Value raw(std::uint32_t id, Bytes data) { return {v::Raw{id, std::vector<std::uint8_t>(data.begin(), data.end())}}; }

// The string must be preceded by a readable flag, whose value is not used. Bytes after the string
// are not checked, unlike in the list decoders below.
std::optional<Value> string_value(object::Encoding e, Bytes data) {
  Cursor c(data, e);
  if (!c.flag()) return std::nullopt;
  auto s = c.string();
  if (!s) return std::nullopt;
  return Value{v::String{std::move(*s)}};
}

// UTF-16 units read one by one, each u16 a unit; lenient like the cursor's segments.
std::optional<std::string> units(Cursor& c, std::size_t n) {
  // Dividing the bytes left, rather than doubling `n`, cannot overflow. This test is also what
  // lets the loop dereference each u16 without a check.
  if (n > c.remaining() / 2) return std::nullopt;
  std::u16string u;
  u.reserve(n);
  for (std::size_t i = 0; i < n; ++i) u.push_back(static_cast<char16_t>(*c.u16()));
  return object::utf16_to_utf8(u);
}

// A stop is a double, an alignment word, one extra unit when the alignment is 3, then a counted
// leader. A stop with alignment 3 and a one-unit leader takes 8 + 2 + 2 + 2 + 2 = 16 bytes. A
// short read or leftover bytes refuse the whole list, and decode_text then keeps the raw data.
std::optional<Value> tab_list(object::Encoding e, Bytes data) {
  Cursor c(data, e);
  auto n = c.u16();
  if (!n) return std::nullopt;
  v::TabStops out;
  // A stop takes at least 12 bytes.
  out.stops.reserve(std::min<std::size_t>(*n, c.remaining() / 12));
  for (std::uint16_t i = 0; i < *n; ++i) {
    TabStop s;
    auto pos = c.f64();
    // A failed position is carried over into `al`, so the one test below covers both reads.
    auto al = pos ? c.u16() : Result<std::uint16_t>(std::unexpected(pos.error()));
    if (!al) return std::nullopt;
    s.position = *pos;
    s.alignment = *al;
    if (s.alignment == 3) {
      auto ch = units(c, 1);
      if (!ch) return std::nullopt;
      s.align_on = std::move(*ch);
    }
    auto m = c.u16();
    if (!m) return std::nullopt;
    auto leader = units(c, *m);
    if (!leader) return std::nullopt;
    s.leader = std::move(*leader);
    out.stops.push_back(std::move(s));
  }
  if (c.remaining() != 0) return std::nullopt;
  return Value{std::move(out)};
}

// The code picks the entry layout: 7029 is a style with a delimiter text, 7098 a style with a
// pattern text, and the rest a style with a line count. One bad entry or leftover bytes give none
// for the whole list, not a shortened one.
std::optional<StyleItems> style_entries(object::Encoding e, std::uint32_t code, Bytes data) {
  Cursor c(data, e);
  // Dereferenced without a check: the caller must have made sure of at least four bytes.
  const std::uint32_t n = *c.u32();
  auto fill = [&](auto& list, auto&& one) -> bool {
    // Every entry reads at least 8 bytes, so the reservation never outgrows the data.
    list.reserve(std::min<std::size_t>(n, c.remaining() / 8));
    for (std::uint32_t i = 0; i < n; ++i) {
      auto entry = one();
      if (!entry) return false;
      list.push_back(std::move(*entry));
    }
    return c.remaining() == 0;
  };
  auto text_entry = [&]() -> std::optional<std::pair<std::uint32_t, std::string>> {
    auto style = c.u32();
    auto count = style ? c.u32() : Result<std::uint32_t>(std::unexpected(style.error()));
    if (!count) return std::nullopt;
    // An entry with no text ends after its two words, so segments is not called for it.
    if (*count == 0) return std::pair{*style, std::string()};
    auto text = c.segments(*count);
    if (!text) return std::nullopt;
    return std::pair{*style, std::move(*text)};
  };
  if (code == 7029) {
    std::vector<NestedStyle> list;
    const bool ok = fill(list, [&]() -> std::optional<NestedStyle> {
      auto t = text_entry();
      if (!t) return std::nullopt;
      // A text that nested_delimiter cannot read fails the whole list, even though its bytes were
      // well framed.
      auto d = nested_delimiter(t->second);
      if (!d) return std::nullopt;
      return NestedStyle{d->delimiter, std::move(d->text), t->first, d->repetition, d->inclusive};
    });
    if (ok) return StyleItems{std::move(list)};
  } else if (code == 7098) {
    std::vector<GrepStyle> list;
    const bool ok = fill(list, [&]() -> std::optional<GrepStyle> {
      auto t = text_entry();
      if (!t) return std::nullopt;
      return GrepStyle{std::move(t->second), t->first};
    });
    if (ok) return StyleItems{std::move(list)};
  } else {
    std::vector<LineStyle> list;
    const bool ok = fill(list, [&]() -> std::optional<LineStyle> {
      auto style = c.u32();
      auto lines = style ? c.u32() : Result<std::uint32_t>(std::unexpected(style.error()));
      if (!lines) return std::nullopt;
      return LineStyle{*style, *lines};
    });
    if (ok) return StyleItems{std::move(list)};
  }
  return std::nullopt;
}

// An entry is a 4-byte tag and a u32, so two features take 2 + 2 * 8 = 18 bytes. Tags must be
// printable ASCII; a single byte outside 0x20 to 0x7E refuses the list.
std::optional<Value> features(object::Encoding e, Bytes data) {
  Cursor c(data, e);
  auto n = c.u16();
  if (!n) return std::nullopt;
  v::Features out;
  out.list.reserve(std::min<std::size_t>(*n, c.remaining() / 8));
  for (std::uint16_t i = 0; i < *n; ++i) {
    auto tag = c.bytes(4);
    if (!tag) return std::nullopt;
    std::string text;
    for (const std::uint8_t b : *tag) {
      if (b < 0x20 || b > 0x7E) return std::nullopt;
      text.push_back(static_cast<char>(b));
    }
    auto value = c.u32();
    if (!value) return std::nullopt;
    out.list.emplace_back(std::move(text), *value);
  }
  if (c.remaining() != 0) return std::nullopt;
  return Value{std::move(out)};
}

std::optional<Value> glyph(object::Encoding e, Bytes data) {
  Cursor c(data, e);
  auto n = c.u16();
  if (!n) return std::nullopt;
  auto text = c.bytes(*n);
  // The u32 after the text must be there and must end the data, but its value is dropped. A
  // three-byte character thus needs exactly 2 + 3 + 4 = 9 bytes.
  if (!text || !c.u32() || c.remaining() != 0) return std::nullopt;
  const std::string_view s(reinterpret_cast<const char*>(text->data()), text->size());
  if (!base::utf8::is_valid(s)) return std::nullopt;
  return Value{v::Glyph{std::string(s)}};
}

bool in(std::uint32_t code, std::initializer_list<std::uint32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Needs at least eight bytes, which the callers test first, as neither read is checked.
std::pair<std::uint32_t, std::uint32_t> two(object::Encoding e, Bytes data) {
  Cursor c(data, e);
  const std::uint32_t a = *c.u32();
  return {a, *c.u32()};
}

}  // namespace

// Looks at v::String alone; text held as v::Text gives none.
std::optional<std::string> Value::as_string() const {
  if (const auto* s = std::get_if<v::String>(&v)) return s->text;
  return std::nullopt;
}

// Reads a bare "^c", or a delimiter in brackets followed by a repetition; round brackets set
// inclusive and square ones clear it. For "(^w)+3" the closing bracket is at 3, the repetition is
// 3 and the inner "^w" matches entry 1 of the table.
std::optional<Delimited> nested_delimiter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text == "^c") return Delimited{Delimiter::dropcap, {}, 1, true};
  char close = 0;
  Delimited d;
  if (text.front() == '(') {
    close = ')';
    d.inclusive = true;
  } else if (text.front() == '[') {
    close = ']';
    d.inclusive = false;
  } else {
    return std::nullopt;
  }
  // Searching from the end lets the delimiter be the closing bracket itself: "())2" gives the text
  // ")" with repetition 2.
  const std::size_t end = text.rfind(close);
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  // The repetition: empty gives 1, else an optional "+" and digits within 32 bits.
  std::string_view rep = text.substr(end + 1);
  if (!rep.empty()) {
    if (rep.front() == '+') rep.remove_prefix(1);
    // A "+" with no digits is refused, while a plain 0 is accepted as a repetition.
    if (rep.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char ch : rep) {
      if (ch < '0' || ch > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(ch - '0');
      // Testing after each digit keeps `n` within 32 bits before the next multiplication, so the
      // 64-bit sum cannot wrap however long the text is. 4294967295 passes and 4294967296 does
      // not.
      if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    d.repetition = static_cast<std::uint32_t>(n);
  }
  const std::string_view inner = text.substr(1, end - 1);
  // The index of a match is cast straight to Delimiter, so this order must stay the same as that
  // of the enumerators.
  static constexpr std::string_view specials[] = {"^c", "^w", "^?", "^t", "^p", "^9", "^S", "^L"};
  for (std::size_t i = 0; i < std::size(specials); ++i)
    if (inner == specials[i]) {
      d.delimiter = static_cast<Delimiter>(i);
      return d;
    }
  // Exactly one character, and not a lone caret.
  if (inner.empty() || inner == "^") return std::nullopt;
  // The text is well-formed (it comes from UTF-16), so one character is one boundary step.
  if (base::utf8::count_chars(inner) != 1) return std::nullopt;
  d.delimiter = Delimiter::text;
  d.text = std::string(inner);
  return d;
}

// Chooses by code alone; `id` is used just to label raw data. A branch returns only when its size
// or layout fits, and otherwise control drops to the raw value at the end. The size tests are also
// what makes the unchecked reads inside them valid.
Value decode_text(object::Encoding e, std::uint32_t code, std::uint32_t id, Bytes data) {
  const std::size_t n = data.size();
  if (in(code, {6914, 16948, 16971, 107540, 107555, 107556})) {
    if (auto s = string_value(e, data)) return std::move(*s);
  } else if (code == 6953) {
    if (auto t = tab_list(e, data)) return std::move(*t);
  } else if (code == 6985 || code == 6986) {
    if (n == 16) {
      Cursor c(data, e);
      const double x = *c.f64();
      return {v::Point{x, *c.f64()}};
    }
  } else if (code == 7006) {
    if (auto g = glyph(e, data)) return std::move(*g);
  } else if (code == 7029 || code == 7098 || code == 7099) {
    if (n >= 4) {
      Cursor c(data, e);
      const std::uint32_t count = *c.u32();
      // style_entries reads the count again from its own cursor. When it fails, the value still
      // carries the stored count beside an empty optional, so the two can disagree.
      return {v::Styles{style_entries(e, code, data), count}};
    }
  } else if (in(code, {7025, 7026, 7061, 7069, 7165})) {
    if (n == 8) {
      auto [a, b] = two(e, data);
      return {v::Pair{a, b}};
    }
  } else if (in(code, {46669, 46670, 46671, 46672, 46677, 46680, 46683, 46686, 46728, 46729, 46734, 46735})) {
    // Longer data is accepted here and the bytes after the first eight are ignored, whereas the
    // pair codes above need exactly eight.
    if (n >= 8) {
      auto [a, b] = two(e, data);
      return {v::TableStroke{a, b}};
    }
  } else if (code == 16942) {
    Cursor c(data, e);
    if (auto count = c.u32()) {
      // A zero count is a valid empty text, not a failure, and returns before segments is called.
      if (*count == 0) return {v::Text{}};
      if (auto t = c.segments(*count)) return {v::Text{std::move(*t)}};
    }
  } else if (code == 17070) {
    if (auto f = features(e, data)) return std::move(*f);
  } else if (code == 107526) {
    if (n == 8) {
      auto [a, b] = two(e, data);
      return {v::BulletChar{a, b}};
    }
  } else if (code == 107550) {
    if (n == 12) {
      Cursor c(data, e);
      const std::uint32_t a = *c.u32();
      const std::uint32_t b = *c.u32();
      return {v::Triple{a, b, *c.u32()}};
    }
  } else {
    // Codes without a branch of their own are typed by size: 2 and 4 bytes as unsigned integers, 8
    // as a double. Other sizes stay raw.
    Cursor c(data, e);
    if (n == 2) return {v::U16{*c.u16()}};
    if (n == 4) return {v::U32{*c.u32()}};
    if (n == 8) return {v::F64{*c.f64()}};
  }
  return raw(id, data);
}

// Tries the layouts tied to a record code first. If their sizes do not add up, control goes on to
// the switch on the part id, and from there to raw data.
Value decode(object::Encoding e, std::uint32_t code, std::uint32_t id, Bytes data) {
  const std::size_t n = data.size();
  if (code == 125836 || code == 125845 || code == 125854) {
    Cursor c(data, e);
    // A successful u32 proves there are at least four bytes, so `n - 4` cannot wrap. The rest must
    // be exactly `count` groups of three doubles: a count of 2 needs 4 + 48 = 52 bytes. Only then
    // are the unchecked reads below allowed.
    if (auto count = c.u32(); count && *count >= 1 && (n - 4) % 24 == 0 && (n - 4) / 24 == *count) {
      v::Triples out;
      out.list.reserve(*count);
      for (std::uint32_t i = 0; i < *count; ++i) out.list.push_back({*c.f64(), *c.f64(), *c.f64()});
      return {std::move(out)};
    }
  } else if (code == 23093 && n >= 14) {
    // Eight leading bytes are skipped, then come the count, the doubles and a closing word, 14
    // bytes besides the doubles. Three lengths make 14 + 24 = 38 bytes. The count is compared with
    // the size before it is used to reserve.
    Cursor c(data.subspan(8), e);
    const std::uint32_t count = *c.u32();
    if ((n - 14) % 8 == 0 && (n - 14) / 8 == count) {
      v::Dashes out;
      out.lengths.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) out.lengths.push_back(*c.f64());
      out.word = *c.u16();
      return {std::move(out)};
    }
  }
  Cursor c(data, e);
  switch (id) {
    case 28263:
      if (n == 4) return {v::I32{static_cast<std::int32_t>(*c.u32())}};
      break;
    case 28264:
      if (n == 4) return {v::U32{*c.u32()}};
      if (n == 8) return {v::F64{*c.f64()}};
      break;
    case 28265:
      if (n == 4) return {v::U32{*c.u32()}};
      if (n == 16) {
        const double x = *c.f64();
        return {v::Point{x, *c.f64()}};
      }
      break;
    case 28261:
    case 142879:
      if (n == 2) return {v::U16{*c.u16()}};
      if (n == 4) return {v::U32{*c.u32()}};
      break;
    case 6914:
    case 83231:
      if (auto s = string_value(e, data)) return std::move(*s);
      break;
    default:
      // For an id not listed, only four bytes get a type. Eight bytes stay raw here, while
      // decode_text would read them as a double.
      if (n == 4) return {v::U32{*c.u32()}};
      break;
  }
  return raw(id, data);
}

// A record is a u32 code, a u16 size and a body; the body is a u16 part count and parts of u32 id,
// u16 length and data. One part of four bytes makes a body of 2 + 10 = 12 and a record of 18. The
// first part gives the value and the others are walked for their framing. A read past the end
// fails the whole list.
Result<Attrs> Attrs::records_of(Cursor& c, std::uint64_t count, Decoder decoder, audit::List list,
                                audit::Recorder* recorder) {
  const object::Encoding e = c.encoding();
  Attrs out;
  out.list = list;
  out.recorder = recorder;
  // A record takes at least 6 bytes: a count past the data reserves nothing it cannot fill.
  out.records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>({count, 1024, c.remaining() / 6})));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto code = c.u32();
    if (!code) return std::unexpected(code.error());
    auto size = c.u16();
    if (!size) return std::unexpected(size.error());
    auto body = c.bytes(*size);
    if (!body) return std::unexpected(body.error());
    // A body too short for a part count is passed over; its bytes are already consumed, so the
    // next record still starts in the right place.
    if (*size < 2) continue;
    // Parts are read through a cursor of their own, so they cannot run into the next record, and
    // bytes left after the last part are ignored.
    Cursor b(*body, e);
    const std::uint16_t parts = *b.u16();
    std::optional<Value> value;
    for (std::uint16_t p = 0; p < parts; ++p) {
      auto id = b.u32();
      if (!id) return std::unexpected(id.error());
      auto length = b.u16();
      if (!length) return std::unexpected(length.error());
      auto data = b.bytes(*length);
      if (!data) return std::unexpected(data.error());
      if (p == 0) {
        value = decoder(e, *code, *id, *data);
      } else if (p == 1 && *id == 28260 && *length == 4) {
        // `value` is set by now, as part 0 has been through the decoder. A first part of 5 and a
        // second of 9 become Pair{5, 9}; if the first part is not a U32, the second is dropped.
        if (const auto* u = std::get_if<v::U32>(&value->v)) {
          Cursor d(*data, e);
          value = Value{v::Pair{u->value, *d.u32()}};
        }
      }
    }
    // A record with zero parts has no value, so it is neither stored nor reported.
    if (!value) continue;
    if (recorder) recorder->attrs_parsed(list, *code);
    out.records.emplace_back(*code, std::move(*value));
  }
  return out;
}

Result<Attrs> Attrs::parse(object::Encoding e, Bytes chunk, audit::List list, audit::Recorder* recorder) {
  Cursor c(chunk, e);
  return parse_at(c, list, recorder);
}

// Differs from parse in the width of the count, 16 bits instead of 32; the records themselves are
// the same.
Result<Attrs> Attrs::parse_short(object::Encoding e, Bytes chunk, audit::List list, audit::Recorder* recorder) {
  Cursor c(chunk, e);
  auto count = c.u16();
  if (!count) return std::unexpected(count.error());
  return records_of(c, *count, decode, list, recorder);
}

// Works on the caller's cursor and leaves it just after the last record, so that reading can go on
// from there. Bytes that follow are not an error.
Result<Attrs> Attrs::parse_at(Cursor& c, audit::List list, audit::Recorder* recorder) {
  auto count = c.u32();
  if (!count) return std::unexpected(count.error());
  return records_of(c, *count, decode, list, recorder);
}

// The count comes from the caller, and values go through decode_text, so a code can get another
// type here than in the other parsers.
Result<Attrs> Attrs::parse_text(Cursor& c, std::uint64_t count, audit::List list, audit::Recorder* recorder) {
  return records_of(c, count, decode_text, list, recorder);
}

// With duplicate codes the first record wins. The pointer leads into `records` and lasts no longer
// than that vector stays unchanged. A hit is reported to the recorder; a miss is not.
const Value* Attrs::get(std::uint32_t code) const {
  for (const auto& [c, value] : records)
    if (c == code) {
      if (recorder) recorder->attr_read(list, code);
      return &value;
    }
  return nullptr;
}

// Boils a value down to one number for the recorder. A signed value goes through 32 bits first, so
// -2 gives 4294967294 and not a 64-bit pattern. Types without a number of their own give
// 0xFFFFFFFF, which a U32 can hold too, so that result is ambiguous.
std::uint64_t sample(const Value& value) {
  return std::visit(
      [](const auto& x) -> std::uint64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, v::I32>) return static_cast<std::uint32_t>(x.value);
        else if constexpr (std::is_same_v<T, v::U32> || std::is_same_v<T, v::U16>) return x.value;
        else if constexpr (std::is_same_v<T, v::TableStroke>) return x.first;
        else if constexpr (std::is_same_v<T, v::Triple>) return x.a;
        else if constexpr (std::is_same_v<T, v::Pair>) return x.second;
        else return 0xFFFFFFFFu;
      },
      value.v);
}

// Does nothing without a recorder, so callers need not test for one.
void Attrs::unknown_code(std::uint32_t code, const Value& value) const {
  if (recorder) recorder->unknown_code(list, code, sample(value));
}

}  // namespace vt::indd::model::attrs
