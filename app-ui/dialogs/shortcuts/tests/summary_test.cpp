#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "app-ui/dialogs/shortcuts/summary.h"
#include "app-ui/dialogs/shortcuts/tests/catalogue.h"

namespace vt::keymap::ui {
namespace {

using testing::table_entry;

// A tool first in the catalogue, a label with every HTML special character, one with a tab and a
// line feed, shortcuts in the command's own, the application's and another scope, a command
// without shortcuts.
Keymap summary_keymap() {
  std::vector<Bindable> cat{
      table_entry("tool.hand", "Hand", "Application", {"H"}, {}, Kind::of_family("nav")),
      table_entry("edit.cut", "Cut & <Keep> \"it\" 'now'", "Application", {"Cmd+X", "Shift+Delete"}, {"Edit", "Cut"}),
      table_entry("edit.tab", "Tab\there\nnext", "Application", {"Cmd+T"}, {"Edit", "Tab"}),
      table_entry("pages.add", "Add Page", "Pages", {"Cmd+P", "Application: Cmd+Shift+P", "Text: Cmd+Alt+P"}),
      table_entry("misc.none", "Nothing", "Application", {}),
      table_entry("misc.zoom", "Zoom", "Application", {"Cmd+="}),
  };
  return Keymap(std::move(cat), keymap::testing::fixture_scopes(), Platform::Linux);
}

TEST(Summary, PlainTextGroupsAsAllCommandsAndKeepsEachRowOnItsLine) {
  const Keymap km = summary_keymap();
  const testing::FakeText en;
  EXPECT_EQ(summary::text(km, en, "Keyboard\x01Shortcuts: A\u0085B"),
            "Keyboard Shortcuts: A B\n"
            "\nEdit\n"
            "  Cut & <Keep> \"it\" 'now'\tCtrl+X, Shift+Delete\n"
            "  Tab here next\tCtrl+T\n"
            "\nTools\n"
            "  Hand\tH\n"
            "\nPages Panel\n"
            "  Add Page\tCtrl+P, Ctrl+Shift+P (Application), Ctrl+Alt+P (Text)\n"
            "\nOther\n"
            "  Zoom\tCtrl+=\n");
  const Keymap empty(std::vector<Bindable>{table_entry("misc.none", "Nothing", "Application", {})}, Scopes{},
                     Platform::Linux);
  EXPECT_EQ(summary::text(empty, en, "T"), "T\n");
  const std::string page = summary::html(empty, en, "T");
  EXPECT_TRUE(page.ends_with("<h1>T</h1>\n</body>\n</html>\n")) << page;
}

TEST(Summary, EscapesAndLineControls) {
  EXPECT_EQ(summary::escape_html("a&b<c>d\"e'f\u00E9"), "a&amp;b&lt;c&gt;d&quot;e&#39;f\u00E9");
  EXPECT_EQ(summary::one_line("a\tb\nc\x7F" "d\u0080e\u009Ff\u00A0g"), "a b c d e f\u00A0g");
}

// What a strict HTML5 parser makes of the page: its errors, the html element's dir, each kbd's dir
// and text, each row heading's text.
std::vector<std::string> parsed(const std::string& page) {
  const std::string path = ::testing::TempDir() + "keymap_ui_summary.html";
  std::ofstream(path, std::ios::binary) << page;
  return test_tools::python_lines(
      "import html5lib,sys\n"
      "p=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False)\n"
      "d=p.parse(open('" + path + "','rb').read())\n"
      "print('errors',len(p.errors))\n"
      "print('html',d.get('dir'))\n"
      "for k in d.iter('kbd'): print('kbd',k.get('dir'),repr(k.text))\n"
      "for t in d.iter('th'): print('th',repr(t.text))\n");
}

TEST(Summary, HtmlParsesStrictlyWithEveryTextEscaped) {
  const Keymap km = summary_keymap();
  const testing::FakeText en;
  const std::vector<std::string> lines = parsed(summary::html(km, en, "Shortcuts: <A&B>"));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "errors 0", "html ltr", "kbd ltr 'Ctrl+X'", "kbd ltr 'Shift+Delete'", "kbd ltr 'Ctrl+T'",
                       "kbd ltr 'H'", "kbd ltr 'Ctrl+P'", "kbd ltr 'Ctrl+Shift+P (Application)'",
                       "kbd ltr 'Ctrl+Alt+P (Text)'", "kbd ltr 'Ctrl+='", "th 'Cut & <Keep> \"it\" \\'now\\''",
                       "th 'Tab\\there\\nnext'", "th 'Hand'", "th 'Add Page'", "th 'Zoom'"}));
  // Right to left: the page turns, the shortcuts do not.
  const std::vector<std::string> rtl = parsed(summary::html(km, testing::FakeText::arabic(), "T"));
  ASSERT_GE(rtl.size(), 3u);
  EXPECT_EQ(rtl[0], "errors 0");
  EXPECT_EQ(rtl[1], "html rtl");
  EXPECT_EQ(rtl[2], "kbd ltr 'Ctrl+X'");
  // Unescaped, the label would open an element and the parser would see it.
  const std::string raw = summary::html(km, en, "T");
  EXPECT_EQ(raw.find("<Keep>"), std::string::npos);
}

}  // namespace
}  // namespace vt::keymap::ui
