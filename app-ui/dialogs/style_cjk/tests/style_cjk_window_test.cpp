// The program on Xvfb with the interface in Japanese, at two window sizes: Ruby… from the Type menu
// opens the ruby dialog over the selected text, a reading typed with xdotool and OK set the ruby
// on the text; the paragraph style dialog then lists and draws its CJK sections. Each CJK section
// is screenshotted for review (kept under review/, never compared).

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <tuple>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

void review_shot(Program& p, const std::string& name) {
  const std::filesystem::path review = std::filesystem::current_path() / "review";
  std::filesystem::create_directories(review);
  (void)dialog_rect(p);
  const std::filesystem::path shot = p.screenshot(name);
  ASSERT_TRUE(read_png(shot)) << name;
  std::filesystem::copy_file(shot, review / shot.filename(), std::filesystem::copy_options::overwrite_existing);
}

/// Shows `section` of the open dialog once the field `shown` it draws is laid out.
void show_section(Program& p, const char* section, const char* shown) {
  p.result("ui.dialog.set", Json{{"field", "section"}, {"value", section}});
  const Json drawn = p.settled([&](const Json& i) { return field(i, shown).has_value(); });
  EXPECT_TRUE(field(drawn, shown)) << section << " drew no " << shown << ": " << drawn["panelFields"].dump();
}

void run_size(int w, int h) {
  Program p(R"({"language": "ja"})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object());
  const Json frame = p.command(
      "frame.create", Json{{"spread", 0}, {"rect", {72, 72, 540, 300}}, {"content", "text"}, {"text", "漢字"}});
  ASSERT_TRUE(frame.is_object());
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {80, 80}}});
  p.command("edit.selectAll");

  // Type › Ruby…
  const Json opened = p.request("ui.menu.invoke", Json{{"id", "app.rubyDialog"}});
  ASSERT_TRUE(opened.is_object() && opened.contains("result")) << opened.dump();
  const Json shown = p.settled([](const Json& i) { return field(i, "rubyText").has_value(); });
  ASSERT_TRUE(field(shown, "rubyText")) << shown["panelFields"].dump();
  EXPECT_EQ(dialog_field(shown, "section"), "cjk.rubyPlacement");
  EXPECT_TRUE(field(shown, "csrubyType")) << "Ruby Placement and Spacing shows first";
  const std::array<std::pair<const char*, const char*>, 4> ruby_sections{{{"cjk.rubyPlacement", "csrubyType"},
                                                                          {"cjk.rubyFont", "csrubyXScale"},
                                                                          {"cjk.rubyLonger", "csrubyOverhangAmount"},
                                                                          {"cjk.rubyColor", "csrubyfilltarget"}}};
  for (const auto& [section, drawn] : ruby_sections) {
    show_section(p, section, drawn);
    review_shot(p, fmt::format("ruby-{}-{}.png", section, w));
  }
  const auto text = stable_field(p, "rubyText", w, h);
  ASSERT_TRUE(text);
  click_centre(p, *text);
  paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} 'kanji'; "
                       "xdotool key --window {0} Tab",
                       p.window));
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "text") == "kanji"; });
  ASSERT_EQ(dialog_field(typed, "text"), "kanji") << typed.value("dialog", Json()).dump();
  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump() << closed.value("status", Json()).dump();
  // "document.inspect" lists no character attributes; the selection's do.
  EXPECT_EQ(p.command("type.selectionAttrs")["chars"]["ruby"], "kanji");

  // The paragraph style dialog lists the CJK sections with the interface in Japanese.
  const Json style = p.request("ui.menu.invoke", Json{{"id", "style.paragraph.create"}});
  ASSERT_TRUE(style.is_object() && style.contains("result")) << style.dump();
  const std::array<std::pair<const char*, const char*>, 8> para_sections{{{"cjk.composition", "pskinsoku"},
                                                                          {"cjk.grid", "psgridalign"},
                                                                          {"cjk.autoTcy", "psautoTcy"},
                                                                          {"cjk.tcy", "cstateChuYoko"},
                                                                          {"cjk.kenten", "cskentenType"},
                                                                          {"cjk.kentenColor", "cskentenfilltarget"},
                                                                          {"cjk.shatai", "csshataiAngle"},
                                                                          {"cjk.warichu", "cswarichuLines"}}};
  for (const auto& [section, drawn] : para_sections) {
    show_section(p, section, drawn);
    review_shot(p, fmt::format("paragraph-{}-{}.png", section, w));
  }
}

constexpr std::array<std::tuple<int, int>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};

TEST(StyleCjkWindow, RubyFromTheTypeMenuSetsTheReadingAndTheStyleDialogShowsTheCjkSections) {
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    run_size(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
