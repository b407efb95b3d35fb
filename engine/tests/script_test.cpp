/*
 * Pins down how script text becomes steps, how references in parameters are replaced by earlier
 * results, and the exact wording of each failure. Tables of literal cases come first, since
 * callers see these messages as they stand. Two random tests follow: one feeds shuffled syntax
 * fragments through `parse` and then `resolve` and accepts only known errors, the other compares
 * `lookup` with the external `jq` program. Step results are passed in as a plain list whose
 * position is the step number.
 */
#include "base/json.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/utf8.h"
#include "engine/script.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::script {
namespace {

using base::json::Value;

// The text must be valid JSON, as the parse result is dereferenced unchecked. Use it for literals
// in the tests, not for text under test.
Value json(std::string_view text) { return *base::json::parse(text); }

// Element i of the array stands for the result of step i, so `$0` refers to the first element and
// `$last` to the final one.
Results results_of(std::string_view array) {
  Results out;
  for (const Value& v : json(array)) out.emplace_back(v);
  return out;
}

// The marker for success can't equal an expected message, so a text that wrongly parses shows up
// as an ordinary mismatch.
std::string error_of(std::string_view text) {
  auto parsed = parse(text);
  return parsed ? "(parsed)" : parsed.error();
}

// [SECTION] Parsing

TEST(ScriptParse, BothFormsGiveTheirSteps) {
  struct Case {
    const char* text;
    const char* steps;  // [[command, params], ...]
  };
  // The first character that isn't blank picks the form: `[` starts an array of steps, anything
  // else is read line by line. In a line, any run of blanks and `=` may separate command and
  // parameters, and a line that opens with `{` is a whole step object. Missing or null parameters
  // become an empty object, and a leading byte order mark is skipped.
  const Case cases[] = {
      {"", "[]"},
      {"  \n\t\n", "[]"},
      {"\xEF\xBB\xBF  a.b {\"x\": 1}", R"([["a.b", {"x": 1}]])"},
      {"a.b {\"x\": 1}", R"([["a.b", {"x": 1}]])"},
      {"a.b={\"x\": 1}", R"([["a.b", {"x": 1}]])"},
      {"a.b\t{\"x\": 1}", R"([["a.b", {"x": 1}]])"},
      {"a.b = =\t {\"x\": 1}  ", R"([["a.b", {"x": 1}]])"},
      {"a.b", R"([["a.b", {}]])"},
      {"a.b   ", R"([["a.b", {}]])"},
      // The line form takes any JSON value as written.
      {"a.b [1, 2]\nc.d 7\ne.f \"s\"", R"([["a.b", [1, 2]], ["c.d", 7], ["e.f", "s"]])"},
      {"# note\n// note\n\r\na.b {}\r\n{\"command\": \"c.d\", \"params\": {\"y\": 2}}\r\n",
       R"([["a.b", {}], ["c.d", {"y": 2}]])"},
      {"{\"command\": \"c.d\", \"params\": null}", R"([["c.d", {}]])"},
      {R"([{"command": "a.b"}, {"command": "c.d", "params": {"z": [1]}}])", R"([["a.b", {}], ["c.d", {"z": [1]}]])"},
      {"  []  ", "[]"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    const Value want = json(c.steps);
    // Must stop the test on a mismatch, because the loop below indexes the parsed steps by the
    // expected count.
    ASSERT_EQ(parsed->size(), want.size()) << c.text;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ((*parsed)[i].command, want[i][0].get<std::string>()) << c.text;
      EXPECT_EQ(*(*parsed)[i].params, want[i][1]) << c.text;
    }
  }
}

TEST(ScriptParse, ErrorsNameTheStepOrLine) {
  // Taken from the reader at run time, so the test fixes the prefix our parser adds and not the
  // reader's wording. That `a.b {` ends in this same message shows the parameters are parsed as a
  // text of their own.
  const std::string json_error = base::json::parse("{").error().message;
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"[1,", "script: " + base::json::parse("[1,").error().message},
      {"[1] x", "script: " + base::json::parse("[1] x").error().message},
      {R"([{"command": "a"}, {"params": {}}])", "step 1: missing `command`"},
      {R"([{"command": ""}])", "step 0: missing `command`"},
      {R"([{"command": 5}])", "step 0: missing `command`"},
      {R"([7])", "step 0: missing `command`"},
      {R"([{"command": "a", "params": [1]}])", "step 0: `params` must be an object"},
      {R"([{"command": "a", "params": 0}])", "step 0: `params` must be an object"},
      // Comment lines count: the bad line is the third.
      {"# one\n// two\na.b {", "line 3: " + json_error},
      {"a.b {}\n\n{\"params\": {}}", "line 3: missing `command`"},
      {"{\"command\": \"a\", \"params\": \"x\"}", "line 1: `params` must be an object"},
      {"{", "line 1: " + json_error},
      {"= {}", "line 1: missing `command`"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
  // Only the prefix is compared, since the reader's message for trailing text is not fixed here.
  EXPECT_EQ(error_of("{\"command\": \"a\"} x").substr(0, 8), "line 1: ");
}

TEST(ScriptParse, DeepNestingIsRefusedByTheReader) {
  // At 100000 levels, a reader that recursed without a limit would risk running out of stack. Both
  // forms must answer with an ordinary error instead.
  const std::string deep = "a.b " + std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(error_of(deep).substr(0, 8), "line 1: ");
  EXPECT_EQ(error_of(std::string(100000, '[')).substr(0, 8), "script: ");
}

// [SECTION] References

TEST(ScriptReferences, WholeValuesTemplatesAndLiterals) {
  const Results results = results_of(R"([{"ids": [7], "name": "box"}, 2.5, "s"])");
  struct Case {
    const char* param;
    const char* want;
  };
  // A string that is nothing but a reference takes the value with its type: `$0.ids.0` gives the
  // number 7. Inside `${...}` the value becomes text, strings without their quotes and the rest as
  // JSON. `$$` stands for one dollar sign, so `$$${1}$` reads as `$`, then 2.5, then a lone `$`
  // that stays. Object keys are left alone.
  const Case cases[] = {
      {R"("$0.ids.0")", "7"},
      {R"("$0.ids")", "[7]"},
      {R"("$0")", R"({"ids": [7], "name": "box"})"},
      {R"("$last")", R"("s")"},
      {R"("$1")", "2.5"},
      {R"("id ${0.ids.0}!")", R"("id 7!")"},
      {R"("${0.ids}")", R"("[7]")"},
      {R"("${0.name}/${last}")", R"("box/s")"},
      {R"("${+1}")", R"("2.5")"},
      {R"("$$5")", R"("$5")"},
      {R"("$ 5")", R"("$ 5")"},
      {R"("a $ b")", R"("a $ b")"},
      {R"("$$${1}$")", R"("$2.5$")"},
      // Not of the whole-value shape: text, left alone.
      {R"("$+1")", R"("$+1")"},
      {R"("$0.")", R"("$0.")"},
      {R"("$0..ids")", R"("$0..ids")"},
      {R"("$0.i d")", R"("$0.i d")"},
      {R"("$x")", R"("$x")"},
      {R"("$")", R"("$")"},
      {R"({"$0": ["$0.ids.0", {"k": "$last"}], "n": 1, "b": true, "z": null})",
       R"({"$0": [7, {"k": "s"}], "n": 1, "b": true, "z": null})"},
  };
  for (const Case& c : cases) {
    auto resolved = resolve(json(c.param), results);
    ASSERT_TRUE(resolved) << c.param << ": " << resolved.error();
    EXPECT_EQ(*resolved, json(c.want)) << c.param;
  }
}

TEST(ScriptReferences, FailuresAndTheirTexts) {
  const Results none;
  const Results one = results_of(R"([{"ids": [7]}])");
  struct Case {
    // A reference, so the lists must outlive the table; both are locals declared above it.
    const Results& results;
    const char* param;
    std::string message;
  };
  // The second long step number is 2^64, which would wrap to 0 in 64 bits and silently find step
  // 0. It must be reported as not run, digits unchanged. Messages drop the braces of a template,
  // and a failed path shows the value it had reached: `$0.ids.0.x` stops at 7, not at the whole
  // result.
  const Case cases[] = {
      {none, R"("$last")", "`$last` before any step"},
      {none, R"("${last.x}")", "`$last` before any step"},
      {one, R"("$2")", "`$2`: step 2 hasn't run (only 1 have)"},
      {one, R"("${1.ids}")", "`$1.ids`: step 1 hasn't run (only 1 have)"},
      // Past 64 bits: simply not run, reported as written.
      {one, R"("$99999999999999999999999")", "`$99999999999999999999999`: step 99999999999999999999999 hasn't run (only 1 have)"},
      {one, R"("${18446744073709551616}")", "`$18446744073709551616`: step 18446744073709551616 hasn't run (only 1 have)"},
      {one, R"("${}")", "bad reference `$`"},
      {one, R"("${+}")", "bad reference `$+`"},
      {one, R"("${-1}")", "bad reference `$-1`"},
      {one, R"("${x.y}")", "bad reference `$x.y`"},
      {one, R"("$0.ids.1")", "`$0.ids.1`: no `1` in [7]"},
      {one, R"("$0.ids.a")", "`$0.ids.a`: no `a` in [7]"},
      {one, R"("$0.nope")", R"(`$0.nope`: no `nope` in {"ids":[7]})"},
      {one, R"("$0.ids.0.x")", "`$0.ids.0.x`: no `x` in 7"},
      {one, R"("${0.ids.99999999999999999999}")", "`$0.ids.99999999999999999999`: no `99999999999999999999` in [7]"},
      {one, R"("a ${0")", R"(unclosed `${` in "a ${0")"},
      {one, R"(["ok", {"k": "\"${"}])", R"(unclosed `${` in "\"${")"},
  };
  for (const Case& c : cases) {
    // An unclosed template deep inside an array or object must fail the whole call, not just leave
    // that string as it was.
    auto resolved = resolve(json(c.param), c.results);
    ASSERT_FALSE(resolved) << c.param;
    EXPECT_EQ(resolved.error(), c.message) << c.param;
  }
}

TEST(ScriptReferences, LongValuesAreCutOnACharacterBoundary) {
  Results results;
  std::string s;
  // Gives 180 bytes, well past the limit of 120. The two bytes `["` in front shift the characters
  // so that the limit falls inside one of them.
  for (int i = 0; i < 60; ++i) s += "\u20AC";  // three bytes each
  results.emplace_back(Value::array({s}));
  // `lookup` takes the reference without its dollar sign, while its messages add it again.
  auto failed = lookup("0.k", results);
  ASSERT_FALSE(failed);
  const std::string prefix = "`$0.k`: no `k` in ";
  ASSERT_EQ(failed.error().substr(0, prefix.size()), prefix);
  const std::string shown = failed.error().substr(prefix.size());
  // `["` then whole euro signs up to byte 120: 2 + 39 × 3 = 119.
  EXPECT_EQ(shown, "[\"" + s.substr(0, 39 * 3) + "…");
  EXPECT_TRUE(base::utf8::is_valid(failed.error()));

  Results short_value;
  short_value.emplace_back(Value(std::string(118, 'a')));  // 120 bytes with its quotes: not cut
  EXPECT_EQ(lookup("0.k", short_value).error(), "`$0.k`: no `k` in \"" + std::string(118, 'a') + "\"");
  // With quotes this is 121 bytes, one too many. The first 120 are the opening quote and the 119
  // letters, so only the closing quote gives way to the ellipsis.
  short_value[0] = Value(std::string(119, 'a'));
  EXPECT_EQ(lookup("0.k", short_value).error(), "`$0.k`: no `k` in \"" + std::string(119, 'a') + "…");
}

// [SECTION] Random texts: only the listed errors, never a crash

bool listed_parse_error(const std::string& m) {
  return m.starts_with("script: ") || m.starts_with("step ") || m.starts_with("line ");
}

// Each alternative matches one family of messages in the table above. A new kind of error from
// `resolve` has to be added here or the random test fails.
bool listed_reference_error(const std::string& m) {
  return m == "`$last` before any step" || m.starts_with("bad reference `$") || m.find("hasn't run (only ") != std::string::npos ||
         (m.starts_with("`$") && m.find("`: no `") != std::string::npos) || m.starts_with("unclosed `${` in \"");
}

RC_GTEST_PROP(ScriptRandom, ParseAndResolveFailOnlyAsListed, ()) {
  // Whole tokens rather than random bytes, so that many texts get past the first character. Among
  // them are half-open templates, a number too large for 64 bits and a byte that is not valid
  // UTF-8.
  static const std::vector<std::string> pieces = {
      "$",   "{",    "}",  "${",   "$$",    "last", "0",  "1",   "+",  ".",     "ids",    "\n",   "\r\n", "#",
      "//",  "=",    " ",  "\t",   "[",     "]",    "\"", ":",   ",",  "a.b",   "\"${0", "\"$0.", "\\",   "é",
      "\xEF\xBB\xBF", "{\"command\":", "\"params\":", "null", "7", "99999999999999999999999", "\xFF", "€"};
  // Draws indexes into the list, not strings, so a failing case can shrink towards fewer and
  // earlier pieces.
  const auto parts = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, pieces.size()));
  std::string text;
  for (std::size_t k : parts) text += pieces[k];
  const Results results = results_of(R"([{"ids": [7, {"a": "x"}]}, [1, 2], "s"])");
  auto steps = parse(text);
  if (!steps) {
    RC_ASSERT(listed_parse_error(steps.error()));
    // A listed error is a pass; there are no steps left to resolve.
    return;
  }
  for (const Step& step : *steps) {
    RC_ASSERT(!step.command.empty());
    auto resolved = resolve(*step.params, results);
    if (!resolved) RC_ASSERT(listed_reference_error(resolved.error()));
  }
}

