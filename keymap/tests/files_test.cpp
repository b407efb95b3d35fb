/*
 * These tests check how shortcut sets turn into text and back: one set as a shareable file, and
 * the whole collection as a stored value. Export tests compare exact bytes, then hold the writer
 * against Python's json module. Import tests run a table of broken and valid files, in which a
 * refusal must leave the collection as it was. The stored value is read leniently instead, with
 * what was dropped recorded as problems. Property tests close both loops by writing generated
 * sets, reading them back and asking for equality without problems.
 */
#include "keymap/files.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "keymap/limits.h"
#include "keymap/tests/generators.h"
#include "keymap/tests/print.h"
#include "keymap/tests/profiles_kit.h"

namespace vt::keymap {

namespace {

using testing::default_only;
using testing::edited;
using testing::profiles_from;
using K = ProfileError::Kind;
namespace sp = set_problem;

// [SECTION] Export

TEST(SetFileExport, TheDefaultSetWithTwoOverridesIsWrittenByteForByte) {
  // The collection itself is empty, so the export has to find the set among the built-ins passed
  // in.
  const std::vector<BuiltinSet> builtins = {{"Default", edited()}};
  const auto text = Profiles().export_file("Default", builtins);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text,
            "{\n"
            "  \"format\": \"plait-keymap\",\n"
            "  \"name\": \"Default\",\n"
            "  \"overrides\": {\n"
            "    \"app.bold\": \"Cmd+Shift+B\",\n"
            "    \"tools.pen\": \"\"\n"
            "  },\n"
            "  \"version\": 1\n"
            "}");
}

TEST(SetFileExport, EmptyOverridesAndTheListFormAreWrittenAsShown) {
  // Empty overrides stay on one line as "{}". `exported_at` counts on this shape when it takes two
  // bytes off the size of an empty file.
  const auto empty = Profiles().export_file("Default", default_only());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty,
            "{\n  \"format\": \"plait-keymap\",\n  \"name\": \"Default\",\n  \"overrides\": {},\n  \"version\": 1\n}");
  // One entry with two texts and one without any: the list form, "command" before "keys".
  Profiles p = profiles_from(
      R"({"active": "Mine", "sets": [{"name": "Mine", "overrides": [
          {"command": "app.bold", "keys": ["Cmd+B", "Text: Cmd+Alt+B"]}, {"command": "view.zoom {\"level\":2}", "keys": []}]}]})");
  // The form is chosen for the whole set, not per entry: view.zoom has no keys and still becomes a
  // list item. Its JSON argument is part of the command text, so its quotes come out escaped.
  const auto list = p.export_file("Mine", default_only());
  ASSERT_TRUE(list);
  EXPECT_EQ(*list,
            "{\n"
            "  \"format\": \"plait-keymap\",\n"
            "  \"name\": \"Mine\",\n"
            "  \"overrides\": [\n"
            "    {\n"
            "      \"command\": \"app.bold\",\n"
            "      \"keys\": [\n"
            "        \"Cmd+B\",\n"
            "        \"Text: Cmd+Alt+B\"\n"
            "      ]\n"
            "    },\n"
            "    {\n"
            "      \"command\": \"view.zoom {\\\"level\\\":2}\",\n"
            "      \"keys\": []\n"
            "    }\n"
            "  ],\n"
            "  \"version\": 1\n"
            "}");
}

TEST(SetFileExport, FindsSetsExactlyAndChangesNothing) {
  const Profiles p = profiles_from(R"({"active": "DEFAULT", "sets": [{"name": "DEFAULT", "overrides": []}]})");
  const Profiles before = p;
  // "default" differs in case from both the user set "DEFAULT" and the built-in "Default", so a
  // lookup that ignored case would find one of them and fail here.
  EXPECT_EQ(p.export_file("default", default_only()), std::unexpected(ProfileError::of(K::NoSuchSet)));
  // A user set named like a built-in is exported as it is, not reconciled first.
  const auto text = p.export_file("DEFAULT", default_only());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"name\": \"DEFAULT\""), std::string::npos);
  EXPECT_EQ(p, before);
  // Reconciling would have renamed the set, because its name matches the built-in apart from case.
  // The key being unchanged shows that export worked on the collection as it stood.
  EXPECT_EQ(p.sets().begin()->first, "DEFAULT");
}

