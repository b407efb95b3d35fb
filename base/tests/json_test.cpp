/*
 * Runs JSON reading and writing over fixed texts and random trees. The reading tests pin which
 * texts are refused and the exact words of several errors. The writing tests send the same calls
 * through `Out` pointers to `TextOut` and `CompactOut` and demand equal text, so `TextOut` serves
 * as the reference. `random_tree` draws its numbers partly from `random_double` and supplies the
 * property test, and `Inline` lets `walk` drive the compact writer obtained from `whole_value`.
 */
#include "base/json.h"

#include "base/json_compact.h"
#include "base/json_walk.h"

#include <limits>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

namespace vt::base::json {
namespace {

TEST(JsonTest, PrettyAndCompactLayout) {
  // The members are given as b, a, c and must come out as a, b, c: output follows the key order,
  // not the order of the text. Empty containers stay closed on one line even in the pretty style.
  const Value v = Value::parse(R"({"b": [1, 2.5, {}], "a": {"x": null, "y": []}, "c": "q\"\\\n\u0001\u00e9"})");
  EXPECT_EQ(dump(v, Style::pretty),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": null,\n"
            "    \"y\": []\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": \"q\\\"\\\\\\n\\u0001\xC3\xA9\"\n"
            "}");
  EXPECT_EQ(dump(v, Style::compact), R"({"a":{"x":null,"y":[]},"b":[1,2.5,{}],"c":"q\"\\\n\u0001)" "\xC3\xA9\"}");
}

TEST(JsonTest, RepeatedKeysKeepTheLastUnlessStrict) {
  const std::string_view text = R"({"title": "one", "n": 1, "title": "two"})";
  auto tolerant = parse(text);
  ASSERT_TRUE(tolerant) << tolerant.error().message;
  EXPECT_EQ((*tolerant)["title"], "two");
  EXPECT_EQ(tolerant->size(), 2u);

  // The same text fails once `strict_keys` is set, and the message names the key but no path, as
  // `key_paths` is off.
  auto strict = parse(text, {.strict_keys = true});
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message, "duplicate field `title`");

  // A key repeated in different objects is no repeat.
  EXPECT_TRUE(parse(R"({"a": {"k": 1}, "b": {"k": 2}})", {.strict_keys = true}));
}

TEST(JsonTest, StrictReadsRefuseRepeatsUnlessTheirObjectsReaderAllowsThem) {
  // A map whose reader allows repeats in the objects of its "loose" entry only.
  struct Probe {
    static Status read(const Value& v) {
      // The reader finds the object first and then lifts the ban on that object alone, so objects
      // nested in it or beside it are not covered by this call.
      if (auto it = v.find("loose"); it != v.end() && it->is_object()) allow_repeated_keys(*it);
      return {};
    }
  };
  // An empty second string means the check must pass. In the third text the last "loose" holds a
  // repeated `k`, which its reader allows, yet the root repeats "loose" itself and is refused for
  // that. In the fourth, the first element is excused and the second is refused for `b`.
  for (const auto& [text, refused] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {R"({"loose": {"k": 1, "k": 2}})", ""},
           {R"({"tight": {"k": 1, "k": 2}})", "k"},
           {R"({"loose": {"k": 1}, "loose": {"k": 2, "k": 3}})", "loose"},
           {R"([{"loose": {"a": 1, "a": 2}}, {"b": 1, "b": 2}])", "b"}}) {
    SCOPED_TRACE(text);
    detail::RepeatedKeys repeated;
    // Parsing succeeds here even with repeats and strict keys. The verdict waits for `check`,
    // which must come after the readers have had their chance to allow some objects.
    ASSERT_TRUE(repeated.parse(text, {.strict_keys = true}));
    if (repeated.tree.is_array()) {
      for (const auto& e : repeated.tree) (void)Probe::read(e);
    } else {
      (void)Probe::read(repeated.tree);
    }
    const auto s = repeated.check();
    if (refused.empty()) {
      EXPECT_TRUE(s);
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().message, "duplicate field `" + std::string(refused) + "`");
    }
  }
}

