/*
 * Feeds JSON text to the reader of command shortcuts, builds the same sets through insert, and
 * checks the entries and problems that result. The tests pin down both sides of each size limit,
 * the order in which problems are reported, and which of the two JSON forms the writer picks.
 * Small helpers turn text into Overrides and back, so that the writing tests can close the loop:
 * insert, write, parse, read, compare. Equality of Overrides ignores problems, so tests that care
 * about both check them separately.
 */
#include "keymap/overrides.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "base/json.h"
#include "keymap/limits.h"
#include "keymap/tests/generators.h"
#include "keymap/tests/print.h"

namespace vt::keymap {
namespace {

using Entry = std::pair<std::string, std::vector<std::string>>;
using Entries = std::vector<Entry>;
using problem::Damaged;
using F = EntryFault;

// A parse failure is recorded without stopping the test, since gtest's ASSERT macros cannot be
// used in a function that returns a value. The caller then goes on with an empty set, so
// expectations after it may fail too.
Overrides read_text(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v) << v.error().message;
  return v ? Overrides::read(*v) : Overrides();
}

// Copies the entries into a plain vector, in the order Overrides iterates them, so a comparison
// checks order as well as content.
Entries entries_of(const Overrides& o) { return {o.entries().begin(), o.entries().end()}; }

// With list false the writer chooses between the map and the list form; with list true the list
// form is forced.
std::string written(const Overrides& o, bool list = false) {
  base::json::TextOut out(base::json::Style::compact);
  if (list) write_list(out, o);
  else write_json(out, o);
  return std::move(out).text();
}

// The result includes the surrounding quotes, so it can be spliced in as a key or a value.
std::string json_string(std::string_view s) {
  std::string out;
  base::json::append_quoted(out, s);
  return out;
}

// For n = 3 this gives ["F0","F1","F2"]. The prefix goes in unescaped, so it must hold no quote or
// backslash.
std::string texts_array(std::size_t n, std::string_view prefix = "F") {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("{}\"{}{}\"", i ? "," : "", prefix, i);
  return out + "]";
}

// The same texts as texts_array with the same arguments, so texts(16) is what should survive of
// texts_array(20).
std::vector<std::string> texts(std::size_t n, std::string_view prefix = "F") {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("{}{}", prefix, i));
  return out;
}

