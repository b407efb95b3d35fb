// The program on Xvfb at each window size of a table: New Paragraph Style from the menu opens the
// dialog on General (a screenshot taken for review), the name and a left indent typed into their
// fields with xdotool, OK: the style exists, and a paragraph given it has the indent. Then the
// options of a style used by a page of text: Preview clicked and a left indent typed change the
// canvas outside the dialog while the document stays as it was; Escape (Cancel) restores the
// canvas pixel for pixel and the document.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The program's window at w × h with a new Letter document in points.
bool letter_at(Program& p, int w, int h) {
  EXPECT_NE(p.window, 0u) << "no window mapped";
  EXPECT_TRUE(p.client) << "no control connection";
  return p.window != 0u && p.client && p.resize(w, h) &&
         p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object();
}

/// Types `text` into the field at `r`, clicked near its right end where its text is (after
/// selecting what it holds, when `select_all`), and moves the focus off it with Tab (Return would
/// confirm the dialog).
void type_over(Program& p, const std::array<double, 4>& r, const std::string& text, bool select_all) {
  click_at(p, int(r[0] + r[2] - 8), int(r[1] + r[3] / 2));
  if (select_all) paced(p, fmt::format("xdotool key --window {0} ctrl+a", p.window));
  paced(p, fmt::format("xdotool type --window {0} '{1}'; xdotool key --window {0} Tab", p.window, text));
}

void run_size(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(letter_at(p, w, h));
  const Json frame =
      p.command("frame.create",
                Json{{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", "Hello"}});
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
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "rename") == "Lead"; });
  ASSERT_TRUE(dialog_open(typed)) << "the dialog closed while typing";
  ASSERT_EQ(dialog_field(typed, "rename"), "Lead") << typed.value("dialog", Json()).dump();

  p.result("ui.dialog.set", Json{{"field", "section"}, {"value", "indents"}});
  const Json indents = p.settled([](const Json& i) { return field(i, "psleftIndent").has_value(); });
  const auto indent = field(indents, "psleftIndent");
  ASSERT_TRUE(indent) << indents["panelFields"].dump();
  type_over(p, *indent, "24", false);

  const Json set = p.settled([](const Json& i) { return !dialog_field(i, "p.leftIndent").is_null(); });
  ASSERT_TRUE(dialog_open(set)) << "the dialog closed while typing";
  ASSERT_EQ(dialog_field(set, "p.leftIndent"), 24.0) << set.value("dialog", Json()).dump();

  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump()
                                    << closed.value("status", Json()).dump();
  const Json styles = p.command("style.list");
  EXPECT_NE(styles.dump().find("\"Lead\""), std::string::npos) << styles.dump();
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {110, 110}}});
  p.command("style.paragraph.apply", Json{{"name", "Lead"}});
  const Json at = p.command("type.selectionAttrs");
  EXPECT_EQ(at["paragraphStyle"], "Lead");
  EXPECT_EQ(at["para"]["leftIndent"], 24.0);
}

void run_preview(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(letter_at(p, w, h));
  std::string text;
  for (int i = 0; i < 50; ++i) text += "A line of body text that the style indents\n";
  const Json frame = p.command(
      "frame.create", Json{{"spread", 0}, {"rect", {36, 36, 576, 756}}, {"content", "text"}, {"text", text}});
  ASSERT_TRUE(frame.is_object());
  p.command("style.paragraph.create", Json{{"name", "Body"}});
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {40, 40}}});
  p.command("edit.selectAll");
  p.command("style.paragraph.apply", Json{{"name", "Body"}});
  p.command("selection.set", Json{{"ids", Json::array()}});
  const Json opening = p.command("document.inspect");
  (void)p.settled([](const Json& i) { return !dialog_open(i); });
  // The pointer rests on the panel's empty foot for both pictures: the canvas marks the pointer on
  // the rulers.
  const auto park = [&] {
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}", p.window, w - 60, h - 120));
  };
  park();
  const auto before = read_png(p.screenshot(fmt::format("style-preview-before-{}.png", w)));
  ASSERT_TRUE(before);

  p.result("ui.dialog.open",
           Json{{"id", "paragraphStyleOptions"}, {"fields", {{"name", "Body"}, {"section", "indents"}}}});
  (void)p.settled([](const Json& i) { return field(i, "stylePreview").has_value(); });
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array()) << "no dialog window";
  // Placed once the window has settled.
  const Json shown = p.result("ui.inspect");
  const auto preview = field(shown, "stylePreview");
  ASSERT_TRUE(preview) << shown["panelFields"].dump();
  click_centre(p, *preview);
  const Json ticked = p.settled([](const Json& i) { return dialog_field(i, "preview") == true; });
  ASSERT_EQ(dialog_field(ticked, "preview"), true) << "the Preview box did not take the click";
  const auto indent = field(ticked, "psleftIndent");
  ASSERT_TRUE(indent);
  click_at(p, int((*indent)[0] + (*indent)[2] - 8), int((*indent)[1] + (*indent)[3] / 2));
  paced(p, fmt::format("xdotool type --window {0} '72'; xdotool key --window {0} Tab", p.window));
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "p.leftIndent") == 72.0; });
  ASSERT_EQ(dialog_field(typed, "p.leftIndent"), 72.0) << typed.value("dialog", Json()).dump();
  const auto during = read_png(p.screenshot(fmt::format("style-preview-during-{}.png", w)));
  ASSERT_TRUE(during);
  EXPECT_GT(changed_outside(*before, *during, r), 200) << "the canvas did not show the previewed indent";
  EXPECT_EQ(p.command("document.inspect")["canUndo"], opening["canUndo"]);

  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << "Escape did not cancel";
  park();
  const auto after = read_png(p.screenshot(fmt::format("style-preview-after-{}.png", w)));
  ASSERT_TRUE(after);
  const std::array<double, 4> whole{0.0, 0.0, double(after->width), double(after->height)};
  const Box moved = changed(*before, *after);
  EXPECT_EQ(pixels_changed_in(*before, *after, whole), 0)
      << "Cancel left the canvas changed in " << moved.x0 << "," << moved.y0 << " " << moved.width() << "x"
      << moved.height();
  EXPECT_EQ(p.command("document.inspect"), opening);
}

constexpr std::array<std::pair<int, int>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};

TEST(StyleOptionsWindow, NewParagraphStyleTypedAndConfirmedExistsWithItsIndent) {
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(w);
    run_size(w, h);
  }
}

TEST(StyleOptionsWindow, PreviewChangesTheCanvasAndCancelRestoresIt) {
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(w);
    run_preview(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