// [SECTION] `lookup` against jq

/// A random value without nulls (so that jq's null always means "not there"), integers below 2^53.
Value random_value(std::mt19937_64& rng, int depth) {
  static const char* keys[] = {"a", "b", "ids", "x-1", "_k", "0", "1"};
  // Values at depth 3 are restricted to the first three kinds, which hold nothing, so the
  // recursion ends there.
  const int kind = static_cast<int>(rng() % (depth > 2 ? 3 : 5));
  switch (kind) {
    // Ranges from -2^52 to 2^52 - 1. A double holds each of these exactly, so a reader that keeps
    // numbers as doubles loses nothing.
    case 0: return static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 53)) - (std::int64_t{1} << 52);
    case 1: return std::string(keys[rng() % 7]);
    case 2: return rng() % 2 == 0;
    case 3: {
      Value a = Value::array();
      for (std::uint64_t n = rng() % 4; n > 0; --n) a.push_back(random_value(rng, depth + 1));
      return a;
    }
    default: {
      Value o = Value::object();
      // A key drawn twice overwrites the earlier value, so the object may end up with fewer than
      // `n` members.
      for (std::uint64_t n = rng() % 4; n > 0; --n) o[keys[rng() % 7]] = random_value(rng, depth + 1);
      return o;
    }
  }
}

