// The Keyboard Shortcuts dialog in the program's own window on Xvfb: the menu entry opens it centred
// over the dimmed window at three window sizes, its Cancel clicked with xdotool closes it, a row
// clicked, Enter and a chord record a shortcut that Cancel takes back, a printed shortcut list
// imported over the control channel gives the rulers a new shortcut that xdotool then presses,
// typing in the search field narrows the table, an area picked from the Show menu narrows it at
// three window sizes, and a shortcut recorded in the detail pane, assigned and kept with OK runs
// its command on the canvas.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/ranges.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

struct Size {
  int width, height;
};
// The smallest window, whose body is exactly 720 points wide (table and detail side by side), a
// middle one and a large one.
constexpr Size k_sizes[] = {{900, 640}, {1100, 760}, {1440, 900}};

/// The dialog's tagged controls of the last pass, by tag.
std::map<std::string, std::array<double, 4>> tagged(const Json& inspected) {
  std::map<std::string, std::array<double, 4>> out;
  for (const Json& f : inspected["dialogFields"])
    out[f["id"].get<std::string>()] = {f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
  return out;
}

/// The command ids of the table rows drawn in the last pass.
std::vector<std::string> rows(const Json& inspected) {
  std::vector<std::string> out;
  for (const auto& [tag, r] : tagged(inspected))
    if (tag.starts_with("shortcuts.row.")) out.push_back(tag.substr(14));
  return out;
}

/// Waits for the tag to be drawn at the same place in two inspections (a popup takes its place
/// from the frame before); its centre, or none.
std::optional<std::pair<int, int>> centre_of(Program& p, const std::string& tag) {
  std::optional<std::array<double, 4>> last;
  std::optional<std::pair<int, int>> centre;
  (void)eventually([&] {
    const auto all = tagged(p.result("ui.inspect"));
    const auto at = all.find(tag);
    const std::optional<std::array<double, 4>> now =
        at == all.end() ? std::nullopt : std::optional<std::array<double, 4>>(at->second);
    if (now && now == last) {
      const auto& [x, y, w, h] = *now;
      centre = std::pair{int(x + w / 2), int(y + h / 2)};
    }
    last = now;
    p.frames();
    return centre.has_value() || p.process.ended();
  });
  return centre;
}

/// `body` at each of the window sizes, the program's window resized first.
template <class Body>
void at_each_size(Program& p, Body body) {
  for (const Size size : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    body(size);
  }
}

TEST(ShortcutsDialogWindow, TheMenuEntryOpensTheDialogAndItsCancelClosesIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  at_each_size(p, [&](const Size size) {
    const fs::path before = p.screenshot(fmt::format("shortcuts-before-{}.png", size.width));
    EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}),
              (Json{{"dialog", "keyboardShortcuts"}}));
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    const double x = r[0], y = r[1], w = r[2], h = r[3];
    EXPECT_NEAR(x + w / 2, size.width / 2.0, 1.0) << "not centred across";
    EXPECT_GT(w, 640.0 - 1.0);
    EXPECT_LT(w, size.width * 0.8 + 40.0);
    EXPECT_LT(y + h, double(size.height));
    const auto shot = read_png(p.screenshot(fmt::format("shortcuts-{}.png", size.width)));
    const auto plain = read_png(before);
    ASSERT_TRUE(shot && plain);
    EXPECT_LT(channel_mean(*shot, 4, size.height / 2, 20, 20), channel_mean(*plain, 4, size.height / 2, 20, 20) - 10)
        << "the main window is not dimmed under the dialog";
    // The table's rows draw text over the dialog's body: light and dark pixels in its upper half.
    int darkest = 255, lightest = 0;
    for (int py = int(y) + 60; py < int(y + h / 2); ++py)
      for (int px = int(x) + 20; px < int(x + w / 2); ++px) {
        const std::uint8_t* c = &shot->data[(std::size_t(py) * shot->width + std::size_t(px)) * 4];
        const int l = (c[0] + c[1] + c[2]) / 3;
        darkest = std::min(darkest, l);
        lightest = std::max(lightest, l);
      }
    EXPECT_GT(lightest - darkest, 80) << "no text in the table";
    // Cancel is the next to last button of the footer, at the bottom right, before OK.
    const int cx = int(x + w) - 62, cy = int(y + h) - 15;
    paced(p, fmt::format(
                 "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool click 1",
                 p.window, cx, cy));
    const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_TRUE(after["dialog"].is_null()) << "Cancel did not close the dialog: " << after.dump();
  });
}

