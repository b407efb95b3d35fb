// The catalogue reader: the forms it takes, what it refuses and where, and every catalogue of po/.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/kit/i18n/po_reader.h"

namespace vt::app_ui::i18n {
namespace {

TEST(PoReader, ReadsEntriesContextsPluralsAndFlags) {
  const auto cat = read_po(R"(# header
msgid ""
msgstr ""
"Language: cs\n"
"Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\n"

#. TRANSLATORS: the menu
#: app-ui/menus/ui_commands.cpp:12
#, python-brace-format
msgid "Open {name}"
msgstr "Otevřít "
"{name}"

#, fuzzy
msgctxt "selection"
msgid "Group"
msgstr "Skupina"

msgctxt "count"
msgid "pages"
msgid_plural "pages"
msgstr[0] "stránka"
msgstr[1] "stránky"
msgstr[2] "stránek"

msgid "Tab\tand \"quotes\" \\ \101"
msgstr "line\nbreak"

#~ msgid "Gone"
#~ msgstr "Pryč"
)");
  ASSERT_TRUE(cat) << cat.error().line << ": " << cat.error().message;
  EXPECT_EQ(header_field(cat->header, "Language"), "cs");
  EXPECT_EQ(header_field(cat->header, "Plural-Forms"), "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;");
  EXPECT_EQ(header_field(cat->header, "Missing"), std::nullopt);
  // Four, because the entry with the empty msgid becomes the header and the `#~` lines yield no
  // entry.
  ASSERT_EQ(cat->entries.size(), 4u);
  const PoEntry& open = cat->entries[0];
  EXPECT_EQ(open.id, "Open {name}");
  // Strings on consecutive lines are joined with nothing between them.
  EXPECT_EQ(open.strs, std::vector<std::string>{"Otevřít {name}"});
  EXPECT_TRUE(open.has_flag("python-brace-format"));
  EXPECT_FALSE(open.has_flag("fuzzy"));
  // Counted from 1, this is the line of the `msgid` keyword, not of the comments above it that
  // belong to the entry.
  EXPECT_EQ(open.line, 10u);
  const PoEntry& group = cat->entries[1];
  EXPECT_EQ(group.context, "selection");
  // The reader keeps fuzzy entries and only reports the flag; leaving them out is the compiler's
  // part, tested under PoCompile.
  EXPECT_TRUE(group.has_flag("fuzzy"));
  const PoEntry& pages = cat->entries[2];
  EXPECT_EQ(pages.context, "count");
  EXPECT_EQ(pages.plural_id, "pages");
  EXPECT_EQ(pages.strs, (std::vector<std::string>{"stránka", "stránky", "stránek"}));
  // `\101` is octal for 65, the letter A.
  EXPECT_EQ(cat->entries[3].id, "Tab\tand \"quotes\" \\ A");
  EXPECT_EQ(cat->entries[3].strs.front(), "line\nbreak");
}

TEST(PoReader, RefusesMalformedCataloguesAtTheirLine) {
  struct Bad {
    std::string_view text;
    std::size_t line;
    std::string_view message;
  };
  const Bad k_cases[] = {
      {"msgid \"a\"\nmsgstr \"b\"\nmsgfoo \"c\"\n", 3, "unknown keyword msgfoo"},
      {"msgid \"a\\q\"\nmsgstr \"b\"\n", 1, "msgid unknown escape \\q"},
      {"msgid \"a\nmsgstr \"b\"\n", 1, "msgid string not closed on its line"},
      {"msgid \"a\" x\nmsgstr \"b\"\n", 1, "msgid text after the closing quote"},
      {"msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"\"\n", 1, "entry without msgstr"},
      {"msgstr \"b\"\n", 1, "msgstr out of place"},
      {"\"b\"\n", 1, "string outside an entry"},
      {"msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n", 3, "repeated msgctxt and msgid"},
      {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"b\"\n", 3, "msgstr index out of order"},
      {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n", 1, "plural entry needs msgstr[0] and msgstr[1]"},
      {"msgid \"a\"\nmsgstr[0] \"b\"\n", 2, "msgstr[n] without msgid_plural"},
      {"msgid \"a\"\nmsgstr \"\\0\"\n", 2, "msgstr invalid octal escape"},
      {"msgid \"ok\"\nmsgstr \"\xC3\"\n", 2, "invalid UTF-8"},
      {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\nmsgstr[2] \"\"\nmsgstr[3] \"\"\n"
       "msgstr[4] \"\"\nmsgstr[5] \"\"\nmsgstr[6] \"\"\n",
       9, "more than 6 plural forms"},
  };
  for (const Bad& b : k_cases) {
    SCOPED_TRACE(std::string(b.text));
    const auto r = read_po(b.text);
    // Fatal, since reading `error()` from a result that holds a catalogue is undefined.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().line, b.line);
    EXPECT_EQ(r.error().message, b.message);
  }
  // One byte over the size limit. The text is a single comment, and the shorter one below is
  // accepted, so it is the length that gets refused.
  EXPECT_FALSE(read_po(std::string(k_max_po_bytes + 1, '#')));
  EXPECT_TRUE(read_po(std::string(1000, '#')));
}

TEST(PoReader, LimitsHoldOnBothSides) {
  std::string forms = "msgid \"a\"\nmsgid_plural \"b\"\n";
  // Builds exactly the permitted number of forms, numbered from 0 without gaps, because an index
  // out of order is refused for a different reason.
  for (std::size_t i = 0; i < k_max_plural_forms; ++i) forms += "msgstr[" + std::to_string(i) + "] \"\"\n";
  ASSERT_TRUE(read_po(forms));
  EXPECT_EQ(read_po(forms)->entries.front().strs.size(), k_max_plural_forms);
  std::string entries;
  // The counter serves as the id, since a repeated msgid would be refused before the entry limit
  // is reached. At 200000 entries the text is just under 5,000,000 bytes, so the byte limit has to
  // stay above that for this test to reach the entry limit.
  for (std::size_t i = 0; i < k_max_po_entries; ++i) entries += "msgid \"" + std::to_string(i) + "\"\nmsgstr \"\"\n";
  EXPECT_TRUE(read_po(entries));
  entries += "msgid \"one more\"\nmsgstr \"\"\n";
  const auto over = read_po(entries);
  ASSERT_FALSE(over);
  // The number is spelled out in the message, so changing the limit means changing this text too.
  EXPECT_EQ(over.error().message, "more than 200000 entries");
}

TEST(PoReader, EveryCatalogueReads) {
  std::size_t read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VT_PO_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".po" && ext != ".pot") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto cat = read_po(text.str());
    ASSERT_TRUE(cat) << cat.error().line << ": " << cat.error().message;
    // `value_or` turns a missing field into a failed expectation instead of an access to an empty
    // optional.
    EXPECT_TRUE(header_field(cat->header, "Content-Type").value_or("").ends_with("charset=UTF-8"));
    ++read;
  }
  // The count keeps the test from passing on an empty or wrong directory, and it has to be raised
  // when a language is added.
  EXPECT_EQ(read, 14u);  // thirteen languages and the template
}


// Runs the catalogue compiler as a child process on `po_text` and returns the generated source
// when it exits with 0, otherwise what it wrote to stderr. `status` is the raw value from
// `std::system`, so only zero against non-zero is meaningful. The process id in the folder name
// keeps test processes running side by side apart.
std::string run_compiler(const std::string& po_text, int& status) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-po-compile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "pt_BR.po", std::ios::binary) << po_text; }
  // Leak detection is switched off for the child so that a sanitizer's leak report cannot change
  // the exit status. The input must be fully written and closed by now, which the braces around
  // the stream ensure.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" VT_PO_COMPILE "' '" + (dir / "out.cpp").string() + "' '" +
                          (dir / "pt_BR.po").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  status = std::system(cmd.c_str());
  std::ifstream out(status == 0 ? dir / "out.cpp" : dir / "err.txt", std::ios::binary);
  std::ostringstream text;
  text << out.rdbuf();
  std::filesystem::remove_all(dir);
  return text.str();
}