std::string run_jq(const std::filesystem::path& program, const std::filesystem::path& input) {
  // Error output is merged into the answer. If `jq` is absent or rejects the program, its
  // complaint fails to parse as JSON and is then shown by the assertion in the test.
  return kit::command_output("jq -c -f '" + program.string() + "' '" + input.string() + "' 2>&1");
}

TEST(ScriptLookup, AgreesWithJq) {
  // The fixed seed makes the same 400 cases come up on every run, so a failure can be repeated.
  std::mt19937_64 rng(20261219);
  static const char* segments[] = {"a", "b", "ids", "x-1", "_k", "0", "1", "2", "+0", "01"};
  struct Case {
    std::string reference;
    std::string filter;
  };
  // All cases go into one input array and one program, so `jq` is started once instead of 400
  // times.
  Value inputs = Value::array();
  std::vector<Results> all_results;
  std::vector<Case> cases;
  std::string program = "[";
  for (int c = 0; c < 400; ++c) {
    Results results;
    Value array = Value::array();
    for (std::uint64_t n = rng() % 4; n > 0; --n) {
      Value v = random_value(rng, 0);
      // The copy must be made before the move on the next line empties `v`.
      array.push_back(v);
      results.emplace_back(std::move(v));
    }
    // Heads 0 to 3 name a step and 4 means `last`. With at most three results, and sometimes none,
    // a good share of the references point at steps that don't exist.
    const std::uint64_t head = rng() % 5;
    std::string reference = head == 4 ? "last" : std::to_string(head);
    std::string filter = head == 4 ? ".[-1]" : ".[" + std::to_string(head) + "]";
    for (std::uint64_t n = rng() % 4; n > 0; --n) {
      const std::string segment = segments[rng() % 10];
      reference += "." + segment;
      // A digit segment indexes an array and keys an object; "+0" and "01" are array indexes too.
      const bool digits = segment.find_first_not_of("+0123456789") == std::string::npos;
      std::string quoted;
      base::json::append_quoted(quoted, segment);
      // `std::stoi` turns "+0" into 0 and "01" into 1 for arrays, while objects are asked for the
      // text as written. For the segment "01", `[5, 6]` gives 6, but an object with the key "1"
      // gives nothing.
      filter += digits ? " | (if type == \"array\" then .[" + std::to_string(std::stoi(segment)) + "] else .[" + quoted + "] end)"
                       : " | .[" + quoted + "]";
    }
    // Each case has its own `try`, so a type error such as a name used on an array spoils that one
    // answer and not the whole program. The marker can't be mistaken for data, as random strings
    // come from the short key list.
    program += std::string(c ? ", " : "") + "(.[" + std::to_string(c) + "] | try (" + filter + ") catch \"__fails__\")";
    inputs.push_back(std::move(array));
    all_results.push_back(std::move(results));
    cases.push_back({reference, filter});
  }
  program += "]";
  // The process id keeps test runs that go on at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt_script_jq_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of the statement, so the program is fully written
  // before `jq` reads it.
  std::ofstream(dir / "program.jq") << program;
  std::ofstream(dir / "input.json") << base::json::dump(inputs, base::json::Style::compact);
  const std::string out = run_jq(dir / "program.jq", dir / "input.json");
  // Done before the first assertion, since a failing ASSERT would return and leave the directory
  // behind.
  std::filesystem::remove_all(dir);
  auto answers = base::json::parse(out);
  ASSERT_TRUE(answers && answers->is_array()) << "jq did not answer: " << out.substr(0, 300);
  ASSERT_EQ(answers->size(), cases.size());
  std::size_t found = 0;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Value& want = (*answers)[c];
    auto got = lookup(cases[c].reference, all_results[c]);
    // As the inputs contain no nulls, a null answer can only mean that the path leads nowhere,
    // which `lookup` must report as an error.
    if (want.is_null() || want == "__fails__") {
      EXPECT_FALSE(got) << cases[c].reference << " in " << base::json::dump(inputs[c], base::json::Style::compact);
    } else {
      ++found;
      ASSERT_TRUE(got) << cases[c].reference << ": " << got.error();
      EXPECT_EQ(*got, want) << cases[c].reference << " (jq " << cases[c].filter << ")";
    }
  }
  // Both sides of the comparison were exercised.
  EXPECT_GT(found, 40u);
  EXPECT_LT(found, cases.size() - 40);
}

}  // namespace
}  // namespace vt::engine::script
