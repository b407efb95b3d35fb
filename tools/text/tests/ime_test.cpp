// Input-method composition in the type tool: cleaning marked and committed text, character cursors
// turned into byte ranges (against Python's code-point strings), and compositions run through the
// program's session: previews, underlines and the clause caret, commits as one undo step, ends,
// cancels and the input-method caret of overset text.

#include "tools/text/tests/type_kit.h"

#include <random>

#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "engine/tooling.h"

namespace vt::tools::text {
namespace {

using base::json::Value;
using kit::Board;
using kit::parse;

TEST(TypeImeText, MarkedTextDropsControlsAndCommittedTextKeepsLinesAndTabs) {
  const struct {
    std::string_view in, marked, committed;
  } cases[] = {
      {"a\x01" "b", "ab", "ab"},
      {"a\rb", "ab", "a\nb"},
      {"a\r\nb", "ab", "a\n\nb"},
      {"\tx\n", "x", "\tx\n"},
      {"\x1b\x7f\xc2\x85\xc2\x9f", "", ""},
      {"\xc2\xa0\xe2\x80\xa8", "\xc2\xa0\xe2\x80\xa8", "\xc2\xa0\xe2\x80\xa8"},
      {"\xff" "a", "\xef\xbf\xbd" "a", "\xef\xbf\xbd" "a"},
      {"\xf0\x9f\x98\x80\xcc\x81", "\xf0\x9f\x98\x80\xcc\x81", "\xf0\x9f\x98\x80\xcc\x81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(marked_text(c.in), c.marked);
    EXPECT_EQ(engine::ime_commit_text(c.in), c.committed);
  }
}

/// Random text over ASCII, two- and three-byte letters, combining marks, right-to-left letters and
/// astral characters, as code points.
std::vector<std::u32string> random_texts(std::size_t n) {
  const char32_t pool[] = {U'a', U'Z', U' ', U'\u00e9', U'\u0301', U'\u0308', U'\u05d0', U'\u0627', U'\u0661',
                           U'\u6f22', U'\u3042', U'\U0001F600', U'\U00010348', U'\U0001F1EF', U'\u200d'};
  std::mt19937 rng(20261219);
  std::vector<std::u32string> out;
  for (std::size_t k = 0; k < n; ++k) {
    std::u32string s(rng() % 9, U'a');
    for (char32_t& c : s) c = pool[rng() % std::size(pool)];
    out.push_back(std::move(s));
  }
  return out;
}

std::string utf8(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) base::utf8::encode(c, out);
  return out;
}

TEST(TypeImeText, CharacterCursorsAsBytesAgreeWithPython) {
  const std::vector<std::u32string> texts = random_texts(150);
  Value input = Value::array();
  for (const std::u32string& s : texts) input.push_back(utf8(s));
  // For each text, the byte offset of every index from 0 to its length + 1 (None past the end).
  const std::vector<std::string> lines = test_tools::python_lines(
      "import json\nfor s in json.loads(r'''" + input.dump() + "'''):\n"
      "    print(json.dumps([len(s[:i].encode()) if i <= len(s) else None for i in range(len(s) + 2)]))\n");
  ASSERT_EQ(lines.size(), texts.size());
  std::mt19937 rng(7);
  Board b;
  b.caret(5);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string s = utf8(texts[k]);
    SCOPED_TRACE(Value(s).dump());
    const Value want = parse(lines[k]);
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::optional<std::size_t> got = char_to_byte(s, i);
      if (want[i].is_null()) EXPECT_FALSE(got) << i;
      else EXPECT_EQ(got, want[i].get<std::size_t>()) << i;
    }
    // The tool keeps the range only when both ends fit and start ≤ end.
    const std::size_t n = texts[k].size();
    const std::size_t i = rng() % (n + 2), j = rng() % (n + 2);
    TypeTool tool;
    if (s.empty()) continue;
    (void)tool.ime_preedit(b.ctx(), s, std::pair{i, j});
    ASSERT_TRUE(tool.preedit());
    std::optional<std::pair<std::size_t, std::size_t>> expected;
    if (!want[i].is_null() && !want[j].is_null() && want[i].get<std::size_t>() <= want[j].get<std::size_t>())
      expected = std::pair{want[i].get<std::size_t>(), want[j].get<std::size_t>()};
    EXPECT_EQ(tool.preedit()->range, expected) << i << " " << j;
  }
}

