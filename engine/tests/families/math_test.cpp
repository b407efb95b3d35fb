// "math.insert" inline, as a frame and editing by id, with the refusals that keep other items
// intact, and "math.svg".
#include "base/json.h"

#include <gtest/gtest.h>

#include "doc/page.h"
#include "engine/cmd/mathexpr/mathexpr.h"
#include "engine/families.h"
#include "engine/math/typeset.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

// U+E00E takes three bytes in UTF-8, and text offsets count bytes, so a caret placed just after
// the mark lies 3 past the mark's start.
constexpr std::string_view k_mark = "\uE00E";  // the anchor mark

// One session on one document whose story sits in a text frame. Ids are kept rather than pointers,
// so the tests look stories and items up afresh in whatever document the session holds after a
// command or an undo.
struct Math {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  doc::ItemId text_frame;
  explicit Math(std::string_view text = "Hello world") {
    kit::TextDocument t(text);
    story = t.story;
    text_frame = t.frame_1;
    session.add_document(DocState(std::move(t.doc)));
  }
  // Writes the selection straight into the session state, without a command. With no `focus` the
  // range collapses to a caret at `anchor`. Until this is called the tests run with no text
  // selection, which makes `math.insert` build a frame.
  void caret(std::size_t anchor, std::optional<std::size_t> focus = std::nullopt) {
    doc::TextSel sel = doc::TextSel::caret(story, anchor);
    sel.focus = focus.value_or(anchor);
    sel.frame = text_frame;
    session.active()->selection = doc::Selection::of_text(sel);
  }
  [[nodiscard]] const DocState& state() const { return *session.active(); }
  [[nodiscard]] std::string text() const { return state().doc->story(story)->text(); }
  CmdResult run(std::string_view id, std::string_view params) { return session.execute(id, json_of(params)); }
  // Dereferences without a check, so the id must exist. The reference points into the current
  // document: finish with it before running another command that edits.
  [[nodiscard]] const doc::Item& item(std::uint64_t id) const { return *state().doc->item(doc::ItemId{id}); }
};

TEST(MathInsert, InlineAtTheCaretOrOverTheRangeAndOneUndo) {
  Math m;
  m.caret(6);
  const CmdResult r = m.run("math.insert", R"({"latex": "x^2"})");
  ASSERT_TRUE(r) << r.error().text();
  // The mark goes in at 6 and is 3 bytes long, so the caret lands at 6 + 3 = 9.
  EXPECT_EQ(*r, json_of(R"({"inline": true, "pos": 9})"));
  EXPECT_EQ(m.text(), "Hello " + std::string(k_mark) + "world");
  EXPECT_EQ(m.state().selection.text->anchor, 9u);
  EXPECT_EQ(m.state().selection.text->focus, 9u);
  ASSERT_TRUE(m.run("edit.undo", "{}"));
  EXPECT_EQ(m.text(), "Hello world");

  // Bytes 6 to 11 are "world", which the mark replaces instead of being put before it.
  m.caret(6, 11);
  ASSERT_TRUE(m.run("math.insert", R"({"latex": "y"})"));
  EXPECT_EQ(m.text(), "Hello " + std::string(k_mark));
}

TEST(MathInsert, AFrameAtTheFirstMarginCornerSharingOneAssetPerPicture) {
  Math m;
  // Counted before the first insertion, so that the check after the second can show that both
  // together added a single asset.
  const std::size_t assets = m.state().doc->assets->size();
  const CmdResult a = m.run("math.insert", R"({"latex": "\\frac{a}{b}"})");
  ASSERT_TRUE(a) << a.error().text();
  const doc::Item& frame = m.item((*a)["id"].get<std::uint64_t>());
  const geom::Rect margins = m.state().doc->spread(doc::SpreadRef::doc_spread(0))->pages.front().margin_rect();
  const geom::Rect box = *frame.path.bounds();
  EXPECT_DOUBLE_EQ(box.x0, margins.x0);
  EXPECT_DOUBLE_EQ(box.y0, margins.y0);
  // The command was given no size, so the expected picture is set at the default of 12.
  const math::Picture pic = math::to_svg("\\frac{a}{b}", 12);
  EXPECT_NEAR(box.x1 - box.x0, pic.width, 1e-9);
  EXPECT_EQ(*frame.name, "Math");
  EXPECT_EQ(frame.extras->alt_text, "\\frac{a}{b}");
  ASSERT_TRUE(frame.graphic());
  const doc::Asset& asset = *m.state().doc->assets->at(frame.graphic()->asset);
  EXPECT_EQ(asset.mime, "image/svg+xml");
  EXPECT_EQ(std::string(asset.bytes->begin(), asset.bytes->end()), pic.svg);
  // The new frame becomes the selection. The next insertion still makes another frame, because
  // only an `id` parameter asks for an edit.
  EXPECT_EQ(m.state().selection.items, std::vector<doc::ItemId>{frame.id});

  const CmdResult b = m.run("math.insert", R"({"latex": "\\frac{a}{b}", "x": 300, "y": 400})");
  ASSERT_TRUE(b);
  EXPECT_EQ(m.state().doc->assets->size(), assets + 1) << "the same picture is one asset";
  EXPECT_DOUBLE_EQ(m.item((*b)["id"].get<std::uint64_t>()).path.bounds()->x0, 300);
  // In a table cell or a footnote, or in the generated endnote story, the equation is a frame.
  m.caret(0);
  doc::TextSel in_note = *m.state().selection.text;
  in_note.cell = doc::CellAddr::footnote(1);
  m.session.active()->selection = doc::Selection::of_text(in_note);
  const CmdResult c = m.run("math.insert", R"({"latex": "z"})");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->contains("id"));
  EXPECT_EQ(m.text(), "Hello world");
  m.caret(5);
  // This has to run first: inserting a note is what brings the endnote story into being, and the
  // selection below needs its id.
  ASSERT_TRUE(m.run("endnote.insert", R"({"text": "note"})"));
  ASSERT_TRUE(m.state().doc->endnote_story);
  m.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(*m.state().doc->endnote_story, 0));
  const CmdResult in_endnotes = m.run("math.insert", R"({"latex": "z"})");
  ASSERT_TRUE(in_endnotes) << in_endnotes.error().text();
  EXPECT_TRUE(in_endnotes->contains("id")) << "the endnote story is rebuilt from the notes: no anchor there";
}