TEST(OverridesRead, Table) {
  // Keys and texts are limited in bytes, not characters; each pair here sits exactly at its limit
  // and one byte past it.
  const std::string key256(k_binding_key_bytes, 'k');
  const std::string key257 = key256 + "k";
  // 255 bytes, then a two-byte character that a cut after the 256th byte would split.
  const std::string split_key = std::string(255, 'k') + "\u00e9tail";
  const std::string text128(k_binding_text_bytes, 't');
  const std::string text129 = text128 + "t";
  struct Case {
    std::string json;
    Entries entries;
    std::vector<Problem> problems;
  };
  // The row mixing a long text, a 7 and nineteen short texts works out so: the 7 is dropped as no
  // text, the long text and F0 to F14 fill the sixteen places, and F15 to F18 are too many.
  // Removing the long text then leaves fifteen. The substr(1) there drops the inner opening
  // bracket and keeps the closing one.
  const Case cases[] = {
      {"{}", {}, {}},
      {"[]", {}, {}},
      // A value of the wrong kind.
      {"null", {}, {Damaged{"", F::Unreadable}}},
      {"true", {}, {Damaged{"", F::Unreadable}}},
      {"5", {}, {Damaged{"", F::Unreadable}}},
      {R"("Cmd+S")", {}, {Damaged{"", F::Unreadable}}},
      // The map form drops blank texts silently; a blank text alone leaves no shortcut.
      {R"({"a": " ", "b": "Cmd+B", "c": ""})", {{"a", {}}, {"b", {"Cmd+B"}}, {"c", {}}}, {}},
      {R"({"a": ["Cmd+A", " ", "\u3000"]})", {{"a", {"Cmd+A"}}}, {}},
      // The list form keeps them, and a blank string stays a text.
      {R"([{"command": "a", "keys": ["Cmd+A", " ", "\u3000"]}, {"command": "b", "keys": " "}])",
       {{"a", {"Cmd+A", " ", "\u3000"}}, {"b", {" "}}}, {}},
      // Values and items that are not texts.
      {R"({"a": 5, "b": {"x": 1}, "c": null, "d": true})", {},
       {Damaged{"a", F::Unreadable}, Damaged{"b", F::Unreadable}, Damaged{"c", F::Unreadable}, Damaged{"d", F::Unreadable}}},
      {R"({"a": [null, true, 1, [], {}, "Cmd+A"]})", {{"a", {"Cmd+A"}}}, {Damaged{"a", F::NotText}}},
      {R"({"a": [1]})", {{"a", {}}}, {Damaged{"a", F::NotText}}},
      // Sixteen texts on either side of the limit; texts of 128 and 129 bytes.
      {"{\"a\": " + texts_array(16) + "}", {{"a", texts(16)}}, {}},
      {"{\"a\": " + texts_array(20) + "}", {{"a", texts(16)}}, {Damaged{"a", F::TooManyTexts}}},
      {"{\"a\": " + json_string(text128) + "}", {{"a", {text128}}}, {}},
      {"{\"a\": " + json_string(text129) + "}", {{"a", {}}}, {Damaged{"a", F::TextTooLong}}},
      // A long text counts among the sixteen held before it is removed; the faults come in order.
      {"{\"a\": [" + json_string(text129) + ", 7, " + texts_array(19).substr(1) + "}",
       {{"a", texts(15)}},
       {Damaged{"a", F::NotText}, Damaged{"a", F::TooManyTexts}, Damaged{"a", F::TextTooLong}}},
      // List items that cannot be read.
      {R"([{"command": "a"}, 4, {"keys": []}, {"command": 5, "keys": []}, {"command": "b", "keys": 3}])", {},
       {Damaged{"a", F::Unreadable}, Damaged{"", F::Unreadable}, Damaged{"", F::Unreadable}, Damaged{"", F::Unreadable},
        Damaged{"b", F::Unreadable}}},
      // A repeated command keeps its first entry.
      {R"([{"command": "a", "keys": ["Cmd+A"]}, {"command": "a", "keys": ["X"]}])", {{"a", {"Cmd+A"}}},
       {problem::Repeated{"a"}}},
      // Keys on either side of 256 bytes; a refused key's value is not read.
      {"{" + json_string(key256) + ": \"F1\"}", {{key256, {"F1"}}}, {}},
      {"{" + json_string(key257) + ": 5}", {}, {Damaged{key256, F::KeyTooLong}}},
      {"[{\"command\": " + json_string(key257) + "}]", {}, {Damaged{key256, F::Unreadable}}},
      {"{" + json_string(split_key) + ": \"F1\"}", {}, {Damaged{std::string(255, 'k'), F::KeyTooLong}}},
  };
  for (const Case& c : cases) {
    // Some rows run to hundreds of bytes, so the trace shows just the start.
    SCOPED_TRACE(c.json.substr(0, 100));
    const Overrides o = read_text(c.json);
    EXPECT_EQ(entries_of(o), c.entries);
    // The vectors compare element by element, so the order of the problems is part of the
    // expectation.
    EXPECT_EQ(o.problems(), c.problems);
  }
}

