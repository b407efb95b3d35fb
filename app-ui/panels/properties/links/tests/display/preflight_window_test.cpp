// The program on Xvfb: at two window sizes the Preflight panel opened from the Window menu (Output,
// Preflight) lists the overset frame added to the sample, and a click on its row selects the frame,
// read back through "document.inspect".

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app-ui/panels/tests/display/window_menu.h"

namespace vt::app_ui {
namespace {

/// The index of the overset finding on `frame` in "preflight.run", or none.
std::optional<std::size_t> overset_finding(Program& p, std::uint64_t frame) {
  const Json run = p.command("preflight.run");
  for (std::size_t i = 0; run.is_object() && i < run["issues"].size(); ++i) {
    const Json& issue = run["issues"][i];
    if (issue.value("kind", std::string()) == "overset" && issue.value("item", Json(nullptr)) == Json(frame)) return i;
  }
  return std::nullopt;
}

TEST(PreflightWindow, AFindingClickedInTheWindowSelectsItsFrame) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  const std::optional<std::uint64_t> frame = text_frame(p, Json::array({40.0, 40.0, 90.0, 54.0}));
  ASSERT_TRUE(frame);
  p.command("text.insert", Json{{"text", std::string(300, 'w')}});
  const std::optional<std::size_t> finding = overset_finding(p, *frame);
  ASSERT_TRUE(finding) << p.command("preflight.run").dump();
  const std::string id = fmt::format("preflight:finding:{}", *finding);
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("selection.set", Json{{"ids", Json::array()}});
    if (!field(p.result("ui.inspect"), id)) {
      ASSERT_TRUE(open_from_window_menu(p, {"Output", "Preflight"}));
    }
    const std::optional<std::array<double, 4>> row = stable_field(p, id, w, h);
    ASSERT_TRUE(row) << "the overset finding is not listed";
    EXPECT_LE((*row)[0] + (*row)[2], w);
    EXPECT_LE((*row)[1] + (*row)[3], h);
    (void)p.screenshot(fmt::format("preflight-{}.png", w));
    click_centre(p, *row);
    Json selected;
    (void)eventually(
        [&] { return (selected = p.command("document.inspect")["selection"]["items"]) == Json::array({*frame}); });
    EXPECT_EQ(selected, Json::array({*frame})) << p.result("ui.inspect")["status"].dump();
  }
}

}  // namespace
}  // namespace vt::app_ui
