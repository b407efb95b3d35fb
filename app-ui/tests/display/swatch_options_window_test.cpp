// The program on Xvfb with the Swatches panel docked over 40 swatches, most of them in colour
// groups: at each window size of a table the chips of the rows in view show their swatch's colour
// in a screenshot, a double-click on a row opens Swatch Options, the name typed there and OK
// rename the swatch in the document; and a double-click on a layer row of the Layers panel opens
// that layer's options.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "color/color.h"

namespace vt::app_ui {
namespace {

using Rect = std::array<double, 4>;

std::optional<Rect> shown_field(const Json& inspected, std::string_view id) {
  for (const Json& f : inspected["panelFields"])
    if (f["id"] == id) return Rect{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
  return std::nullopt;
}

void double_click_at(Program& p, int x, int y) {
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click --repeat 2 --delay 80 1", p.window,
                     x, y));
}

/// The open dialog `id` once its window stands still (a dialog is measured before it is placed):
/// the inspection that showed it twice in the same place, or null.
Json placed_dialog(Program& p, std::string_view id) {
  Json last, placed;
  (void)eventually([&] {
    const Json now = p.result("ui.inspect");
    if (now["dialog"].is_object() && now["dialog"]["id"] == id && now["dialogRect"].is_array()) {
      if (last.is_object() && last["dialogRect"] == now["dialogRect"]) placed = now;
      last = now;
    }
    return !placed.is_null() || p.process.ended();
  });
  return placed;
}

struct Made {
  std::string name;
  std::string hex;
  std::string group;  // empty: top level
};

/// 8 swatches at the top level and 32 in the groups "Coast", "Field", "Dusk" and "Stone".
std::vector<Made> fixture() {
  std::vector<Made> out;
  const char* groups[] = {"", "Coast", "Field", "Dusk", "Stone"};
  for (int g = 0; g < 5; ++g)
    for (int i = 0; i < 8; ++i) {
      const int n = g * 8 + i;
      out.push_back({fmt::format("Swatch {:02}", n),
                     fmt::format("#{:02x}{:02x}{:02x}", (n * 53 + 20) % 256, (n * 97 + 60) % 256, (n * 31 + 140) % 256),
                     groups[g]});
    }
  return out;
}

bool has_swatch(Program& p, std::string_view name) {
  const Json d = p.command("document.inspect");
  for (const Json& n : d["swatches"])
    if (n == name) return true;
  return false;
}

void run_size(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}}).is_object());
  const Json fresh = p.command("document.inspect");
  for (const Json& n : fresh["swatches"])
    if (!n.get<std::string>().starts_with("[")) p.command("swatch.delete", Json{{"name", n}});
  const std::vector<Made> made = fixture();
  for (const Made& m : made)
    ASSERT_TRUE(p.command("swatch.create", Json{{"name", m.name}, {"color", m.hex}}).is_object()) << m.name;
  for (const char* g : {"Coast", "Field", "Dusk", "Stone"}) {
    Json members = Json::array();
    for (const Made& m : made)
      if (m.group == g) members.push_back(m.name);
    ASSERT_TRUE(p.command("swatch.newColorGroup", Json{{"name", g}, {"swatches", members}}).is_object()) << g;
  }
  // The rows as the list orders them: the swatches in no group, then each folder and its members.
  struct Row {
    std::string name;
    std::optional<std::string> hex;
    bool grouped = false;
  };
  std::vector<Row> rows;
  const Json listed = p.command("document.inspect");
  for (const Json& n : listed["swatches"]) {
    const std::string name = n.get<std::string>();
    const auto m = std::ranges::find(made, name, &Made::name);
    if (m == made.end()) rows.push_back({name, std::nullopt});
    else if (m->group.empty()) rows.push_back({name, m->hex});
  }
  for (const char* g : {"Coast", "Field", "Dusk", "Stone"}) {
    rows.push_back({g, std::nullopt});
    for (const Made& m : made)
      if (m.group == g) rows.push_back({m.name, m.hex, true});
  }
  // Docked beside the Properties panel, in the tall column.
  p.command("window.panel", Json{{"panel", "swatches"}});
  p.command("window.panel.move", Json{{"panel", "swatches"}, {"anchor", "properties"}});
  p.command("window.panel.activate", Json{{"panel", "swatches"}});
  const Json shown = p.settled([&](const Json& i) {
    const auto l = shown_field(i, "swatchList");
    return l && (*l)[0] + (*l)[2] <= w && (*l)[1] + (*l)[3] <= h;
  });
  // The list where it stood when the screenshot was taken: the same before and after it.
  std::optional<Rect> list = shown_field(shown, "swatchList");
  std::filesystem::path shot_path;
  for (int tries = 0; tries < 20; ++tries) {
    shot_path = p.screenshot(fmt::format("swatch-options-{}.png", w));
    const std::optional<Rect> after = shown_field(p.result("ui.inspect"), "swatchList");
    if (after == list) break;
    list = after;
  }
  ASSERT_TRUE(list) << shown.dump();
  const std::optional<images::codec::Image> shot = read_png(shot_path);
  ASSERT_TRUE(shot);
  int checked = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double y = (*list)[1] + 22.0 * double(i) + 11.0;
    if (y + 8.0 > (*list)[1] + (*list)[3]) break;
    if (!rows[i].hex) continue;
    const auto want = color::Color::from_hex(*rows[i].hex)->to_rgba8(1.0f);
    const int x = int((*list)[0]) + 12 + (rows[i].grouped ? 16 : 0);
    ASSERT_TRUE(x >= 0 && std::uint32_t(x) < shot->width && std::uint32_t(y) < shot->height);
    const std::size_t at = (std::size_t(y) * shot->width + std::size_t(x)) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(shot->data[at + c]), int(want[c]), 1) << rows[i].name << " channel " << c;
    ++checked;
  }
  EXPECT_GE(checked, 8) << "the list shows the top-level swatches and a group at least";
  // A double-click on the first made swatch opens its options.
  const auto first = std::ranges::find(rows, std::string("Swatch 00"), &Row::name);
  const double y = (*list)[1] + 22.0 * double(first - rows.begin()) + 11.0;
  double_click_at(p, int((*list)[0]) + 60, int(y));
  const Json opened = placed_dialog(p, "swatchOptions");
  ASSERT_TRUE(opened.is_object()) << "no Swatch Options";
  EXPECT_EQ(opened["dialog"]["fields"]["name"], "Swatch 00");
  const std::optional<Rect> field = shown_field(opened, "swatchName");
  ASSERT_TRUE(field);
  // The name typed over the old one, then OK.
  click_centre(p, *field);
  xdo(p, "xdotool key --clearmodifiers ctrl+a; xdotool type --delay 40 'Harbour'");
  const Json typed = p.settled([](const Json& i) {
    return i["dialog"].is_object() && i["dialog"]["fields"]["swatchName"] == "Harbour";
  });
  ASSERT_TRUE(typed["dialog"].is_object()) << "the dialog closed while typing";
  EXPECT_EQ(typed["dialog"]["fields"]["swatchName"], "Harbour");
  click_ok(p, typed["dialogRect"]);
  const Json closed = p.settled([](const Json& i) { return i["dialog"].is_null(); });
  EXPECT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump();
  EXPECT_TRUE(has_swatch(p, "Harbour"));
  EXPECT_FALSE(has_swatch(p, "Swatch 00"));

  // The Layers panel's double-click opens the layer's options.
  p.command("window.panel", Json{{"panel", "layers"}});
  const std::uint64_t layer = p.command("document.inspect")["layers"][0]["id"].get<std::uint64_t>();
  const std::string key = fmt::format("layer:{}", layer);
  // The layer's row once it stands still at this window size.
  const auto row_of = [&](const Json& i) -> std::optional<Rect> {
    for (const Json& r : i["panelRows"])
      if (r["id"] == key) return Rect{r["rect"][0], r["rect"][1], r["rect"][2], r["rect"][3]};
    return std::nullopt;
  };
  std::optional<Rect> layer_row;
  Json with_rows;
  (void)eventually([&] {
    with_rows = p.result("ui.inspect");
    const std::optional<Rect> now = row_of(with_rows);
    if (now && now == layer_row && (*now)[0] + (*now)[2] <= w) return true;
    layer_row = now;
    return false;
  });
  ASSERT_TRUE(layer_row) << with_rows["panelRows"].dump();
  double_click_at(p, int((*layer_row)[0] + 70), int((*layer_row)[1] + (*layer_row)[3] / 2));
  const Json layer_dialog = placed_dialog(p, "layerSettings");
  ASSERT_TRUE(layer_dialog.is_object()) << "no Layer Options";
  EXPECT_EQ(layer_dialog["dialog"]["fields"]["id"], layer);
  click_ok(p, layer_dialog["dialogRect"]);
  const Json after = p.settled([](const Json& i) { return i["dialog"].is_null(); });
  EXPECT_TRUE(after["dialog"].is_null()) << after["dialog"].dump() << after["status"].dump();
}

TEST(SwatchOptionsWindow, ChipsShowTheirColoursAndTheOptionsRenameTheSwatch) {
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    run_size(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
