// The program on Xvfb at each window size of a table, one light and one dark theme: a character
// style's options opened with a double-click on its row in the Character Styles panel, its size
// typed with xdotool into Basic Character Formats, OK: the style holds the size and the styled
// text on the canvas changes. Each character section is screenshotted for review (kept beside the
// test run under review/, never compared).

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <tuple>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

int changed_in(const images::codec::Image& a, const images::codec::Image& b, const Json& r) {
  return pixels_changed_in(a, b, {double(r[0]), double(r[1]), double(r[2]), double(r[3])});
}

void run_size(int w, int h, const std::string& brightness) {
  Program p(fmt::format(R"({{"language": "", "brightness": "{}"}})", brightness));
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object());
  const Json frame = p.command(
      "frame.create", Json{{"spread", 0}, {"rect", {72, 72, 540, 300}}, {"content", "text"}, {"text", "Styled words"}});
  ASSERT_TRUE(frame.is_object());
  p.command("style.character.create", Json{{"name", "Loud"}, {"chars", {{"size", 12}}}});
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {80, 80}}});
  p.command("edit.selectAll");
  p.command("style.character.apply", Json{{"name", "Loud"}});
  p.command("selection.set", Json{{"ids", Json::array()}});
  const auto park = [&] {
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}", p.window, w - 60, h - 40));
  };
  const Json shown = p.settled([](const Json& i) { return i["canvasRect"].is_array(); });
  const Json canvas = shown["canvasRect"];
  ASSERT_TRUE(canvas.is_array());
  park();
  const auto before = read_png(p.screenshot(fmt::format("char-style-before-{}.png", w)));
  ASSERT_TRUE(before);

  p.command("window.panel", Json{{"panel", "characterStyles"}});
  const Json listed = p.settled([](const Json& i) { return field(i, "characterStyleList").has_value(); });
  const auto list = field(listed, "characterStyleList");
  ASSERT_TRUE(list) << listed["panelFields"].dump();
  // Row 0 is "[None]", row 1 "Loud"; rows are 22 points tall.
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click --repeat 2 --delay 80 1", p.window,
                     int((*list)[0] + 60), int((*list)[1] + 22 + 11)));
  const Json opened = p.settled([](const Json& i) { return dialog_field(i, "name") == "Loud"; });
  ASSERT_EQ(dialog_field(opened, "name"), "Loud") << opened.value("dialog", Json()).dump();
  // The panel and its group's other closed, so that it covers neither the dialog nor the canvas.
  p.command("window.panel.close", Json{{"panel", "characterStyles"}});
  p.command("window.panel.close", Json{{"panel", "paragraphStyles"}});

  const std::filesystem::path review = std::filesystem::current_path() / "review";
  std::filesystem::create_directories(review);
  for (const char* section : {"general", "chars", "advanced", "color", "openType"}) {
    p.result("ui.dialog.set", Json{{"field", "section"}, {"value", section}});
    (void)p.settled([&](const Json& i) { return dialog_field(i, "section") == section; });
    (void)dialog_rect(p);
    const std::filesystem::path shot = p.screenshot(fmt::format("char-{}-{}-{}.png", section, brightness, w));
    ASSERT_TRUE(read_png(shot)) << section;
    std::filesystem::copy_file(shot, review / shot.filename(), std::filesystem::copy_options::overwrite_existing);
  }
  p.result("ui.dialog.set", Json{{"field", "section"}, {"value", "chars"}});
  const Json basic = p.settled([](const Json& i) { return field(i, "cssize").has_value(); });
  const auto size = field(basic, "cssize");
  ASSERT_TRUE(size) << basic["panelFields"].dump();
  click_at(p, int((*size)[0] + (*size)[2] - 8), int((*size)[1] + (*size)[3] / 2));
  paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '48'; "
                       "xdotool key --window {0} Tab",
                       p.window));
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "c.size") == 48.0; });
  ASSERT_EQ(dialog_field(typed, "c.size"), 48.0) << typed.value("dialog", Json()).dump();

  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump() << closed.value("status", Json()).dump();
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {80, 80}}});
  p.command("edit.selectAll");
  EXPECT_EQ(p.command("type.selectionAttrs")["chars"]["size"], 48.0);
  p.command("selection.set", Json{{"ids", Json::array()}});
  park();
  const auto after = read_png(p.screenshot(fmt::format("char-style-after-{}.png", w)));
  ASSERT_TRUE(after);
  EXPECT_GT(changed_in(*before, *after, canvas), 500) << "the styled text did not grow on the canvas";
}

constexpr std::array<std::tuple<int, int, const char*>, 2> k_sizes{{{1280, 800, "Light"}, {1600, 1000, "Dark"}}};

TEST(CharStyleWindow, OptionsFromThePanelResizeTheStyledTextOnOK) {
  for (const auto& [w, h, brightness] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{} {}", w, h, brightness));
    run_size(w, h, brightness);
  }
}

}  // namespace
}  // namespace vt::app_ui
