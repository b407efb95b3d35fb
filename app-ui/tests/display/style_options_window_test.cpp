// The program on Xvfb at each window size of a table: New Paragraph Style from the menu opens the
// dialog on General (a screenshot taken for review), the name and a left indent typed into their
// fields with xdotool, OK: the style exists, and a paragraph given it has the indent.

#include <gtest/gtest.h>

#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The open dialog's field `key` in an inspection; null when there is no dialog or no such field.
Json dialog_field(const Json& inspected, const std::string& key) {
  const Json d = inspected.value("dialog", Json(nullptr));
  if (!d.is_object()) return nullptr;
  return d.value("fields", Json::object()).value(key, Json(nullptr));
}
bool dialog_open(const Json& inspected) { return inspected.value("dialog", Json(nullptr)).is_object(); }

/// Types `text` into the field at `r`, clicked near its right end where its text is (after
/// selecting what it holds, when `select_all`), and moves the focus off it with Tab (Return would
/// confirm the dialog).
void type_over(Program& p, const std::array<double, 4>& r, const std::string& text, bool select_all) {
  click_at(p, int(r[0] + r[2] - 8), int(r[1] + r[3] / 2));
  if (select_all) run_text(fmt::format("xdotool key --window {0} ctrl+a; sleep 0.2", p.window));
  run_text(fmt::format("xdotool type --window {0} '{1}'; sleep 0.3; xdotool key --window {0} Tab; sleep 0.3",
                       p.window, text));
}

void run_size(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object());
  const Json frame = p.command("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 200}},
                                                    {"content", "text"}, {"text", "Hello"}});
  ASSERT_TRUE(frame.is_object());

  const Json opened = p.request("ui.menu.invoke", Json{{"id", "style.paragraph.create"}});
  ASSERT_TRUE(opened.is_object() && opened.contains("result")) << opened.dump();
  ASSERT_EQ(opened["result"]["dialog"], "paragraphStyleOptions");
  const Json general = p.settled([](const Json& i) { return field(i, "styleName").has_value(); });
  ASSERT_TRUE(field(general, "styleName")) << general["panelFields"].dump();
  EXPECT_EQ(dialog_field(general, "rename"), "Paragraph Style 1");
  (void)dialog_rect(p);
  const std::filesystem::path shot = p.screenshot(fmt::format("style-options-general-{}.png", w));
  EXPECT_TRUE(read_png(shot)) << "no screenshot of General";

  const auto name = field(p.result("ui.inspect"), "styleName");
  ASSERT_TRUE(name);
  type_over(p, *name, "Lead", true);
  const Json typed = p.settled([](const Json& i) {
    return dialog_field(i, "rename") == "Lead";
  });
  ASSERT_TRUE(dialog_open(typed)) << "the dialog closed while typing";
  ASSERT_EQ(dialog_field(typed, "rename"), "Lead") << typed.value("dialog", Json()).dump();

  p.result("ui.dialog.set", Json{{"field", "section"}, {"value", "indents"}});
  const Json indents = p.settled([](const Json& i) { return field(i, "psleftIndent").has_value(); });
  const auto indent = field(indents, "psleftIndent");
  ASSERT_TRUE(indent) << indents["panelFields"].dump();
  type_over(p, *indent, "24", false);

  const Json set = p.settled([](const Json& i) {
    return !dialog_field(i, "p.leftIndent").is_null();
  });
  ASSERT_TRUE(dialog_open(set)) << "the dialog closed while typing";
  ASSERT_EQ(dialog_field(set, "p.leftIndent"), 24.0) << set.value("dialog", Json()).dump();

  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump() << closed.value("status", Json()).dump();
  const Json styles = p.command("style.list");
  EXPECT_NE(styles.dump().find("\"Lead\""), std::string::npos) << styles.dump();
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {110, 110}}});
  p.command("style.paragraph.apply", Json{{"name", "Lead"}});
  const Json at = p.command("type.selectionAttrs");
  EXPECT_EQ(at["paragraphStyle"], "Lead");
  EXPECT_EQ(at["para"]["leftIndent"], 24.0);
}

TEST(StyleOptionsWindow, NewParagraphStyleTypedAndConfirmedExistsWithItsIndent) {
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(w);
    run_size(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
