// The New Document dialog in the program's own window on Xvfb against goldens, in the wide form (a
// window 1200 points wide) and the narrow one (690 points: 966 pixels at interface scale 1.4, the
// window being at least 900 pixels wide), in English and in Arabic: at most 0.1 % of the dialog's
// pixels may differ by more than 8 in a channel (the section headings and buttons drawn with
// Arabic letters unjoined and reversed differ in 0.14 to 0.22 %). Each golden fails once the breakpoint is moved
// across the window's room (VELLUMTROVE_TEST_NEW_DOCUMENT_BREAKPOINT), so the goldens show the form
// the breakpoint chooses. VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.001;
/// A moved breakpoint changes far more than the tolerance lets through.
constexpr double k_moved_share = 0.05;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "new_document";

struct Look {
  const char* name;
  int width, height;
  /// Tenths of interface scale above 1.
  int zoom_steps;
  const char* language;
  /// The breakpoint moved across this window's room, in points.
  const char* moved;
};

constexpr Look k_looks[] = {
    {"wide_en", 1200, 800, 0, "en", "1201"},
    {"wide_ar", 1200, 800, 0, "ar", "1201"},
    {"narrow_en", 966, 1000, 4, "en", "300"},
    {"narrow_ar", 966, 1000, 4, "ar", "300"},
};

/// The dialog as the window shows it on the print tab, cut out of a screenshot; empty when it
/// did not show.
ui::Image dialog_picture(const Look& look, bool moved) {
  shell::testing::Process::Env env;
  if (moved) env["VELLUMTROVE_TEST_NEW_DOCUMENT_BREAKPOINT"] = look.moved;
  Program p({}, env);
  EXPECT_NE(p.window, 0u) << p.process.err();
  if (p.window == 0) return {};
  if (std::string_view(look.language) != "en") p.command("app.language", Json{{"lang", look.language}});
  EXPECT_TRUE(p.resize(look.width, look.height));
  const double zoom = 1.0 + 0.1 * look.zoom_steps;
  if (look.zoom_steps > 0) p.command("window.uiScale", Json{{"scale", zoom}});
  const double points_wide = look.width / zoom;
  p.settled([&](const Json& s) { return std::abs(double(s["window"][0]) - points_wide) < 0.5; });
  p.command("app.newDocumentDialog");
  EXPECT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_object(); })["dialog"].is_object());
  p.result("ui.dialog.set", Json{{"field", "tab"}, {"value", "print"}});
  // The pointer off the dialog, over the ruler: no hover in the picture.
  paced(p, fmt::format("xdotool mousemove --window {} 2 {}", p.window, look.height - 2));
  const Json shown = dialog_rect(p);
  EXPECT_TRUE(shown.is_array());
  if (!shown.is_array()) return {};
  const auto shot = p.settled_screenshot("dialog.png");
  EXPECT_TRUE(shot);
  if (!shot) return {};
  // The rectangle is in points, the screenshot in pixels.
  const auto edge = [&](const Json& v) { return int(std::lround(double(v) * zoom)); };
  return testing::cut_out(*shot, edge(shown[0]), edge(shown[1]), edge(double(shown[0]) + double(shown[2])),
                          edge(double(shown[1]) + double(shown[3])));
}

class NewDocumentGolden : public ::testing::TestWithParam<Look> {};

TEST_P(NewDocumentGolden, MatchesItsGoldenAndNotWithTheBreakpointMoved) {
  const Look look = GetParam();
  const std::filesystem::path golden = k_goldens / (std::string(look.name) + ".png");
  const ui::Image picture = dialog_picture(look, false);
  ASSERT_GT(picture.width, 300u);
  ASSERT_GT(picture.height, 300u);
  testing::expect_golden(picture, golden, k_channel_tolerance, k_pixel_share);
  if (std::getenv("VT_UPDATE_GOLDENS") != nullptr) return;
  const ui::Image moved = dialog_picture(look, true);
  ASSERT_GT(moved.width, 0u);
  // The golden check fails: a picture of another size outright, else by the pixels off.
  const std::optional<double> share = testing::golden_difference(moved, golden, k_channel_tolerance);
  EXPECT_TRUE(!share || *share > k_moved_share) << "the moved breakpoint left the picture as it was: " << *share;
}

INSTANTIATE_TEST_SUITE_P(Looks, NewDocumentGolden, ::testing::ValuesIn(k_looks),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt::app_ui
