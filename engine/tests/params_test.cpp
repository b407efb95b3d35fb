/*
 * Tests how a command's parameter names are read out of its description text, how unknown keys are
 * refused, and the edit distance whose behaviour the suggestions follow. A small registry of
 * made-up commands feeds the name, refusal and reference tests, so expected lists and messages
 * depend on the wording and order of those descriptions. The distance tests instead run a Python
 * program that prints text pairs with reference results, which are decoded here and compared row
 * by row. A hand-written table covers a few distances without Python.
 */
#include "base/json.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "engine/cmd/params.h"

namespace vt::engine::cmd::params {
namespace {

using base::json::Value;

// The `x.` entries each hold one reading problem: a description that refers to itself, a reference
// that names no command, one that leads to the open-ended `type.char`, an entry that starts with
// no name, separators inside quotes, and one reference naming two commands. Changing a text here
// changes the expectations below.
std::vector<CommandSpec> specs() {
  // The views point at string literals, which live for the whole run, so the specs can outlast
  // this function.
  const auto spec = [](std::string_view id, std::string_view params) { return CommandSpec{.id = id, .params = params}; };
  return {
      spec("edit.stepAndRepeat", "{count?: 1..1000, dx?, dy?, rows?, columns?, ids?} — repeats the selection"),
      spec("snippet.place", "{path | base64, spread?, x?, y?}"),
      spec("object.gradient", "{kind?: linear|radial, stops?: [{offset, color}], angle?: degrees}"),
      spec("swatch.create", "{name, color: [c, m, y, k], model?} | {name, gradient: {kind, stops}}"),
      spec("file.new", "{preset?, width?: pt, height?: pt, pages?: 1..9999} → the new document's index"),
      spec("file.savePreset", "{name, …the settings as file.new}"),
      spec("document.preferences", "{horizontalUnits?: points|picas|inches, verticalUnits?: points|picas, "
                                   "keyboardIncrement?: pt}"),
      spec("type.char", "{…any character attribute}"),
      spec("x.empty", "{} — takes nothing"),
      spec("x.cycle", "{a?, …more as x.cycle}"),
      spec("x.unnamed", "{a?, …see the manual}"),
      spec("x.exempt", "{a?, …the attributes of type.char}"),
      spec("x.unreadable", "{a?, (why) b}"),
      spec("x.quoted", "{mode?: \"a,b|c}\" or `d,e}`, other?}"),
      spec("x.two", "{a?, …as file.new and the size of snippet.place}"),
  };
}

// Built on the first call and shared by the tests; the spec pointers and id views taken from it
// stay usable because it lives until the program ends.
const Registry& registry() {
  static const Registry r(specs());
  return r;
}

std::vector<std::string> names_of(std::string_view id) {
  return accepted(registry(), registry().find(id)->params).value_or(std::vector<std::string>{"<none>"});
}

// The params must be valid JSON, since the parse result is used unchecked. Acceptance becomes
// "ok", so one string comparison covers both outcomes.
std::string refusal(std::string_view id, const char* params) {
  const auto r = check_params(registry(), id, *base::json::parse(params));
  return r ? std::string("ok") : r.error().text();
}

TEST(ParamKeys, NamesReadFromTheText) {
  using V = std::vector<std::string>;
  // A documented `ids` also admits `id`, appended after the written names; the range `1..1000`
  // adds nothing.
  EXPECT_EQ(names_of("edit.stepAndRepeat"), (V{"count", "dx", "dy", "rows", "columns", "ids", "id"}));
  // Both sides of `path | base64` count, and `path` brings `pathBytes` along although the text
  // doesn't mention it.
  EXPECT_EQ(names_of("snippet.place"), (V{"path", "base64", "spread", "x", "y", "pathBytes"}));
  // Names nested in a value's description, here `offset` and `color`, are not parameters of the
  // command.
  EXPECT_EQ(names_of("object.gradient"), (V{"kind", "stops", "angle"}));
  // Alternative objects are joined in order without removing duplicates, so `name` appears twice.
  EXPECT_EQ(names_of("swatch.create"), (V{"name", "color", "model", "name", "gradient"}));
  EXPECT_EQ(names_of("document.preferences"), (V{"horizontalUnits", "verticalUnits", "keyboardIncrement"}));
  EXPECT_EQ(names_of("file.savePreset"), (V{"name", "preset", "width", "height", "pages"}));
  // One reference may pull in several commands: `a`, then the four names of `file.new`, then the
  // six of `snippet.place` including its added `pathBytes`.
  EXPECT_EQ(names_of("x.two"),
            (V{"a", "preset", "width", "height", "pages", "path", "base64", "spread", "x", "y", "pathBytes"}));
  EXPECT_EQ(names_of("x.quoted"), (V{"mode", "other"}));
  EXPECT_EQ(names_of("x.empty"), V{});
  // One unreadable part gives up the whole list, even where `a` was read, because a partial list
  // would refuse valid keys.
  for (const char* unchecked : {"x.cycle", "x.unnamed", "x.exempt", "x.unreadable"})
    EXPECT_EQ(names_of(unchecked), V{"<none>"}) << unchecked;
}

TEST(ParamKeys, TextReaderPieces) {
  // Empty text yields one empty piece, not zero pieces; likewise a trailing separator leaves an
  // empty last piece, and spaces around pieces are kept.
  EXPECT_EQ(split_top("", ','), std::vector<std::string_view>{""});
  EXPECT_EQ(split_top("a, (b, c), [d, {e, f}], \"g, h\" ,", ','),
            (std::vector<std::string_view>{"a", " (b, c)", " [d, {e, f}]", " \"g, h\" ", ""}));
  // Closing brackets never go below the top level, and kinds are not matched.
  EXPECT_EQ(split_top("a), b (c], d", ','), (std::vector<std::string_view>{"a)", " b (c]", " d"}));
  EXPECT_EQ(object_body("x {a}").error(), "the description doesn't start with the params object `{…}`");
  EXPECT_EQ(object_body("{a, [b}").error(), "the params object `{…}` isn't closed");
  // The object ends at the bracket that brings the depth back to zero, whatever its kind: `{`
  // gives 1, `(` 2, `)` 1, and `]` 0, so the rest begins at ` c}`.
  const auto body = object_body("{a, (b)] c} rest");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->body, "a, (b)");
  EXPECT_EQ(body->rest, " c} rest");
  EXPECT_EQ(doc_keys("{a?, (why) b}").error(), "`(why) b` doesn't start with a parameter name");
  EXPECT_EQ(doc_keys("{a, {b} or {c}").error(), "the params object `{…}` isn't closed");
  // The message quotes at most 60 characters of a bad entry, so 70 are cut.
  const std::string long_entry = "{" + std::string(70, '#') + "}";
  EXPECT_EQ(doc_keys(long_entry).error(), fmt::format("`{}` doesn't start with a parameter name", std::string(60, '#')));
  // A reference is kept as text without its ellipsis, and names after it are still read. `or {c}`
  // continues the alternatives, while `{d}` behind free text is ignored.
  const auto keys = doc_keys("{a?, …the size as x.y, b} or {c} then free text {d}");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(keys->references, std::vector<std::string>{"the size as x.y"});
  for (auto [text, key] : {std::pair{"a", true}, {"_a9", true}, {"9a", false}, {"", false}, {"a-b", false}, {"é", false}})
    EXPECT_EQ(is_key(text), key) << text;
}

TEST(ParamKeys, Refusals) {
  struct Case {
    std::string_view id;
    const char* params;
    std::string expected;
  };
  const auto unknown = [](const char* key, const char* rest) {
    return fmt::format("invalid parameters for `{}`: unknown parameter `{}`; {}", "edit.stepAndRepeat", key, rest);
  };
  // `colmn` and `cloumn` are both two edits from `columns`, but only the six-character key may go
  // that far. Params that aren't an object, unknown commands and commands without a readable list
  // all pass, and keys inside a value such as `gradient` are not looked at.
  const std::vector<Case> cases = {
      {"edit.stepAndRepeat", R"({"rows": 2, "id": 3, "ids": []})", "ok"},
      {"edit.stepAndRepeat", R"({"rwos": 2})", unknown("rwos", "did you mean `rows`?")},
      {"edit.stepAndRepeat", R"({"ROWS": 2})", unknown("ROWS", "did you mean `rows`?")},
      {"edit.stepAndRepeat", R"({"zzzz": 2})", unknown("zzzz", "the command takes: count, dx, dy, rows, columns, ids, id")},
      // One- and two-character keys: a suggestion at distance 1 only.
      {"edit.stepAndRepeat", R"({"d": 1})", unknown("d", "did you mean `dx`?")},
      {"edit.stepAndRepeat", R"({"q": 1})", unknown("q", "the command takes: count, dx, dy, rows, columns, ids, id")},
      {"edit.stepAndRepeat", R"({"zz": 1})", unknown("zz", "the command takes: count, dx, dy, rows, columns, ids, id")},
      // Five characters: still one; six: two.
      {"edit.stepAndRepeat", R"({"colmn": 1})", unknown("colmn", "the command takes: count, dx, dy, rows, columns, ids, id")},
      {"edit.stepAndRepeat", R"({"colums": 1})", unknown("colums", "did you mean `columns`?")},
      {"edit.stepAndRepeat", R"({"cloumn": 1})", unknown("cloumn", "did you mean `columns`?")},
      {"edit.stepAndRepeat", R"({"cxxxnt": 1})", unknown("cxxxnt", "the command takes: count, dx, dy, rows, columns, ids, id")},
      // The first unknown key in byte order; ties go to the name first in byte order.
      {"edit.stepAndRepeat", R"({"zz": 1, "Zz": 1, "rows": 1})", unknown("Zz", "the command takes: count, dx, dy, rows, columns, ids, id")},
      {"edit.stepAndRepeat", R"({"dz": 1})", unknown("dz", "did you mean `dx`?")},
      {"x.empty", R"({"a": 1})", "invalid parameters for `x.empty`: unknown parameter `a`; the command takes no parameters"},
      {"x.empty", R"({})", "ok"},
      {"x.empty", R"([1, 2])", "ok"},
      {"x.empty", R"("a")", "ok"},
      {"snippet.place", R"({"base64": "", "x": 1})", "ok"},
      {"object.gradient", R"({"linear": 1})",
       "invalid parameters for `object.gradient`: unknown parameter `linear`; the command takes: kind, stops, angle"},
      {"swatch.create", R"({"gradient": {"anything": 1}, "model": 1})", "ok"},
      {"file.savePreset", R"({"name": "a", "pages": 2})", "ok"},
      {"file.savePreset", R"({"page": 2})",
       "invalid parameters for `file.savePreset`: unknown parameter `page`; did you mean `pages`?"},
      {"type.char", R"({"anything": 1})", "ok"},
      {"x.cycle", R"({"anything": 1})", "ok"},
      {"no.such", R"({"anything": 1})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.id, c.params), c.expected) << c.id << " " << c.params;
}

// The key is 1,048,576 bytes long, so a full distance table against each name would be large. It
// is far from every name, so the answer must be the list, not a suggestion.
TEST(ParamKeys, AHugeKeyCostsNoTable) {
  const std::string key(1 << 20, 'r');
  const Value params = {{key, 1}};
  const auto r = check_params(registry(), "edit.stepAndRepeat", params);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().ends_with("the command takes: count, dx, dy, rows, columns, ids, id"));
}

TEST(ParamKeys, NamedCommands) {
  // Collects ids in the order the reference mentions them. An id counts after "as" or "of", with
  // surrounding brackets, backticks or a final full stop ignored; after "like", or before "as", it
  // doesn't.
  const auto ids = [](std::string_view reference) {
    std::vector<std::string_view> out;
    for (const CommandSpec* s : named_commands(registry(), reference)) out.push_back(s->id);
    return out;
  };
  EXPECT_EQ(ids("the settings as file.new."), std::vector<std::string_view>{"file.new"});
  EXPECT_EQ(ids("the settings of (file.new), as `snippet.place`"),
            (std::vector<std::string_view>{"file.new", "snippet.place"}));
  EXPECT_EQ(ids("file.new as well"), std::vector<std::string_view>{});
  EXPECT_EQ(ids("like file.new"), std::vector<std::string_view>{});
}

// [SECTION] The edit distance against other implementations

using test_tools::python_lines;

// Turns two digits into one byte, so `c3a9` becomes the two bytes of "é". An odd last digit is
// dropped, and a pair that doesn't start with a hex digit makes `std::stoi` throw.
std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(k, 2)), nullptr, 16));
  return out;
}

