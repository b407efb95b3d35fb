// The Library panel in the program on Xvfb: a person makes a new library through the file question
// (answered by a substitute zenity on the PATH), adds the selected frame with Add Selection and
// places it back from its row, then deletes it; the conveyor rows the tools send collect and place.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app-ui/tests/display/program_kit.h"
#include "engine/cmd/library/library_file.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& at) {
  std::ifstream in(at, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t top_items(Program& p) {
  const Json d = p.command("document.inspect");
  return d["spreads"].is_array() && !d["spreads"].empty() ? d["spreads"][0]["items"].size() : 0;
}

void click_button(Program& p, const std::string& id, int w, int h) {
  const auto at = stable_field(p, id, w, h);
  ASSERT_TRUE(at) << id << "\n" << p.result("ui.inspect")["panelFields"].dump();
  click_centre(p, *at);
}

TEST(LibraryWindow, AddSelectionThenPlaceBringsTheFrameBackWithANewId) {
  constexpr int w = 1400, h = 1000;
  shell::testing::TempDir tools;
  const fs::path library = tools.path() / "Parts.vtlib";
  Program p({}, answering_in_turn(tools.path(), {library}));
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(w, h));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", {20, 30, 80, 90}}, {"content", "unassigned"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  p.command("selection.set", Json{{"ids", {id}}});
  p.command("window.panel", Json{{"panel", "library"}});

  click_button(p, "library:open:0", w, h);  // New Library…
  p.settled([&](const Json&) { return fs::exists(library); });
  ASSERT_EQ(read(library), "{\n  \"items\": []\n}") << p.process.err();
  click_button(p, "library:add:0", w, h);  // Add Selection
  const Json added = p.settled([&](const Json&) {
    const auto items = engine::cmd::library::parse_library(read(library));
    return items && items->size() == 1;
  });
  const auto items = engine::cmd::library::parse_library(read(library));
  ASSERT_TRUE(items && items->size() == 1) << added["status"];
  EXPECT_EQ(items->front().name, "rectangle");

  const std::size_t before = top_items(p);
  click_button(p, "library:item:0:1", w, h);  // the row's Place
  (void)eventually([&] { return top_items(p) != before; });
  const Json d = p.command("document.inspect");
  ASSERT_EQ(d["spreads"][0]["items"].size(), before + 1) << p.result("ui.inspect")["status"];
  const Json& copy = d["spreads"][0]["items"].back();
  EXPECT_NE(copy["id"], id);
  EXPECT_EQ(copy["bounds"], Json::array({20, 30, 80, 90})) << "placed where the original was";

  click_button(p, "library:item:0:0", w, h);  // the row's Delete
  p.settled([&](const Json&) { return read(library) == "{\n  \"items\": []\n}"; });
  EXPECT_EQ(read(library), "{\n  \"items\": []\n}");

  // The conveyor's rows, as its tools send them: collected, placed and gone.
  EXPECT_EQ(p.command("conveyor.collect", Json{{"ids", {id}}})["count"], 1);
  EXPECT_EQ(p.command("conveyor.list"), Json::array({"rectangle"}));
  const Json placed = p.command("conveyor.place", Json{{"spread", 0}, {"x", 200}, {"y", 40}});
  ASSERT_TRUE(placed.is_object() && placed["ids"].size() == 1) << placed.dump();
  EXPECT_EQ(p.command("conveyor.list"), Json::array());
  EXPECT_EQ(top_items(p), before + 2);
}

}  // namespace
}  // namespace vt::app_ui