TEST(SetFileExport, IllFormedTextIsWrittenAsReplacementCharacters) {
  Overrides o;
  // The byte 0xff never occurs in UTF-8, and 0xc3 in the next entry starts a two-byte character
  // that never ends. Both inserts must succeed, so the replacement happens when the text is
  // written and not when the entry is stored.
  ASSERT_TRUE(o.insert("app.bold", {"Cmd+\xff"}));
  ASSERT_TRUE(o.insert("bad\xc3", {"X"}));
  const std::vector<BuiltinSet> builtins = {{"Odd", o}};
  const auto text = Profiles().export_file("Odd", builtins);
  ASSERT_TRUE(text);
  // Parsing the result shows that the file is still valid JSON. Keys and texts are treated alike:
  // each bad byte becomes one U+FFFD.
  const auto tree = base::json::parse(*text);
  ASSERT_TRUE(tree) << tree.error().message;
  EXPECT_EQ(tree->at("overrides").at("app.bold"), "Cmd+\uFFFD");
  EXPECT_EQ(tree->at("overrides").at("bad\uFFFD"), "X");
}

/// Overrides whose export is exactly `bytes` long: list-form entries of 16 texts, shortened from
/// the end until the text fits (each byte taken off a text takes one off the file).
Overrides exported_at(std::size_t bytes) {
  // The start is deliberately too big: 4000 entries of 16 texts of 128 bytes are 8,192,000 bytes
  // of text alone, about twice the 4 MiB asked for. The size then only has to be brought down,
  // never up.
  std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  for (int i = 0; i < 4000; ++i)
    entries.emplace_back(fmt::format("cmd.{:04}", i), std::vector<std::string>(16, std::string(128, 'k')));
  Overrides o;
  for (const auto& [k, t] : entries) EXPECT_TRUE(o.insert(k, t));
  // The file is a fixed frame around "{}" replaced by the overrides, each of their lines after the
  // first indented by two more blanks.
  const std::vector<BuiltinSet> frame = {{"S", Overrides()}};
  base::json::TextOut out;
  write_json(out, o);
  // Minus 2 removes the "{}" of the empty frame. Each newline in the overrides' own text starts a
  // line that sits two blanks deeper inside the file, so 10 newlines add 20 bytes.
  const std::size_t size = Profiles().export_file("S", frame)->size() - 2 + out.text().size() +
                           2 * static_cast<std::size_t>(std::ranges::count(out.text(), '\n'));
  // The subtraction is unsigned, so `bytes` must not be larger than the starting size.
  std::size_t excess = size - bytes;
  for (auto it = entries.rbegin(); it != entries.rend() && excess > 0; ++it)
    for (auto& t : it->second) {
      // A text keeps at least one byte, so one of 128 gives up at most 127. The last text touched
      // gives up just what is left, which makes the total exact to the byte.
      const std::size_t cut = std::min(excess, t.size() - 1);
      t.resize(t.size() - cut);
      excess -= cut;
    }
  // An excess left over would mean that all texts were down to one byte and the target was still
  // not reached.
  EXPECT_EQ(excess, 0u);
  // The same keys go in a second time. The shortened texts must replace the first ones, or the
  // size checked by the caller would not come out.
  for (const auto& [k, t] : entries) EXPECT_TRUE(o.insert(k, t));
  return o;
}