/// Each line: the two texts as hex of their UTF-8, then the numbers the program computed.
std::vector<std::vector<std::string>> fields(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : lines) {
    std::vector<std::string> f;
    std::istringstream in(line);
    // Splitting on whitespace can't show an empty field, which is why the programs print `-` for
    // an empty text; otherwise the numbers would slip into the wrong column.
    for (std::string w; in >> w;) f.push_back(w);
    out.push_back(std::move(f));
  }
  return out;
}

// Random pairs over a small alphabet (ASCII capitals fold, "É" and "é" do not, "ß" is two bytes)
// so that swaps, repeats and near misses are common.
constexpr const char* k_pairs = R"PY(
import random
random.seed(20261219)
alphabet = ["a", "b", "c", "A", "B", "é", "É", "ß"]
def word():
    return "".join(random.choice(alphabet) for _ in range(random.randint(0, 7)))
def fold(s):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in s)
pairs = [(word(), word()) for _ in range(1500)] + [("ca", "abc"), ("", ""), ("ab", "ba")]
def hexed(s):
    return s.encode("utf-8").hex() or "-"
)PY";

// The program prints the texts unfolded but computes on folded ones, so `distance` must fold ASCII
// capitals itself. Python counts code points, so "ß" against "" must give 1 although it is two
// bytes.
TEST(Distance, MatchesABruteForceOptimalStringAlignment) {
  const std::string program = std::string(k_pairs) + R"PY(
def osa(a, b):
    # Every edit script where no character is edited twice: the classic recurrence, memoised.
    from functools import lru_cache
    @lru_cache(maxsize=None)
    def d(i, j):
        if i == 0: return j
        if j == 0: return i
        best = min(d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + (a[i - 1] != b[j - 1]))
        if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
            best = min(best, d(i - 2, j - 2) + 1)
        return best
    return d(len(a), len(b))
for a, b in pairs:
    print(hexed(a), hexed(b), osa(fold(a), fold(b)))
)PY";
  const auto rows = fields(python_lines(program));
  // 1500 random pairs plus three fixed ones. Without this check, a run that printed nothing would
  // pass the loop with no comparison made.
  ASSERT_EQ(rows.size(), 1503u) << "/usr/bin/python3 did not run";
  for (const auto& r : rows) {
    const std::string a = r[0] == "-" ? "" : from_hex(r[0]), b = r[1] == "-" ? "" : from_hex(r[1]);
    ASSERT_EQ(distance(a, b), std::stoul(r[2])) << a << " / " << b;
    // The distance must not depend on the order of its arguments.
    ASSERT_EQ(distance(b, a), std::stoul(r[2])) << b << " / " << a;
  }
}

