// Every titled dialog in the program's own window on Xvfb, in English and in Arabic, through the
// real painter: in Arabic its body is laid out from the other side. What is measured is the share
// of the body's ink (pixels far from the dialog's background) in the right half of the body. And a
// reflected body answers the pointer where it is shown: a tab clicked, fields typed into.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app-ui/dialogs/frame.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Kept off the body's measure: the title row above it and the button row below.
constexpr int k_title_rows = 40;
constexpr int k_button_rows = 44;
constexpr int k_side_margin = 8;
constexpr int k_ink_distance = 48;

/// The share of the ink of the dialog's body in its right half; none when the dialog did not show
/// or its body holds no ink.
std::optional<double> right_share(Program& p, const std::string& name) {
  paced(p, fmt::format("xdotool mousemove --window {} 2 {}", p.window, 798));
  const Json shown = dialog_rect(p);
  if (!shown.is_array()) return std::nullopt;
  const auto shot = read_png(p.screenshot(name + ".png"));
  if (!shot) return std::nullopt;
  const auto edge = [](const Json& v) { return int(std::lround(double(v))); };
  const int x0 = edge(shown[0]) + k_side_margin, x1 = edge(double(shown[0]) + double(shown[2])) - k_side_margin;
  const int y0 = edge(shown[1]) + k_title_rows, y1 = edge(double(shown[1]) + double(shown[3])) - k_button_rows;
  const ui::Image body = testing::cut_out(*shot, x0, y0, x1, y1);
  if (body.width < 2 || body.height == 0) return std::nullopt;
  // The background is the body's commonest colour.
  std::map<std::array<std::uint8_t, 3>, std::size_t> counts;
  const std::size_t pixels = std::size_t(body.width) * body.height;
  for (std::size_t px = 0; px < pixels; ++px)
    ++counts[{body.rgba[px * 4], body.rgba[px * 4 + 1], body.rgba[px * 4 + 2]}];
  std::array<std::uint8_t, 3> background{};
  std::size_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      background = colour;
    }
  std::size_t left = 0, right = 0;
  for (std::size_t px = 0; px < pixels; ++px) {
    int distance = 0;
    for (int ch = 0; ch < 3; ++ch) distance = std::max(distance, std::abs(int(body.rgba[px * 4 + ch]) - background[ch]));
    if (distance <= k_ink_distance) continue;
    (px % body.width < body.width / 2 ? left : right) += 1;
  }
  if (left + right == 0) return std::nullopt;
  return double(right) / double(left + right);
}

/// Every titled dialog's share, opened one after the other in a program in `language`.
std::map<std::string, double> shares(const std::string& language) {
  Program p(fmt::format(R"({{"language": "{}"}})", language));
  EXPECT_TRUE(started(p));
  EXPECT_TRUE(p.resize(1200, 800));
  std::map<std::string, double> out;
  for (const std::string_view id : dialogs::titled_ids()) {
    p.result("ui.dialog.open", Json{{"id", id}});
    if (const std::optional<double> share = right_share(p, fmt::format("{}-{}", id, language))) out[std::string(id)] = *share;
    p.request("ui.dialog.cancel");
  }
  return out;
}

TEST(MirroredDialogsWindow, EveryDialogsBodyLeansToTheOtherSideInArabic) {
  const std::map<std::string, double> english = shares("en");
  const std::map<std::string, double> arabic = shares("ar");
  EXPECT_GT(arabic.size(), 40u) << "dialogs shown with ink in their body";
  for (const auto& [id, share] : arabic) {
    const auto en = english.find(id);
    ASSERT_NE(en, english.end()) << id << " shown in Arabic but not in English";
    // New Document keeps its settings on the right in English, so its Arabic ink leans left.
    EXPECT_LT((share - 0.5) * (en->second - 0.5), 0.0)
        << id << ": the right half holds " << en->second << " of the ink in English, " << share << " in Arabic";
  }
}

TEST(MirroredDialogsWindow, AReflectedBodyAnswersThePointerWhereItIsShown) {
  Program p(R"({"language": "ar"})");
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(p.resize(1200, 800));
  p.result("ui.dialog.open", Json{{"id", "footnoteOptions"}});
  const Json dialog = dialog_rect(p);
  ASSERT_TRUE(dialog.is_array());
  const double middle = double(dialog[0]) + double(dialog[2]) / 2.0;
  const std::optional<std::array<double, 4>> tab = stable_field(p, "fn:tab:layout", 1200, 800);
  ASSERT_TRUE(tab);
  EXPECT_GT((*tab)[0], middle) << "the tabs run from the right";
  click_at(p, int((*tab)[0] + (*tab)[2] / 2), int((*tab)[1] + (*tab)[3] / 2));
  const Json picked = p.settled([](const Json& i) { return dialog_field(i, "tab") == "layout"; });
  ASSERT_EQ(dialog_field(picked, "tab"), "layout");
  p.request("ui.dialog.cancel");
  // Typed where the field is shown, and drawn there.
  p.result("ui.dialog.open", Json{{"id", "fileInfo"}});
  const Json info = dialog_rect(p);
  ASSERT_TRUE(info.is_array());
  const auto field = type_in_dialog_field(p, info, "author", "Hala", 1200, 800);
  ASSERT_TRUE(field);
  EXPECT_GT((*field)[0] + (*field)[2] / 2.0, double(info[0]) + double(info[2]) / 2.0)
      << "the field stands right of the middle";
  // A multi-line field moves whole: its text starts at its left, where a click puts the caret
  // before it.
  p.result("ui.dialog.set", Json{{"field", "description"}, {"value", "abc"}});
  const auto lines = stable_field(p, "dialog:description", 1200, 800);
  ASSERT_TRUE(lines);
  click_at(p, int((*lines)[0] + 3), int((*lines)[1] + 8));
  xdo(p, fmt::format("xdotool type --window {} d", p.window));
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "description") != "abc"; });
  EXPECT_EQ(dialog_field(typed, "description"), "dabc");
}

}  // namespace
}  // namespace vt::app_ui