TEST(SetFileExport, RefusesAFileTheImporterWouldRefuse) {
  // 4,194,304 bytes are written and read back; one more is refused on both sides.
  for (const std::size_t bytes : {std::size_t{4'194'304}, std::size_t{4'194'305}}) {
    // The boundary is tested through both directions: the accepted file must also import as an
    // equal set, which keeps the writer's limit and the reader's limit from drifting apart.
    SCOPED_TRACE(bytes);
    const std::vector<BuiltinSet> builtins = {{"S", exported_at(bytes)}};
    const auto text = Profiles().export_file("S", builtins);
    Profiles into;
    if (bytes <= 4'194'304) {
      ASSERT_TRUE(text) << text.error().message();
      EXPECT_EQ(text->size(), bytes);
      // No built-ins are passed and the collection is empty, so the name cannot clash and must
      // come back as "S".
      ASSERT_EQ(into.import_file(*text, {}), "S");
      EXPECT_EQ(into.sets().at("S"), builtins[0].overrides);
    } else {
      EXPECT_EQ(text, std::unexpected(ProfileError::of(K::TooLarge)));
    }
  }
}

// [SECTION] Import

/// A file of exactly `bytes` bytes: a valid set padded with blanks.
std::string padded_file(std::size_t bytes) {
  std::string text = R"({"format": "plait-keymap", "name": "Big", "version": 1})";
  // The blanks go right after the opening brace, where JSON ignores them, so only the size
  // changes. `bytes` must be at least the length of the unpadded text.
  text.insert(1, bytes - text.size(), ' ');
  return text;
}

