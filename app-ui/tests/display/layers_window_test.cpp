// The program on Xvfb with the Layers panel open on the sample: at every window size of a table,
// the panel lists the document's layers and the current spread's objects of the open layer, a
// click on a layer's eye hides the layer on the canvas, the plus button adds a layer, a real drag
// moves a layer row below another, and a slow second click on an object row opens the rename field
// where Return renames the object; each checked through "document.inspect".

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

using Rect = std::array<double, 4>;

/// The panel's rows and buttons in the last pass, by id ("layer:3", "item:12", "button:newLayer").
std::map<std::string, Rect> rows_of(const Json& inspected) {
  std::map<std::string, Rect> out;
  if (inspected.is_object() && inspected["panelRows"].is_array())
    for (const Json& r : inspected["panelRows"])
      out[r["id"].get<std::string>()] = {r["rect"][0], r["rect"][1], r["rect"][2], r["rect"][3]};
  return out;
}

std::vector<std::uint64_t> layer_ids(Program& p) {
  std::vector<std::uint64_t> out;
  const Json d = p.command("document.inspect");
  for (const Json& l : d["layers"]) out.push_back(l["id"].get<std::uint64_t>());
  return out;
}

std::optional<Json> layer_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& l : d["layers"])
    if (l["id"] == id) return l;
  return std::nullopt;
}

std::optional<Json> item_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id) return item;
  return std::nullopt;
}

void click(Program& p, double x, double y) {
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click 1", p.window, int(x), int(y)));
}
/// Until `done` holds for the panel's rows (or about ten seconds pass): the rows last seen.
template <class Done>
std::map<std::string, Rect> rows_when(Program& p, Done done) {
  std::map<std::string, Rect> rows;
  p.settled([&](const Json& i) {
    rows = rows_of(i);
    return done(rows);
  });
  return rows;
}

