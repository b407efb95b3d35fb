// An imported table against the same table made with the table commands: "table.get" answers
// alike and the two stories compose to the same glyphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "compose/composed.h"
#include "compose/entry.h"
#include "compose/table.h"
#include "doc/document.h"
#include "engine/tests/interchange/compose_kit.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using compose_kit::glyphs;
using compose_kit::run;
using compose_kit::select_bytes;
using compose_kit::story_of;

// Wraps the paragraphs in the kit's package and opens it with file.openIdml. Both sides of the
// comparison start here, one with the finished table and one with only the text above it, so
// whatever else the package holds is the same for both. A failed open is recorded and the session
// is returned all the same.
std::unique_ptr<Session> opened(std::vector<idml::xml::El> paragraphs) {
  auto s = std::make_unique<Session>(command_registry(), program_seams());
  const auto ran = s->execute("file.openIdml", place_kit::inline_file(idml::kit::formatted_package(std::move(paragraphs)), "table.idml"));
  EXPECT_TRUE(ran) << (ran ? std::string() : ran.error().detail);
  return s;
}

/// The kit's table made with "table.insert" and the commands that size, fill, fill in and merge
/// its cells, after the same paragraph "Above".
std::unique_ptr<Session> made_natively() {
  using idml::xml::El;
  std::vector<El> above;
  above.push_back(El::make("ParagraphStyleRange").child(
      El::make("CharacterStyleRange").child(El::make("Content").text("Above")).child(El::make("Br"))));
  std::unique_ptr<Session> s = opened(std::move(above));
  // An empty range at the end of the text is a caret, so the table goes in after "Above".
  const std::uint64_t end = story_of(*s).text().size();
  select_bytes(*s, end, end);
  // The header row comes on top of the body rows: one of each gives two rows, with the header as
  // row 0 and the body as row 1 in the commands below.
  const auto inserted = s->execute("table.insert", json::Value{{"rows", 1}, {"cols", 3}, {"headerRows", 1}});
  EXPECT_TRUE(inserted) << (inserted ? std::string() : inserted.error().detail);
  // Without a result there is no table key to read, so the session goes back without a table and
  // the comparison fails later.
  if (!inserted) return s;
  const json::Value story = story_of(*s).id.value;
  const json::Value key = (*inserted)["table"];
  // Each table command has to name its story and table. The parameters are taken by value and
  // completed with both.
  const auto on = [&](json::Value params) {
    params["story"] = story;
    params["table"] = key;
    return params;
  };
  // Ranges include both ends: rows 0 to 1 are both rows, and columns 0 to 2 are all three.
  run(*s, "table.setRowHeight", on({{"rows", {0, 1}}, {"height", 30}, {"mode", "atLeast"}}));
  run(*s, "table.setColumnWidth", on({{"cols", {0, 2}}, {"width", 72}}));
  run(*s, "table.setCell", on({{"row", 0}, {"cols", {0, 2}}, {"fill", "[Black]"}, {"tint", 0.3}}));
  // Fills r0c0, r0c1, r0c2, r1c0 and r1c2. The cell at row 1, column 1 stays empty because the
  // merge below joins it to r1c0, which then brings no text of its own to the merged cell.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      if (!(r == 1 && c == 1)) run(*s, "table.setCell", on({{"row", r}, {"col", c}, {"text", fmt::format("r{}c{}", r, c)}}));
  run(*s, "table.merge", on({{"row", 1}, {"cols", {0, 1}}}));
  return s;
}

// Asks "table.get" for the story's only table. With no table it records the failure and returns a
// null value instead of reading the first key of an empty map.
json::Value got_table(Session& s) {
  const doc::Story& story = story_of(s);
  EXPECT_EQ(story.tables.size(), 1u);
  if (story.tables.empty()) return {};
  const auto got = s.execute("table.get", json::Value{{"story", story.id.value}, {"table", story.tables.begin()->first}});
  EXPECT_TRUE(got) << (got ? std::string() : got.error().detail);
  return got ? *got : json::Value{};
}

/// Each composed cell of the story's first frame: its grid place, box and fill, then each stroke.
std::string cell_boxes(const Session& s) {
  // Composes the document's first story afresh and reads its first frame, so the document needs a
  // story with at least one frame. If that frame got no text, the result is empty.
  const doc::Document& d = *s.active()->doc;
  const auto& [id, story] = *d.stories->begin();
  const compose::ComposedStory composed = compose::compose_story(d, id, {});
  const compose::FrameText* text = composed.frame(story->frames.at(0));
  std::string out;
  if (!text) return out;
  for (const compose::TableFrag& frag : text->tables) {
    // Coordinates are rounded to three decimals, so tiny floating-point differences seldom show. A
    // filled cell ends in its swatch, '@' and tint, an unfilled one in "-", which lets the test
    // count fills by counting '@'.
    for (const compose::table::PlacedCell& c : frag.cells)
      out += fmt::format("{},{} {:.3f} {:.3f} {:.3f} {:.3f} {}\n", c.row, c.col, c.rect.x0, c.rect.y0, c.rect.x1, c.rect.y1,
                         c.fill ? fmt::format("{}@{}", c.fill->swatch, c.fill->tint) : "-");
    for (const compose::table::StrokeSeg& seg : frag.strokes)
      out += fmt::format("{} {:.3f} {:.3f},{:.3f} {:.3f},{:.3f}\n", seg.color, seg.weight, seg.p0.x, seg.p0.y, seg.p1.x, seg.p1.y);
  }
  return out;
}

TEST(InterchangeTables, AnImportedTableAnswersAndComposesAsTheSameTableMadeWithTheCommands) {
  std::unique_ptr<Session> imported = opened(idml::kit::table_paragraphs());
  std::unique_ptr<Session> native = made_natively();
  EXPECT_TRUE(imported->active()->doc->check());
  // The tables' keys are the ids each document drew.
  json::Value ours = got_table(*imported), theirs = got_table(*native);
  ours.erase("table");
  theirs.erase("table");
  EXPECT_EQ(json::dump(ours, json::Style::compact), json::dump(theirs, json::Style::compact));
  EXPECT_EQ(story_of(*imported).text(), story_of(*native).text());
  EXPECT_EQ(glyphs(*imported), glyphs(*native));
  const std::string boxes = cell_boxes(*imported);
  // The fixed count also keeps the next comparison from passing on two empty strings.
  EXPECT_EQ(std::ranges::count(boxes, '@'), 3) << boxes << "the three filled header cells";
  EXPECT_EQ(boxes, cell_boxes(*native));
}

}  // namespace
}  // namespace vt::engine