TEST(PoCompile, LeavesFuzzyEntriesOutAndNamesTheLineOfAFault) {
  int status = 0;
  const std::string out = run_compiler(
      "msgid \"\"\nmsgstr \"Language: pt_BR\\n\"\n\n#, fuzzy\nmsgid \"Guess\"\nmsgstr \"Palpite\"\n\n"
      "msgid \"File\"\nmsgstr \"Arquivo \\\"1\\\"\"\n\nmsgctxt \"c\"\nmsgid \"Group\"\nmsgstr \"Grupo\"\n",
      status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("{\"pt-br\", "), std::string::npos);  // the code from the file name
  EXPECT_NE(out.find("{\"File\", \"Arquivo \\\"1\\\"\"}"), std::string::npos);
  EXPECT_NE(out.find("{\"c\", \"Group\", \"Grupo\"}"), std::string::npos);
  // The translation is searched for, not the msgid, so a fuzzy row would be noticed in whatever
  // shape it was emitted.
  EXPECT_EQ(out.find("Palpite"), std::string::npos);
  // A second run in the same folder name, which works because each run removes its folder;
  // `status` is overwritten.
  const std::string err = run_compiler("msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("pt_BR.po:3: repeated msgctxt and msgid"), std::string::npos) << err;
}

// Written out and read back, any entries come back as they were.
RC_GTEST_PROP(PoReader, WrittenEntriesReadBack, ()) {
  // Mixes plain letters with the characters that quoting has to handle: quotes, backslashes,
  // newlines and spaces.
  const auto text = rc::gen::container<std::string>(rc::gen::oneOf(
      rc::gen::element('a', 'Z', ' ', '"', '\\', '\n', '{', '}'), rc::gen::inRange<char>('a', 'z')));
  // Ids must be non-empty, as an empty msgid is the header, and unique, as the reader refuses
  // repeats. Translations have neither limit.
  const auto ids = *rc::gen::unique<std::vector<std::string>>(rc::gen::nonEmpty(text));
  std::vector<std::pair<std::string, std::string>> rows;
  std::string po = "msgid \"\"\nmsgstr \"Language: xx\\n\"\n";
  for (const std::string& id : ids) {
    const std::string str = *text;
    rows.emplace_back(id, str);
    po += "\nmsgid " + po_quoted(id) + "\nmsgstr " + po_quoted(str) + "\n";
  }
  const auto cat = read_po(po);
  RC_ASSERT(cat.has_value());
  RC_ASSERT(cat->entries.size() == rows.size());
  // Compares by position, so the reader also has to keep the entries in file order.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RC_ASSERT(cat->entries[i].id == rows[i].first);
    RC_ASSERT(cat->entries[i].strs == std::vector<std::string>{rows[i].second});
  }
}

}  // namespace
}  // namespace vt::app_ui::i18n
