// Parsing in pieces fails as a whole parse fails, with its message, and otherwise hands over
// pieces that put together make the whole tree, each piece one root member or one element.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"

namespace vt::base::json {
namespace {

// Puts the pieces together again and counts how large the largest was.
class Assembler final : public Pieces {
 public:
  Split split(std::string_view key) override {
    if (key == "a") return Split::array;
    if (key == "o") return Split::object;
    return Split::none;
  }
  void member(std::string_view key, Value&& v) override {
    note(v);
    root[std::string(key)] = std::move(v);
  }
  void begin_split(std::string_view key) override {
    root[std::string(key)] = key == "a" ? Value::array() : Value::object();
  }
  void element(std::string_view key, std::string_view name, std::size_t index, Value&& v) override {
    note(v);
    Value& split = root[std::string(key)];
    if (split.is_array()) {
      EXPECT_EQ(index, split.size());
      split.push_back(std::move(v));
    } else {
      split[std::string(name)] = std::move(v);
    }
  }
  void end_split(std::string_view) override {}
  void whole(Value&& v) override { root = std::move(v); }

  Value root = Value::object();
  std::size_t largest = 0;

 private:
  void note(const Value& v) { largest = std::max(largest, dump(v, Style::compact).size()); }
};

rc::Gen<Value> scalar() {
  return rc::gen::oneOf(rc::gen::just(Value(nullptr)), rc::gen::map(rc::gen::arbitrary<bool>(), [](bool b) { return Value(b); }),
                        rc::gen::map(rc::gen::arbitrary<std::int64_t>(), [](std::int64_t n) { return Value(n); }),
                        rc::gen::map(rc::gen::arbitrary<std::uint64_t>(), [](std::uint64_t n) { return Value(n); }),
                        rc::gen::just(Value(0.5)), rc::gen::just(Value("s")));
}

// Tokens written as they are (the value is a marker string naming one): escapes, surrogates, UTF-8
// valid and not, numbers at and past the edges of their types, and broken literals.
const std::vector<std::string> k_tokens = {
    R"("\u00e9\ud83d\ude00")", R"("\ud800")", R"("\udc00x")", R"("\u0000a")", R"("\/\b\f\n\r\t\"\\")", R"("\x")",
    R"("\u12")", "1e400", "-1e400", "-0", "-0.0", "0.1", "1E+2", "2e-5", "1.5e-400", "18446744073709551615",
    "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "01", "1.", ".5", "+1", "-", "1e",
    "tru", "nul", "falsey", "\"\xc3\x28\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\xac\"",
    "\"\xf0\x9f\x98\x80\"", "\"\xe0\x9f\x80\"", "\"\x7f\"", "\"\t\"", " \r\n\t1 ", "\"\xc2\""};
constexpr std::string_view k_token_mark = "\x01token:";

// Keys from a small set, so that the split members and repeats of them are common.
Value random_value(int depth) {
  if (*rc::gen::inRange(0, 12) == 0) return std::string(k_token_mark) + *rc::gen::elementOf(k_tokens);
  if (depth <= 0 || *rc::gen::inRange(0, 3) == 0) return *scalar();
  const auto n = *rc::gen::inRange(0, 4);
  if (*rc::gen::arbitrary<bool>()) {
    Value a = Value::array();
    for (int i = 0; i < n; ++i) a.push_back(random_value(depth - 1));
    return a;
  }
  Value o = Value::object();
  for (int i = 0; i < n; ++i) o[*rc::gen::element<std::string>("a", "o", "k", "~/", "")] = random_value(depth - 1);
  return o;
}

// Text with one member written twice at the `repeat`-th object, nesting padded to `pad` levels
// at the first empty array, or cut.
std::string text_of(const Value& v, std::size_t& objects, std::size_t repeat, std::size_t& pad) {
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    const bool twice = objects++ == repeat && !v.empty();
    for (const auto& [k, e] : v.items()) {
      for (int copy = 0; copy < (twice && first ? 2 : 1); ++copy) {
        if (out.size() > 1) out += ',';
        append_quoted(out, k);
        out += ':' + text_of(e, objects, repeat, pad);
      }
      first = false;
    }
    return out + '}';
  }
  if (v.is_array() && v.empty() && pad > 0) {
    const std::string deep = std::string(pad, '[') + std::string(pad, ']');
    pad = 0;
    return deep;
  }
  if (v.is_array()) {
    std::string out = "[";
    for (const auto& e : v) out += (out.size() > 1 ? "," : "") + text_of(e, objects, repeat, pad);
    return out + ']';
  }
  if (v.is_string() && v.get_ref<const std::string&>().starts_with(k_token_mark))
    return v.get_ref<const std::string&>().substr(k_token_mark.size());
  return dump(v, Style::compact);
}

RC_GTEST_PROP(JsonPiecesTest, FailOrAssembleAsTheWholeParse, ()) {
  const Value v = random_value(5);
  std::size_t objects = 0;
  std::size_t pad = *rc::gen::element<std::size_t>(0, 0, 8, 9, 10, 20);
  std::string text = text_of(v, objects, *rc::gen::inRange<std::size_t>(0, 12), pad);
  if (*rc::gen::inRange(0, 6) == 0) text.resize(*rc::gen::inRange<std::size_t>(0, text.size() + 1));
  if (*rc::gen::inRange(0, 20) == 0) text = "\xEF\xBB\xBF" + text;
  const ParseOptions options{.strict_keys = true, .key_paths = *rc::gen::arbitrary<bool>(), .max_depth = 10};
  const auto whole = parse(text, options);
  Assembler a;
  const auto pieces = parse_pieces(text, options, a);
  RC_CLASSIFY(whole.has_value());
  RC_ASSERT(whole.has_value() == pieces.has_value());
  if (whole)
    RC_ASSERT(a.root == *whole);
  else
    RC_ASSERT(pieces.error() == whole.error());
}

// A split member of many elements comes one element at a time, never whole.
TEST(JsonPiecesTest, SplitMembersComeOneElementAtATime) {
  std::string text = R"({"a":[)";
  for (int i = 0; i < 1000; ++i) text += (i ? "," : "") + std::string(R"({"n":[1,2,3]})");
  text += R"(],"o":{)";
  for (int i = 0; i < 1000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + R"(":"abcdef")";
  text += "}}";
  Assembler a;
  ASSERT_TRUE(parse_pieces(text, {.strict_keys = true}, a));
  EXPECT_EQ(a.root["a"].size(), 1000u);
  EXPECT_EQ(a.root["o"].size(), 1000u);
  EXPECT_EQ(a.largest, std::string(R"({"n":[1,2,3]})").size());
}

// What the receiver throws comes out once the text parsed; a parse failure after it wins.
TEST(JsonPiecesTest, ThrowsWhatTheReceiverThrewUnlessTheTextFails) {
  struct Thrower final : Pieces {
    Split split(std::string_view) override { return Split::none; }
    void member(std::string_view, Value&&) override {
      ++members;
      throw std::runtime_error("receiver");
    }
    void begin_split(std::string_view) override {}
    void element(std::string_view, std::string_view, std::size_t, Value&&) override {}
    void end_split(std::string_view) override {}
    void whole(Value&&) override {}
    int members = 0;
  };
  Thrower t;
  EXPECT_THROW((void)parse_pieces(R"({"x":1,"y":2})", {.strict_keys = true}, t), std::runtime_error);
  EXPECT_EQ(t.members, 1);
  Thrower u;
  auto r = parse_pieces(R"({"x":1,"y":2,"y":3})", {.strict_keys = true}, u);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "duplicate field `y`");
}

}  // namespace
}  // namespace vt::base::json
