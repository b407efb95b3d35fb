// The layout dialogs with a live preview over a real session: Step and Repeat's arguments as one
// table (counts, offsets in the ruler units, the "Invalid value" rules, the grid), and the preview
// controller's machine: one interaction begun, equal arguments never previewed again, an error
// keeping the last good preview, unticking and Cancel restoring "document.inspect" byte for byte,
// a replacing dialog leaving nothing previewed, OK one undo step, a failed OK put back.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/args_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr const char* k_id = "cmd:edit.stepAndRepeat";

struct Program {
  app_ui::kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;

  /// A Letter document in `units` with one selected frame.
  explicit Program(const char* units = "points") {
    if (!units) return;
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", units}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 150, 140}}}));
    EXPECT_TRUE(app.run("edit.selectAll", Json::object()));
  }
  Dialog& d() { return *app.dialog; }
  void open(Json fields = Json::object()) { open_dialog(app, k_id, std::move(fields)); }
  /// One frame of the body; how tall it came out.
  float frame() {
    float height = 0.0f;
    h.frame({}, [&] {
      const float top = ImGui::GetCursorPosY();
      step_and_repeat_dialog(app, h.tk, d());
      height = ImGui::GetCursorPosY() - top;
    });
    return height;
  }
  void set(const char* key, Json value) {
    d().fields[key] = std::move(value);
    frame();
  }
  std::string inspect() { return app.session.execute("document.inspect", Json::object())->dump(); }
  std::size_t items() {
    return (*app.session.execute("document.inspect", Json::object()))["spreads"][0]["items"].size();
  }
  std::uint64_t revision() { return app.session.active()->revision; }
  std::size_t undo_steps() { return app.session.active()->history.undo.size(); }
  bool interacting() { return app.session.active()->interaction.has_value(); }
};

// [SECTION] Arguments

TEST(StepAndRepeatParams, CountsOffsetsAndTheGridAsTheCommandReceivesThem) {
  using Case = kit::ArgsCase;
  const auto line = [](Json count, double dx = 12.0, double dy = 12.0) {
    return Json{{"count", std::move(count)}, {"dx", dx}, {"dy", dy}};
  };
  const std::vector<Case> cases = {
      {Json::object(), line(1)},
      {{{"count", ""}, {"vertical", ""}, {"horizontal", "  "}}, line(1)},
      {{{"count", "+3"}}, line(3)},
      {{{"count", " 02 "}}, line(2)},
      // Accepted here and refused by the command with its own message.
      {{{"count", "0"}}, line(0)},
      {{{"count", "4294967297"}}, line(4294967297ull)},
      {{{"count", "-2"}}, std::nullopt, "Invalid value: -2"},
      {{{"count", "2.5"}}, std::nullopt, "Invalid value: 2.5"},
      {{{"count", "two"}}, std::nullopt, "Invalid value: two"},
      {{{"count", "+"}}, std::nullopt, "Invalid value: +"},
      {{{"count", "1e3"}}, std::nullopt, "Invalid value: 1e3"},
      // Past the range of a whole number: refused, never wrapped into a small count.
      {{{"count", "18446744073709551617"}}, std::nullopt, "Invalid value: 18446744073709551617"},
      {{{"horizontal", "1in"}, {"vertical", "-6"}}, line(1, 72.0, -6.0)},
      {{{"horizontal", "abc"}}, std::nullopt, "Invalid value: abc"},
      {{{"horizontal", "inf"}}, std::nullopt, "Invalid value: inf"},
      // The horizontal offset is read first, then the vertical, then the counts.
      {{{"horizontal", "x"}, {"vertical", "y"}, {"count", "z"}}, std::nullopt, "Invalid value: x"},
      {{{"vertical", "y"}, {"count", "z"}}, std::nullopt, "Invalid value: y"},
      {{{"grid", true}, {"rows", "2"}, {"columns", "3"}, {"count", "z"}},
       Json{{"rows", 2}, {"columns", 3}, {"dx", 12.0}, {"dy", 12.0}}},
      {{{"grid", true}, {"rows", "r"}, {"columns", "c"}}, std::nullopt, "Invalid value: r"},
      {{{"grid", true}, {"columns", "c"}}, std::nullopt, "Invalid value: c"},
      // Only a JSON true makes a grid.
      {{{"grid", "true"}, {"rows", "r"}, {"count", "4"}}, line(4)},
  };
  Program p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    kit::expect_args(step_and_repeat_params(p.app, Dialog::make(k_id, c.fields, {})), c);
  }
}