TEST(SetFileImport, ChecksInTheirOrder) {
  const std::string ok_head = R"("format": "plait-keymap", "version": 1)";
  // Puts the given members behind a valid format and version, so that a row fails or passes by
  // those members alone. The doubled braces are how fmt prints single ones.
  auto file = [&](std::string_view members) { return fmt::format("{{{}, {}}}", ok_head, members); };
  std::string deep = R"({"format": "plait-keymap", "version": 1, "overrides": )";
  // The brackets are balanced, so unlike the "cut short" row this text is complete.
  deep += std::string(200, '[') + std::string(200, ']') + "}";
  struct Row {
    const char* what;
    std::string text;
    std::string answer;  // the new set's name, or the error's text
    // Such a row starts from `testing::full()` instead of a collection with the single set "Set
    // 01".
    bool full = false;   // with 64 user sets
  };
  // Rows with two faults fix the order of the checks, since the answer names the one found first.
  // 4,194,305 letters are too large before they are not JSON; format "other" with version 2 fails
  // on the format; version 3 with unreadable overrides fails on the version; and a newer file is
  // reported as newer even when there is no room for another set. The version must be written as
  // an integer: 1.0 and 1E0 equal 1 and are still refused.
  const Row rows[] = {
      {"4 MiB exactly", padded_file(4'194'304), "Big"},
      {"4 MiB and a byte", padded_file(4'194'305), "shortcut set file too large"},
      {"8 MB and a byte", padded_file(8'388'609), "shortcut set file too large"},
      {"too large before not JSON", std::string(4'194'305, 'x'), "shortcut set file too large"},
      {"not JSON", "plait-keymap", "not a shortcut set file"},
      {"empty", "", "not a shortcut set file"},
      {"cut short", R"({"format": "plait-keymap")", "not a shortcut set file"},
      {"nested too deep", deep, "not a shortcut set file"},
      {"an array", R"([{"format": "plait-keymap"}])", "not a plait-keymap file"},
      {"no format", R"({"version": 1})", "not a plait-keymap file"},
      {"format in capitals", R"({"format": "PLAIT-KEYMAP", "version": 1})", "not a plait-keymap file"},
      {"format a number", R"({"format": 1, "version": 1})", "not a plait-keymap file"},
      {"format before version", R"({"format": "other", "version": 2})", "not a plait-keymap file"},
      {"version 2", R"({"format": "plait-keymap", "version": 2})",
       "shortcut set file version 2 is newer than this app reads"},
      {"the largest version", R"({"format": "plait-keymap", "version": 18446744073709551615})",
       "shortcut set file version 18446744073709551615 is newer than this app reads"},
      {"version 1.0", R"({"format": "plait-keymap", "version": 1.0})", "not a shortcut set file"},
      {"version 1E0", R"({"format": "plait-keymap", "version": 1E0})", "not a shortcut set file"},
      {"version 1E2", R"({"format": "plait-keymap", "version": 1E2})", "not a shortcut set file"},
      {"version 0", R"({"format": "plait-keymap", "version": 0})", "not a shortcut set file"},
      {"version -1", R"({"format": "plait-keymap", "version": -1})", "not a shortcut set file"},
      {"version a string", R"({"format": "plait-keymap", "version": "1"})", "not a shortcut set file"},
      {"version missing", R"({"format": "plait-keymap"})", "not a shortcut set file"},
      {"version repeated, the later counts", R"({"format": "plait-keymap", "version": 1, "version": 2})",
       "shortcut set file version 2 is newer than this app reads"},
      {"version before overrides", R"({"format": "plait-keymap", "version": 3, "overrides": "x"})",
       "shortcut set file version 3 is newer than this app reads"},
      {"overrides a string", file(R"("overrides": "Cmd+B")"), "not a shortcut set file"},
      {"overrides null", file(R"("overrides": null)"), "not a shortcut set file"},
      {"overrides missing", file(R"("name": "Bare")"), "Bare"},
      {"name missing", file(R"("overrides": {})"), "Imported"},
      {"name not a string", file(R"("name": 5)"), "Imported"},
      {"name bad", file(R"("name": "a\tb")"), "Imported"},
      {"name trimmed", file(R"("name": "  Mine ")"), "Mine"},
      {"name of a built-in in other case", file(R"("name": "DEFAULT")"), "DEFAULT 2"},
      {"name taken", file(R"("name": "set 01")"), "set 2"},
      {"64 user sets", file(R"("name": "New")"), "too many sets", true},
      {"64 user sets and a newer file", R"({"format": "plait-keymap", "version": 2})",
       "shortcut set file version 2 is newer than this app reads", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The names already taken are "Set 01" and the built-in "Default", compared without regard to
    // case. "DEFAULT" has no number and becomes "DEFAULT 2", while "set 01" already ends in one,
    // which is counted on to give "set 2".
    Profiles p = row.full ? testing::full() : testing::with_sets({"Set 01"});
    const Profiles before = p;
    const auto r = p.import_file(row.text, default_only());
    // The new name and the error text share one column, so a row that fails where it should
    // succeed shows its message in the mismatch.
    EXPECT_EQ(r ? *r : r.error().message(), row.answer);
    if (!r) {
      // A refused import must change nothing, neither the sets nor the active one.
      EXPECT_EQ(p, before);
      continue;
    }
    // A successful import also selects the new set.
    EXPECT_EQ(p.active(), *r);
    EXPECT_LE(p.sets().size(), k_max_sets);
  }
}

TEST(SetFileImport, ProblemsOfTheOverridesTravelWithTheNewSet) {
  Profiles p;
  const auto r = p.import_file(
      R"({"format": "plait-keymap", "version": 1, "name": "Old",
          "overrides": {"app.bold": "Cmd+Shift+B", "tools.pen": 5, "tools.rect": ["F", 3]}})",
      default_only());
  ASSERT_EQ(r, "Old");
  const Overrides& o = p.sets().at("Old");
  // A damaged entry does not sink the file. The number 5 for tools.pen drops that entry, while
  // tools.rect keeps "F" and loses only the 3; each loss is recorded with its own kind of fault.
  EXPECT_EQ(o.entries(), (Overrides::Entries{{"app.bold", {"Cmd+Shift+B"}}, {"tools.rect", {"F"}}}));
  EXPECT_EQ(o.problems(), (std::vector<Problem>{problem::Damaged{"tools.pen", EntryFault::Unreadable},
                                                problem::Damaged{"tools.rect", EntryFault::NotText}}));
  // The collection is reconciled before the set is added.
  Profiles old = profiles_from(R"({"active": "default", "sets": [{"name": "default", "overrides": []}]})");
  // Reconciling first renames the stored "default" to "default 2", since it clashes with the
  // built-in "Default". The imported "Default" then finds both names taken and becomes "Default
  // 3".
  ASSERT_EQ(old.import_file(R"({"format": "plait-keymap", "version": 1, "name": "Default"})", default_only()),
            "Default 3");
  EXPECT_TRUE(old.sets().contains("default 2"));
}