// Reading order is the tree's: members in byte order of their names, list items in order.
TEST(OverridesRead, KeepsTheFirst4096EntriesAndCountsTheRest) {
  // The excess is 0, 1 and 4; the last shows that Overflow carries a count and is reported once,
  // not once per entry.
  for (const std::size_t n : {k_max_commands, k_max_commands + 1, k_max_commands + 4}) {
    SCOPED_TRACE(n);
    std::string object = "{", list = "[";
    for (std::size_t i = 0; i < n; ++i) {
      object += fmt::format("{}\"k{:05}\":\"F1\"", i ? "," : "", i);
      // The list's names run downwards, from n to 1, so that keeping its first items differs from
      // keeping the smallest names. Five padded digits make byte order equal to numeric order in
      // the object.
      list += fmt::format("{}{{\"command\":\"k{:05}\",\"keys\":[]}}", i ? "," : "", n - i);
    }
    const Overrides from_object = read_text(object + "}");
    const Overrides from_list = read_text(list + "]");
    for (const Overrides* o : {&from_object, &from_list}) {
      EXPECT_EQ(o->size(), k_max_commands);
      if (n == k_max_commands) EXPECT_TRUE(o->problems().empty());
      else EXPECT_EQ(o->problems(), std::vector<Problem>{problem::Overflow{n - k_max_commands}});
    }
    EXPECT_NE(from_object.get("k00000"), nullptr);
    EXPECT_NE(from_list.get(fmt::format("k{:05}", n)), nullptr) << "the list's first item is kept";
    // k00001 is the list's last item: with one item more than the limit, it is the one left out.
    EXPECT_EQ(from_list.get("k00001") != nullptr, n == k_max_commands);
  }
  // A repeated key is still read past the limit: it is no new entry.
  std::string list = "[";
  for (std::size_t i = 0; i < k_max_commands; ++i) list += fmt::format("{{\"command\":\"k{}\",\"keys\":[]}},", i);
  // The loop leaves a trailing comma, which this last item needs. The set is already full here,
  // yet the outcome is Repeated and not Overflow.
  const Overrides o = read_text(list + R"({"command":"k0","keys":[]}])");
  EXPECT_EQ(o.problems(), std::vector<Problem>{problem::Repeated{"k0"}});
}

TEST(OverridesRead, KeepsAtMost64Problems) {
  for (const std::size_t damaged : {std::size_t{63}, k_max_problems, k_max_problems + 1, std::size_t{100}}) {
    SCOPED_TRACE(damaged);
    std::string object = "{";
    // The "a" names sort before the "b" names, so the damaged values are met first and the
    // overflow comes last. Damaged values take no entry, so the "b" names alone pass the limit, by
    // exactly one.
    for (std::size_t i = 0; i < damaged; ++i) object += fmt::format("\"a{:03}\":5,", i);
    // The overflow goes through the same cap as every other problem.
    for (std::size_t i = 0; i < k_max_commands + 1; ++i) object += fmt::format("\"b{:04}\":\"\",", i);
    // Turns the last trailing comma into the closing brace.
    object.back() = '}';
    const Overrides o = read_text(object);
    // With 63 damaged values the overflow is the 64th problem and still fits; with 64 they fill
    // the list and the overflow is dropped.
    EXPECT_EQ(o.problems().size(), std::min(damaged + 1, k_max_problems));
    EXPECT_EQ(o.problems().front(), Problem(Damaged{"a000", F::Unreadable}));
    EXPECT_EQ(std::holds_alternative<problem::Overflow>(o.problems().back()), damaged < k_max_problems);
  }
}