TEST(StepAndRepeatParams, OffsetsAreReadAndSeededInEachRulersUnit) {
  {
    // Picas without a document.
    Program p(nullptr);
    p.open();
    p.frame();
    EXPECT_EQ(p.d().s("vertical"), "1p0");
    EXPECT_EQ(p.d().s("horizontal"), "1p0");
    EXPECT_EQ(p.d().s("count"), "1");
    EXPECT_EQ(p.d().s("rows"), "1");
    EXPECT_EQ(p.d().s("columns"), "1");
    p.d().fields["horizontal"] = "2";
    EXPECT_EQ((*step_and_repeat_params(p.app, p.d()))["dx"], 24.0);
  }
  Program p("millimeters");
  ASSERT_TRUE(p.app.run("document.preferences", Json{{"verticalUnits", "inches"}}));
  p.open({{"count", "5"}});
  p.frame();
  EXPECT_EQ(p.d().s("count"), "5") << "a given value is never overwritten";
  // 12 points as each ruler shows them, read back within their rounding.
  EXPECT_EQ(p.d().s("horizontal"), "4.233 mm");
  EXPECT_EQ(p.d().s("vertical"), "0.1667 in");
  const auto r = step_and_repeat_params(p.app, p.d());
  ASSERT_TRUE(r);
  EXPECT_NEAR((*r)["dx"].get<double>(), 12.0, 1e-3);
  EXPECT_NEAR((*r)["dy"].get<double>(), 12.0, 3e-3);
  p.d().fields["horizontal"] = "10";
  p.d().fields["vertical"] = "1";
  EXPECT_NEAR((*step_and_repeat_params(p.app, p.d()))["dx"].get<double>(), 10.0 * 72.0 / 25.4, 1e-9);
  EXPECT_EQ((*step_and_repeat_params(p.app, p.d()))["dy"], 72.0);
}

TEST(StepAndRepeatDrawn, TheGridSwapsOneCountRowForTwoAndTheStatusLineShowsUnderTheBody) {
  Program p;
  p.open();
  p.frame();
  const float line = p.frame();
  p.d().fields["grid"] = true;
  p.frame();
  const float grid = p.frame();
  EXPECT_GT(grid, line + 10.0f) << "one more row";
  p.d().fields["count"] = "x";
  EXPECT_EQ(p.frame(), grid) << "the grid does not read the count";
  p.d().fields["grid"] = false;
  p.d().fields["preview"] = true;
  p.frame();
  EXPECT_EQ(p.d().s("status"), "Invalid value: x");
  EXPECT_GT(p.frame(), line + 10.0f) << "the status line";
}

// [SECTION] The preview

TEST(StepAndRepeatPreview, PreviewsEachNewObjectOnceAndKeepsTheLastGoodOne) {
  Program p;
  const std::string before = p.inspect();
  const std::size_t items = p.items(), steps = p.undo_steps();
  p.open({{"count", "2"}});
  p.frame();
  EXPECT_FALSE(p.d().field("_previewed")) << "no preview before it is ticked";
  EXPECT_EQ(p.inspect(), before);

  p.set("preview", true);
  ASSERT_TRUE(p.interacting());
  EXPECT_EQ(p.items(), items + 2);
  EXPECT_EQ(p.d().fields["_previewed"], (Json{{"count", 2}, {"dx", 12.0}, {"dy", 12.0}}));
  EXPECT_EQ(p.undo_steps(), steps) << "a preview is no step";

  // The same object from another text: nothing runs again.
  const std::uint64_t shown = p.revision();
  p.set("count", "02");
  p.frame();
  EXPECT_EQ(p.revision(), shown);

  // An argument error and an engine refusal both keep the two copies on the canvas.
  p.set("count", "two");
  EXPECT_EQ(p.d().s("status"), "Invalid value: two");
  EXPECT_EQ(p.items(), items + 2);
  p.set("count", "5000");
  EXPECT_NE(p.d().s("status").find("between 1 and 1000"), std::string::npos) << p.d().s("status");
  EXPECT_EQ(p.items(), items + 2);
  EXPECT_EQ(p.d().fields["_previewed"]["count"], 5000) << "the refused object is not tried again";
  p.set("count", "3");
  EXPECT_FALSE(p.d().field("status"));
  EXPECT_EQ(p.items(), items + 3);

  // Unticking restores the document exactly and clears the marks.
  p.set("preview", false);
  EXPECT_FALSE(p.interacting());
  EXPECT_FALSE(p.d().field("_previewed"));
  EXPECT_FALSE(p.d().field("status"));
  EXPECT_EQ(p.inspect(), before);

  // A refusal before any good preview leaves the document as it was.
  p.d().fields["count"] = "0";
  p.set("preview", true);
  EXPECT_TRUE(p.d().field("status"));
  EXPECT_EQ(p.inspect(), before);
}