// Optimal string alignment allows swaps, so it never exceeds Levenshtein, but it can't edit a
// swapped pair again, so it never falls below unrestricted Damerau–Levenshtein. The texts are
// already folded when printed here.
TEST(Distance, LiesBetweenJellyfishsDamerauLevenshteinAndLevenshtein) {
  const std::string program = std::string(k_pairs) + R"PY(
import jellyfish
for a, b in pairs:
    a, b = fold(a), fold(b)
    print(hexed(a), hexed(b), jellyfish.damerau_levenshtein_distance(a, b), jellyfish.levenshtein_distance(a, b))
)PY";
  const auto rows = fields(python_lines(program));
  ASSERT_EQ(rows.size(), 1503u) << "python3-jellyfish did not run";
  // Count the pairs where each bound is strict; if both stayed zero, the test couldn't tell the
  // three distances apart.
  std::size_t strictly_above_dl = 0, strictly_below_lev = 0;
  for (const auto& r : rows) {
    const std::string a = r[0] == "-" ? "" : from_hex(r[0]), b = r[1] == "-" ? "" : from_hex(r[1]);
    const std::size_t d = distance(a, b), dl = std::stoul(r[2]), lev = std::stoul(r[3]);
    ASSERT_LE(dl, d) << a << " / " << b;
    ASSERT_LE(d, lev) << a << " / " << b;
    strictly_above_dl += d > dl;
    strictly_below_lev += d < lev;
  }
  // The oracle tells the three apart: adjacent swaps are cheaper than in Levenshtein, and a swap
  // followed by an insertion between the two is dearer than in Damerau–Levenshtein.
  EXPECT_GT(strictly_below_lev, 0u);
  EXPECT_GT(strictly_above_dl, 0u);
  // Unrestricted, "ca" becomes "ac" and then "abc" in two edits; here the insertion may not split
  // the swapped pair, so it takes three.
  EXPECT_EQ(distance("ca", "abc"), 3u);
}

TEST(Distance, Table) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t d;
  };
  // "ROWS" costs 0 because ASCII case folds, "é" to "É" costs 1 because other letters don't, and
  // "éa" to "aé" is one swap of whole characters, not of bytes.
  for (const Case& c : std::vector<Case>{{"rows", "rwos", 1}, {"ROWS", "rows", 0}, {"", "abc", 3}, {"ab", "ba", 1},
                                         {"abc", "ca", 3}, {"é", "É", 1}, {"éa", "aé", 1}, {"kitten", "sitting", 3}})
    EXPECT_EQ(distance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace vt::engine::cmd::params
