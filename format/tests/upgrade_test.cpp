/*
 * Checks both halves of the upgrade of older documents. The JSON half collects the ids of vertical
 * text frames from the tree and marks the stories whose first frame is among them. The other half
 * works on a loaded document: it writes former defaults into the styles at the top of inheritance
 * chains and into paragraphs whose style is unknown. The PinDefaults fixture builds one document
 * with a case for each branch, and its tests compare attributes before and after.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "format/limits.h"
#include "format/tests/package_kit.h"
#include "format/upgrade.h"

namespace vt::format {
namespace {

namespace json = base::json;

// The fixtures are well-formed; the tree's own parser throws, failing the test, if one is not.
json::Value parse(std::string_view text) { return json::Value::parse(text); }

// Only the first id in "frames" decides: [2,1] stays unmarked although frame 1 is vertical. Frame
// 4 has the vertical option but is a graphic, so its id is never collected.
TEST(UpgradeJson, StoriesTakeTheVerticalFlagOfTheirFirstFrame) {
  // Frame 1 is vertical, frame 2 is not; frame 3 is vertical but nested in a group.
  constexpr std::string_view k_spreads = R"("spreads":[{"items":[
      {"id":1,"content":{"type":"text","options":{"vertical":true}}},
      {"id":2,"content":{"type":"text","options":{"vertical":false}}},
      {"id":9,"content":{"type":"group","items":[{"id":3,"content":{"type":"text","options":{"vertical":true}}}]}},
      {"id":4,"content":{"type":"graphic","options":{"vertical":true}}}]}])";
  struct Case {
    const char* what;
    const char* story;
    const char* upgraded;
  };
  const Case cases[] = {
      {"first frame vertical", R"({"frames":[1,2]})", R"({"frames":[1,2],"vertical":true})"},
      {"nested vertical frame", R"({"frames":[3]})", R"({"frames":[3],"vertical":true})"},
      {"a story's own flag stays", R"({"frames":[1],"vertical":false})", R"({"frames":[1],"vertical":false})"},
      {"first frame not vertical", R"({"frames":[2,1]})", R"({"frames":[2,1]})"},
      {"no frames", R"({"frames":[]})", R"({"frames":[]})"},
      {"not a text frame", R"({"frames":[4]})", R"({"frames":[4]})"},
      {"frames not an array", R"({"frames":1})", R"({"frames":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Doubled braces are literal ones to fmt, so this yields an object holding the spreads and a
    // single story under the key "5".
    json::Value v = parse(fmt::format(R"({{{},"stories":{{"5":{}}}}})", k_spreads, c.story));
    upgrade_json(v);
    EXPECT_EQ(v["stories"]["5"], parse(c.upgraded));
  }
  // Without vertical frames, nothing changes at all.
  json::Value plain = parse(R"({"stories":{"5":{"frames":[2]}},"spreads":[{"items":[{"id":2,"content":{"type":"text"}}]}]})");
  // A copy taken first, since upgrade_json edits its argument in place.
  const json::Value before = plain;
  upgrade_json(plain);
  EXPECT_EQ(plain, before);
}

TEST(UpgradeJson, VerticalFramesAreSoughtNoDeeperThanTheLimit) {
  // Wraps a vertical frame in the given number of arrays. The walk starts at depth 0 and goes one
  // deeper per array, so the frame object is met at exactly that depth. Its content and options
  // are inspected from there and cost no further level.
  const auto buried = [](std::uint64_t levels) {
    json::Value v = parse(R"({"id":7,"content":{"type":"text","options":{"vertical":true}}})");
    for (std::uint64_t i = 0; i < levels; ++i) v = json::Value::array({std::move(v)});
    return v;
  };
  std::set<std::uint64_t> at_limit, past_limit, negative;
  vertical_frames(buried(limits::k_max_upgrade_depth), at_limit, 0);
  vertical_frames(buried(limits::k_max_upgrade_depth + 1), past_limit, 0);
  // A negative id is not an unsigned number, so the frame is skipped and not converted to a huge
  // id.
  vertical_frames(parse(R"({"id":-7,"content":{"type":"text","options":{"vertical":true}}})"), negative, 0);
  EXPECT_EQ(at_limit, std::set<std::uint64_t>{7});
  EXPECT_TRUE(past_limit.empty());
  EXPECT_TRUE(negative.empty());
}

// A document whose "[Basic Paragraph]" and the styles based on it leave both attributes to the
// defaults, a chain whose top sets "keepAllLines" itself, a style setting it below a pinned top,
// and stories with paragraphs of unknown styles in their text, a table cell, a footnote and an
// endnote.
class PinDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    doc::Styles& s = d_.styles_mut();
    ASSERT_NE(s.para("[Basic Paragraph]"), nullptr);
    // The returned reference is used within the same statement, before another emplace_back can
    // move the elements.
    const auto style = [&s](std::string name, std::optional<std::string> based_on) -> doc::ParagraphStyle& {
      doc::ParagraphStyle p;
      p.name = std::move(name);
      p.based_on = std::move(based_on);
      return s.paragraph.emplace_back(std::move(p));
    };
    style("Body", "[Basic Paragraph]");
    style("Loose", "Body").para.set_keep_all_lines(false);
    style("Own top", std::nullopt).para.set_keep_all_lines(false);
    style("Under own top", "Own top");
    // Guards the starting point over all styles, those of the sample document included: one more
    // style with either attribute set would change which chains count as unset and spoil the
    // expectations below.
    for (const auto& p : s.paragraph) {
      ASSERT_EQ(p.name == "Loose" || p.name == "Own top", p.para.keep_all_lines() != nullptr) << p.name;
      ASSERT_EQ(p.para.drop_cap_align_left(), nullptr) << p.name;
    }

    // No style is called "Mystery", so paragraphs using it have no chain to inherit from and must
    // be pinned one by one. The second format already sets one attribute, to show that pinning
    // leaves that value alone.
    doc::ParaFormat unknown;
    unknown.style = "Mystery";
    doc::ParaFormat unknown_set = unknown;
    unknown_set.para.set_keep_all_lines(false);
    doc::Story st = doc::Story::with_text(doc::StoryId{d_.alloc()}, "text", unknown);
    doc::Table table = doc::Table::make(1, 1, 1, 0, 0, 50.0);
    table.cells.mut(0).text = doc::Story::with_text(doc::StoryId{0}, "cell", unknown);
    st.insert_table(st.len(), table);
    ASSERT_TRUE(st.insert_note(1, "note", unknown));
    ASSERT_TRUE(st.insert_endnote(2, "endnote", unknown_set));
    story_ = st.id;
    d_.stories.make_mut().insert_or_assign(st.id, base::Shared<doc::Story>(st));
  }

  // Gives the values set on the style itself, not inherited ones; a null getter result means
  // unset. The name must exist, as the lookup is dereferenced unchecked.
  const doc::ParaAttrs& style(std::string_view name) const { return d_.styles->para(name)->para; }
  const doc::Story& story() const { return *d_.story(story_); }

  doc::Document d_ = testing::sample_document();
  doc::StoryId story_;
};

TEST_F(PinDefaults, VersionOnePinsTheTopsOfUnsetChainsAndUnknownStyles) {
  // Shares its styles and stories with d_ until the upgrade changes them, which the last checks
  // rely on.
  const doc::Document before = d_;
  upgrade(d_, 1);
  struct Expect {
    const char* style;
    std::optional<bool> keep, drop_left;
  };
  // For keep-all-lines, the chain of "Body" is unset, so its top "[Basic Paragraph]" gets true,
  // while "Loose" keeps its own false. "Own top" sets the value, so its chain is left as it is. No
  // style sets the drop cap attribute, so both tops get false and the styles below them stay unset
  // and inherit it.
  const Expect styles[] = {
      {"[Basic Paragraph]", true, false}, {"Body", std::nullopt, std::nullopt}, {"Loose", false, std::nullopt},
      {"Own top", false, false},          {"Under own top", std::nullopt, std::nullopt},
  };
  // Turns the getter's pointer into an optional, so that unset and false compare as different.
  const auto value = [](const bool* b) { return b ? std::optional<bool>(*b) : std::nullopt; };
  for (const auto& e : styles) {
    SCOPED_TRACE(e.style);
    EXPECT_EQ(value(style(e.style).keep_all_lines()), e.keep);
    EXPECT_EQ(value(style(e.style).drop_cap_align_left()), e.drop_left);
  }
  // Paragraphs of an unknown style, in the text, its cell, its footnote and its endnote.
  const doc::Story& s = story();
  const doc::ParaFormat& text = s.para_format(0);
  EXPECT_EQ(value(text.para.keep_all_lines()), true);
  EXPECT_EQ(value(text.para.drop_cap_align_left()), false);
  const doc::Story& cell = s.tables.begin()->second->cells[0].text;
  EXPECT_EQ(value(cell.para_format(0).para.keep_all_lines()), true);
  EXPECT_EQ(value(s.notes.at(0)->text.para_format(0).para.keep_all_lines()), true);
  EXPECT_EQ(value(s.endnotes.at(0)->text.para_format(0).para.keep_all_lines()), false) << "set by itself, kept";
  EXPECT_EQ(value(s.endnotes.at(0)->text.para_format(0).para.drop_cap_align_left()), false);

  // The document it was copied from shares nothing that changed.
  EXPECT_EQ(before.styles->para("[Basic Paragraph]")->para.keep_all_lines(), nullptr);
  EXPECT_EQ(before.story(story_)->para_format(0).para.keep_all_lines(), nullptr);
  EXPECT_EQ(before.story(story_)->tables.begin()->second->cells[0].text.para_format(0).para.keep_all_lines(), nullptr);
}

TEST_F(PinDefaults, LaterVersionsAreNotPinned) {
  for (const std::uint64_t version : {2u, 3u, 4u}) {
    doc::Document d = d_;
    upgrade(d, version);
    // Compares identity, not content: the upgrade returns before asking for mutable access, so the
    // copy still shares both objects with d_.
    EXPECT_TRUE(d.styles.same_object(d_.styles)) << version;
    EXPECT_TRUE(d.stories.same_object(d_.stories)) << version;
  }
}

TEST_F(PinDefaults, KnownStylesKeepTheirParagraphsAlone) {
  doc::ParaFormat body;
  body.style = "Body";
  // "Body" is a known style, so the paragraph gets the value through the pinned top of its chain
  // and its own attribute must stay unset.
  d_.stories.make_mut().at(story_).make_mut().set_para_format(0, body);
  pin_para_default(d_, k_keep_all_lines, true);
  EXPECT_EQ(story().para_format(0).para.keep_all_lines(), nullptr);
}

}  // namespace
}  // namespace vt::format