// Texts of letters, blanks, multi-byte characters and characters that need escaping.
rc::Gen<std::string> gen_text(std::size_t max_bytes) {
  // Each piece is a whole, well-formed UTF-8 character or more. Ill-formed bytes would be written
  // as U+FFFD and could not read back equal.
  return testing::gen_pieces({"a", "Z", "+", ":", " ", "\t", "\n", "\"", "\\", "\x01", "\x1f", "\x7f", "\u00e9",
                              "\u0085", "\u3000", "\u2028", "\U0001D11E", "Cmd+", "F1", "\b", "\f", "/"},
                             max_bytes);
}

Overrides gen_overrides() {
  const auto raw = *rc::gen::container<std::vector<std::pair<std::string, std::vector<std::string>>>>(
      rc::gen::pair(gen_text(k_binding_key_bytes),
                    rc::gen::resize(k_max_bindings,
                                    rc::gen::container<std::vector<std::string>>(gen_text(k_binding_text_bytes)))));
  Overrides o;
  // The cut keeps each entry within `k_max_bindings` whatever length was drawn, and the assertion
  // makes sure that no generated entry is silently refused.
  for (const auto& [k, t] : raw)
    RC_ASSERT(o.insert(k, std::vector<std::string>(t.begin(), t.begin() + std::min(t.size(), k_max_bindings))));
  return o;
}

std::string gen_name() {
  const auto name = set_name(*gen_text(k_set_name_chars));
  // `set_name` can reject the text or leave nothing of it, and both cases fall back to a name that
  // is usable.
  return name && name->size() > 0 ? *name : "Named";
}

RC_GTEST_PROP(SetFile, WhatIsExportedImportsAsAnEqualSetWithoutProblems, ()) {
  const Overrides o = gen_overrides();
  const std::string name = gen_name();
  Profiles from;
  // Saving may fail only because the name resembles a built-in one. Any other refusal is an error.
  RC_ASSERT(from.save_as(name, o, default_only()) || Profiles::builtin_like(name, default_only()));
  const std::vector<BuiltinSet> builtins = {{"Default", Overrides()}, {"Exported", o}};
  // If the set could not be saved, the built-in "Exported" stands in for it with the same
  // overrides, so the checks below hold for either source.
  const std::string source = from.sets().contains(name) ? name : "Exported";
  const auto text = from.export_file(source, builtins);
  RC_ASSERT(text.has_value());
  Profiles into;
  const auto r = into.import_file(*text, {});
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // argument.
  RC_ASSERT((r == std::expected<std::string, ProfileError>(source)));
  RC_ASSERT(into.sets().at(source) == o);
  RC_ASSERT(into.sets().at(source).problems().empty());
}

/// Texts like `gen_text`'s, drawn by a seeded engine for the one run of Python.
std::string seeded_text(std::mt19937& rng, std::size_t max_bytes) {
  static const std::vector<std::string> pieces = {"a", "Z", "+", " ", "\t", "\n", "\"", "\\", "\x01", "\x1f",
                                                   "\x7f", "\u00e9", "\u0085", "\u2028", "\U0001D11E", "\b", "\f", "/"};
  std::string s;
  for (std::size_t n = rng() % 12; n > 0; --n) {
    const std::string& p = pieces[rng() % pieces.size()];
    // Stops before a piece that would not fit, so a multi-byte character is never cut in half.
    if (s.size() + p.size() > max_bytes) break;
    s += p;
  }
  return s;
}

