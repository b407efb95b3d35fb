// The table of contents made as a person makes it in the program's window on Xvfb: two heading
// styles picked in Other Styles and added, then OK; the table's story holds the headings, in one
// undo step.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<std::array<double, 4>> shown(const Json& inspected, const std::string& id) {
  for (const Json& f : inspected["panelFields"])
    if (f["id"] == id) return std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
  return std::nullopt;
}

/// Clicks the row of Other Styles naming `style`, scrolling the list with the wheel until the row
/// is in view, then "« Add"; whether the row was found.
bool add_style(Program& p, const std::string& style) {
  const std::string id = "toc_other:" + style;
  for (int turn = 0; turn < 40; ++turn) {
    const Json now = p.result("ui.inspect");
    if (shown(now, id)) {
      // Clicked where the row stands still: a list that has just scrolled lays out again.
      const auto row = stable_field(p, id, 1280, 800);
      if (!row) return false;
      click_centre(p, *row);
      p.settled([&](const Json& s) { return dialog_field(s, "other") == style; });
      const auto add = stable_field(p, "toc:add", 1280, 800);
      if (!add) return false;
      click_centre(p, *add);
      p.settled([&](const Json& s) { return !shown(s, id).has_value(); });
      return true;
    }
    // Over any row of the list, a turn of the wheel down.
    std::optional<std::array<double, 4>> any;
    for (const Json& f : now["panelFields"])
      if (f["id"].get<std::string>().starts_with("toc_other:"))
        any = std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
    if (!any) return false;
    xdo(p, fmt::format("xdotool mousemove --sync --window {} {} {}; xdotool click 5", p.window, int((*any)[0] + 10),
                       int((*any)[1] + (*any)[3] / 2)));
    p.frames();
  }
  return false;
}

TEST(TocWindow, TwoStylesAddedAndOkMakeTheTableInOneUndoStep) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  const std::optional<std::uint64_t> story = typed_story(p, {72, 72, 300, 300}, "Owls\nbody\nBarn owls\nbody");
  ASSERT_TRUE(story);
  for (const auto& [name, at] : {std::pair{"Chapter Head", 0}, std::pair{"Section Head", 10}}) {
    p.command("style.paragraph.create", Json{{"name", name}});
    p.command("text.select", Json{{"story", *story}, {"anchor", at}, {"focus", at}});
    p.command("style.paragraph.apply", Json{{"name", name}});  // a refusal fails in `result`
  }
  const auto history = [&] { return p.command("document.history")["undo"]; };
  const std::size_t before = history().size();

  const Json dialog = open_from_menu(p, "Layout", "Table of Contents\u2026");
  ASSERT_TRUE(dialog.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "cmd:toc.generate");
  ASSERT_TRUE(add_style(p, "Chapter Head")) << p.result("ui.inspect")["panelFields"].dump();
  ASSERT_TRUE(add_style(p, "Section Head")) << p.result("ui.inspect")["panelFields"].dump();
  const Json included = dialog_field(p.result("ui.inspect"), "included");
  ASSERT_EQ(included.size(), 2u) << included.dump();
  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];

  const Json d = p.command("document.inspect");
  std::string table;
  for (const Json& s : d["stories"])
    if (s["id"] != *story && s["preview"].get<std::string>().starts_with("Contents")) table = s["preview"].get<std::string>();
  const std::size_t owls = table.find("Owls"), barn = table.find("Barn owls");
  EXPECT_NE(owls, std::string::npos) << table;
  EXPECT_NE(barn, std::string::npos) << table;
  EXPECT_LT(owls, barn) << table;
  const Json undo = history();
  ASSERT_EQ(undo.size(), before + 1) << undo.dump();
  EXPECT_EQ(undo[before], "Table of Contents\u2026");
}

}  // namespace
}  // namespace vt::app_ui