// [SECTION] Through the session

/// Three characters of one, two and three bytes.
constexpr std::string_view k_marked = "a\xc3\xa9\xe6\xbc\xa2";

struct Composing : ::testing::Test {
  Board b;
  void SetUp() override {
    const engine::CmdResult r = b.ts.session.execute("tool.select", Value{{"tool", "type"}});
    ASSERT_TRUE(r) << r.error().text();
    b.caret(5);
  }
  [[nodiscard]] std::string text() const { return b.ts.document()->story(b.story)->text(); }
  [[nodiscard]] std::vector<engine::overlay::Line> lines() {
    std::vector<engine::overlay::Line> out;
    for (const engine::Overlay& o : b.ts.session.overlays(b.ts.view()))
      if (const auto* l = std::get_if<engine::overlay::Line>(&o)) out.push_back(*l);
      else ADD_FAILURE() << "an overlay that is not a line";
    return out;
  }
  void preedit(std::string_view text, engine::PreeditRange range) {
    const engine::Outcome r = b.ts.session.tool_preedit(text, range, b.ts.view());
    ASSERT_TRUE(r) << r.error().text();
  }
};

TEST_F(Composing, MarkedTextIsAPreviewInOneInteraction) {
  const std::string before = text();
  const std::size_t steps = b.ts.undo_labels().size();
  preedit("ab", std::nullopt);
  preedit(k_marked, std::nullopt);
  EXPECT_EQ(text(), "Hello" + std::string(k_marked) + before.substr(5)) << "each preview replaces the last";
  EXPECT_TRUE(b.ts.session.tool_composing());
  EXPECT_EQ(b.ts.undo_labels().size(), steps);
  // Keys do nothing while composing.
  ASSERT_TRUE(b.ts.session.tool_key(engine::ToolKey::enter, {}, b.ts.view()));
  EXPECT_EQ(text(), "Hello" + std::string(k_marked) + before.substr(5));
}

TEST_F(Composing, ClauseUnderlinesAndTheCursorCaret) {
  b.ts.zoom = 2.0;
  const double zoom = b.ts.zoom;
  // (0, 3): the whole marked text underlined, and again 1 px below for the selected clause.
  preedit(k_marked, std::pair<std::size_t, std::size_t>{0, 3});
  std::vector<engine::overlay::Line> whole = lines();
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_NEAR(whole[1].from.y - whole[0].from.y, 1.0 / zoom, 1e-9) << "the clause line lies 1 px under the first";
  EXPECT_NEAR(whole[1].from.x, whole[0].from.x, 1e-9);
  EXPECT_NEAR(whole[1].to.x, whole[0].to.x, 1e-9);
  EXPECT_GT(whole[0].to.x, whole[0].from.x);
  for (const engine::overlay::Line& l : whole) {
    EXPECT_EQ(l.color, (engine::overlay::Rgb{0, 0, 0}));
    EXPECT_FALSE(l.dashed);
  }
  // (3, 3): the cursor at the end adds nothing.
  preedit(k_marked, std::pair<std::size_t, std::size_t>{3, 3});
  EXPECT_EQ(lines().size(), 1u);
  // (2, 2): a caret line after the second character: where the underline of "aé" ends.
  preedit(k_marked, std::pair<std::size_t, std::size_t>{2, 2});
  const std::vector<engine::overlay::Line> with_caret = lines();
  ASSERT_EQ(with_caret.size(), 2u);
  const engine::overlay::Line& caret = with_caret[1];
  const std::vector<engine::CaretLine> first_two = underlines(b.ctx(), *b.ctx().selection.text, 5, 8);
  ASSERT_EQ(first_two.size(), 1u);
  EXPECT_NEAR(caret.from.x, first_two[0].second.x, 1e-6);
  EXPECT_NEAR(caret.to.x, caret.from.x, 1e-9);
  EXPECT_LT(caret.from.y, caret.to.y);
  EXPECT_GT(caret.from.x, with_caret[0].from.x);
  EXPECT_LT(caret.from.x, with_caret[0].to.x);
  // The input method's window goes to the cursor: the same line.
  const std::optional<engine::CaretLine> ime = b.ts.session.tool_ime_caret(b.ts.view());
  ASSERT_TRUE(ime);
  EXPECT_NEAR(ime->first.x, caret.from.x, 1e-9);
}

