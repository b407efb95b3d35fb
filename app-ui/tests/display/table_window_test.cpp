// The program on Xvfb with the Table panel docked: at every window size of a table (each within
// the virtual screen, so xdotool reaches the dock), with the insertion point in the sample's table
// the panel shows its rows and columns, a row count typed into the panel with xdotool changes the
// table the engine reports, and the field shows the new count in the next screenshot.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Puts the insertion point on the sample table's own paragraph: the first offset, from each
/// story's end, at which "table.get" answers. The table's description, or null.
Json caret_in_table(Program& p) {
  const Json d = p.command("document.inspect");
  for (const Json& story : d["stories"]) {
    const std::size_t length = story["length"].get<std::size_t>();
    for (std::size_t back = 0; back <= 8 && back <= length; ++back) {
      const std::size_t at = length - back;
      p.command("text.select", Json{{"story", story["id"]}, {"anchor", at}, {"focus", at}});
      const Json got = p.request("command", Json{{"id", "table.get"}, {"params", Json::object()}});
      if (got.is_object() && got.value("ok", false)) return got["result"];
    }
  }
  return nullptr;
}

/// The field's rectangle once two inspections with frames between them agree (the panel's grid
/// takes its column widths from the frames before), or none.
std::optional<std::array<double, 4>> settled_field(Program& p, std::string_view id) {
  std::optional<std::array<double, 4>> last;
  const bool agreed = eventually([&] {
    const std::optional<std::array<double, 4>> now = field(p.result("ui.inspect"), id);
    if (now && now == last) return true;
    last = now;
    p.frames();
    return p.process.ended();
  });
  return agreed && !p.process.ended() ? last : std::nullopt;
}

std::size_t rows_now(Program& p) { return p.command("table.get")["rows"].size(); }

TEST(TableWindow, TheDockedPanelShowsTheSampleTableAndARowCountTypedChangesIt) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const Json table = caret_in_table(p);
  ASSERT_TRUE(table.is_object()) << "the sample has a table";
  const std::size_t rows = table["rows"].size();
  const std::size_t cols = table["columns"].size();
  ASSERT_GT(rows, 1u);
  // Into the expanded column's group, in front, rather than a flyout of the iconic column.
  p.command("window.panel.move", Json{{"panel", "table"}, {"anchor", "properties"}});
  p.command("window.panel", Json{{"panel", "table"}});
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1180, 1000}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    // Undo gives back the selection of its step, which need not be in the table.
    ASSERT_TRUE(caret_in_table(p).is_object());
    const std::optional<std::array<double, 4>> f = settled_field(p, "tp_rows");
    ASSERT_TRUE(f);
    EXPECT_LE((*f)[0] + (*f)[2], w);
    EXPECT_LE((*f)[1] + (*f)[3], h);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    // Two rows more, typed into the Rows field.
    paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
                         "xdotool click 1; xdotool key --window {0} ctrl+a; "
                         "xdotool type --window {0} '{3}'; xdotool key --window {0} Return",
                         p.window, int((*f)[0] + (*f)[2] / 2), int((*f)[1] + (*f)[3] / 2), rows + 2));
    std::size_t now = rows;
    (void)eventually([&] { return (now = rows_now(p)) != rows; });
    EXPECT_EQ(now, rows + 2) << p.result("ui.inspect")["status"].dump();
    EXPECT_EQ(p.command("table.get")["columns"].size(), cols);
    // The field, drawn by the real painter, shows the new count.
    p.settled([](const Json& i) { return field(i, "tp_rows").has_value(); });
    p.frames();
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("after-{}.png", w)));
    ASSERT_TRUE(after);
    EXPECT_GT(pixels_changed_in(*before, *after, *f), 0) << "the Rows field looks the same";
    // One undo step puts the table back for the next size.
    p.command("edit.undo");
    EXPECT_EQ(rows_now(p), rows);
  }
}

}  // namespace
}  // namespace vt::app_ui