TEST(ShortcutsDialogWindow, ARowClickedEnterAndAChordRecordAShortcutThatCancelTakesBack) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 760));
  ASSERT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}), (Json{{"dialog", "keyboardShortcuts"}}));
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  const double x = r[0], y = r[1], w = r[2], h = r[3];
  // The first command row drawn.
  const Json shown = p.settled([](const Json& i) { return !rows(i).empty(); });
  ASSERT_FALSE(rows(shown).empty()) << shown["dialogFields"].dump();
  const auto row = centre_of(p, "shortcuts.row." + rows(shown).front());
  ASSERT_TRUE(row);
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
                       "xdotool click 1; xdotool key Return; xdotool key ctrl+shift+F9;",
                       p.window, x + 40, row->second));
  const Json recorded = p.settled([](const Json& s) { return s["ui"]["shortcuts"].dump().find("Shift+F9") != std::string::npos; });
  EXPECT_NE(recorded["ui"]["shortcuts"].dump().find("Shift+F9"), std::string::npos) << recorded["ui"]["shortcuts"].dump();
  EXPECT_FALSE(recorded["dialog"].is_null());
  paced(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click 1", p.window, int(x + w) - 62,
                       int(y + h) - 15));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  EXPECT_TRUE(after["dialog"].is_null());
  EXPECT_EQ(after["ui"]["shortcuts"], Json::object()) << "Cancel takes the recorded shortcut back";
}

TEST(ShortcutsDialogWindow, AnImportedShortcutRunsItsCommand) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 720));
  const bool rulers = p.settled([](const Json& s) { return s["ui"]["rulers"].is_boolean(); })["ui"]["rulers"];
  const Json report = p.command("window.importShortcuts",
                                Json{{"text", "Shortcut Set: On Screen\nProduct area: View Menu\n"
                                              "Rulers --- Default: Ctrl+Shift+F9\n"}});
  ASSERT_EQ(report["shortcutSet"], "On Screen") << report.dump();
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key ctrl+shift+F9", p.window));
  EXPECT_EQ(p.settled([&](const Json& s) { return s["ui"]["rulers"] == !rulers; })["ui"]["rulers"], !rulers)
      << "the imported shortcut did not reach the rulers";
}

TEST(ShortcutsDialogWindow, TypingInTheSearchFieldNarrowsTheTable) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 760));
  ASSERT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}), (Json{{"dialog", "keyboardShortcuts"}}));
  const Json before = p.settled([](const Json& i) { return rows(i).size() > 5; });
  const std::size_t all = rows(before).size();
  ASSERT_GT(all, 5u);
  const auto search = centre_of(p, "shortcuts.search");
  ASSERT_TRUE(search);
  click_at(p, search->first, search->second);
  paced(p, fmt::format("xdotool type --delay 60 --window {} rulers", p.window));
  const Json found = p.settled([](const Json& i) {
    const auto r = rows(i);
    return !r.empty() && std::ranges::all_of(r, [](const std::string& id) { return id.find("ruler") != std::string::npos; });
  });
  const std::vector<std::string> hits = rows(found);
  ASSERT_FALSE(hits.empty()) << found["dialogFields"].dump();
  EXPECT_LT(hits.size(), all);
  for (const std::string& id : hits) EXPECT_NE(id.find("ruler"), std::string::npos) << id;
  // Escape while typing leaves the dialog open; the next one, the field no longer edited, closes it.
  paced(p, "xdotool key Escape");
  EXPECT_FALSE(p.result("ui.inspect")["dialog"].is_null());
  paced(p, "xdotool key Escape");
  EXPECT_TRUE(p.settled([](const Json& i) { return i["dialog"].is_null(); })["dialog"].is_null())
      << "a second Escape after the search was typed into left the dialog open";
}

TEST(ShortcutsDialogWindow, AShortcutRecordedInTheDetailPaneAndKeptWithOkRunsItsCommand) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 760));
  const bool rulers = p.settled([](const Json& s) { return s["ui"]["rulers"].is_boolean(); })["ui"]["rulers"];
  ASSERT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}), (Json{{"dialog", "keyboardShortcuts"}}));
  const auto search = centre_of(p, "shortcuts.search");
  ASSERT_TRUE(search);
  click_at(p, search->first, search->second);
  paced(p, fmt::format("xdotool type --delay 60 --window {} rulers", p.window));
  const Json found = p.settled([](const Json& i) { return tagged(i).contains("shortcuts.row.view.rulers"); });
  const auto row = centre_of(p, "shortcuts.row.view.rulers");
  ASSERT_TRUE(row) << found["dialogFields"].dump();
  click_at(p, row->first, row->second);
  const auto field = centre_of(p, "shortcuts.new");
  ASSERT_TRUE(field);
  click_at(p, field->first, field->second);
  paced(p, "xdotool key ctrl+shift+F9");
  const auto assign = centre_of(p, "shortcuts.assign");
  ASSERT_TRUE(assign);
  click_at(p, assign->first, assign->second);
  // The interface state keeps a command's first shortcut under "shortcuts", the others under "shortcutsMore".
  const auto has_it = [](const Json& s) {
    return (s["ui"]["shortcuts"].dump() + s["ui"]["shortcutsMore"].dump()).find("Shift+F9") != std::string::npos;
  };
  const Json assigned = p.settled(has_it);
  EXPECT_TRUE(has_it(assigned)) << assigned["ui"].dump();
  const auto ok = centre_of(p, "shortcuts.ok");
  ASSERT_TRUE(ok);
  click_at(p, ok->first, ok->second);
  ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key ctrl+shift+F9", p.window));
  EXPECT_EQ(p.settled([&](const Json& s) { return s["ui"]["rulers"] == !rulers; })["ui"]["rulers"], !rulers)
      << "the recorded shortcut did not reach the rulers";
}