TEST(SetFileExport, AgreesWithPythonJsonDumps) {
  constexpr std::size_t count = 400;
  // The seed is fixed and the draws use plain remainders, not the standard distributions, whose
  // results differ between libraries. The same files are therefore compared on every run.
  std::mt19937 rng(20261231);
  std::vector<std::string> texts;
  for (std::size_t n = 0; n < count; ++n) {
    Overrides o;
    // Up to five entries with up to three texts each, so that sets arise which need the list form
    // as well as sets which fit the map form.
    for (std::size_t e = rng() % 6; e > 0; --e) {
      std::vector<std::string> keys(rng() % 4);
      for (auto& k : keys) k = seeded_text(rng, k_binding_text_bytes);
      o.insert(seeded_text(rng, k_binding_key_bytes), std::move(keys));
    }
    const std::string name = set_name(seeded_text(rng, 40)).value_or("Named");
    const std::vector<BuiltinSet> builtins = {{name, o}};
    texts.push_back(*Profiles().export_file(name, builtins));
  }
  const std::string path = ::testing::TempDir() + "keymap_set_files.txt";
  {
    // The inner block closes the stream, which flushes the file before Python opens it. Binary
    // mode keeps line ends as they are.
    std::ofstream file(path, std::ios::binary);
    for (const std::string& t : texts) file << t << '\0';
  }
  // Each answer ends in a NUL, which JSON text never holds unescaped.
  const std::string out = test_tools::command_output(test_tools::shell_quote("/usr/bin/python3") + " -W ignore -c " +
                                                     test_tools::shell_quote(
      "import json, sys\n"
      "for raw in open(" + fmt::format("'{}'", path) + ", 'rb').read().split(b'\\0')[:-1]:\n"
      "    v = json.loads(raw.decode('utf-8'))\n"
      "    sys.stdout.buffer.write(json.dumps(v, indent=2, ensure_ascii=False).encode('utf-8') + b'\\0')\n"));
  std::remove(path.c_str());
  std::vector<std::string> python;
  // Takes only answers that end in a NUL, so output broken off in the middle is not counted.
  for (std::size_t pos = 0, end; (end = out.find('\0', pos)) != std::string::npos; pos = end + 1)
    python.push_back(out.substr(pos, end - pos));
  // This has to stop the test, because the loop below indexes `python` up to `count`.
  ASSERT_EQ(python.size(), count) << "the Python oracle did not answer for every file";
  std::size_t escapes = 0, short_escapes = 0, map_form = 0, list_form = 0;
  for (std::size_t n = 0; n < count; ++n) {
    EXPECT_EQ(texts[n], python[n]);
    // No generated piece contains the letters u, b or f, so a backslash in front of one is a real
    // escape and not a literal backslash followed by text.
    if (texts[n].find("\\u00") != std::string::npos) ++escapes;
    if (texts[n].find("\\b") != std::string::npos || texts[n].find("\\f") != std::string::npos) ++short_escapes;
    if (texts[n].find("\"overrides\": [") != std::string::npos) ++list_form;
    // The newline after the brace leaves out empty overrides, which are written as "{}" and say
    // nothing about the map form.
    if (texts[n].find("\"overrides\": {\n") != std::string::npos) ++map_form;
  }
  // Every kind of escape and both forms were met, so the comparison did not pass by missing them.
  EXPECT_GT(escapes, 0u);
  EXPECT_GT(short_escapes, 0u);
  EXPECT_GT(map_form, 0u);
  EXPECT_GT(list_form, 0u);
}

// [SECTION] The stored value

struct StoredRow {
  const char* what;
  std::string stored;
  std::string active;
  // Compared after sorting both sides, so the order in a row does not matter. The order of
  // `problems` does.
  std::vector<std::string> names;
  std::vector<SetProblem> problems;
};

// For n = 2 the object form is {"s02": [], "s01": []}, with names as keys, and the array form
// holds one object per set with a "name" and "overrides".
std::string numbered_sets(int n, bool object) {
  std::string out;
  for (int i = n; i >= 1; --i) {  // written backwards: the array keeps its order, the object sorts
    if (!out.empty()) out += ", ";
    out += object ? fmt::format(R"("s{:02}": [])", i) : fmt::format(R"({{"name": "s{:02}", "overrides": []}})", i);
  }
  return object ? "{" + out + "}" : "[" + out + "]";
}

