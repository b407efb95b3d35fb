// The program on Xvfb with the Data Merge panel open on the sample: a three-record source bound to
// the start of a story, the panel's Preview check box clicked with xdotool shows the first record in
// the story, and Create Merged Document opens a new document with a filled copy of the template's
// pages per record; each checked through "document.inspect".

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"
#include "base/base64.h"

namespace vt::app_ui {
namespace {

/// The story's first characters as "document.inspect" shows them, or none.
std::optional<std::string> preview_of(Program& p, std::uint64_t story) {
  const Json d = p.command("document.inspect");
  for (const Json& s : d["stories"])
    if (s["id"] == story) return s["preview"].get<std::string>();
  return std::nullopt;
}

/// Until `done` holds for "document.inspect": the last answer.
template <class Done>
Json document_when(Program& p, Done done) {
  Json d;
  (void)eventually([&] { return done(d = p.command("document.inspect")); });
  return d;
}

TEST(DataMergeWindow, PreviewAndCreateMergedDocumentFromThePanel) {
  constexpr int w = 1400, h = 1000;
  Program p;
  ASSERT_NE(p.window, 0u);
  ASSERT_TRUE(p.resize(w, h));
  const Json sample = p.command("document.inspect");
  // A story of a frame on the first page spread (the parent pages' running heads are not filled).
  std::optional<std::uint64_t> story;
  for (const Json& item : sample["spreads"][0]["items"])
    if (item.contains("story") && item["story"].is_number()) {
      story = item["story"].get<std::uint64_t>();
      break;
    }
  ASSERT_TRUE(story) << "the sample's first spread has a text frame";
  const std::size_t pages = sample["pageCount"].get<std::size_t>();
  p.command("data.source.select",
            Json{{"base64", base::base64::encode("name\r\nAnn\r\n\"Bo, Jr.\"\r\nCy\r\n")}, {"name", "people.csv"}});
  p.command("data.placeholder.add", Json{{"field", "name"}, {"story", *story}, {"at", 0}});
  ASSERT_TRUE(preview_of(p, *story)->starts_with("<<name>>"));

  p.command("window.panel", Json{{"panel", "dataMerge"}});
  const auto preview = stable_field(p, "dataMerge:preview", w, h);
  ASSERT_TRUE(preview) << p.result("ui.inspect")["panelFields"].dump();
  // The box at the row's left edge, as a person clicks a check box.
  click_at(p, int((*preview)[0] + 7), int((*preview)[1] + (*preview)[3] / 2));
  const Json shown = document_when(p, [&](const Json&) { return preview_of(p, *story)->starts_with("Ann"); });
  EXPECT_TRUE(preview_of(p, *story)->starts_with("Ann")) << shown["stories"].dump().substr(0, 800);

  const auto merge = stable_field(p, "dataMerge:merge", w, h);
  ASSERT_TRUE(merge) << p.result("ui.inspect")["panelFields"].dump();
  // The row is as wide as the panel; the button stands at its start.
  click_at(p, int((*merge)[0] + 20), int((*merge)[1] + (*merge)[3] / 2));
  const Json merged = document_when(p, [](const Json& d) { return d["title"].get<std::string>().ends_with(" merged"); });
  ASSERT_TRUE(merged["title"].get<std::string>().ends_with(" merged"))
      << merged["title"] << " after a click at " << (*merge)[0] << " " << (*merge)[1] << " " << (*merge)[2] << " "
      << (*merge)[3];
  EXPECT_EQ(merged["pageCount"].get<std::size_t>(), 3 * pages);
  std::size_t filled = 0;
  for (const Json& s : merged["stories"]) {
    const std::string text = s["preview"].get<std::string>();
    EXPECT_FALSE(text.starts_with("<<name>>"));
    filled += text.starts_with("Ann") || text.starts_with("Bo, Jr.") || text.starts_with("Cy");
  }
  EXPECT_EQ(filled, 3u);
}

}  // namespace
}  // namespace vt::app_ui
