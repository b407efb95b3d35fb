// New Document, Preferences and Keyboard Shortcuts in German, Japanese, Arabic and Georgian, in the
// program's own window on Xvfb, against goldens: the translated texts drawn through the real
// painter with the fonts baked for the language (a missing glyph would draw a box). At most 0.5 %
// of a dialog's pixels may differ by more than 8 in a channel. VT_UPDATE_GOLDENS=1 writes the
// goldens instead.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.005;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "translated_dialogs";

/// The open dialog cut out of a screenshot once it has settled; empty when it did not show.
ui::Image dialog_picture(Program& p, const std::string& name) {
  // The pointer off the dialog, over the window's bottom edge: no hover in the picture.
  paced(p, fmt::format("xdotool mousemove --window {} 2 {}", p.window, 798));
  const Json shown = dialog_rect(p);
  EXPECT_TRUE(shown.is_array()) << name << " did not show";
  if (!shown.is_array()) return {};
  const auto shot = read_png(p.screenshot(name + ".png"));
  EXPECT_TRUE(shot);
  if (!shot) return {};
  const auto edge = [](const Json& v) { return int(std::lround(double(v))); };
  return testing::cut_out(*shot, edge(shown[0]), edge(shown[1]), edge(double(shown[0]) + double(shown[2])),
                          edge(double(shown[1]) + double(shown[3])));
}

class TranslatedDialogs : public ::testing::TestWithParam<std::string> {};

TEST_P(TranslatedDialogs, MatchTheirGoldens) {
  const std::string language = GetParam();
  Program p(fmt::format(R"({{"language": "{}"}})", language));
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(p.resize(1200, 800));
  struct Opened {
    const char* name;
    const char* command;
  };
  for (const Opened& o : {Opened{"new_document", "app.newDocumentDialog"}, Opened{"preferences", "app.preferences"},
                          Opened{"shortcuts", "app.keyboardShortcuts"}}) {
    SCOPED_TRACE(o.name);
    p.command(o.command);
    const ui::Image picture = dialog_picture(p, o.name);
    ASSERT_GT(picture.width, 300u);
    ASSERT_GT(picture.height, 200u);
    testing::expect_golden(picture, k_goldens / fmt::format("{}_{}.png", o.name, language), k_channel_tolerance,
                           k_pixel_share);
    // The check tells languages apart: against the dialog in another language it would fail.
    const std::string other = language == "de" ? "ja" : "de";
    const std::optional<double> share =
        testing::golden_difference(picture, k_goldens / fmt::format("{}_{}.png", o.name, other), k_channel_tolerance);
    if (std::getenv("VT_UPDATE_GOLDENS") == nullptr) {
      EXPECT_TRUE(!share || *share > k_pixel_share)
          << "the " << other << " golden passes for " << language << ": " << *share;
    }
    p.result("ui.dialog.cancel");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedDialogs, ::testing::Values("de", "ja", "ar", "ka"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vt::app_ui
