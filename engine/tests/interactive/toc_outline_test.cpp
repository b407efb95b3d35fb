// The bookmarks a table of contents makes, nested by level beside the user's own, are the outline
// of the exported file as qpdf reads it back: the same titles, pages and nesting, in order.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/hyperlink.h"
#include "doc/styles.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using export_kit::Stage;
using export_kit::TempFile;

/// [name, page from 1, [children…]] for each bookmark.
Value tree_of(const std::vector<doc::Bookmark>& marks) {
  Value out = Value::array();
  // Bookmarks count pages from 0 and qpdf's `destpageposfrom1` from 1, so one is added to make the
  // two forms comparable. A bookmark without children ends in an empty array.
  for (const doc::Bookmark& b : marks) out.push_back(Value::array({b.name, b.page + 1, tree_of(b.children)}));
  return out;
}

/// The same form from qpdf's outline JSON.
Value tree_of(const Value& outlines) {
  Value out = Value::array();
  for (const Value& e : outlines) out.push_back(Value::array({e["title"], e["destpageposfrom1"], tree_of(e["kids"])}));
  return out;
}

TEST(TocOutline, TheExportedOutlineIsTheGeneratedBookmarks) {
  Stage s(2);
  const auto [frame, first] = s.text(0, {20, 20, 280, 200}, "Alpha\nbody\nBeta\nbody");
  const auto [other, second] = s.text(1, {20, 20, 280, 200}, "Gamma\nDelta");
  s.change([&](doc::Document& d) {
    for (const char* name : {"H1", "H2"}) {
      doc::ParagraphStyle style;
      style.name = name;
      d.styles_mut().paragraph.push_back(std::move(style));
    }
    // Paragraphs count from 0 within a story, so 0 and 2 of the first are "Alpha" and "Beta". The
    // "body" lines get no heading style and must stay out of the contents.
    for (const auto& [story, para, style] : {std::tuple{first, 0u, "H1"}, std::tuple{first, 2u, "H2"},
                                             std::tuple{second, 0u, "H1"}, std::tuple{second, 1u, "H2"}}) {
      doc::Story& st = *d.story_mut(story);
      // The format is read, changed and written back, so that the paragraph's other settings
      // survive.
      doc::ParaFormat f = st.para_format(para);
      f.style = style;
      st.set_para_format(para, f);
    }
  });
  // Added before the contents are generated, to show that generating keeps the user's bookmark,
  // first and without children.
  ASSERT_TRUE(s.session.execute("bookmark.add", Value{{"page", 2}, {"name", "Mine"}}));
  // Level 2 puts each H2 under the H1 before it: Beta under Alpha, Delta under Gamma.
  const CmdResult made = s.session.execute(
      "toc.generate", Value{{"createBookmarks", true}, {"page", 2}, {"rect", Value::array({20, 250, 280, 390})},
                            {"entries", Value::array({Value{{"style", "H1"}}, Value{{"style", "H2"}, {"level", 2}}})}});
  ASSERT_TRUE(made) << made.error().text();
  const Value want = tree_of(s.doc().bookmarks);
  // Fixes the expected tree before exporting; otherwise two empty outlines would count as equal.
  ASSERT_EQ(want, base::json::parse(R"([["Mine", 2, []], ["Alpha", 1, [["Beta", 1, []]]], ["Gamma", 2, [["Delta", 2, []]]]])").value());

  const CmdResult exported = s.session.execute("file.exportPdf", Value::object());
  ASSERT_TRUE(exported) << exported.error().text();
  const auto bytes = base::base64::decode((*exported)["base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  // Built from a pair of iterators because PDF data may contain zero bytes.
  const TempFile file("toc-outline.pdf", std::string(bytes->begin(), bytes->end()));
  const auto read = base::json::parse(
      test_tools::command_output(fmt::format("qpdf --json=2 --json-key=outlines '{}' 2>/dev/null", file.path().string())));
  ASSERT_TRUE(read);
  EXPECT_EQ(tree_of((*read)["outlines"]), want);
}

}  // namespace
}  // namespace vt::engine
