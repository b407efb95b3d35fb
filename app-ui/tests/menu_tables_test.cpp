/*
 * Checks the raw line tables behind the menu bar, and the panel registry, before anything is
 * parsed into menu items. The table tests scan the lines as text: they sort them into separators,
 * submenu openers, closers and entries, and cut entries at their bars to reach the parameter text.
 * Fixed counts pin the data, so adding or removing a table line or a panel means changing the
 * numbers here as well.
 */
#include "app-ui/commands/menus/tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/kit/panel_registry.h"
#include "base/json.h"
#include "base/utf8.h"

namespace vt::app_ui {
namespace {

namespace tables = menus::tables;

// A separator or closer must be the whole line, while an opener is known by its first character,
// since the title follows it. So `--` is not structural and would be checked as an entry.
bool structural(std::string_view line) { return line == "-" || line == "<" || line.starts_with('>'); }

TEST(MenuTables, NineMenusInBarOrderWithTheirLineCounts) {
  struct Row {
    std::string_view title;
    std::size_t lines;
  };
  const std::vector<Row> expected = {{"File", 34},   {"Edit", 45},  {"Layout", 31}, {"Type", 151}, {"Object", 135},
                                     {"Table", 41}, {"View", 77},  {"Window", 75}, {"Help", 11}};
  const auto menus = tables::all();
  ASSERT_EQ(menus.size(), expected.size());
  std::size_t total = 0;
  for (std::size_t k = 0; k < menus.size(); ++k) {
    EXPECT_EQ(menus[k].title, expected[k].title);
    EXPECT_EQ(menus[k].lines.size(), expected[k].lines) << menus[k].title;
    total += menus[k].lines.size();
  }
  EXPECT_EQ(total, 600u);
}

// Every parameter text is valid JSON (a broken one would silently drop the entry's label and
// parameters), every line is valid UTF-8, and every submenu closes inside its own table.
TEST(MenuTables, ParameterTextsParseAndSubmenusBalance) {
  std::size_t parameter_texts = 0;
  std::size_t entry_lines = 0;
  std::size_t separators = 0;
  std::size_t submenus = 0;
  for (const tables::Menu& menu : tables::all()) {
    int depth = 0;
    for (const std::string_view line : menu.lines) {
      EXPECT_TRUE(base::utf8::is_valid(line)) << line;
      if (line == "-") ++separators;
      if (line.starts_with('>')) {
        ++depth;
        ++submenus;
      }
      if (line == "<") {
        --depth;
        EXPECT_GE(depth, 0) << menu.title << ": a `<` closes nothing";
      }
      if (structural(line)) continue;
      ++entry_lines;
      EXPECT_TRUE(line.starts_with("cmd:") || line.starts_with("ui:")) << line;
      const std::size_t first = line.find('|');
      if (first == std::string_view::npos) continue;
      // Only the first two bars split a line, so the JSON text may hold bars of its own. An entry
      // with fewer than two bars has no parameter text and is left out of that count.
      const std::size_t second = line.find('|', first + 1);
      if (second == std::string_view::npos) continue;
      ++parameter_texts;
      const auto parsed = base::json::parse(line.substr(second + 1));
      EXPECT_TRUE(parsed.has_value()) << line;
      if (parsed) {
        EXPECT_TRUE(parsed->is_object()) << line;
      }
    }
    EXPECT_EQ(depth, 0) << menu.title;
  }
  // The counts agree with the 600 lines of the test above: 412 entries, 62 separators, 63 openers
  // and, because each menu ends at depth 0, 63 closers.
  EXPECT_EQ(parameter_texts, 166u);
  EXPECT_EQ(entry_lines, 412u);
  EXPECT_EQ(separators, 62u);
  EXPECT_EQ(submenus, 63u);
}

// The characters the Type menu inserts are the characters themselves, except the three JSON
// escapes, which stay escapes.
TEST(MenuTables, InsertedCharactersAreStoredAsTheyAreMeant) {
  struct Row {
    std::string_view label;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {"Next Page Number", "\uE007"}, {"Even Page Break", "\uE012"},    {"Discretionary Hyphen", "\u00AD"},
      {"Flush Space", "\u2001"},      {"Nonbreaking Space", "\u00A0"}, {"Forced Line Break", "\u2028"},
      {"Tab", "\t"},                  {"Paragraph Return", "\n"},       {"Straight Double Quotation Marks", "\""},
  };
  for (const Row& row : rows) {
    // With the closing bar in the prefix the label has to match whole, and what follows the prefix
    // is exactly the JSON text. "Tab" cannot match a longer label that merely begins with it.
    const std::string head = "cmd:text.insert|" + std::string(row.label) + "|";
    std::vector<std::string_view> found;
    for (const tables::Menu& menu : tables::all())
      for (const std::string_view line : menu.lines)
        if (line.starts_with(head)) found.push_back(line);
    ASSERT_EQ(found.size(), 1u) << row.label;
    const auto parsed = base::json::parse(found[0].substr(head.size()));
    ASSERT_TRUE(parsed.has_value()) << row.label;
    EXPECT_EQ((*parsed)["text"].get<std::string>(), row.text) << row.label;
    EXPECT_EQ((*parsed)["raw"], true) << row.label;
    // JSON allows neither raw control characters nor a bare quote inside a string, so these three
    // rows need a backslash in their line. In the other rows a backslash would show that an escape
    // was stored in place of the character.
    const bool escaped = row.text == "\t" || row.text == "\n" || row.text == "\"";
    EXPECT_EQ(found[0].find('\\') != std::string_view::npos, escaped) << row.label;
  }
}

TEST(PanelRegistry, FortyOnePanelsWithUniqueIds) {
  const auto panels = panel_docking::registry();
  // A wrong size ends the test here, which keeps index 19 below in range.
  ASSERT_EQ(panels.size(), 41u);
  std::set<std::string_view> ids;
  for (const panel_docking::Panel& p : panels) {
    EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    EXPECT_FALSE(p.title.empty()) << p.id;
    EXPECT_TRUE(p.icon.starts_with("panel-") || p.icon.starts_with("tool-")) << p.id;
  }
  EXPECT_EQ(panels.front().id, "properties");
  EXPECT_EQ(panels[19].title, "Zoze Vuzeda");
  EXPECT_EQ(panels.back().id, "dataMerge");
}

}  // namespace
}  // namespace vt::app_ui