TEST_F(Composing, CommitAfterPreeditIsOneCommandAndOneUndoStep) {
  const std::string before = text();
  const std::vector<std::string> labels = b.ts.undo_labels();
  preedit(k_marked, std::pair<std::size_t, std::size_t>{1, 2});
  ASSERT_TRUE(b.ts.session.ime_commit("x\ry\tz\x01", b.ts.view()));
  EXPECT_EQ(text(), "Hellox\ny\tz" + before.substr(5)) << "the marked text withdrawn, the commit typed once";
  EXPECT_FALSE(b.ts.session.tool_composing());
  std::vector<std::string> after = labels;
  after.push_back("Type");
  EXPECT_EQ(b.ts.undo_labels(), after);
  ASSERT_TRUE(b.ts.session.execute("edit.undo", Value::object()));
  EXPECT_EQ(text(), before);
}

TEST_F(Composing, EmptyAndControlOnlyInputEndsWithoutTyping) {
  const std::string before = text();
  const std::size_t steps = b.ts.undo_labels().size();
  // A preedit of controls only cancels a running composition.
  preedit(k_marked, std::nullopt);
  preedit("\x01\x02", std::pair<std::size_t, std::size_t>{0, 0});
  EXPECT_FALSE(b.ts.session.tool_composing());
  EXPECT_EQ(text(), before);
  // And starts none.
  preedit("\x1b", std::nullopt);
  EXPECT_FALSE(b.ts.session.tool_composing());
  EXPECT_EQ(text(), before);
  // An empty commit after a composition only withdraws the marked text.
  preedit(k_marked, std::nullopt);
  ASSERT_TRUE(b.ts.session.ime_commit("\x07", b.ts.view()));
  EXPECT_FALSE(b.ts.session.tool_composing());
  EXPECT_EQ(text(), before);
  EXPECT_EQ(b.ts.undo_labels().size(), steps);
}

TEST_F(Composing, EndingACompositionTypesTheMarkedText) {
  const std::string before = text();
  preedit(k_marked, std::nullopt);
  ASSERT_TRUE(b.ts.session.end_composition());
  EXPECT_EQ(text(), "Hello" + std::string(k_marked) + before.substr(5));
  EXPECT_FALSE(b.ts.session.tool_composing());
  // A press ends it too, before the press is the tool's.
  preedit("q", std::nullopt);
  kit::Gesture g = b.gesture();
  g.down(100, 100).up(100, 100);
  for (const std::string& outcome : b.ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_NE(text().find("q"), std::string::npos);
  EXPECT_FALSE(b.ts.session.tool_composing());
}

TEST(TypeImeCaret, OversetTextGetsTwelveUnitsAtTheLastFrameBottomRight) {
  Board b;
  doc::Document& d = b.ts.session.active()->doc.make_mut();
  const auto [frame, story] =
      *d.add_text_frame(kit::k_spread0, {400, 400}, {460, 420}, d.default_layer(),
                        "Far too many words for so small a frame to hold them all", {});
  const std::size_t end = d.story(story)->len();
  doc::TextSel t = doc::TextSel::caret(story, end);
  b.select(doc::Selection::of_text(t));
  ASSERT_FALSE(caret_line(b.ctx(), t, end)) << "the end of the text is overset";
  TypeTool tool;
  const std::optional<engine::CaretLine> c = tool.ime_caret(b.ctx());
  ASSERT_TRUE(c);
  const CanvasLayout& layout = layout_of(b.ctx());
  const geom::Point top = layout.to_canvas(kit::k_spread0, {460, 408});
  const geom::Point bottom = layout.to_canvas(kit::k_spread0, {460, 420});
  EXPECT_NEAR(c->first.x, top.x, 1e-9);
  EXPECT_NEAR(c->first.y, top.y, 1e-9);
  EXPECT_NEAR(c->second.x, bottom.x, 1e-9);
  EXPECT_NEAR(c->second.y, bottom.y, 1e-9);
  // A caret in composed text gets its own line instead.
  doc::TextSel start = doc::TextSel::caret(story, 0);
  b.select(doc::Selection::of_text(start));
  const std::optional<engine::CaretLine> at_start = tool.ime_caret(b.ctx());
  ASSERT_TRUE(at_start);
  EXPECT_LT(at_start->first.x, top.x);
  // Without a text selection there is no caret.
  b.select({});
  EXPECT_FALSE(tool.ime_caret(b.ctx()));
}

}  // namespace
}  // namespace vt::tools::text