TEST(OverridesInsert, RefusesPastEachLimitAndAcceptsAtIt) {
  Overrides o;
  const std::string key256(k_binding_key_bytes, 'k');
  EXPECT_TRUE(o.insert(key256, {}));
  EXPECT_FALSE(o.insert(key256 + "k", {}));
  // The key can be passed as a string or as a view, and the limit must hold for both.
  EXPECT_FALSE(o.insert(std::string_view(key256 + "k"), {}));
  EXPECT_TRUE(o.insert("a", texts(k_max_bindings)));
  EXPECT_FALSE(o.insert("a", texts(k_max_bindings + 1)));
  EXPECT_EQ(o.get("a")->size(), k_max_bindings) << "a refusal changes nothing";
  EXPECT_TRUE(o.insert("b", {std::string(k_binding_text_bytes, 't')}));
  // The first text alone would be accepted; one text too long refuses the whole call, and the
  // earlier text of "b" stays.
  EXPECT_FALSE(o.insert("b", {"Cmd+B", std::string(k_binding_text_bytes + 1, 't')}));
  EXPECT_EQ(*o.get("b"), std::vector<std::string>{std::string(k_binding_text_bytes, 't')});

  Overrides full;
  for (std::size_t i = 0; i < k_max_commands; ++i) ASSERT_TRUE(full.insert(fmt::format("k{}", i), {}));
  EXPECT_FALSE(full.insert("new", {}));
  EXPECT_EQ(full.get("new"), nullptr);
  // Replacing the texts of an existing key needs no new place, so it works even when the set is
  // full.
  EXPECT_TRUE(full.insert(std::string_view("k7"), {"Cmd+7"}));
  EXPECT_EQ(*full.get("k7"), std::vector<std::string>{"Cmd+7"});
  EXPECT_EQ(full.size(), k_max_commands);
  ASSERT_TRUE(full.remove("k7"));
  EXPECT_TRUE(full.insert("new", {})) << "removing an entry makes room";
}

TEST(Overrides, RemoveNoteClearAndEquality) {
  Overrides a;
  a.insert("x", {"Cmd+X"});
  EXPECT_EQ(a.remove("x"), std::optional<Overrides::Texts>(Overrides::Texts{"Cmd+X"}));
  EXPECT_EQ(a.remove("x"), std::nullopt);
  // Notes p0 to p64, one more than fits. The earliest are kept, so the last one held is p63.
  for (std::size_t i = 0; i < k_max_problems + 1; ++i) a.note(problem::Repeated{fmt::format("p{}", i)});
  EXPECT_EQ(a.problems().size(), k_max_problems);
  EXPECT_EQ(a.problems().back(), Problem(problem::Repeated{fmt::format("p{}", k_max_problems - 1)}));
  EXPECT_EQ(a, Overrides::none()) << "problems do not count for equality";
  // An entry without texts is still an entry, so the set no longer equals the empty one.
  a.insert("x", {});
  EXPECT_NE(a, Overrides::none());
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(a.problems().empty());
}

