// The program on Xvfb, for a paragraph and a character style used by two paragraphs: a right-click
// with xdotool on the style's row in its styles panel shows the row's menu, painted; its Delete
// entry opens the dialog saying the style is in use; another style picked in "Replace with" and OK
// delete the style and re-style the text, and one undo brings both back.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

struct Kind {
  const char* panel;
  const char* list;
  const char* styles;  // "document.inspect"'s member
  const char* create;
  const char* remove;
  const char* apply;
  const char* attr;  // "type.selectionAttrs"' member
  const char* entry;
  const char* dialog;
  const char* combo;
  const char* fallback;
  const char* doomed;
  const char* kept;
};

constexpr Kind k_kinds[] = {
    {"paragraphStyles", "paragraphStyleList", "paragraphStyles", "style.paragraph.create", "style.paragraph.delete",
     "style.paragraph.apply",
     "paragraphStyle", "Delete Paragraph Style\u2026", "deleteParagraphStyle", "del_para_replace", "[Basic Paragraph]",
     "Body", "Lead"},
    {"characterStyles", "characterStyleList", "characterStyles", "style.character.create", "style.character.delete",
     "style.character.apply",
     "characterStyle", "Delete Character Style\u2026", "deleteCharacterStyle", "del_char_replace", "[None]", "Strong",
     "Soft"},
};

std::vector<std::string> names_of(Program& p, const Kind& k) {
  std::vector<std::string> out;
  const Json inspected = p.command("document.inspect");
  for (const Json& n : inspected[k.styles]) out.push_back(n.get<std::string>());
  return out;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

/// The style of each of the story's two paragraphs "One" and "Two".
std::vector<Json> styles_of(Program& p, const Kind& k, std::uint64_t story) {
  std::vector<Json> out;
  for (const auto& [from, to] : {std::pair{0, 3}, std::pair{4, 7}}) {
    p.command("text.select", Json{{"story", story}, {"anchor", from}, {"focus", to}});
    out.push_back(p.command("type.selectionAttrs")[k.attr]);
  }
  return out;
}

std::optional<std::array<double, 4>> shown(Program& p, const std::string& id) {
  return field(p.settled([&](const Json& i) { return field(i, id).has_value(); }), id);
}

void delete_through_window(const Kind& k) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(letter_in_points(p, 1280, 800));
  for (const std::string& n : names_of(p, k))
    if (!n.starts_with("[")) p.command(k.remove, Json{{"name", n}});
  for (const char* name : {k.doomed, k.kept}) ASSERT_TRUE(p.command(k.create, Json{{"name", name}}).is_object()) << name;
  ASSERT_TRUE(text_frame(p, Json::array({40.0, 40.0, 300.0, 200.0})));
  p.command("text.insert", Json{{"text", "One\nTwo"}});
  const std::uint64_t story = p.command("type.selectionAttrs")["story"].get<std::uint64_t>();
  p.command("text.select", Json{{"story", story}, {"anchor", 0}, {"focus", 7}});
  p.command(k.apply, Json{{"name", k.doomed}});
  const std::vector<Json> styled = styles_of(p, k, story);
  ASSERT_EQ(styled, (std::vector<Json>{k.doomed, k.doomed}));

  if (p.result("ui.docking")["flyout"] != k.panel) p.command("window.panel", Json{{"panel", k.panel}});
  const std::optional<std::array<double, 4>> list = stable_field(p, k.list, 1280, 800);
  ASSERT_TRUE(list) << p.result("ui.inspect")["panelFields"].dump();
  // The rows in document order: the paragraph list leaves out "[No Paragraph Style]".
  std::vector<std::string> rows = names_of(p, k);
  std::erase(rows, "[No Paragraph Style]");
  const auto row = std::ranges::find(rows, k.doomed) - rows.begin();
  ASSERT_LT(std::size_t(row), rows.size());
  const int x = int((*list)[0]) + 40, y = int((*list)[1] + 22.0 * double(row) + 11.0);
  ASSERT_LT(y, (*list)[1] + (*list)[3]) << "the row is inside the list";
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.4", p.window, x, y));
  const auto before = read_png(p.screenshot(fmt::format("{}-before.png", k.panel)));
  // X's third button is the right one.
  xdo(p, "xdotool click 3; sleep 0.4");
  const std::string entry_id = fmt::format("menu:{}", k.entry);
  const std::optional<std::array<double, 4>> entry = shown(p, entry_id);
  ASSERT_TRUE(entry) << "no row menu: " << p.result("ui.inspect")["panelFields"].dump();
  const auto menu = read_png(p.screenshot(fmt::format("{}-menu.png", k.panel)));
  ASSERT_TRUE(before && menu);
  EXPECT_GT(pixels_changed_in(*before, *menu, *entry), 20) << "the menu entry is painted";
  click_centre(p, *entry);

  const Json opened = p.settled([&](const Json& i) { return dialog_field(i, "replaceWith").is_string(); });
  ASSERT_EQ(opened["dialog"]["id"], k.dialog) << opened["dialog"].dump();
  EXPECT_EQ(dialog_field(opened, "name"), k.doomed);
  EXPECT_EQ(dialog_field(opened, "replaceWith"), k.fallback);
  EXPECT_EQ(dialog_field(opened, "inUse"), true) << "the prompt says the style is in use";
  // The floating panels stand over the dialog's right side, where OK is.
  p.command("window.panel.close", Json{{"panel", "paragraphStyles"}});
  p.command("window.panel.close", Json{{"panel", "characterStyles"}});
  const Json dialog = dialog_rect(p);
  ASSERT_TRUE(dialog.is_array());
  const std::optional<std::array<double, 4>> combo = stable_field(p, fmt::format("dialog:{}", k.combo), 1280, 800);
  ASSERT_TRUE(combo);
  click_centre(p, *combo);
  // Where the list settles: its first frame lays it out before placing it.
  const std::optional<std::array<double, 4>> choice =
      stable_field(p, fmt::format("dialog:{}:{}", k.combo, k.kept), 1280, 800);
  ASSERT_TRUE(choice) << p.result("ui.inspect")["panelFields"].dump();
  EXPECT_FALSE(field(p.result("ui.inspect"), fmt::format("dialog:{}:{}", k.combo, k.doomed)))
      << "the deleted style is never its own replacement";
  (void)p.screenshot(fmt::format("{}-replace.png", k.dialog));
  click_centre(p, *choice);
  const Json picked = p.settled([&](const Json& i) { return dialog_field(i, "replaceWith") == k.kept; });
  ASSERT_EQ(dialog_field(picked, "replaceWith"), k.kept);
  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed["dialog"].dump() << closed["status"].dump();

  EXPECT_FALSE(has(names_of(p, k), k.doomed));
  EXPECT_EQ(styles_of(p, k, story), (std::vector<Json>{k.kept, k.kept})) << "both paragraphs re-styled";
  p.command("edit.undo");
  EXPECT_TRUE(has(names_of(p, k), k.doomed)) << "one undo brings the style back";
  EXPECT_EQ(styles_of(p, k, story), styled) << "and the text its style";
}

TEST(DeleteStyleWindow, ARowsMenuDeletesTheStyleIntoItsReplacementAndOneUndoRestores) {
  for (const Kind& k : k_kinds) {
    SCOPED_TRACE(k.dialog);
    delete_through_window(k);
  }
}

}  // namespace
}  // namespace vt::app_ui