// Both ends are included: `numbered(7, 70)` gives 64 names.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(fmt::format("s{:02}", i));
  return out;
}

TEST(StoredSets, ReadLenientlyRecordingWhatWasDropped) {
  std::vector<SetProblem> many_bad;
  std::string bad_sets;
  for (int i = 0; i < 100; ++i) {
    bad_sets += fmt::format(R"({}{{"name": " b{}", "overrides": []}})", i ? ", " : "", i);
    // The input has 100 bad names, but the expectation stops at 64, the number of problems that
    // are kept.
    if (many_bad.size() < 64) many_bad.push_back(sp::BadName{fmt::format(" b{}", i)});
  }
  std::vector<SetProblem> newer_first{sp::Newer{5}};
  // The version problem takes the first of the 64 places, so only b0 to b62 still fit behind it.
  newer_first.insert(newer_first.end(), many_bad.begin(), many_bad.begin() + 63);
  // An object is read in key order, so s01 to s64 stay and s65 to s70 are skipped. The array of
  // the same 70 sets is read as written, from s70 down, and keeps s07 to s70.
  const std::vector<std::string> sorted_70 = numbered(1, 64);
  const std::string long_name(70, 'n');
  const std::string sets_64 = numbered_sets(64, false);
  // The closing bracket is cut off to append two more items. The repeated "s01" is reported by
  // name although the collection is full, and only "x" counts as skipped.
  const std::string repeat_past_64 = R"({"sets": )" + sets_64.substr(0, sets_64.size() - 1) +
                                     R"(, {"name": "s01", "overrides": []}, {"name": "x", "overrides": []}]})";
  // Unlike an imported file, a stored value with a newer version is still read, and the version
  // becomes a problem beside the others. Versions -5, 5.5 and 2.0 are passed over without one. An
  // active name is kept even if no set has it. The array form gives version, active name and sets
  // by position, and a shorter array leaves the rest empty.
  const StoredRow rows[] = {
      {"written form", R"({"version": 1, "active": "A", "sets": [{"name": "A", "overrides": []}]})", "A", {"A"}, {}},
      {"newer version", R"({"version": 5, "active": "A", "sets": [{"name": " A", "overrides": []}]})", "A", {},
       {sp::Newer{5}, sp::BadName{" A"}}},
      {"negative version", R"({"version": -5, "sets": []})", "", {}, {}},
      {"fractional version", R"({"version": 5.5, "sets": []})", "", {}, {}},
      {"version 2.0 as a float", R"({"version": 2.0, "sets": []})", "", {}, {}},
      {"blank in front", R"({"sets": [{"name": " A", "overrides": []}, {"name": "B", "overrides": []}]})", "", {"B"},
       {sp::BadName{" A"}}},
      {"a long bad name is cut", fmt::format(R"({{"sets": [{{"name": "{}", "overrides": []}}]}})", long_name), "", {},
       {sp::BadName{std::string(64, 'n')}}},
      {"same name twice keeps the first",
       R"({"sets": [{"name": "A", "overrides": {"app.bold": "B"}}, {"name": "A", "overrides": []}]})", "", {"A"},
       {sp::SameName{"A"}}},
      {"overrides a string", R"({"sets": [{"name": "A", "overrides": "Cmd+B"}, {"name": "C"}]})", "", {},
       {sp::NoOverrides{"A"}, sp::NoOverrides{"C"}}},
      {"items that are not objects", R"({"sets": [5, {"overrides": []}]})", "", {},
       {sp::BadName{""}, sp::BadName{""}}},
      {"70 sets in an array", R"({"sets": )" + numbered_sets(70, false) + "}", "", numbered(7, 70),
       {sp::Skipped{6}}},
      {"70 sets in an object", R"({"sets": )" + numbered_sets(70, true) + "}", "", sorted_70, {sp::Skipped{6}}},
      {"a repeat past 64 is still named", repeat_past_64, "", numbered(1, 64),
       {sp::SameName{"s01"}, sp::Skipped{1}}},
      {"100 bad names keep 64 problems", "{\"sets\": [" + bad_sets + "]}", "", {}, many_bad},
      {"Newer goes first and the list is cut", "{\"version\": 5, \"sets\": [" + bad_sets + "]}", "", {}, newer_first},
      {"active of 65 characters", fmt::format(R"({{"active": "{}", "sets": []}})", std::string(65, 'a')), "", {}, {}},
      {"active trimmed", R"({"active": " A ", "sets": []})", "A", {}, {}},
      {"active a number", R"({"active": 5})", "", {}, {}},
      {"sets a number", R"({"sets": 5})", "", {}, {}},
      {"sets missing", R"({"version": 1, "active": "A"})", "A", {}, {}},
      {"unknown members", R"({"later": [1], "sets": [{"name": "A", "overrides": [], "more": 1}]})", "", {"A"}, {}},
      {"an array of three", R"([1, "A", [{"name": "A", "overrides": {}}]])", "A", {"A"}, {}},
      {"an array of one", R"([7])", "", {}, {sp::Newer{7}}},
      {"an empty array", "[]", "", {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto tree = base::json::parse(row.stored);
    // Every row must be valid JSON, so that a failure further down belongs to the reader and not
    // to the row's text.
    ASSERT_TRUE(tree) << tree.error().message;
    const auto p = Profiles::read_stored(*tree);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->active(), row.active);
    std::vector<std::string> names;
    for (const auto& [name, _] : p->sets()) names.push_back(name);
    std::ranges::sort(names);
    auto expected = row.names;
    std::ranges::sort(expected);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(p->problems(), row.problems);
  }
  // Only a value that is neither an object nor an array of at most three items fails.
  for (const auto* text : {"\"x\"", "5", "null", "true", "[1, \"A\", [], 4]"})
    EXPECT_FALSE(Profiles::read_stored(*base::json::parse(text))) << text;
}

TEST(StoredSets, WrittenInTheirOrderWithEveryOverridesAsAList) {
  const Profiles p = profiles_from(
      R"({"active": "B", "sets": [{"name": "B", "overrides": {"app.bold": "Cmd+B"}}, {"name": "A", "overrides": {}}]})");
  base::json::TextOut out;
  write_json(out, p);
  // The sets come out sorted by name although B was read first, and the map form of B's overrides
  // is written as a list. Here the version stands first, whereas the exported file has its members
  // in alphabetical order.
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"version\": 1,\n"
            "  \"active\": \"B\",\n"
            "  \"sets\": [\n"
            "    {\n"
            "      \"name\": \"A\",\n"
            "      \"overrides\": []\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"B\",\n"
            "      \"overrides\": [\n"
            "        {\n"
            "          \"command\": \"app.bold\",\n"
            "          \"keys\": [\n"
            "            \"Cmd+B\"\n"
            "          ]\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}");
}

RC_GTEST_PROP(StoredSets, WhatIsWrittenReadsBackEqualWithoutProblems, ()) {
  Profiles p;
  const auto count = *rc::gen::inRange<std::size_t>(0, 6);
  // A save may be refused, for instance when the name resembles the built-in. The result is
  // ignored because the property holds for whatever collection comes about.
  for (std::size_t i = 0; i < count; ++i) (void)p.save_as(gen_name(), gen_overrides(), default_only());
  if (*rc::gen::arbitrary<bool>()) (void)p.select("Default", default_only());
  // The compact style covers the layout that the test above does not.
  base::json::TextOut out(base::json::Style::compact);
  write_json(out, p);
  const auto tree = base::json::parse(out.text());
  RC_ASSERT(tree.has_value());
  const auto back = Profiles::read_stored(*tree);
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == p);
  RC_ASSERT(back->problems().empty());
  // Problems are kept at two levels, in the collection and in each set's overrides, so both must
  // be empty.
  for (const auto& [name, o] : back->sets()) RC_ASSERT(o.problems().empty());
}

}  // namespace
}  // namespace vt::keymap