TEST(ShortcutsDialogWindow, AnAreaPickedFromTheShowMenuNarrowsTheTable) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  at_each_size(p, [&](Size) {
    ASSERT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}), (Json{{"dialog", "keyboardShortcuts"}}));
    const Json before = p.settled([](const Json& i) { return tagged(i).contains("shortcuts.row.app.save"); });
    ASSERT_TRUE(tagged(before).contains("shortcuts.row.app.save")) << before["dialogFields"].dump();
    // Each pick closes the list and shows only that area's rows; "All" brings the others back.
    const auto pick = [&](const std::string& area) {
      const auto show = centre_of(p, "shortcuts.area");
      ASSERT_TRUE(show);
      click_at(p, show->first, show->second);
      const auto entry = centre_of(p, "shortcuts.area." + area);
      ASSERT_TRUE(entry) << area;
      click_at(p, entry->first, entry->second);
    };
    pick("menu.View");
    const Json view = p.settled([](const Json& i) {
      return !tagged(i).contains("shortcuts.row.app.save") && !tagged(i).contains("shortcuts.area.menu.View");
    });
    EXPECT_FALSE(tagged(view).contains("shortcuts.area.menu.View")) << "the list stays open";
    const std::vector<std::string> shown = rows(view);
    EXPECT_TRUE(std::ranges::find(shown, "view.zoomIn") != shown.end()) << fmt::format("{}", fmt::join(shown, " "));
    EXPECT_TRUE(std::ranges::none_of(shown, [](const std::string& id) { return id.starts_with("app.save"); }))
        << fmt::format("{}", fmt::join(shown, " "));
    pick("all");
    const Json all = p.settled([](const Json& i) { return tagged(i).contains("shortcuts.row.app.save"); });
    EXPECT_TRUE(tagged(all).contains("shortcuts.row.app.save")) << "All did not bring the File rows back";
    const auto cancel = centre_of(p, "shortcuts.cancel");
    ASSERT_TRUE(cancel);
    click_at(p, cancel->first, cancel->second);
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  });
}

TEST(ShortcutsDialogWindow, TheKeyboardMapColoursUsedCapsAndAClickedCapListsItsCommands) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 760));
  ASSERT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.keyboardShortcuts"}}), (Json{{"dialog", "keyboardShortcuts"}}));
  const Json shown = p.settled([](const Json& i) { return tagged(i).contains("shortcuts.key.Z"); });
  ASSERT_TRUE(tagged(shown).contains("shortcuts.key.Z")) << shown["dialogFields"].dump();
  ASSERT_TRUE(centre_of(p, "shortcuts.key.Z"));
  // A cap's label names its commands after a colon; the letters without one are free.
  std::optional<std::string> used, free;
  const Json fields = p.result("ui.inspect")["dialogFields"];
  for (const Json& f : fields) {
    const std::string id = f["id"].get<std::string>();
    if (!id.starts_with("shortcuts.key.") || id.size() != 15 || id.back() < 'A' || id.back() > 'Z') continue;
    const bool has_users = f["label"].get<std::string>().find(": ") != std::string::npos;
    (has_users ? used : free) = id;
  }
  ASSERT_TRUE(used && free) << "the map shows no used and free letter caps";
  const auto shot = read_png(p.screenshot("keyboard.png"));
  ASSERT_TRUE(shot);
  const auto all = tagged(p.result("ui.inspect"));
  // The fill, at the cap's right edge halfway down, where no text is drawn.
  const auto fill = [&](const std::string& tag) {
    const auto& [x, y, w, h] = all.at(tag);
    const std::uint8_t* c = &shot->data[(std::size_t(y + h / 2) * shot->width + std::size_t(x + w - 4)) * 4];
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  // Flat fills: the theme's selection background against its idle widget fill, about 40 apart.
  const auto a = fill(*used), b = fill(*free);
  EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 24)
      << *used << " and " << *free << " are drawn alike";
  // Clicked, the cap's commands are listed beside the keyboard.
  const auto cap = centre_of(p, *used);
  ASSERT_TRUE(cap);
  click_at(p, cap->first, cap->second);
  const Json listed = p.settled([](const Json& i) { return tagged(i).contains("shortcuts.keylist.0"); });
  ASSERT_TRUE(tagged(listed).contains("shortcuts.keylist.0")) << listed["dialogFields"].dump();
  EXPECT_TRUE(tagged(listed).contains("shortcuts.assignKey"));
}

}  // namespace
}  // namespace vt::app_ui