TEST(LayersWindow, RowsEyeNewLayerDragAndRenameAtEveryWindowSize) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  p.command("window.panel", Json{{"panel", "layers"}});
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1600, 1000}}};
  int renamed = 0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    // 1. An object of the current page selected: its layer opens and lists it.
    const Json where = p.result("ui.inspect");
    const std::size_t page = where["currentPage"].is_number() ? where["currentPage"].get<std::size_t>() : 0;
    std::optional<std::uint64_t> object;
    const Json d = p.command("document.inspect");
    for (const Json& spread : d["spreads"])
      for (const Json& pg : spread["pages"])
        if (pg["index"] == page && !spread["items"].empty()) object = spread["items"].back()["id"].get<std::uint64_t>();
    ASSERT_TRUE(object) << "the current page holds objects";
    p.command("selection.set", Json{{"ids", {*object}}});
    const std::string object_row = fmt::format("item:{}", *object);
    // The rows of a frame laid out at the new size: a frame from before the resize may still stand.
    std::map<std::string, Rect> rows = rows_when(p, [&](const auto& r) {
      const auto at = r.find(object_row);
      return at != r.end() && at->second[0] + at->second[2] <= w && at->second[1] + at->second[3] <= h;
    });
    ASSERT_TRUE(rows.contains(object_row)) << "the object's row";
    for (const std::uint64_t id : layer_ids(p)) EXPECT_TRUE(rows.contains(fmt::format("layer:{}", id))) << id;
    const Rect& row = rows[object_row];
    EXPECT_LE(row[0] + row[2], w);
    EXPECT_LE(row[1] + row[3], h);
    const std::uint64_t holder = (*item_of(p, *object))["layer"].get<std::uint64_t>();
    // 2. The eye of the object's layer hides it, on the canvas too; a second click shows it again.
    const Json& c = where["canvasRect"];
    const std::optional<images::codec::Image> shown = read_png(p.screenshot(fmt::format("shown-{}.png", w)));
    const Rect layer_row = rows[fmt::format("layer:{}", holder)];
    click(p, layer_row[0] + 11, layer_row[1] + layer_row[3] / 2);
    ASSERT_TRUE(eventually([&] { return (*layer_of(p, holder))["visible"] == false; })) << "the eye hid the layer";
    const std::optional<images::codec::Image> hidden = read_png(p.screenshot(fmt::format("hidden-{}.png", w)));
    ASSERT_TRUE(shown && hidden);
    const Box changed_box = changed(*shown, *hidden);
    ASSERT_FALSE(changed_box.empty()) << "hiding the layer changed nothing on screen";
    EXPECT_LT(changed_box.x0, int(c[0].get<double>() + c[2].get<double>())) << "the canvas changed";
    click(p, layer_row[0] + 11, layer_row[1] + layer_row[3] / 2);
    ASSERT_TRUE(eventually([&] { return (*layer_of(p, holder))["visible"] == true; }));
    // 3. The plus button adds a layer at the top.
    const std::vector<std::uint64_t> before = layer_ids(p);
    const Rect plus = rows["button:newLayer"];
    click(p, plus[0] + plus[2] / 2, plus[1] + plus[3] / 2);
    ASSERT_TRUE(eventually([&] { return layer_ids(p).size() == before.size() + 1; })) << "a new layer";
    const std::uint64_t added = layer_ids(p).front();
    // 4. A real drag of the new layer's row onto the lower half of the last layer's row, every
    // other layer closed (the object's by its triangle when it is open) so that each is one row.
    rows = rows_when(p, [&](const auto& r) { return r.contains(fmt::format("layer:{}", added)); });
    if (rows.contains(object_row)) {
      const Rect holder_row = rows[fmt::format("layer:{}", holder)];
      click(p, holder_row[0] + 53, holder_row[1] + holder_row[3] / 2);
      rows = rows_when(p, [&](const auto& r) { return !r.contains(object_row); });
    }
    ASSERT_FALSE(rows.contains(object_row)) << "the object's layer is closed";
    const Rect from = rows[fmt::format("layer:{}", added)];
    const Rect last = rows[fmt::format("layer:{}", before.back())];
    const int x = int(from[0] + 120), y0 = int(from[1] + from[3] / 2), y1 = int(last[1] + last[3] - 3);
    std::string moves;
    for (int step = 1; step <= 10; ++step)
      moves += fmt::format("xdotool mousemove --window {} {} {}; ", p.window, x, y0 + (y1 - y0) * step / 10);
    xdo(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; {3}"
                       "xdotool mouseup 1",
                       p.window, x, y0, moves));
    ASSERT_TRUE(eventually([&] { return layer_ids(p).back() == added; }))
        << "the dragged layer is the last one now: " << p.command("document.inspect")["layers"].dump();
    // 5. The object's layer opened again; a slow second click on the object's row opens the rename
    // field, where Return renames.
    const std::string holder_key = fmt::format("layer:{}", holder), added_key = fmt::format("layer:{}", added);
    rows = rows_when(p, [&](const auto& r) {
      return r.contains(holder_key) && r.contains(added_key) && r.at(holder_key)[1] < r.at(added_key)[1];
    });
    EXPECT_FALSE(rows.contains(object_row)) << "a layer the user closed stays closed";
    const Rect reopened = rows[holder_key];
    click(p, reopened[0] + 53, reopened[1] + reopened[3] / 2);
    rows = rows_when(p, [&](const auto& r) { return r.contains(object_row); });
    ASSERT_TRUE(rows.contains(object_row));
    const Rect target = rows[object_row];
    click(p, target[0] + 120, target[1] + target[3] / 2);
    std::this_thread::sleep_for(500ms);
    click(p, target[0] + 120, target[1] + target[3] / 2);
    const std::string field = fmt::format("rename:{}", *object);
    rows = rows_when(p, [&](const auto& r) { return r.contains(field); });
    ASSERT_TRUE(rows.contains(field)) << "the rename field opened";
    const std::string name = fmt::format("Renamed {}", ++renamed);
    xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'; "
                       "xdotool key --window {0} Return",
                       p.window, name));
    ASSERT_TRUE(eventually([&] { return (*item_of(p, *object))["name"] == name; }))
        << (*item_of(p, *object)).dump() << p.result("ui.inspect")["status"].dump();
    // The frame that ran the rename may have been inspected before the one that closed the field.
    EXPECT_TRUE(eventually([&] { return !rows_of(p.result("ui.inspect")).contains(field); })) << "the field closed";
  }
}

}  // namespace
}  // namespace vt::app_ui