TEST(JsonTest, RepeatedKeyNamesItsPathWhenAsked) {
  const struct {
    // Paths are written as JSON pointers: `~` becomes `~0` and `/` becomes `~1`, so the key `x/y~`
    // reads `x~1y~0`. In the last case the index is 2 because `{}` and `[]` come before the
    // object, and nothing of the finished member `a` may linger in the path.
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"({"t": 1, "t": 2})", "duplicate field `t` at /t"},
      {R"({"s": {"14": {"text": "a", "text": "b"}}})", "duplicate field `text` at /s/14/text"},
      {R"({"a": [0, {"k": 1}], "b": [{}, [], {"x/y~": {"k": 1, "k": 2}}]})", "duplicate field `k` at /b/2/x~1y~0/k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto r = parse(c.text, {.strict_keys = true, .key_paths = true});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  // Equal keys in sibling objects and equal values in an array are no repeats.
  EXPECT_TRUE(parse(R"({"a": [{"k": 1}, {"k": 2}], "b": {"k": [1, 1]}})", {.strict_keys = true, .key_paths = true}));
}

// The lexer reads a NUL as the end of input; nothing may follow the value, a NUL included.
TEST(JsonTest, BytesAfterTheValueNulIncludedAreRefused) {
  using namespace std::string_literals;
  // The `s` suffix keeps the bytes after a NUL. Built from a plain literal, the first string would
  // end at the NUL and be the valid text `123`.
  for (const std::string& bad : {"123\0"s, "[1]\0]]]"s, "{\"a\": 1}\0garbage"s, "\0"s, "\"a\0\""s, "[1]\0"s}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_FALSE(parse(bad));
  }
  // Whitespace may follow the value, and a NUL written as an escape inside a string is allowed,
  // unlike the raw one above.
  EXPECT_TRUE(parse("[1] \n"));
  EXPECT_TRUE(parse("\"a\\u0000b\""));
}

TEST(JsonTest, DeepNestingIsRefusedWithoutACrash) {
  // At this depth a parser that recursed without a limit could exhaust the stack, so the refusal
  // has to come while descending.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
  // The default limit is tested on both sides: 128 nested arrays pass and 129 fail.
  const std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse(ok));
  EXPECT_FALSE(parse(std::string(129, '[') + std::string(129, ']')));
}

TEST(JsonTest, MalformedTextIsAnError) {
  for (std::string_view bad : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "\"\xFF\"", "nul"}) {
    SCOPED_TRACE(std::string(bad));
    auto r = parse(bad);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
  }
}

