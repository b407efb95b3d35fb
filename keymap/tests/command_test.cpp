/*
 * Checks how a command reference, an id with optional JSON parameters, is turned into key text and
 * read back from it. Tables fix the exact canonical spelling of parameters, the key built from it
 * and the texts that reading refuses, with 256 bytes as the limit. Random properties then take
 * references from key to parsed reference to key again, and a deep-nesting test checks that a
 * bounded key stays cheap. Finally, randomly spelled JSON goes through both the canonical writer
 * and Python's json.dumps, and the two outputs are compared token by token, with a short list of
 * allowed differences that must each turn up.
 */
#include "keymap/command.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>

#include "base/json.h"
#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"

// Counterexamples shown as JSON text: rapidcheck would otherwise walk a value as a container of
// key-value pairs, which a JSON array is not.
namespace nlohmann {
// The replace handler matters because some properties generate strings that are not UTF-8. With
// the default strict handler, dump would throw while a counterexample is being printed.
inline void showValue(const json& v, std::ostream& os) { os << v.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace nlohmann

namespace vt::keymap {
namespace {

using base::json::Value;

// The result is dereferenced without a check, so the text must be valid JSON. Use it for literals
// in the tests, not for input that may be refused.
Value json(std::string_view text) { return *base::json::parse(text); }

std::string canonical(const Value& v) {
  std::string out;
  write_canonical(v, out);
  return out;
}

// Members come out in byte order of their UTF-8 keys: "" then "B" (0x42), "a" (0x61), "b" (0x62)
// and U+00E9 (first byte 0xC3). Integers and floats stay distinct, so 2.0 keeps its ".0" and 1E2
// becomes 100.0, while the integer -0 becomes 0 and the float -0.0 keeps its sign. NaN and
// infinity, which JSON cannot spell, become null.
TEST(CanonicalJson, Table) {
  // In the case with broken keys, the bytes FE and FF are both written as U+FFFD, and the value
  // kept is 2, from FE, the lower of the two. By raw bytes U+FFFF (EF BF BF) would come before
  // both, yet it is expected last, because the order is that of the written keys.
  const std::pair<Value, std::string_view> cases[] = {
      {json(R"({"b": 1, "a": [1, 2]})"), R"({"a":[1,2],"b":1})"},
      {json(R"({"a": {"d": true, "c": null}})"), R"({"a":{"c":null,"d":true}})"},
      {json(R"({"b":0,"B":0,"\u00e9":0,"a":0,"":0})"), "{\"\":0,\"B\":0,\"a\":0,\"b\":0,\"\u00e9\":0}"},
      {json(R"({"a":[],"b":{},"c":[{}],"d":""})"), R"({"a":[],"b":{},"c":[{}],"d":""})"},
      {Value("line\nfeed\ttab\"quote\u00E9"), R"("line\nfeed\ttab\"quote)" "\u00E9\""},
      {Value("\b\f\r\\/"), R"("\u0008\u000c\r\\/")"},
      {Value(std::string("\x00\x01\x1F\x7F", 4)), "\"\\u0000\\u0001\\u001f\x7F\""},
      {Value("\u2028\U0001F600"), "\"\u2028\U0001F600\""},
      {Value("a\xFF" "b\xE2\x82"), "\"a\uFFFDb\uFFFD\""},
      // Keys that are not UTF-8 are sorted again once written, and one of those written alike kept.
      {Value({{"\xFF", 1}, {"\xFE", 2}, {"\xEF\xBF\xBF", 3}, {"a", 4}}), "{\"a\":4,\"\uFFFD\":2,\"\uFFFF\":3}"},
      {Value(0), "0"},
      {Value(-5), "-5"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {json("-0"), "0"},
      {json("-0.0"), "-0.0"},
      {json("2.0"), "2.0"},
      {json("1E2"), "100.0"},
      {json("0.1"), "0.1"},
      {json("1.5"), "1.5"},
      {json("1e16"), "1e+16"},
      {json("0.00001"), "0.00001"},
      {json("1e-7"), "1e-7"},
      {json("18446744073709551616"), "1.8446744073709552e+19"},
      {Value(std::nan("")), "null"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value(true), "true"},
      {Value(nullptr), "null"},
  };
  // The expected text is streamed into the message to show which row failed.
  for (const auto& [value, want] : cases) EXPECT_EQ(canonical(value), want) << want;
  std::string s;
  write_string("\"\u00E9\x0C", s);
  EXPECT_EQ(s, "\"\\\"\u00E9\\u000c\"");
}

// Only null and the empty object leave the key as the bare id; 0, [], false and "" are real
// parameters and are written. Equality is finer than the key: null parameters equal having none,
// but an empty object does not, so two unequal references can share one key. Ids are
// case-sensitive.
TEST(BindingKey, IdAloneOrIdBlankParameters) {
  EXPECT_EQ(CommandRef("edit.copy").key(), "edit.copy");
  EXPECT_EQ(CommandRef::with_params("edit.copy", nullptr).key(), "edit.copy");
  EXPECT_EQ(CommandRef::with_params("edit.copy", Value::object()).key(), "edit.copy");
  EXPECT_EQ(CommandRef::with_params("edit.copy", nullptr), CommandRef("edit.copy"));
  EXPECT_NE(CommandRef::with_params("edit.copy", Value::object()), CommandRef("edit.copy"));
  EXPECT_EQ(CommandRef::with_params("z", 0).key(), "z 0");
  EXPECT_EQ(CommandRef::with_params("z", Value::array()).key(), "z []");
  EXPECT_EQ(CommandRef::with_params("z", false).key(), "z false");
  EXPECT_EQ(CommandRef::with_params("z", "").key(), "z \"\"");
  EXPECT_EQ(CommandRef::with_params("text.insert", json(R"({"text": "\u2022", "raw": true})")).key(),
            "text.insert {\"raw\":true,\"text\":\"\u2022\"}");
  EXPECT_EQ(CommandRef::with_params("object.convertShape", json(R"({"to": "openPath"})")).key(),
            R"(object.convertShape {"to":"openPath"})");
  EXPECT_EQ(fmt::format("{}", CommandRef::with_params("a", json("[1]"))), "a [1]");
  EXPECT_NE(CommandRef("Edit.copy"), CommandRef("edit.copy"));
}

TEST(BindingKey, WithinALimit) {
  const auto r = CommandRef::with_params("abc", json(R"({"k":"0123456789"})"));  // "abc {"k":"0123456789"}"
  const std::string key = r.key();
  // Three bytes of id, one space and 18 bytes of JSON. The limits below are chosen around this 22.
  ASSERT_EQ(key.size(), 22u);
  EXPECT_EQ(r.key_within(22), key);
  // The limit is inclusive, so 22 fits and 21 does not. At 3 the id alone would fit, but the
  // result is nothing rather than a shortened key, which would name a different binding.
  EXPECT_EQ(r.key_within(21), std::nullopt);
  EXPECT_EQ(r.key_within(3), std::nullopt);
  EXPECT_EQ(CommandRef("abc").key_within(3), "abc");
  EXPECT_EQ(CommandRef("abcd").key_within(3), std::nullopt);
}

TEST(ParseKey, Table) {
  // Two bytes for "a ", two quotes and 252 letters make 256. The table keeps views into these
  // strings, so they must outlive it.
  const std::string at_limit = "a " + std::string(1, '"') + std::string(252, 'x') + '"';  // 256 bytes
  const std::string over = "a " + std::string(1, '"') + std::string(253, 'x') + '"';     // 257 bytes
  const std::string long_id(257, 'i');
  struct Case {
    std::string_view text;
    std::optional<std::string_view> key;  // the key of what was read; none when refused
  };
  // The id ends at the first space; further blanks around the JSON are accepted, but a tab or a
  // Unicode space within the id is refused, as is a space with nothing after it. Bytes that are
  // not UTF-8 pass in the id and are refused in the parameters. An id may itself contain braces,
  // as in "a.b{} 1".
  const Case cases[] = {
      {"edit.copy", "edit.copy"},
      {"edit.copy null", "edit.copy"},
      {"edit.copy {}", "edit.copy"},
      {R"(object.convertShape {"to": "openPath"})", R"(object.convertShape {"to":"openPath"})"},
      {"id  [1, 2]  ", "id [1,2]"},
      {"id \t{\"b\":1,\"a\":2}\n", R"(id {"a":2,"b":1})"},
      {R"(id "\b")", R"(id "\u0008")"},
      {"id 1E2", "id 100.0"},
      {"id -0", "id 0"},
      {"id 0", "id 0"},
      {"a.b{} 1", "a.b{} 1"},
      {"\xFF 1", "\xFF 1"},
      {at_limit, at_limit},
      {over, std::nullopt},
      {long_id, std::nullopt},
      {"id word", std::nullopt},
      {" id", std::nullopt},
      {" ", std::nullopt},
      {"", std::nullopt},
      {"a\tb {}", std::nullopt},
      {"a\tb", std::nullopt},
      {"id\u00A0x", std::nullopt},
      {"id\u3000", std::nullopt},
      {"id {} more", std::nullopt},
      {"id ", std::nullopt},
      {"id [1,2", std::nullopt},
      {"id 1e400", std::nullopt},
      {"id \xEF\xBB\xBF{}", std::nullopt},
      {"id \"\xFF\"", std::nullopt},
      {"id NaN", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = CommandRef::parse_key(c.text);
    // Must be an ASSERT: once both sides agree, the expected key can be dereferenced whenever a
    // reference was read.
    ASSERT_EQ(r.has_value(), c.key.has_value());
    if (r) {
      EXPECT_EQ(r->key(), *c.key);
    }
  }
  // The parameters are kept as read.
  const auto null_params = CommandRef::parse_key("edit.copy null");
  ASSERT_TRUE(null_params);
  EXPECT_EQ(*null_params, CommandRef("edit.copy"));
  EXPECT_EQ(*CommandRef::parse_key("edit.copy"), CommandRef("edit.copy"));
  // The key of this reference is the bare id, so only the parameters show that the empty object
  // survived reading.
  EXPECT_EQ(CommandRef::parse_key("edit.copy {}")->params(), Value::object());
  EXPECT_EQ(CommandRef::parse_key(R"(x {"a": [1, 2.5]})")->params(), json(R"({"a":[1,2.5]})"));
}

// A value nested 10^5 deep, built and torn down without recursion of ours.
Value nested(std::size_t depth, bool objects) {
  // Starts from the innermost value and wraps outwards, so depth 2 gives [[1]] or {"k":{"k":1}}.
  // Each level is moved into the next; copying instead would repeat the whole inner tree at every
  // step.
  Value v = 1;
  for (std::size_t i = 0; i < depth; ++i) {
    Value outer = objects ? Value::object() : Value::array();
    if (objects) outer["k"] = std::move(v);
    else outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

TEST(BindingKey, DeepParametersAreTooLongNotACrash) {
  constexpr std::size_t depth = 100'000;
  for (const bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    const auto r = CommandRef::with_params("window.setShortcut", nested(depth, objects));
    // Bounded by the limit: what is allocated does not grow with the depth.
    test_tools::arm_alloc_counts(true);
    // Only key_within runs between the two snapshots, and counting is switched off before the
    // assertions so that their own allocations stay out of it.
    const auto before = test_tools::alloc_counts();
    const auto bounded = r.key_within(256);
    const auto spent = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    EXPECT_EQ(bounded, std::nullopt);
    // 64 KiB is 65,536 bytes, less than the 100,000 levels, so even one byte allocated per level
    // would fail here.
    EXPECT_LT(spent.bytes, 64u * 1024u);
    // Written whole, iteratively.
    const std::string whole = r.key();
    // A level costs 6 bytes as {"k":} or 2 as []. With the 20 bytes of "window.setShortcut 1", the
    // whole key is 600,020 or 200,020 bytes.
    const std::size_t per_level = objects ? std::string_view("{\"k\":}").size() : 2;
    EXPECT_EQ(whole.size(), std::string_view("window.setShortcut 1").size() + depth * per_level);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), objects ? '}' : ']'), std::ptrdiff_t(depth));
    // The last 100,000 bytes are all closers, so the two bytes taken here are the innermost 1 and
    // the first closer after it.
    EXPECT_EQ(whole.substr(whole.size() - depth - 1, 2), objects ? "1}" : "1]");
  }
}

// [SECTION] Idempotence over random parameters

rc::Gen<std::string> utf8_text() {
  // The upper bounds are exclusive. The ranges leave out D800 to DFFF, the surrogates, which have
  // no valid UTF-8 form, and otherwise reach every code point up to 10FFFF. Picking a range first
  // makes control characters and four-byte characters common instead of rare.
  const auto code_point = rc::gen::oneOf(
      rc::gen::inRange<char32_t>(0, 0x20), rc::gen::inRange<char32_t>(0x20, 0x7F), rc::gen::inRange<char32_t>(0x7F, 0x800),
      rc::gen::inRange<char32_t>(0x800, 0xD800), rc::gen::inRange<char32_t>(0xE000, 0x10000),
      rc::gen::inRange<char32_t>(0x10000, 0x110000));
  return rc::gen::map(rc::gen::container<std::vector<char32_t>>(code_point), [](const std::vector<char32_t>& cps) {
    std::string s;
    for (char32_t c : cps) base::utf8::encode(c, s);
    return s;
  });
}

rc::Gen<double> finite_double() {
  // Infinities and NaN are filtered out because they are written as null and could not read back
  // as themselves. Dividing by 64, a power of two, gives exact short fractions, and the fixed
  // values add negative zero, the places where notation changes and both ends of the positive
  // double range.
  return rc::gen::oneOf(rc::gen::suchThat(rc::gen::arbitrary<double>(), [](double d) { return std::isfinite(d); }),
                        rc::gen::map(rc::gen::inRange(-100000, 100000), [](int i) { return i / 64.0; }),
                        rc::gen::element(0.1, 1e-5, 1e-7, 1e16, 1e21, -0.0, 5e-324, 1.7976931348623157e308));
}

// With valid_utf8 false, strings are arbitrary bytes, which the writer has to repair. Signed and
// unsigned integers are both drawn to cover the full 64-bit range on either side of zero.
rc::Gen<Value> scalar(bool valid_utf8) {
  return rc::gen::oneOf(
      rc::gen::just(Value(nullptr)), rc::gen::map(rc::gen::arbitrary<bool>(), [](bool b) { return Value(b); }),
      rc::gen::map(rc::gen::arbitrary<std::int64_t>(), [](std::int64_t i) { return Value(i); }),
      rc::gen::map(rc::gen::arbitrary<std::uint64_t>(), [](std::uint64_t u) { return Value(u); }),
      rc::gen::map(finite_double(), [](double d) { return Value(d); }),
      rc::gen::map(valid_utf8 ? utf8_text() : rc::gen::arbitrary<std::string>(), [](std::string s) { return Value(std::move(s)); }));
}

// The depth bounds the nesting, and at 0 only scalars remain, which ends the recursion. The resize
// to 4 applies to the elements and keys, not to the length of the container holding them, so inner
// containers stay small and the tree does not multiply in size at each level.
rc::Gen<Value> value(int depth, bool valid_utf8) {
  if (depth == 0) return scalar(valid_utf8);
  const auto inner = value(depth - 1, valid_utf8);
  const auto keys = valid_utf8 ? utf8_text() : rc::gen::arbitrary<std::string>();
  return rc::gen::oneOf(
      scalar(valid_utf8),
      rc::gen::map(rc::gen::container<std::vector<Value>>(rc::gen::resize(4, inner)),
                   [](std::vector<Value> items) { return Value(std::move(items)); }),
      rc::gen::map(rc::gen::container<std::map<std::string, Value>>(rc::gen::resize(4, keys), rc::gen::resize(4, inner)),
                   [](std::map<std::string, Value> m) {
                     // Starting from an explicit object makes an empty map become {}; a default
                     // value would stay null.
                     Value o = Value::object();
                     for (auto& [k, v] : m) o[k] = std::move(v);
                     return o;
                   }));
}

// Random ids use '!' up to '}', since the upper bound is exclusive. None contains a space or
// control character, because a space would end the id early when the key is read.
rc::Gen<std::string> command_id() {
  return rc::gen::oneOf(rc::gen::element<std::string>("edit.copy", "text.insert", "a", "\u00E9dition.x", "{}"),
                        rc::gen::nonEmpty(rc::gen::container<std::string>(rc::gen::inRange('!', '~'))));
}

// key(parse_key(key(r))) == key(r), also for text that is not UTF-8 (written as U+FFFD); over the
// 256-byte limit, parse_key refuses and the canonical text itself must read back to itself.
RC_GTEST_PROP(BindingKeyProperty, KeyOfReadKeyIsTheKey, ()) {
  const std::string id = *command_id();
  const Value params = *value(3, *rc::gen::arbitrary<bool>());
  const auto r = CommandRef::with_params(id, params);
  const std::string key = r.key();
  // Holds even for parameters drawn as arbitrary bytes, because the generated ids are valid UTF-8
  // and the writer replaces broken sequences.
  RC_ASSERT(base::utf8::is_valid(key));
  const std::string json_part = canonical(params);
  const auto reread = base::json::parse(json_part, {.max_depth = 16});
  RC_ASSERT(reread.has_value());
  // Checked apart from the key so that parameters too long for a key are covered as well.
  RC_ASSERT(canonical(*reread) == json_part);
  RC_CLASSIFY(key.size() > 256, "over the key limit");
  // Both directions must agree on the limit: a key too long to be produced under it is also
  // refused when read.
  if (key.size() > 256) {
    RC_ASSERT(!CommandRef::parse_key(key));
    RC_ASSERT(!r.key_within(256));
    return;
  }
  const auto back = CommandRef::parse_key(key);
  RC_ASSERT(back.has_value());
  RC_ASSERT(back->key() == key);
  RC_ASSERT(r.key_within(256) == key);
}

// With UTF-8 text the reference itself reads back, except that empty-object parameters read back as
// none (both give the id alone).
RC_GTEST_PROP(BindingKeyProperty, ReadKeyIsTheReference, ()) {
  const auto r = CommandRef::with_params(*command_id(), *value(3, true));
  const std::string key = r.key();
  // Longer keys are discarded, as parse_key refuses them and there would be nothing to compare.
  RC_PRE(key.size() <= 256);
  const auto back = CommandRef::parse_key(key);
  RC_ASSERT(back.has_value());
  if (r.params().is_object() && r.params().empty()) RC_ASSERT(*back == CommandRef(r.id()));
  else RC_ASSERT(*back == r);
}

// [SECTION] Against Python's json.dumps

// A random JSON text in a spelling far from canonical: members in random order, blanks and tabs
// between tokens, escapes (short, \u, surrogate pairs, \/) and varied number spellings.
class NoisyJson {
 public:
  // The fixed seed makes the texts repeat from run to run with the same standard library, so a
  // failure can be reproduced.
  explicit NoisyJson(std::uint64_t seed) : rng_(seed) {}

  std::string text(int depth) {
    std::string out;
    blank(out);
    write(out, depth);
    blank(out);
    return out;
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, since 0 - 1 would wrap to the largest size_t.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  void blank(std::string& out) {
    // Half the entries are empty, so about half the gaps have no blank. A newline must not be
    // added here: the texts are later stored one per line.
    static constexpr std::string_view blanks[] = {"", "", "", " ", "\t", "  "};
    out += blanks[pick(std::size(blanks))];
  }
  char32_t code_point() {
    // Each case covers one stretch of Unicode, for example 0x7F + 0x780 = 0x7FF at the top of case
    // 2. Cases 3 and 4 step around the surrogates.
    switch (pick(6)) {
      case 0: return char32_t(pick(0x20));
      case 1: return char32_t(0x20 + pick(0x5F));
      case 2: return char32_t(0x7F + pick(0x781));
      case 3: return char32_t(0x800 + pick(0xD800 - 0x800));
      case 4: return char32_t(0xE000 + pick(0x2000));
      default: return char32_t(0x10000 + pick(0x100000));
    }
  }
  void string(std::string& out) {
    out += '"';
    const std::size_t n = pick(8);
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = code_point();
      // Control characters, quotes and backslashes must be escaped in JSON; other characters are
      // escaped one time in four, to exercise the reader's decoding.
      const bool escape = c < 0x20 || c == U'"' || c == U'\\' || pick(4) == 0;
      if (!escape) {
        base::utf8::encode(c, out);
        continue;
      }
      switch (c) {
        case U'\b': out += pick(2) ? "\\b" : "\\u0008"; continue;
        case U'\f': out += pick(2) ? "\\f" : "\\u000C"; continue;
        case U'\n': out += "\\n"; continue;
        case U'"': out += "\\\""; continue;
        case U'\\': out += "\\\\"; continue;
        case U'/': out += "\\/"; continue;
        default: break;
      }
      char buf[16];
      if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        std::snprintf(buf, sizeof buf, "\\u%04X\\u%04x", unsigned(0xD800 + (v >> 10)), unsigned(0xDC00 + (v & 0x3FF)));
      } else {
        std::snprintf(buf, sizeof buf, pick(2) ? "\\u%04x" : "\\u%04X", unsigned(c));
      }
      out += buf;
    }
    out += '"';
  }
  void number(std::string& out) {
    // Includes both ends of the 64-bit integer ranges and the first values beyond them, which
    // random doubles would hardly hit.
    static constexpr std::string_view spelled[] = {
        "0", "-0", "7", "-12", "1.0", "2.50", "15e-1", "0.15E1", "1e16", "1E+16", "123456789012345678",
        "9223372036854775807", "-9223372036854775808", "18446744073709551615", "18446744073709551616",
        "-9223372036854775809", "0.1", "1e-5", "0.00001", "1e-7", "3.14159", "1e300", "-2.5e-300", "1e21",
        "100000000000000000000", "0.000123", "5e-324"};
    if (pick(3) == 0) {
      out += spelled[pick(std::size(spelled))];
      return;
    }
    // Scales by 10^-20 to 10^19. The conversion to double comes before the subtraction, because an
    // unsigned pick below 20 would wrap.
    const double d = std::uniform_real_distribution<double>(-1e6, 1e6)(rng_) * std::pow(10.0, double(pick(40)) - 20);
    char buf[40];
    std::snprintf(buf, sizeof buf, pick(2) ? "%.17g" : "%.6e", d);
    out += buf;
  }
  void write(std::string& out, int depth) {
    // Kinds 5 and 6 are the containers, so at depth 0 only 0 to 4 can be drawn and the recursion
    // stops. Numbers hold two kinds and come up twice as often as the other scalars.
    const std::size_t kind = depth > 0 ? pick(7) : pick(5);
    switch (kind) {
      case 0: out += "null"; return;
      case 1: out += pick(2) ? "true" : "false"; return;
      case 2:
      case 3: number(out); return;
      case 4: string(out); return;
      case 5: {
        out += '[';
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) {
          if (i) out += ',';
          blank(out);
          write(out, depth - 1);
          blank(out);
        }
        out += ']';
        return;
      }
      default: {
        out += '{';
        const std::size_t n = pick(5);
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < n; ++i) {
          std::string k;
          string(k);
          // One value per key: both readers keep the last of a repeated key, but the test is about
          // order, not repeats.
          if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
          keys.push_back(k);
          // Counts the keys written so far, this one included, so the comma goes before each
          // member but the first.
          if (keys.size() > 1) out += ',';
          blank(out);
          out += k;
          blank(out);
          out += ':';
          blank(out);
          write(out, depth - 1);
          blank(out);
        }
        out += '}';
        return;
      }
    }
  }
  // All draws advance this one engine, so adding or removing a pick changes the texts that follow.
  std::mt19937_64 rng_;
};

// Reads one string token at `pos` (which holds the opening quote), with Python's short escapes for
// U+0008 and U+000C spelled as ours.
std::string string_token(std::string_view text, std::size_t& pos, bool python) {
  std::string out = "\"";
  ++pos;
  while (pos < text.size() && text[pos] != '"') {
    if (text[pos] == '\\' && pos + 1 < text.size()) {
      const char e = text[pos + 1];
      if (python && e == 'b') out += "\\u0008";
      else if (python && e == 'f') out += "\\u000c";
      else out.append(text.substr(pos, 2));
      pos += 2;
      continue;
    }
    out += text[pos++];
  }
  // Steps over the closing quote, leaving pos at the start of the next token.
  ++pos;
  return out + '"';
}

// Takes the longest run of number characters without checking its grammar, which both writers are
// relied on for.
std::string_view number_token(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && std::string_view("+-0123456789.eE").find(text[pos]) != std::string_view::npos) ++pos;
  return text.substr(start, pos - start);
}

bool is_integer_spelling(std::string_view n) { return n.find_first_of(".eE") == std::string_view::npos; }

// One instance is carried through all the texts, so the totals show whether each allowed
// difference really occurred.
struct Differences {
  // Counted once per string token, however many such escapes it holds.
  std::size_t short_escapes = 0;  // \b or \f in Python's text
  std::size_t float_spellings = 0;
  std::size_t wide_integers = 0;
};

// Compares our canonical text with Python's token by token. The documented differences:
//  1. U+0008 and U+000C: we write \u0008 and \u000c, Python \b and \f.
//  2. Floats: we write the JSON kit's shortest form (plain decimal from 1e-5 up to below 1e16,
//     exponents without padding: "0.00001", "1e-7", "1e+16"), Python its repr ("1e-05", "1e-07",
//     "1e+16"); the values must be the same double.
//  3. Integers past 64 bits: the value tree holds them as doubles ("1.8446744073709552e+19"),
//     Python exactly; the values must be the same double.
// Everything else (member order, separators, every other escape, UTF-8 as it is) must be equal.
testing::AssertionResult same_but_documented(std::string_view ours, std::string_view python, Differences& d) {
  // The two positions advance separately, since the same token can differ in length: "0.00001"
  // against "1e-05".
  std::size_t i = 0, j = 0;
  while (i < ours.size() || j < python.size()) {
    if (i >= ours.size() || j >= python.size()) return testing::AssertionFailure() << "lengths differ at " << i;
    if (ours[i] == '"') {
      if (python[j] != '"') return testing::AssertionFailure() << "string against other at " << i;
      const std::size_t pj = j;
      const std::string a = string_token(ours, i, false);
      const std::string b = string_token(python, j, true);
      if (a != b) return testing::AssertionFailure() << "strings differ: " << a << " / " << b;
      // The raw Python token is searched because string_token has already rewritten these escapes
      // in b.
      const std::string_view raw = python.substr(pj, j - pj);
      if (raw.find("\\b") != std::string_view::npos || raw.find("\\f") != std::string_view::npos) ++d.short_escapes;
      continue;
    }
    if (ours[i] == '-' || (ours[i] >= '0' && ours[i] <= '9')) {
      const std::string_view a = number_token(ours, i);
      const std::string_view b = number_token(python, j);
      if (a == b) continue;
      // Differing spellings pass if they parse to the same double, except when both are integers,
      // which must match digit for digit. Otherwise 9007199254740993 would pass for
      // 9007199254740992, as both round to the same double. The copies give strtod the terminating
      // null that a view lacks.
      if (std::strtod(std::string(a).c_str(), nullptr) != std::strtod(std::string(b).c_str(), nullptr) ||
          (is_integer_spelling(a) && is_integer_spelling(b)))
        return testing::AssertionFailure() << "numbers differ: " << a << " / " << b;
      // Python wrote an integer and ours is a float, as with 18446744073709551616 against
      // 1.8446744073709552e+19.
      if (is_integer_spelling(b)) ++d.wide_integers;
      else ++d.float_spellings;
      continue;
    }
    if (ours[i] != python[j]) return testing::AssertionFailure() << "differ at " << i << ": " << ours.substr(i, 20);
    ++i;
    ++j;
  }
  return testing::AssertionSuccess();
}

TEST(CanonicalJson, AgreesWithPythonJsonDumpsButForTheDocumentedDifferences) {
  constexpr std::size_t count = 3000;
  NoisyJson noisy(20261219);
  std::vector<std::string> texts;
  // Nesting limits cycle through 0 to 3, giving 750 texts for each.
  for (std::size_t n = 0; n < count; ++n) texts.push_back(noisy.text(int(n % 4)));
  const std::string path = testing::TempDir() + "keymap_canonical_inputs.txt";
  {
    // The inner scope closes the file, and so flushes it, before Python opens it.
    std::ofstream file(path, std::ios::binary);
    for (const std::string& t : texts) file << t << '\n';
  }
  // Splitting bytes on '\n' leaves an empty piece after the last newline, which [:-1] drops.
  // Python sorts keys by code point, which is the same order as that of UTF-8 bytes, so member
  // order can be compared directly.
  const auto lines = test_tools::python_lines(
      "import json, sys\n"
      "for raw in open(" + fmt::format("'{}'", path) + ", 'rb').read().split(b'\\n')[:-1]:\n"
      "    v = json.loads(raw.decode('utf-8'))\n"
      "    sys.stdout.buffer.write(json.dumps(v, sort_keys=True, separators=(',', ':'), ensure_ascii=False)"
      ".encode('utf-8') + b'\\n')\n");
  std::remove(path.c_str());
  // Must stop the test on a mismatch, because the loop below indexes lines by text number.
  ASSERT_EQ(lines.size(), count) << "the Python oracle did not answer for every text";
  Differences d;
  for (std::size_t n = 0; n < count; ++n) {
    SCOPED_TRACE(texts[n]);
    const auto tree = base::json::parse(texts[n]);
    ASSERT_TRUE(tree) << tree.error().message;
    EXPECT_TRUE(same_but_documented(canonical(*tree), lines[n], d)) << lines[n];
  }
  // Each documented difference was met, so the comparison did not pass by missing them.
  EXPECT_GT(d.short_escapes, 0u);
  // The fixed spellings supply these cases: 1e-5 is "0.00001" here and "1e-05" in Python, and
  // 18446744073709551616 is a wide integer.
  EXPECT_GT(d.float_spellings, 0u);
  EXPECT_GT(d.wide_integers, 0u);
}

}  // namespace
}  // namespace vt::keymap
