#include "base/json.h"

#include <gtest/gtest.h>

namespace vt::base::json {
namespace {

TEST(JsonTest, PrettyAndCompactLayout) {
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
      if (auto it = v.find("loose"); it != v.end() && it->is_object()) allow_repeated_keys(*it);
      return {};
    }
  };
  for (const auto& [text, refused] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {R"({"loose": {"k": 1, "k": 2}})", ""},
           {R"({"tight": {"k": 1, "k": 2}})", "k"},
           {R"({"loose": {"k": 1}, "loose": {"k": 2, "k": 3}})", "loose"},
           {R"([{"loose": {"a": 1, "a": 2}}, {"b": 1, "b": 2}])", "b"}}) {
    SCOPED_TRACE(text);
    detail::RepeatedKeys repeated;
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
  EXPECT_TRUE(parse(R"({"a": [{"k": 1}, {"k": 2}], "b": {"k": [1, 1]}})", {.strict_keys = true, .key_paths = true}));
}

// The lexer reads a NUL as the end of input; nothing may follow the value, a NUL included.
TEST(JsonTest, BytesAfterTheValueNulIncludedAreRefused) {
  using namespace std::string_literals;
  for (const std::string& bad : {"123\0"s, "[1]\0]]]"s, "{\"a\": 1}\0garbage"s, "\0"s, "\"a\0\""s, "[1]\0"s}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_FALSE(parse(bad));
  }
  EXPECT_TRUE(parse("[1] \n"));
  EXPECT_TRUE(parse("\"a\\u0000b\""));
}

TEST(JsonTest, DeepNestingIsRefusedWithoutACrash) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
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
  t.number_f32(0.3f);
  t.end_object();
  EXPECT_EQ(dump(t.result(), Style::compact), R"({"a":0.30000001192092896,"z":null})");
}

TEST(JsonTest, BrokenTreeInvariantIsAFault) {
  const Value v = Value::object();
  EXPECT_THROW((void)v["missing"], Fault);  // nlohmann asserts on a const lookup of a missing key
}

}  // namespace
}  // namespace vt::base::json