TEST(StepAndRepeatPreview, CancelAndAReplacingDialogLeaveNothingPreviewed) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "cancelled");
    Program p;
    const std::string before = p.inspect();
    const std::size_t steps = p.undo_steps();
    p.open({{"count", "4"}, {"preview", true}});
    p.frame();
    ASSERT_TRUE(p.interacting());
    ASSERT_NE(p.inspect(), before);
    if (replace)
      open_dialog(p.app, "goToPage", Json::object());
    else
      cancel(p.app);
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
    EXPECT_EQ(p.undo_steps(), steps);
  }
}

TEST(StepAndRepeatPreview, OkAfterAPreviewIsOneUndoStepAndAFailedOkIsPutBack) {
  Program p;
  const std::string before = p.inspect();
  const std::size_t items = p.items(), steps = p.undo_steps();
  p.open({{"count", "3"}, {"preview", true}});
  p.frame();
  ASSERT_TRUE(p.interacting());
  const auto r = confirm(p.app);
  ASSERT_TRUE(r) << r.error();
  p.f.frame();
  EXPECT_FALSE(p.app.dialog);
  EXPECT_FALSE(p.interacting());
  EXPECT_EQ(p.items(), items + 3) << "the copies are made once";
  EXPECT_EQ(p.undo_steps(), steps + 1);
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.inspect(), before);

  // Refused by the command, and by the dialog's own rule: back without the mark, with the message.
  for (const char* count : {"1001", "x"}) {
    SCOPED_TRACE(count);
    p.open({{"count", "2"}, {"preview", true}});
    p.frame();
    p.d().fields["count"] = count;
    const auto failed = confirm(p.app);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(p.app.dialog);
    EXPECT_EQ(p.d().id, k_id);
    EXPECT_FALSE(p.d().field("_previewed"));
    EXPECT_EQ(p.d().s("status"), failed.error());
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
    // Still ticked: the next frame begins a new preview.
    p.set("count", "2");
    EXPECT_TRUE(p.interacting());
    EXPECT_EQ(p.items(), items + 2);
    cancel(p.app);
    EXPECT_EQ(p.inspect(), before);
  }
}

TEST(PreviewController, ABeginFailureAndAnUntickFollowTheirOptions) {
  struct Case {
    bool begin_status, untick_drops;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(fmt::format("{} {}", c.begin_status, c.untick_drops));
    const PreviewOptions options{.command = "edit.stepAndRepeat",
                                 .label = "Step and Repeat",
                                 .begin_failure_status = c.begin_status,
                                 .untick_drops_status = c.untick_drops};
    const PreviewArgs args = Json{{"count", 2}};
    {
      // No document to begin on: "status" or silence, and no mark either way.
      Program none(nullptr);
      Dialog d = Dialog::make(k_id, Json::object(), {});
      keep_preview(none.app, d, true, args, options);
      EXPECT_FALSE(d.field("_previewed"));
      EXPECT_EQ(d.field("status") != nullptr, c.begin_status);
    }
    Program p;
    const std::string before = p.inspect();
    Dialog d = Dialog::make(k_id, Json::object(), {});
    keep_preview(p.app, d, true, args, options);
    keep_preview(p.app, d, true, PreviewArgs(std::unexpected(std::string("bad"))), options);
    ASSERT_TRUE(p.interacting());
    keep_preview(p.app, d, false, args, options);
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
    EXPECT_EQ(d.field("status") == nullptr, c.untick_drops);
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