// Copies share their entries until one of them changes: a change never reaches another copy.
TEST(Overrides, ACopyChangedLeavesTheOthersAsTheyWere) {
  Overrides original;
  ASSERT_TRUE(original.insert("a", {"Cmd+A"}));
  original.note(problem::Repeated{"a"});
  // A second sharer that is never touched: it shows that a change to one copy leaves the others'
  // common entries alone.
  const Overrides kept = original;
  // One change of each kind: a new entry, a replaced one, a removal, a note and a clear.
  const std::vector<std::function<void(Overrides&)>> changes = {
      [](Overrides& o) { o.insert("b", {}); },
      [](Overrides& o) { o.insert("a", {"F1"}); },
      [](Overrides& o) { o.remove("a"); },
      [](Overrides& o) { o.note(problem::Repeated{"b"}); },
      [](Overrides& o) { o.clear(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    // Taken anew in each round, so that every change starts from entries still shared with the
    // original.
    Overrides copy = original;
    changes[i](copy);
    EXPECT_EQ(entries_of(original), (Entries{{"a", {"Cmd+A"}}}));
    EXPECT_EQ(original.problems(), std::vector<Problem>{problem::Repeated{"a"}});
    EXPECT_EQ(entries_of(kept), entries_of(original));
  }
  Overrides refused = original;
  EXPECT_FALSE(refused.insert("a", texts(k_max_bindings + 1)));
  EXPECT_EQ(refused, original);
}

TEST(OverridesWrite, ChoosesTheMapFormOnlyWhenEveryEntryHasAtMostOneNonBlankText) {
  struct Case {
    Entries entries;
    std::string_view chosen;
    std::string_view list;
  };
  // In the last row the blank text of "a" forces the list form for the whole set, though "b" alone
  // would fit the map form: a map reader drops blank texts, so " " would be lost.
  const Case cases[] = {
      {{}, "{}", "[]"},
      {{{"a", {}}, {"b", {"Cmd+B"}}}, R"({"a":"","b":"Cmd+B"})",
       R"([{"command":"a","keys":[]},{"command":"b","keys":["Cmd+B"]}])"},
      {{{"a", {"Cmd+A", "Cmd+1"}}, {"b", {}}}, R"([{"command":"a","keys":["Cmd+A","Cmd+1"]},{"command":"b","keys":[]}])",
       R"([{"command":"a","keys":["Cmd+A","Cmd+1"]},{"command":"b","keys":[]}])"},
      {{{"a", {" "}}, {"b", {"Cmd+B"}}}, R"([{"command":"a","keys":[" "]},{"command":"b","keys":["Cmd+B"]}])",
       R"([{"command":"a","keys":[" "]},{"command":"b","keys":["Cmd+B"]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Overrides o;
    for (const auto& [k, t] : c.entries) ASSERT_TRUE(o.insert(k, t));
    EXPECT_EQ(written(o), c.chosen);
    EXPECT_EQ(written(o, true), c.list);
    // Both forms must read back to the same set, whichever one the writer prefers.
    for (const bool list : {false, true}) {
      const Overrides back = read_text(written(o, list));
      EXPECT_EQ(back, o);
      EXPECT_TRUE(back.problems().empty());
    }
  }
}

// An empty view means no shortcut, while nullopt means the texts do not fit a single string. A
// blank text, here an em space, gets nullopt because written as a string it would read back as no
// shortcut.
TEST(OverridesWrite, SingleText) {
  const std::vector<std::string> none, one{"Cmd+A"}, blank{"\u2003"}, two{"Cmd+A", "Cmd+B"};
  EXPECT_EQ(overrides::single(none), std::optional<std::string_view>(""));
  EXPECT_EQ(overrides::single(one), std::optional<std::string_view>("Cmd+A"));
  EXPECT_EQ(overrides::single(blank), std::nullopt);
  EXPECT_EQ(overrides::single(two), std::nullopt);
}

// Texts of letters, blanks of several kinds, multi-byte characters and characters that need
// escaping, up to the byte limits.
rc::Gen<std::string> gen_text(std::size_t max_bytes) {
  return testing::gen_pieces({"a", "Z", "+", ":", " ", "\t", "\n", "\"", "\\", "\u00e9", "\u20ac", "\u3000",
                              "\U0001D11E", "Cmd+", "F1"},
                             max_bytes);
}

RC_GTEST_PROP(OverridesWrite, WhatIsWrittenReadsBackToEqualEntriesWithoutProblems, ()) {
  const auto raw = *rc::gen::container<std::vector<Entry>>(
      rc::gen::pair(gen_text(k_binding_key_bytes),
                    rc::gen::resize(k_max_bindings,
                                    rc::gen::container<std::vector<std::string>>(gen_text(k_binding_text_bytes)))));
  Overrides o;
  // Generated keys may repeat; a later insert then replaces the earlier texts, so the set can be
  // smaller than the raw list. The cut to k_max_bindings keeps insert from refusing a list that is
  // too long.
  for (const auto& [k, t] : raw) RC_ASSERT(o.insert(k, std::vector<std::string>(t.begin(), t.begin() + std::min(t.size(), k_max_bindings))));
  for (const bool list : {false, true}) {
    const std::string text = written(o, list);
    // Parsed here and not through read_text, because RC_ASSERT ends the generated case and lets
    // RapidCheck shrink it, which a gtest expectation would not do.
    const auto tree = base::json::parse(text);
    RC_ASSERT(tree.has_value());
    const Overrides back = Overrides::read(*tree);
    RC_ASSERT(back == o);
    // Needed beside the comparison above, which would pass even if reading had reported problems.
    RC_ASSERT(back.problems().empty());
  }
}

}  // namespace
}  // namespace vt::keymap