TEST(JsonTest, DescribesFoundValues) {
  // The large integer is the greatest 64-bit unsigned value and does not fit a signed one. The
  // float `1.0` keeps its fraction so that it is not mistaken for an integer, and the quote inside
  // the string is escaped.
  const std::pair<Value, std::string_view> cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {Value(-3), "integer `-3`"},
      {Value(18446744073709551615ull), "integer `18446744073709551615`"},
      {1.0, "floating point `1.0`"},
      {"a\"b", "string \"a\\\"b\""},
      {Value::array(), "sequence"},
      {Value::object(), "map"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(describe(v), text);
}

TEST(JsonTest, TreeBuilderSortsKeysHoldsFloatsExactlyAndNullsNonFiniteNumbers) {
  TreeOut t;
  t.begin_object();
  t.key("z");
  t.number(std::numeric_limits<double>::infinity());
  t.key("a");
  // The tree stores the float widened to a double, so `0.3f` shows the digits of its exact
  // neighbour rather than `0.3`. The text writers instead print single precision in its shortest
  // form. Infinity has no JSON spelling and becomes null.
  t.number_f32(0.3f);
  t.end_object();
  EXPECT_EQ(dump(t.result(), Style::compact), R"({"a":0.30000001192092896,"z":null})");
}

/// `CompactText` behind the interface of `Out`, so that `walk` drives it as it drives the writers.
class Inline final : public Out {
 public:
  // Holds a reference, so the `CompactText` must outlive this adapter.
  explicit Inline(CompactText& text) : t_(text) {}
  void begin_object() override { t_.begin_object(); }
  void key(std::string_view k) override { t_.key(k); }
  void end_object() override { t_.end_object(); }
  void begin_array() override { t_.begin_array(); }
  void end_array() override { t_.end_array(); }
  void null() override { t_.null(); }
  void boolean(bool v) override { t_.boolean(v); }
  void integer(std::int64_t v) override { t_.integer(v); }
  void unsigned_integer(std::uint64_t v) override { t_.unsigned_integer(v); }
  void number(double v) override { t_.number(v); }
  void number_f32(float v) override { t_.number_f32(v); }
  void string(std::string_view v) override { t_.string(v); }
  // `walk` takes the tree apart and calls back into the overrides above, one for each item.
  void value(const Value& v) override { walk(*this, v); }

 private:
  CompactText& t_;
};

/// Doubles about the edges of the whole numbers written without the shortest-digits search: below
/// and past 2^53, both zeros, where the plain text turns to the exponent form, past 2^63.
double random_double() {
  switch (*rc::gen::inRange(0, 5)) {
    case 0: return *rc::gen::arbitrary<double>();
    case 1: return static_cast<double>(*rc::gen::arbitrary<std::int64_t>());
    // Whole numbers, rounded to the nearest double once they are past 2^53.
    case 2: return *rc::gen::inRange(-1000000, 1000000) / 4.0;
    // Quarters are exact in binary, so this gives whole numbers and short fractions between
    // -250000 and 249999.75.
    case 3: return std::numeric_limits<double>::infinity();
    default: {
      const double edge = *rc::gen::element(0.0, -0.0, 1.0, 9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
                                            1e15, 1e16, 1e21, 1e22, 9223372036854775808.0, 18446744073709551616.0, 1e300);
      const double near = *rc::gen::element(-1.0, 0.0, 1.0) * *rc::gen::element(0.5, 1.0, 2.0);
      // The sum may round: 2^53 + 1 falls back to 2^53, while 2^53 - 1 is exact. A negative zero
      // arises from the factor -1 applied to 0.0, since -0.0 + 0.0 is 0.0.
      return (*rc::gen::arbitrary<bool>() ? 1 : -1) * (edge + near);
    }
  }
}

Value random_tree(int depth) {
  // Depth zero forces a leaf, which ends the recursion. Above it about one value in three is a
  // leaf.
  if (depth <= 0 || *rc::gen::inRange(0, 3) == 0) {
    switch (*rc::gen::inRange(0, 6)) {
      case 0: return nullptr;
      case 1: return *rc::gen::arbitrary<bool>();
      case 2: return *rc::gen::arbitrary<std::int64_t>();
      case 3: return *rc::gen::arbitrary<std::uint64_t>();
      case 4: return random_double();
      default: return *rc::gen::arbitrary<std::string>();
    }
  }
  const int n = *rc::gen::inRange(0, 4);
  Value out = *rc::gen::arbitrary<bool>() ? Value::array() : Value::object();
  // Up to three children. An object may end with fewer than `n` members, because a key drawn twice
  // overwrites the earlier value.
  for (int i = 0; i < n; ++i) {
    if (out.is_array())
      out.push_back(random_tree(depth - 1));
    else
      out[*rc::gen::arbitrary<std::string>()] = random_tree(depth - 1);
  }
  return out;
}

RC_GTEST_PROP(JsonTest, CompactOutWritesTheCompactTextWholeValuesIncluded, ()) {
  const Value v = random_tree(4);
  TextOut items(Style::compact);
  CompactOut compact;
  // Item by item, then as whole values after a key and among array items.
  for (Out* out : {static_cast<Out*>(&items), static_cast<Out*>(&compact)}) {
    out->begin_object();
    out->key("a");
    out->value(v);
    out->key("b");
    out->begin_array();
    // Both branches must yield `[v,null,v]`. The null between the two whole values shows that
    // commas are still placed correctly after text written through `whole_value`.
    if (out == &compact) {
      Inline(compact.whole_value()).value(v);
      compact.null();
      Inline(compact.whole_value()).value(v);
    } else {
      out->value(v);
      out->null();
      out->value(v);
    }
    out->end_array();
    out->end_object();
  }
  RC_ASSERT(compact.text() == items.text());
}

TEST(JsonTest, CompactOutWritesSinglePrecisionShortAndChecksTheOrderOfCalls) {
  TextOut items(Style::compact);
  CompactOut compact;
  for (Out* out : {static_cast<Out*>(&items), static_cast<Out*>(&compact)}) {
    out->begin_array();
    // Shortest single-precision digits are expected: `0.2f` gives `0.2`, where its double would
    // need many more. 16777216 is 2^24, past which floats step by 2. Whole values keep `.0`, and
    // 1e21 takes the exponent form.
    for (const float f : {0.2f, 1e-7f, 3.4028235e38f, 16777216.0f, -0.0f, -16777215.0f, 16777218.0f, 0.0f, 1e21f})
      out->number_f32(f);
    out->end_array();
  }
  EXPECT_EQ(compact.text(), "[0.2,1e-7,3.4028235e+38,16777216.0,-0.0,-16777215.0,16777218.0,0.0,1e+21]");
  EXPECT_EQ(compact.text(), items.text());

  CompactOut object;
  object.begin_object();
  // Inside an object a value needs a key first, and an array's end does not close it. The
  // `key("k")` after these faults still works, so a refused call leaves the writer's state as it
  // was.
  EXPECT_THROW(object.null(), Fault);
  EXPECT_THROW((void)object.whole_value(), Fault);
  EXPECT_THROW(object.end_array(), Fault);
  object.key("k");
  // A key is now waiting for its value, so neither another key nor the end of the object may come.
  EXPECT_THROW(object.key("again"), Fault);
  EXPECT_THROW(object.end_object(), Fault);
  CompactOut array;
  array.begin_array();
  EXPECT_THROW(array.key("k"), Fault);
  EXPECT_THROW(array.end_object(), Fault);
}

// Past 8 MB the buffer is grown with a hint for huge pages; the text stays the text.
TEST(JsonTest, CompactOutWritesLargeTextsAsTheTextWriter) {
  TextOut items(Style::compact);
  CompactOut compact;
  const std::string big(3 << 20, 'x');
  for (Out* out : {static_cast<Out*>(&items), static_cast<Out*>(&compact)}) {
    out->begin_array();
    // Five strings of 3 MiB make exactly 15 MiB, and the quotes, commas and numbers push the text
    // over the bound asserted below. The short numbers between them test small writes around each
    // large one.
    for (int i = 0; i < 5; ++i) {
      out->string(big);
      out->number(i + 0.5);
    }
    out->end_array();
  }
  ASSERT_GT(compact.text().size(), std::size_t{15} << 20);
  EXPECT_EQ(compact.text(), items.text());
}

TEST(JsonTest, BrokenTreeInvariantIsAFault) {
  // The value must be const: a lookup on a mutable object would insert a null member instead of
  // failing.
  const Value v = Value::object();
  EXPECT_THROW((void)v["missing"], Fault);  // nlohmann asserts on a const lookup of a missing key
}

}  // namespace
}  // namespace vt::base::json
