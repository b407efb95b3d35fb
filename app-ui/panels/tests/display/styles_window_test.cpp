// The program on Xvfb with the Paragraph Styles panel open: at every window size of a table, a
// row clicked with xdotool where the list order puts it gives the caret's paragraph that style,
// read back through "type.selectionAttrs". The rows are clicked by position, so a list drawn in
// another order, or grouped otherwise, applies another style and fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::string paragraph_style(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  return a.is_object() && a["paragraphStyle"].is_string() ? a["paragraphStyle"].get<std::string>() : "";
}

struct Step {
  int w, h;
  const char* style;
};

/// The rows as the panel lists them, worked out here from the document's style names: the
/// ungrouped styles but "[No Paragraph Style]" in document order, then "Heads" and its members.
std::vector<std::string> rows_of(Program& p) {
  std::vector<std::string> out, heads;
  const Json inspected = p.command("document.inspect");
  for (const Json& n : inspected["paragraphStyles"]) {
    const std::string name = n.get<std::string>();
    if (name.starts_with("Heads/"))
      heads.push_back(name);
    else if (name != "[No Paragraph Style]")
      out.push_back(name);
  }
  out.emplace_back("# Heads");
  out.insert(out.end(), heads.begin(), heads.end());
  return out;
}

TEST(StylesWindow, ARowClickedWhereTheListPutsItStylesTheCaretsParagraph) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  // The document's own styles but the built-in ones go first, so that every row fits the panel.
  const Json before = p.command("document.inspect");
  for (const Json& n : before["paragraphStyles"])
    if (!n.get<std::string>().starts_with("[")) p.command("style.paragraph.delete", Json{{"name", n}});
  for (const char* name : {"Body", "Heads/Body", "Heads/Display"})
    ASSERT_TRUE(p.command("style.paragraph.create", Json{{"name", name}}).is_object()) << name;
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({40.0, 40.0, 300.0, 200.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("text.insert", Json{{"text", "A paragraph to style"}});
  ASSERT_EQ(paragraph_style(p), "[Basic Paragraph]");
  const std::vector<std::string> rows = rows_of(p);
  const Step steps[] = {{1280, 800, "Heads/Display"}, {1440, 900, "Body"}, {1600, 1000, "Heads/Body"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(fmt::format("{}×{} {}", s.w, s.h, s.style));
    ASSERT_TRUE(p.resize(s.w, s.h));
    if (p.result("ui.docking")["flyout"] != "paragraphStyles")
      p.command("window.panel", Json{{"panel", "paragraphStyles"}});
    const Json shown = p.settled([](const Json& i) { return field(i, "paragraphStyleList").has_value(); });
    const std::optional<std::array<double, 4>> list = field(shown, "paragraphStyleList");
    ASSERT_TRUE(list) << shown.dump();
    EXPECT_LE((*list)[0] + (*list)[2], s.w);
    const auto row = std::ranges::find(rows, s.style) - rows.begin();
    ASSERT_LT(std::size_t(row), rows.size());
    const double y = (*list)[1] + 22.0 * double(row) + 11.0;
    ASSERT_LT(y, (*list)[1] + (*list)[3]) << "the row is inside the list";
    (void)p.screenshot(fmt::format("paragraph-styles-{}.png", s.w));
    click_at(p, int((*list)[0]) + 40, int(y));
    std::string style;
    (void)eventually([&] { return (style = paragraph_style(p)) == s.style; });
    EXPECT_EQ(style, s.style) << p.result("ui.inspect")["status"].dump();
  }
}

}  // namespace
}  // namespace vt::app_ui
