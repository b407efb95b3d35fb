// Shortcut sets from files and printed lists: decoding against Python's codecs, the "Show Set"
// grammar as a table over texts built for it, its limits on both sides, and the import through
// VellumtroveApp::run into a new active set, with delivered files reported on the status line.

#include "base/json.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/shortcut_import/import.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "engine/file_access.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui::shortcut_import {
namespace {

using Json = base::json::Value;
namespace si = vt::app_ui::shortcut_import;
namespace fs = std::filesystem;

// Copies the text into an owned byte vector. The length comes from the view, not from a
// terminator, so zero bytes inside the text survive.
std::vector<std::byte> bytes_of(std::string_view s) {
  const auto* p = reinterpret_cast<const std::byte*>(s.data());
  return {p, p + s.size()};
}

// Two lowercase digits per byte. Test bytes travel in this form because raw newlines, blanks or
// zero bytes would break the line format shared with Python.
std::string hex(std::string_view s) {
  std::string out;
  // The loop variable is unsigned so that a byte such as 0xC3 prints as c3; a signed char would
  // give a negative number.
  for (const unsigned char c : s) out += fmt::format("{:02x}", c);
  return out;
}

// [SECTION] Decoding

TEST(ShortcutDecode, AgreesWithPythonsCodecs) {
  // Each case: the bytes and the codec with the offset the first bytes choose.
  struct Case {
    // A string with its own length, since several cases contain zero bytes.
    std::string bytes;
    const char* codec;
    // Bytes to skip before decoding: 3 after a UTF-8 mark, 2 after a UTF-16 mark, otherwise 0.
    std::size_t from;
  };
  using namespace std::string_literals;
  // Holds a two-byte character and one beyond U+FFFF, so the UTF-16 forms need a surrogate pair as
  // well as single units.
  const std::string text = "Shortcut Set: Caf\xC3\xA9 \xF0\x9F\x98\x80";
  // Encodes the same text as UTF-16 in either byte order, with or without a byte order mark. The
  // literal must stay equal to the UTF-8 text above, because the last loop compares the two.
  const auto utf16 = [&](bool little, bool bom) {
    std::string out = bom ? (little ? "\xFF\xFE"s : "\xFE\xFF"s) : ""s;
    for (const char32_t c : std::u32string{U"Shortcut Set: Caf\u00E9 \U0001F600"}) {
      const auto unit = [&](char16_t u) {
        out += little ? char(u & 0xFF) : char(u >> 8);
        out += little ? char(u >> 8) : char(u & 0xFF);
      };
      // Characters above U+FFFF are split into two units. For U+1F600 the remainder is 0xF600: its
      // upper bits give 0x3D and so D83D, its lower ten bits give 0x200 and so DE00.
      if (c > 0xFFFF) {
        unit(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        unit(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        unit(char16_t(c));
      }
    }
    return out;
  };
  // The codec and offset are written by hand, and Python only applies them, so a wrong choice of
  // encoding in decode shows up as different text. Cases 3 to 8 are picked by index at the end of
  // the test; add new cases after them.
  const Case cases[] = {
      {"", "utf-8", 0},
      {"A", "utf-8", 0},
      {"\xFF", "utf-8", 0},
      {text, "utf-8", 0},
      {"\xEF\xBB\xBF" + text, "utf-8", 3},
      {utf16(true, true), "utf-16-le", 2},
      {utf16(false, true), "utf-16-be", 2},
      {utf16(true, false), "utf-16-le", 0},
      {utf16(false, false), "utf-16-be", 0},
      // An odd last byte is dropped; unpaired surrogates become U+FFFD.
      {utf16(true, true) + "A", "utf-16-le", 2},
      {"\xFF\xFE\x00\xD8\x41\x00"s, "utf-16-le", 2},
      {"\xFE\xFF\xDC\x00\x00\x41"s, "utf-16-be", 2},
      {"\xFF\xFE\x3D\xD8"s, "utf-16-le", 2},
      // EF with a zero second byte is UTF-16 LE; EF in two bytes falls to the zero-byte rule.
      {"\xEF\x00\x41\x00"s, "utf-16-le", 0},
      {"\xEF\x00"s, "utf-16-le", 0},
      {"\xEF\xBB\x41"s, "utf-8", 0},
      // FE or FF followed by another byte.
      {"\xFF\x41\x42"s, "utf-8", 0},
      {"\xFE\x00\x41\x00"s, "utf-16-le", 0},
      {"\x00\x00\x41"s, "utf-8", 0},
      // Maximal subparts: each becomes one U+FFFD as Python replaces them.
      {"a\xE2\x82z\xF0\x9F\x98\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE0\x80"s "b"s, "utf-8", 0},
  };
  const std::string path = ::testing::TempDir() + "shortcut_decode_cases.txt";
  {
    // The inner block closes the stream, so everything is on disk before Python opens the file.
    std::ofstream file(path, std::ios::binary);
    for (const Case& c : cases) file << c.codec << ' ' << c.from << ' ' << hex(c.bytes) << '\n';
  }
  // Python reads codec, offset and hex from each line, skips the mark, drops an odd last byte for
  // UTF-16 and prints the result as UTF-8 in hex. The empty case yields an empty output line,
  // which still has to be counted for the results to line up with the cases.
  const std::string out = test_tools::command_output(
      test_tools::shell_quote("/usr/bin/python3") + " -W ignore -c " +
      test_tools::shell_quote("import sys\n"
                              "for line in open('" + path + "').read().splitlines():\n"
                              "    codec, start, data = (line.split(' ') + [''])[:3]\n"
                              "    b = bytes.fromhex(data)[int(start):]\n"
                              "    if codec.startswith('utf-16') and len(b) % 2: b = b[:-1]\n"
                              "    print(b.decode(codec, errors='replace').encode('utf-8', 'surrogatepass').hex())\n"));
  std::remove(path.c_str());
  const std::vector<std::string> python = test_tools::lines_of(out);
  // Must stop the test on a mismatch: the loop below indexes Python's lines by case number. The
  // raw output is shown in case the script itself failed.
  ASSERT_EQ(python.size(), std::size(cases)) << out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto decoded = si::decode(bytes_of(cases[i].bytes));
    ASSERT_TRUE(decoded) << i;
    EXPECT_EQ(hex(*decoded), python[i]) << "case " << i << " " << cases[i].codec;
  }
  // The five encodings of one text read as the same text.
  for (const Case& c : {cases[3], cases[4], cases[5], cases[6], cases[7], cases[8]})
    EXPECT_EQ(*si::decode(bytes_of(c.bytes)), text);
}

// Compares decode with the shared sanitizer instead of spelled-out results. The list mixes sound
// text with a lone FF, a broken pair, an encoded surrogate, a value above U+10FFFF, a cut-off
// tail, stray continuation bytes and an overlong form.
TEST(ShortcutDecode, WellFormedUtf8IsKeptAsSanitizingWouldKeepIt) {
  for (const std::string_view t : {"ab", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "\xEF\xBF\xBD literal", "a\xFFz", "\xC3(", "x\xED\xA0\x80",
                                   "\xF4\x90\x80\x80", "tail\xE2\x82", "\x80\x80 stray", "\xC0\xAF"}) {
    // The two leading letters keep the sample's own first bytes from being taken for a byte order
    // mark or for UTF-16.
    const std::string bytes = "ab" + std::string(t);
    EXPECT_EQ(si::decode(std::as_bytes(std::span(bytes))).value(), base::utf8::sanitize(bytes)) << t;
  }
}

// decode and parse each enforce the limit themselves, so both are tried at 8 × 1,024 × 1,024 bytes
// and at one more.
TEST(ShortcutDecode, EightMegabytesAndNotOneByteMore) {
  std::vector<std::byte> at_limit(si::k_max_bytes, std::byte{'a'});
  EXPECT_EQ(si::decode(at_limit)->size(), 8'388'608u);
  at_limit.push_back(std::byte{'a'});
  EXPECT_EQ(si::decode(at_limit).error(), "the file is larger than 8 MB");
  // Blank lines at the limit must fail for having no set lines, which shows that the size check
  // let them through; one more newline changes the error.
  const std::string text(si::k_max_bytes, '\n');
  EXPECT_TRUE(si::parse(text).error().starts_with("not a shortcut set"));
  EXPECT_EQ(si::parse(text + "\n").error(), "the set is larger than 8 MB");
}

// [SECTION] The "Show Set" grammar

TEST(ShortcutSetGrammar, HeadersAreasAndItemsAsATable) {
  using si::Entry;
  struct Case {
    std::string text;
    si::ParsedSet want;
  };
  const auto item = [](std::optional<std::size_t> area, std::string name, std::vector<Entry> entries, std::size_t line) {
    return si::SetItem{area, std::move(name), std::move(entries), line};
  };
  // The final flag is true in just the rows that contain a header line. An item whose text has no
  // context label, such as a bare Cmd+C, is kept with no entries, while an item with nothing after
  // the dashes is left out.
  const Case cases[] = {
      {"Shortcut Set: Print Team\nProduct area: Edit Menu\n\tCopy --- Default: Cmd+C\r\n"
       "Find/Change... --- Default: Cmd+F, Text: Cmd+F\nProduct area: Panel Menus\nPages: New Page... --- [none defined]",
       {"Print Team",
        {"Edit Menu", "Panel Menus"},
        {item(0, "Copy", {{"Default", "Cmd+C"}}, 3),
         item(0, "Find/Change...", {{"Default", "Cmd+F"}, {"Text", "Cmd+F"}}, 4),
         item(1, "Pages: New Page...", {}, 6)},
        0,
        true}},
      // The label without case and blanks before the colon; a later name wins; no colon is no header.
      {"SHORTCUT SET : One\nshortcut set:Two\nShortcut Set Name\nShortcut Settings: x", {"Two", {}, {}, 0, true}},
      {"\xEF\xBB\xBFProduct area:\n", {"", {""}, {}, 0, true}},
      // ", " inside a shortcut stays whole; a piece with ": " starts the next.
      {"Item --- Default: Cmd+,, Text: Cmd+,", {"", {}, {item({}, "Item", {{"Default", "Cmd+,"}, {"Text", "Cmd+,"}}, 1)}, 0, false}},
      {"Item --- Default: A, B, C", {"", {}, {item({}, "Item", {{"Default", "A, B, C"}}, 1)}, 0, false}},
      {"Item --- Default: A, B, Text: C", {"", {}, {item({}, "Item", {{"Default", "A, B"}, {"Text", "C"}}, 1)}, 0, false}},
      {"Item --- Cmd+C\nCopy --- [NONE DEFINED]\nCopy --- \n\n  Paste  ---  Default:  Cmd+V  ",
       {"", {}, {item({}, "Item", {}, 1), item({}, "Copy", {}, 2), item({}, "Paste", {{"Default", "Cmd+V"}}, 5)}, 0, false}},
      {"a --- b\r\r\n", {"", {}, {item({}, "a", {}, 1)}, 0, false}},
  };
  for (const Case& c : cases) {
    const auto got = si::parse(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  // Each text lacks both a recognised header and a complete item line. A separator with nothing
  // behind it does not count, nor does a label that merely begins like a known one.
  for (const char* bad : {"", "\n\n", "Copy --- ", "Shortcut Settings: x", "plain text"})
    EXPECT_EQ(si::parse(bad).error(), "not a shortcut set: no `Product area` or `<item> --- <shortcuts>` lines") << bad;
}

TEST(ShortcutSetGrammar, LimitsOnBothSides) {
  // 64 shortcut texts of a line are kept, the 65th and later dropped.
  std::string list;
  // The keys run from F1 to F12 and start over, so the 64 kept entries include repeats: the limit
  // counts texts, not distinct shortcuts.
  for (int i = 0; i < 70; ++i) list += fmt::format("{}Default: F{}", i ? ", " : "", i % 12 + 1);
  const auto wide = si::parse("Item --- " + list);
  ASSERT_EQ(wide->items.size(), 1u);
  EXPECT_EQ(wide->items[0].entries.size(), 64u);
  // 20,000 item lines kept, the rest counted.
  std::string many = "Shortcut Set: Many\n";
  for (int i = 0; i < 20'003; ++i) many += fmt::format("Item {} --- [none defined]\n", i);
  const auto kept = si::parse(many);
  EXPECT_EQ(kept->items.size(), 20'000u);
  EXPECT_EQ(kept->truncated, 3u);
  EXPECT_EQ(kept->items.back().line, 20'001u);
  // read_set has to carry the dropped count through from parse, and it keeps items that have no
  // shortcut.
  const auto foreign = si::read_set(many);
  EXPECT_EQ(foreign->entries.size(), 20'000u);
  EXPECT_EQ(foreign->truncated, 3u);
  // Names: the first 1,024 characters.
  const std::string name(2'000, 'n'), two_byte = [] {
    std::string s;
    // 1,025 characters of two bytes each make 2,050 bytes. The expected cut is at 2,048 bytes,
    // which shows that the limit counts characters and does not split one.
    for (int i = 0; i < 1'025; ++i) s += "\xC3\xA9";
    return s;
  }();
  EXPECT_EQ(si::parse("Shortcut Set: " + name)->name, std::string(1'024, 'n'));
  EXPECT_EQ(si::parse("Shortcut Set: " + name.substr(0, 1'024))->name.size(), 1'024u);
  EXPECT_EQ(si::parse("Product area: " + two_byte)->areas[0], two_byte.substr(0, 2'048));
}

TEST(ShortcutSetGrammar, AreasBecomeMenusPanelMenusAndTools) {
  struct Case {
    const char* name;
    si::Area area;
  };
  // Expected values are the menu name, the tools flag and the panel menu flag. Case and
  // surrounding blanks don't matter. A name that is empty before the suffix, or that contains a
  // colon, gives no menu, and so does a heading without the suffix.
  const Case cases[] = {
      {"Panel Menus", {std::nullopt, false, true}}, {" panel menus ", {std::nullopt, false, true}},
      {"Tools", {"Tools", true, false}},            {"TOOLS", {"TOOLS", true, false}},
      {"Edit Menu", {"Edit", false, false}},        {"Object  menu", {"Object", false, false}},
      {" Menu", {std::nullopt, false, false}},      {"A: b Menu", {std::nullopt, false, false}},
      {"Text and Tables", {}},                      {"Views, Navigation", {}},
      {"Menu", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(si::area_of(c.name), c.area) << c.name;
  EXPECT_EQ(si::strip_suffix_ignore_case("Pen TOOL", " tool"), "Pen");
  EXPECT_EQ(si::strip_suffix_ignore_case("x", " tool"), std::nullopt);
  // The suffix must begin at a character boundary.
  EXPECT_EQ(si::strip_suffix_ignore_case("\xC3\xA9", "\xA9"), std::nullopt);
  // No value means the line is not a header at all; an empty string means a header with nothing
  // after its colon.
  EXPECT_EQ(si::header("Shortcut Set", "Shortcut Set"), std::nullopt);
  EXPECT_EQ(si::header("Shortcut Set:", "Shortcut Set"), "");

  // One item for each kind of place: ahead of any area, two under Tools, one in a panel menu and
  // one under a heading that is not a menu.
  const auto set = si::read_set(
      "Shortcut Set: S\nStray --- Default: Cmd+1\nProduct area: Tools\nPen Tool --- Default: P\nPen --- Default: Shift+P\n"
      "Product area: Panel Menus\nPresets: Define... --- Default: Opt+Cmd+D\nProduct area: Text and Tables\nBold --- Text: Shift+Cmd+B");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, "S");
  ASSERT_EQ(set->entries.size(), 5u);
  const auto& e = set->entries;
  EXPECT_EQ(e[0].area, std::nullopt);
  EXPECT_EQ(e[0].line, 2u);
  EXPECT_EQ(e[1].area, "Tools");
  EXPECT_TRUE(e[1].tool);
  // Being in the Tools area is not enough: Pen without the Tool suffix is not marked as a tool.
  EXPECT_FALSE(e[2].tool);
  EXPECT_TRUE(e[3].panel_menu);
  EXPECT_EQ(e[3].path, (std::vector<std::string>{"Presets", "Define..."}));
  // A heading that maps to no menu does not lose its items; they arrive without an area.
  EXPECT_EQ(e[4].area, std::nullopt);
  ASSERT_EQ(e[4].keys.size(), 1u);
  EXPECT_EQ(e[4].keys[0].context, "Text");
  // "Opt" makes the whole set a Mac set: Cmd is the command modifier.
  ASSERT_TRUE(e[3].keys[0].chord) << e[3].keys[0].chord.error().message();
  EXPECT_EQ(e[3].keys[0].chord->canonical(), "Cmd+Alt+D");
}

// [SECTION] Importing

struct Imports {
  Imports() { f.start(); }
  VellumtroveApp& app() { return *f.app; }
  // The UI state as text, so a test can compare all of it before and after a command at once.
  std::string stored() { return *state::ui_json_text(f.app->state); }
  kit::AppFixture f;
};

TEST(ShortcutImport, ANewActiveSetAndItsReportByteForByte) {
  Imports t;
  VellumtroveApp& app = t.app();
  // One line for each outcome: Rulers matches, Nothing Like It and Bad find no match, and Glyphs
  // has only a context that is not taken. For Rulers the Default key alone is applied; its Text
  // key does not appear in the report.
  const auto report = app.run("window.importShortcuts",
                              Json{{"text", "Shortcut Set: Print Team\nProduct area: View Menu\n"
                                            "Rulers --- Default: Shift+Cmd+F2, Text: Cmd+F3\n"
                                            "Nothing Like It --- Default: Cmd+F4\nProduct area: Type Menu\n"
                                            "Glyphs --- Other: Cmd+F5\nBad --- Default: Cmd+Nope\n"}});
  ASSERT_TRUE(report) << report.error();
  // The whole text is compared, so renamed fields, another order or different suggested commands
  // all fail here.
  EXPECT_EQ(report->dump(),
            R"({"approximated":[],"changed":[{"from":["Cmd+R"],"id":"view.rulers","item":"View > Rulers",)"
            R"("label":"Show/Hide Rulers","line":3,"to":["Cmd+Shift+F2"]}],"conflictsCleared":[],"failed":[],)"
            R"("imported":1,"matchedWithoutChange":[],"set":"Print Team","shortcutSet":"Print Team","skipped":[],)"
            R"("suggestions":[{"candidates":["note.split","object.clippingPath","object.fit","type.kernPair"],)"
            R"("item":"View > Nothing Like It","line":4}],"truncated":0,"unmatched":[{"item":"View > Nothing Like It",)"
            R"("keys":"Default: Cmd+F4","line":4,"reason":"noMatch"},{"item":"Type > Glyphs","keys":"Other: Cmd+F5",)"
            R"("line":6,"reason":"context"},{"item":"Type > Bad","keys":"Default: Cmd+Nope","line":7,"reason":"noMatch"}],)"
            R"("unmatchedWithoutShortcut":0,"unreadable":[]})");
  // The new set must be active, in force in the live keymap and mirrored in the state's overrides;
  // the three checks cover each in turn.
  EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Print Team");
  EXPECT_EQ(keys::shortcut(app.keymap, keymap::CommandRef("view.rulers")), "Cmd+Shift+F2");
  EXPECT_EQ(app.state.shortcuts, app.keymap.overrides());
  // Only the set with its header: a valid, empty set under a free name.
  const auto empty = app.run("window.importShortcuts", Json{{"text", "Shortcut Set: Print Team"}});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ((*empty)["imported"], 0);
  // The first import already took the plain name, so a number is added rather than the older set
  // being replaced.
  EXPECT_EQ((*empty)["shortcutSet"], "Print Team 2");
}

TEST(ShortcutImport, RefusalsChangeNothing) {
  Imports t;
  VellumtroveApp& app = t.app();
  // 64 user sets.
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(app.state.shortcut_sets.add(fmt::format("Set {}", i), {}, keys::builtins()));
  // Taken after the 64 sets are added, so the comparison sees only what the refused imports do.
  const std::string before = t.stored();
  const keymap::Overrides overrides = app.keymap.overrides();
  struct Row {
    Json params;
    std::string error;
  };
  // The store is full for every row, yet only the well-formed set gets the count error: bad
  // parameters, unreadable files and bad text are reported ahead of it.
  const Row rows[] = {
      {{{"text", "Shortcut Set: One more"}}, "too many sets"},
      {{{"text", "{\"format\": \"plait-keymap\"}"}},
       "not a shortcut set: no `Product area` or `<item> --- <shortcuts>` lines"},
      {Json::object(), "give the set's path or text"},
      {{{"path", 7}}, "give the set's path or text"},
      {{{"path", "/no/such/file.txt"}}, "can't read /no/such/file.txt: "},
  };
  for (const Row& r : rows) {
    const auto got = app.run("window.importShortcuts", r.params);
    ASSERT_FALSE(got) << r.params.dump();
    // Only the beginning is compared, because the unreadable file's message goes on with a reason
    // that the row leaves open.
    EXPECT_TRUE(got.error().starts_with(r.error)) << got.error();
    EXPECT_EQ(t.stored(), before);
    EXPECT_EQ(app.keymap.overrides(), overrides);
  }
}

TEST(ShortcutImport, APathIsConfinedUnderAControlRequestOnly) {
  Imports t;
  VellumtroveApp& app = t.app();
  shell::testing::TempDir inside, outside;
  const fs::path file = outside.path() / "set.txt";
  // The unnamed stream closes at the end of the statement, so the text is written out before the
  // import reads it.
  std::ofstream(file) << "Shortcut Set: Outside\n";
  {
    const auto granted = engine::file_access::root_of(inside.path());
    ASSERT_TRUE(granted);
    // The confinement lasts as long as this object. It ends with the block, and the same path is
    // then imported without it.
    const engine::file_access::Scope confined(
        std::make_shared<engine::file_access::AutomationRoots>(std::vector{*granted}, std::vector{*granted}));
    const auto refused = app.run("window.importShortcuts", Json{{"path", file.string()}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(fmt::format("can't read {}: ", file.string()))) << refused.error();
    EXPECT_EQ(app.state.shortcut_sets.sets().size(), 0u);
  }
  // The person at the keyboard is not confined.
  const auto r = app.run("window.importShortcuts", Json{{"path", file.string()}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["shortcutSet"], "Outside");
}

TEST(ShortcutImport, DeliveredFilesReportOnTheStatusLine) {
  Imports t;
  VellumtroveApp& app = t.app();
  const Json report = {
      {"imported", 3},
      {"set", "S"},
      {"unmatched", {{{"reason", "context"}}, {{"reason", "context"}}, {{"reason", "context"}}, {{"reason", "noMatch"}},
                     {{"reason", "tool"}}}},
      {"unreadable", Json::array({1})},
      {"skipped", {{{"reason", "reserved"}}, {{"reason", "taken"}}, {{"reason", "reserved"}}}}};
  // Of five unmatched items, the three with the reason context are not counted, which leaves 2. Of
  // three skipped ones, only the two reserved by the system are mentioned.
  EXPECT_EQ(si::delivered_message(app, report),
            "Imported 3 shortcuts from “S”; 2 items not matched, 1 unreadable. 2 shortcuts are reserved by the "
            "system and were left out.");
  // Odd values don't break the message: a negative count reads as 0, a name that is not text as
  // empty and missing lists as 0, and the sentence on reserved shortcuts is dropped.
  EXPECT_EQ(si::delivered_message(app, Json{{"imported", -2}, {"set", 4}}),
            "Imported 0 shortcuts from “”; 0 items not matched, 0 unreadable.");
  // Through the application: a delivered file of the kind "shortcuts".
  app.open_delivered({.name = "set.txt", .bytes = bytes_of("Shortcut Set: Delivered"), .kind = "shortcuts", .document = std::nullopt});
  EXPECT_EQ(app.state.status, "Imported 0 shortcuts from “Delivered”; 0 items not matched, 0 unreadable.");
  // A set without any shortcuts still becomes the active one.
  EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Delivered");
  app.open_delivered({.name = "x.json", .bytes = bytes_of("{}"), .kind = "shortcuts", .document = std::nullopt});
  // A failed delivery puts the import's own error on the status line, replacing the earlier
  // success message.
  EXPECT_EQ(app.state.status, "not a shortcut set: no `Product area` or `<item> --- <shortcuts>` lines");
  app.open_delivered({.name = "big", .bytes = std::vector<std::byte>(si::k_max_bytes + 1), .kind = "shortcuts", .document = std::nullopt});
  EXPECT_EQ(app.state.status, "the file is larger than 8 MB");
}

}  // namespace
}  // namespace vt::app_ui::shortcut_import
