// The export family's rows as the program's registry holds them, and the rows whose writers have
// not landed.

#include <gtest/gtest.h>

#include "engine/cmd/export/registry.h"
#include "engine/cmd/params.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

// Walks specs() and the literal table by one shared index, so a row added, dropped or moved in the
// registry fails here until the table changes in the same place. The sizes are asserted equal
// first because the loop runs to specs.size() and reads rows[k] at each step.
TEST(ExportRegistry, TheEightRowsInOrder) {
  struct Row {
    std::string_view id, label;
    bool in_file_menu, edits;
  };
  constexpr Row rows[] = {
      {"file.exportPdf", "Export PDF…", true, false},
      {"file.exportEpub", "Export EPUB (Reflowable)…", true, false},
      {"document.epubSplit", "EPUB Split Document", false, true},
      {"file.exportFixedEpub", "Export EPUB (Fixed Layout)…", true, false},
      {"file.printBooklet", "Print Booklet…", true, false},
      {"file.exportHtml", "Export HTML…", true, false},
      {"file.exportPptx", "Export PowerPoint…", true, false},
      {"file.exportText", "Export Text…", true, false},
  };
  const auto specs = cmd::export_::registry::specs();
  ASSERT_EQ(specs.size(), std::size(rows));
  for (std::size_t k = 0; k < specs.size(); ++k) {
    SCOPED_TRACE(rows[k].id);
    EXPECT_EQ(specs[k].id, rows[k].id);
    EXPECT_EQ(specs[k].label, rows[k].label);
    // A row outside the File menu must have an empty menu list. In this table that is
    // document.epubSplit alone, which is also the one row marked as editing the document.
    EXPECT_EQ(specs[k].menu, rows[k].in_file_menu ? std::vector<std::string_view>{"File"} : std::vector<std::string_view>{});
    EXPECT_EQ(specs[k].shortcut, std::nullopt);
    EXPECT_TRUE(specs[k].acts);
    EXPECT_EQ(specs[k].edits, rows[k].edits);
    // Looking the id up must lead to the same run as the row holds, so a different command
    // answering to that id fails here.
    EXPECT_EQ(find_command(specs[k].id)->run, specs[k].run);
    // The control channel reads the accepted names out of the text.
    EXPECT_TRUE(cmd::params::accepted(command_registry(), specs[k].params).has_value());
  }
  // Index 0 is file.exportPdf, as the table above fixes. Each key below only has to be among the
  // accepted names, so an additional parameter does not fail this check.
  const auto names = cmd::params::accepted(command_registry(), specs[0].params).value();
  for (std::string_view key : {"path", "pages", "flatten", "spreads", "fullScreen", "bookmarksPanel", "pageLayout",
                               "view", "advanceSeconds", "bleed", "marks", "standard", "compressImages", "tagged",
                               "media", "title", "author", "created"})
    EXPECT_NE(std::ranges::find(names, key), names.end()) << key;
  // Only the beginning and the end of the parameter text are pinned; the wording between them may
  // change as long as the names above can still be read out of it.
  EXPECT_TRUE(specs[0].params.starts_with("{path?, pages?: \"1-3,5\" | [1,3] (1-based positions; default all), "));
  EXPECT_TRUE(specs[0].params.ends_with("→ {path, bytes, pages, warnings} (no path: {base64, …})"));
}

TEST(ExportRegistry, AvailabilityAndTheEpubRows) {
  Session empty(command_registry(), program_seams());
  for (std::string_view id : {"file.exportPdf", "file.exportEpub", "file.exportPptx"}) {
    const auto r = empty.execute(id, Value::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: no document open", id));
  }
  // With a document open but nothing selected, file.exportText gets past the "no document open"
  // refusal and must give its own reason instead.
  Stage s(1);
  const auto text = s.session.execute("file.exportText", Value::object());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(),
            "command `file.exportText` is not available right now: edit text or select a text frame");
  s.step("file.exportEpub", Value::object(), Value{{"at", Value{{"/warnings", Value::array()}}}});
  s.step("file.exportFixedEpub", Value::object(), Value{{"at", Value{{"/pages", 1}}}});
  s.step("file.exportHtml", Value::object(), Value{{"at", Value{{"/warnings", Value::array()}}}});
  s.step("document.epubSplit", Value::object(), Value{{"split", "off"}});
}

}  // namespace
}  // namespace vt::engine::export_kit