TEST(MathInsert, SizesAreHeldToTheirRange) {
  struct Case {
    const char* params;
    double size;
  };
  // The range is 2 to 400: 1 is raised to 2, 1000 lowered to 400, and 2 itself is kept. The string
  // "40" is not read as a number, so the default of 12 applies.
  for (const Case& c : {Case{R"({"latex": "x", "size": 1})", 2}, Case{R"({"latex": "x", "size": 1000})", 400},
                        Case{R"({"latex": "x", "size": "40"})", 12}, Case{R"({"latex": "x", "size": 2})", 2}}) {
    // A fresh session for each case has no caret, so the result carries the `id` of a frame to
    // measure.
    Math m;
    const CmdResult r = m.run("math.insert", c.params);
    ASSERT_TRUE(r) << c.params;
    const geom::Rect box = *m.item((*r)["id"].get<std::uint64_t>()).path.bounds();
    EXPECT_NEAR(box.y1 - box.y0, math::to_svg("x", c.size).height, 1e-9) << c.params;
    // `math.svg` gets the same parameters and must arrive at the same size.
    const CmdResult svg = m.run("math.svg", c.params);
    ASSERT_TRUE(svg);
    EXPECT_EQ((*svg)["svg"], math::to_svg("x", c.size).svg) << c.params;
  }
}

TEST(MathInsert, EditingKeepsTheItemAndRefusesWhatIsNoEquation) {
  Math m;
  const CmdResult a = m.run("math.insert", R"({"latex": "x", "x": 100, "y": 120})");
  ASSERT_TRUE(a);
  const std::uint64_t id = (*a)["id"].get<std::uint64_t>();
  const doc::LayerId layer = m.item(id).layer;
  const geom::Affine turned = geom::Affine::rotate(0.5);
  // The rotation is set directly on the item. It lives in `xf`, apart from the path, so the path's
  // bounds can still be compared with 100 and 120 below.
  m.session.active()->doc.make_mut().update_item(doc::ItemId{id}, [&](doc::Item& i) { i.xf = turned; });
  // Neither position nor size is passed: the edit must keep the top left corner and take only the
  // new width.
  const CmdResult e = m.run("math.insert", fmt::format(R"({{"id": {}, "latex": "x+y+z"}})", id));
  ASSERT_TRUE(e) << e.error().text();
  EXPECT_EQ((*e)["id"], id);
  const doc::Item& edited = m.item(id);
  EXPECT_EQ(*edited.name, "Math");
  EXPECT_EQ(edited.layer, layer);
  EXPECT_EQ(edited.xf, turned);
  EXPECT_EQ(edited.extras->alt_text, "x+y+z");
  EXPECT_DOUBLE_EQ(edited.path.bounds()->x0, 100);
  EXPECT_DOUBLE_EQ(edited.path.bounds()->y0, 120);
  EXPECT_NEAR(edited.path.bounds()->x1 - 100, math::to_svg("x+y+z", 12).width, 1e-9);

  // A text frame keeps its story; a missing id and a wrong one change nothing.
  struct Refusal {
    std::string params;
    const char* reason;
  };
  const Refusal refusals[] = {
      {fmt::format(R"({{"id": {}, "latex": "x"}})", m.text_frame.value), "`id` is not an equation"},
      {R"({"id": 999999, "latex": "x"})", "no such object"},
      {R"({"latex": 5})", "`latex` required"},
      {R"({"latex": "x", "x": 1e7})", "the equation must lie within ±1,000,000 pt of the spread's origin"},
  };
  for (const Refusal& r : refusals) {
    // Holding this handle keeps the old document alive, so the address comparison below proves
    // that the session still has the very same object, not merely an equal one.
    const auto before = m.state().doc;
    const CmdResult got = m.run("math.insert", r.params);
    ASSERT_FALSE(got) << r.params;
    EXPECT_EQ(got.error().text(), fmt::format("invalid parameters for `math.insert`: {}", r.reason));
    EXPECT_EQ(&*m.state().doc, &*before) << r.params;
  }
  EXPECT_TRUE(m.item(m.text_frame.value).is_text_frame());
  const CmdResult svg = m.run("math.svg", "{}");
  ASSERT_FALSE(svg);
  EXPECT_EQ(svg.error().text(), "invalid parameters for `math.svg`: `latex` required");
  // An id that is no integer is ignored: a new equation.
  const CmdResult fresh = m.run("math.insert", fmt::format(R"({{"id": "{}", "latex": "q"}})", id));
  ASSERT_TRUE(fresh);
  EXPECT_NE((*fresh)["id"], id);
}

}  // namespace
}  // namespace vt::engine
