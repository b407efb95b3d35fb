/*
 * Checks that a point on the spread turns into the right byte offset of a text, and what pressing,
 * dragging and releasing there does to the selection and the story. The hit tests go in a circle:
 * the composition says where the caret of an offset stands, transforms carry that point to the
 * spread, and the hit must give the offset back. They share one page, built once, so a test that
 * changes its selection has to restore it. The press tests build a session of their own and run
 * command scripts in which tokens stand for ids and caret points. A press leaves state in the
 * session that the next release uses up, so the order of commands in a script matters.
 */
#include "base/json.h"
#include "engine/cmd/text/caret.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/path_text.h"
#include "compose/table.h"
#include "doc/anchored.h"
#include "doc/anchored_items.h"
#include "doc/document.h"
#include "doc/table_grid.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/text/format.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/layout_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::text {
namespace {
using base::json::Value;
using kit::json_of;

constexpr doc::SpreadRef k_spread0 = doc::SpreadRef::doc_spread(0);

/// A program session whose page holds: a plain text frame; a text frame in a group rotated by 30°;
/// a frame whose story holds a 1 × 2 table; one whose story holds a footnote; type on a path.
struct Board {
  // The seams supply the composer. A session made without them has no composition to ask, and its
  // hit tests find nothing.
  Session session{command_registry(), program_seams()};
  doc::ItemId plain, rotated, table_frame, note_frame, path_frame;
  doc::StoryId plain_story, table_story, note_story;
  // The table key is chosen here and used again to address the cells; the note's id is known only
  // once insert_note has returned it.
  std::uint64_t table_key = 5, note = 0;

  // The document is built as a plain value and then moved into the session. Grouping and rotating
  // come after that, because they run as commands and need a session.
  Board() {
    doc::Document d = kit::document("Hits");
    d.settings.page_width = 600;
    d.settings.page_height = 800;
    // Takes the story ids of the rotated frame and the path frame, which no test needs.
    doc::StoryId s;
    std::tie(plain, plain_story) =
        *d.add_text_frame(k_spread0, {10, 10}, {250, 90}, d.default_layer(), "Hello caret world\nSecond line", {});
    std::tie(rotated, s) =
        *d.add_text_frame(k_spread0, {10, 150}, {250, 230}, d.default_layer(), "Turned text\nin a group", {});
    std::tie(table_frame, table_story) =
        *d.add_text_frame(k_spread0, {10, 300}, {290, 420}, d.default_layer(), "Table", {});
    doc::Table t = doc::Table::make(table_key, 1, 2, 0, 0, 240);
    // Both cell stories carry id 0; the tests reach them by table key, row and column.
    t.cell_mut(0, 0)->text = doc::Story::with_text(doc::StoryId{0}, "cell one", {});
    t.cell_mut(0, 1)->text = doc::Story::with_text(doc::StoryId{0}, "two", {});
    doc::Story& ts = *d.story_mut(table_story);
    // EXPECT rather than ASSERT, here and in frame_index: gtest's fatal assertions contain a plain
    // return, which neither a constructor nor a function with a result can use.
    EXPECT_TRUE(ts.insert_table(ts.len(), std::move(t)));
    std::tie(note_frame, note_story) =
        *d.add_text_frame(k_spread0, {300, 10}, {560, 250}, d.default_layer(), "Body with a note", {});
    // The note is anchored at byte 4, right after "Body". Its own text is 14 bytes long, the
    // length the footnote cases rely on.
    note = *d.story_mut(note_story)->insert_note(4, "Footnote words", {});
    std::tie(path_frame, s) =
        *d.add_text_frame(k_spread0, {300, 400}, {560, 420}, d.default_layer(), "Along the path", {});
    d.update_item(path_frame, [](doc::Item& item) {
      // The path slopes from (300, 500) to (560, 460), away from the frame's own rectangle, so a
      // caret point that skipped the path mapping would land far from the type.
      const std::vector<geom::Point> points{{300, 500}, {560, 460}};
      item.path = geom::PathData::single(geom::SubPath::polyline(points, false));
      item.content.text_frame_mut()->options.path = doc::PathType{};
    });
    session.add_document(DocState(std::move(d)));
    // Group the rotated frame with a box, then turn the group: the frame sits inside it.
    doc::Document& g = state_doc();
    // Edits through g end before the first run() below, since a command may install another
    // document value and leave the reference behind.
    doc::Item box = doc::page_kit::box(g, 300, 320);
    const doc::ItemId box_id = box.id;
    g.spread_mut(0).items.emplace_back(std::move(box));
    // The box went straight into the spread's item list, so the index from ids to items is dropped
    // before object.group looks the box up by id.
    g.forget_item_index();
    run(fmt::format(R"(object.group {{"ids": [{}, {}]}})", rotated.value, box_id.value));
    // object.group leaves the new group as the first selected item, which is how its id is learnt.
    const doc::ItemId group = session.active()->selection.items.at(0);
    run(fmt::format(R"(transform.rotate {{"angle": 30, "ids": [{}]}})", group.value));
    session.active()->selection = {};
  }
  // Installs a fresh copy of the document and returns a reference into it, so edits go to a value
  // made just now and not to one handed out earlier. A reference from a previous call does not
  // point into the new value.
  doc::Document& state_doc() {
    doc::Document copy = *session.active()->doc;
    session.active()->doc = base::Shared<doc::Document>(std::move(copy));
    return session.active()->doc.make_mut();
  }
  void run(const std::string& script) {
    // A failed ASSERT returns from this helper alone: the failure is recorded, but the caller
    // carries on with its next line.
    const auto ran = scenario::run(session, script);
    ASSERT_TRUE(ran) << ran.error();
  }
  const doc::Document& doc() const { return *session.active()->doc; }
  // Composes the whole story the frame shows, which may run through further frames; frame_index
  // then finds the frame's place in it. The id must name a text frame of the document.
  compose::SharedComposition composed(doc::ItemId frame) {
    const doc::Item* item = doc().item(frame);
    return composer_cache(session)->get(doc(), item->text_frame()->story, compose::cache::ShownOn::none());
  }
  std::size_t frame_index(const compose::ComposedStory& c, doc::ItemId frame) {
    for (std::size_t k = 0; k < c.frames.size(); ++k)
      if (c.frames[k].frame == frame) return k;
    ADD_FAILURE() << "frame not composed";
    return 0;
  }
  /// Frame text coordinates to spread coordinates, along the path for type on a path.
  geom::Point to_spread(doc::ItemId frame, geom::Point p) {
    const auto loc = doc().find(frame);
    const doc::Item& item = *doc().item_at(*loc);
    const auto c = composed(frame);
    // Without a path there is no map and the point passes through unchanged. The mapping has to
    // come before the transforms, as it works in the frame's own coordinates.
    if (const auto map = compose::PathTextMap::make(item, c->frames[frame_index(*c, frame)].lines))
      p = map->to_path(p);
    // The text transform applies first and the parents' transform second; the latter brings in the
    // placement of an enclosing group.
    return (doc().parent_xf(*loc) * doc().text_xf(item)).apply(p);
  }
  /// Where the caret of the offset stands (mid-height), on the spread; none when no line holds it.
  std::optional<geom::Point> caret_point(doc::ItemId frame, std::size_t offset,
                                         const std::optional<doc::CellAddr>& cell = std::nullopt) {
    const auto c = composed(frame);
    // y grows downwards. With baseline 100, ascent 9 and descent 3 the caret spans 91 to 103, and
    // the result is 100 + (3 - 9) / 2 = 97, its middle. A point there keeps clear of the line's
    // edges, where a neighbouring line could claim it.
    const auto mid = [](double x, double baseline, double ascent, double descent) {
      return geom::Point{x, baseline + (descent - ascent) / 2};
    };
    // A footnote is addressed through the same CellAddr type as a table cell, so it has to be
    // sorted out before the table branch reads table, row and column.
    if (cell && cell->footnote_id()) {
      const auto at = compose::note_caret(*c, *cell->footnote_id(), offset);
      if (!at) return std::nullopt;
      return to_spread(frame, mid(at->x, at->baseline, at->ascent, at->descent));
    }
    if (cell) {
      const auto at = compose::table::cell_caret_with(
          *c, cell->table, cell->row, cell->col, offset,
          [](const compose::ComposedStory& s, std::uint64_t i) { return compose::cell_caret(s, i); });
      if (!at) return std::nullopt;
      return to_spread(frame, mid(at->x, at->baseline, at->ascent, at->descent));
    }
    const auto at = compose::caret(*c, offset);
    // The caret is looked up in the whole story, so it may stand in another frame of the thread;
    // that counts as no caret for this frame.
    if (!at || c->frames[at->frame].frame != frame) return std::nullopt;
    return to_spread(frame, mid(at->x, at->baseline, at->ascent, at->descent));
  }
};

Board& board() {
  // Built on the first call and kept until the program ends, so the tests that use it see the same
  // session and ids.
  static Board b;
  return b;
}

double distance(geom::Point a, geom::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each hit lands on the offset whose caret stands at the point, and that caret maps back onto it.
TEST(HitTest, EveryOffsetOfEveryKindOfTextComesBack) {
  Board& b = board();
  struct Case {
    const char* what;
    doc::ItemId frame;
    std::optional<doc::CellAddr> cell;
    std::size_t length;
  };
  // Lengths are in bytes, line feeds included: "Hello caret world" is 17, the line feed 1 and
  // "Second line" 11, which makes 29.
  const Case cases[] = {
      {"plain", b.plain, std::nullopt, 29},
      {"rotated in a group", b.rotated, std::nullopt, 22},
      {"table cell", b.table_frame, doc::CellAddr{b.table_key, 0, 0}, 8},
      {"other cell", b.table_frame, doc::CellAddr{b.table_key, 0, 1}, 3},
      {"footnote", b.note_frame, doc::CellAddr::footnote(b.note), 14},
      {"type on a path", b.path_frame, std::nullopt, 14},
  };
  for (const Case& c : cases) {
    std::size_t checked = 0;
    // The end offset is included, so a text of 29 bytes is tried at 30 offsets, 0 to 29.
    for (std::size_t o = 0; o <= c.length; ++o) {
      SCOPED_TRACE(fmt::format("{} at {}", c.what, o));
      const auto p = b.caret_point(c.frame, o, c.cell);
      if (!p) continue;
      const auto hit = hit_byte_with(b.session, c.frame, compose::hit, *p);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->cell, c.cell);
      // Around the line feed this tells two lines apart: offset 17 stands at the end of the first
      // line, 18 at the start of the second.
      EXPECT_EQ(hit->offset, o);
      const auto back = b.caret_point(c.frame, hit->offset, hit->cell);
      ASSERT_TRUE(back);
      EXPECT_LT(distance(*back, *p), 0.01);
      ++checked;
    }
    // Offsets without a caret are skipped above. Of length + 1 offsets at least length must have
    // been checked, so no more than one may be missing, and a case that finds no carets cannot
    // pass.
    EXPECT_GE(checked, c.length) << c.what << ": the caret of nearly every offset stands in the frame";
  }
}

TEST(HitTest, NoHitForSingularPlacementsNaNsAndNonTextItems) {
  Board& b = board();
  // The same point hits in the next line, so the misses after it come from the one argument that
  // was changed.
  const geom::Point inside = *b.caret_point(b.plain, 3);
  EXPECT_TRUE(hit_byte_with(b.session, b.plain, compose::hit, inside));
  EXPECT_FALSE(hit_byte_with(b.session, b.plain, compose::hit, {std::nan(""), inside.y}));
  EXPECT_FALSE(hit_byte_with(b.session, b.plain, compose::hit, {INFINITY, 0}));
  EXPECT_FALSE(hit_byte_with(b.session, doc::ItemId{987654}, compose::hit, inside));
  // A frame squashed to |det| just under 1e-12 gives no hit; just over, it still hits.
  for (const auto& [scale, hits] : {std::pair{0.9e-12, false}, std::pair{1.1e-12, true}}) {
    Session session{command_registry(), program_seams()};
    // Works on a copy of the document in a session of its own, so the shared page keeps its
    // transform.
    doc::Document d = b.doc();
    d.update_item(b.plain, [&](doc::Item& item) { item.xf = geom::Affine{scale, 0, 0, 1, 0, 0} * item.xf; });
    session.add_document(DocState(std::move(d)));
    // The scale squashes x towards 0 and leaves y alone. The point (0, 20) therefore still lies at
    // the height of the frame, which spans 10 to 90.
    EXPECT_EQ(hit_byte_with(session, b.plain, compose::hit, {0, 20}).has_value(), hits) << scale;
  }
  // Without the composer nothing hits.
  Session bare{command_registry()};
  bare.add_document(DocState(b.doc()));
  EXPECT_FALSE(hit_byte_with(bare, b.plain, compose::hit, inside));
}

RC_GTEST_PROP(HitTest, HitOfTheCaretIsTheOffset, ()) {
  Board& b = board();
  const bool turned = *rc::gen::arbitrary<bool>();
  const doc::ItemId frame = turned ? b.rotated : b.plain;
  const std::size_t length = turned ? 22 : 29;
  // The upper bound of inRange is exclusive; length + 1 lets the end offset be drawn.
  const auto o = *rc::gen::inRange<std::size_t>(0, length + 1);
  const auto p = b.caret_point(frame, o);
  // Discards an offset that has no caret in the frame instead of failing on it.
  RC_PRE(p.has_value());
  const auto hit = hit_byte_with(b.session, frame, compose::hit, *p);
  RC_ASSERT(hit.has_value());
  RC_ASSERT(hit->offset == o);
}

TEST(StoryOf, ParametersThenSelection) {
  Board& b = board();
  Session& s = b.session;
  // Kept and put back at the end, because the session is shared with the other tests.
  const auto sel = s.active()->selection;
  s.active()->selection = doc::Selection::of_text(doc::TextSel::caret(b.note_story, 1));
  EXPECT_EQ(story_of(s, json_of(R"({"story": 77})")), doc::StoryId{77});
  // Neither -1 nor 1.5 is taken as a story id, so the frame parameter decides. In the two calls
  // after these, a frame that cannot be resolved gives nothing and does not fall back to the caret
  // in the note story.
  EXPECT_EQ(story_of(s, json_of(fmt::format(R"({{"story": -1, "frame": {}}})", b.plain.value))), b.plain_story);
  EXPECT_EQ(story_of(s, json_of(fmt::format(R"({{"story": 1.5, "frame": {}}})", b.plain.value))), b.plain_story);
  EXPECT_EQ(story_of(s, json_of(R"({"frame": 987654})")), std::nullopt);
  EXPECT_EQ(story_of(s, json_of(R"({"frame": "x"})")), std::nullopt);
  EXPECT_EQ(story_of(s, json_of("{}")), b.note_story);
  // The text selection is still set here. Selected items come before it, and an unknown item gives
  // no story rather than falling back to the caret.
  s.active()->selection.items = {b.table_frame};
  EXPECT_EQ(story_of(s, json_of("{}")), b.table_story);
  s.active()->selection.items = {doc::ItemId{987654}};
  EXPECT_EQ(story_of(s, json_of("{}")), std::nullopt);
  s.active()->selection = sel;
}

TEST(LineOf, TheFirstLineHoldingTheOffsetEndsIncluded) {
  Board& b = board();
  const auto c = b.composed(b.plain);
  using Range = std::pair<std::size_t, std::size_t>;
  // The line feed is byte 17. Offset 17 ends the first line and 18 starts the second, so
  // neighbouring ranges share no offset; 30 lies past the end of the text.
  EXPECT_EQ(line_of(c->frames, 0), (Range{0, 17}));
  EXPECT_EQ(line_of(c->frames, 17), (Range{0, 17}));
  EXPECT_EQ(line_of(c->frames, 18), (Range{18, 29}));
  EXPECT_EQ(line_of(c->frames, 29), (Range{18, 29}));
  EXPECT_EQ(line_of(c->frames, 30), std::nullopt);
  const auto t = b.composed(b.table_frame);
  const auto cell = text_composition(t, doc::CellAddr{b.table_key, 0, 1});
  EXPECT_NE(cell, t);
  EXPECT_EQ(cell->text_len, 3u);
  // The table has one row and two columns, so cell (4, 4) does not exist and the outer composition
  // comes back, the same pointer as went in.
  EXPECT_EQ(text_composition(t, doc::CellAddr{b.table_key, 4, 4}), t);
  EXPECT_EQ(text_composition(t, std::nullopt), t);
  const auto n = b.composed(b.note_frame);
  EXPECT_EQ(text_composition(n, doc::CellAddr::footnote(b.note))->text_len, 14u);
}

// [SECTION] Presses and releases on «abcd»

struct Press {
  Session session{command_registry(), program_seams()};
  doc::ItemId frame;
  doc::StoryId story;
  explicit Press(std::string_view text = "abcd", bool track = false) {
    doc::Document d = kit::document("Press");
    d.settings.track_changes = track;
    std::tie(frame, story) = *d.add_text_frame(k_spread0, {0, 0}, {200, 50}, d.default_layer(), text, {});
    session.add_document(DocState(std::move(d)));
  }
  // Composes the document as it is now, so points follow earlier edits. The offset must have a
  // caret, since the result is dereferenced unchecked.
  geom::Point at(std::size_t offset) {
    const auto c = composer_cache(session)->get(*session.active()->doc, story, compose::cache::ShownOn::none());
    const auto pos = *compose::caret(*c, offset);
    const doc::Document& d = *session.active()->doc;
    return (d.parent_xf(*d.find(frame)) * d.text_xf(*d.item(frame)))
        .apply({pos.x, pos.baseline + (pos.descent - pos.ascent) / 2});
  }
  // Replaces @f and @s by ids and @p with one digit by the caret point of that offset, so "@p3"
  // becomes "[x, y]". The whole text is filled in before the first command runs: points after an
  // edit in the same script still belong to the layout before it.
  std::string script(std::string text) {
    for (const auto& [token, value] : {std::pair{std::string("@f"), frame.value}, {std::string("@s"), story.value}})
      for (std::size_t k = text.find(token); k != std::string::npos; k = text.find(token, k))
        text.replace(k, token.size(), std::to_string(value));
    for (std::size_t k = text.find("@p"); k != std::string::npos; k = text.find("@p", k)) {
      // One digit is read and three characters are replaced, so offsets 0 to 9 can be written.
      const std::size_t offset = static_cast<std::size_t>(text[k + 2] - '0');
      const geom::Point p = at(offset);
      text.replace(k, 3, fmt::format("[{}, {}]", p.x, p.y));
    }
    return text;
  }
  std::expected<void, std::string> operator()(std::string text) { return scenario::run(session, script(text)); }
  std::string text() const { return session.active()->doc->story(story)->text(); }
};

TEST(Press, ClickDragMoveCopyAndDropOnItself) {
  Press p;
  p.session.active()->selection = doc::Selection::of_text(doc::TextSel{p.story, 0, 2, p.frame, {}});
  // A press at the selection's first byte is inside; at its end it places the caret.
  auto ran = p(R"(text.placeCaret {"frame": @f, "point": @p0, "$expect": {"result": {"story": @s, "dragging": true}, "inspect": {"/selection/text/focus": 2}}}
text.release {"frame": @f, "point": @p4, "moved": true, "$expect": {"result": {"moved": 2, "at": 2}, "inspect": {"/selection/text/anchor": 2, "/selection/text/focus": 4}}})");
  ASSERT_TRUE(ran) << ran.error();
  // "ab" is taken out of "abcd", which moves the drop offset from 4 to 2, and goes in after "cd".
  // That is why the result says 2 and the selection becomes 2 to 4.
  EXPECT_EQ(p.text(), "cdab");
  ran = p(R"(text.placeCaret {"frame": @f, "point": @p3, "$expect": {"result": {"story": @s, "dragging": true}}}
text.release {"frame": @f, "point": @p3, "moved": true, "$expect": {"result": null}}
text.release {"frame": @f, "point": @p3, "moved": true, "$expect": {"result": null}}
text.placeCaret {"frame": @f, "point": @p2, "$expect": {"result": {"story": @s, "dragging": true}}}
text.release {"frame": @f, "point": @p1, "moved": true, "copy": true, "$expect": {"result": {"moved": 2, "at": 1}, "inspect": {"/selection/text/anchor": 1, "/selection/text/focus": 3}}})");
  ASSERT_TRUE(ran) << ran.error();
  // The drop at 3 fell inside the selection 2 to 4 and changed nothing, and the release after it
  // had no press to finish. The copy then put "ab" at offset 1 of "cdab" and left the source
  // standing: "c" + "ab" + "dab".
  EXPECT_EQ(p.text(), "cabdab");
  ran = p(R"(text.placeCaret {"frame": @f, "point": @p3, "$expect": {"result": {"story": @s, "pos": 3, "cell": null}}}
text.placeCaret {"frame": @f, "point": @p3, "$expect": {"result": {"story": @s, "pos": 3, "cell": null}}}
text.release {"frame": @f, "point": @p1, "moved": true, "$expect": {"result": null, "inspect": {"/selection/text/focus": 3}}}
text.placeCaret {"$expect": {"error": "invalid parameters for `text.placeCaret`: missing frame"}}
text.extendTo {"$expect": {"error": "invalid parameters for `text.placeCaret`: missing frame"}}
text.placeCaret {"frame": 987654, "$expect": {"error": "invalid parameters for `text.placeCaret`: not a text frame"}})");
  ASSERT_TRUE(ran) << ran.error();
  // Three drops made three steps; the presses made none.
  EXPECT_EQ(p.session.active()->history.undo.size(), 2u);
  const auto reopened = layout_kit::reopen(*p.session.active()->doc);
  ASSERT_TRUE(reopened) << reopened.error();
  // The story is found under its old id as well, so both id and text have to survive the
  // reopening.
  EXPECT_EQ(reopened->story(p.story)->text(), "cabdab");
}

TEST(Press, AClickReleasePlacesTheCaretAndDropsTheTypingFormat) {
  Press p;
  p.session.active()->selection = doc::Selection::of_text(doc::TextSel{p.story, 0, 3, p.frame, {}});
  auto pending = std::make_shared<TypingFormat>();
  // The pending format is tied to the current selection and view, so it belongs to this very text
  // until the click moves the caret.
  pending->selection = *p.session.active()->selection.text;
  pending->doc_view = p.session.active()->view_id;
  p.session.typing_format = pending;
  const auto ran = p(R"(text.placeCaret {"frame": @f, "point": @p1, "$expect": {"result": {"story": @s, "dragging": true}}}
text.release {"frame": @f, "point": @p1, "$expect": {"result": {"story": @s, "pos": 1, "cell": null}, "inspect": {"/selection/text/anchor": 1, "/selection/text/focus": 1}}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(p.session.typing_format, nullptr);
  // The release must also clear the press, or a later release could be taken for the end of this
  // drag.
  EXPECT_FALSE(p.session.press_in_selection);
}

TEST(Press, TrackedMoveMarksTheSourceAndTheDrop) {
  Press p("abcd", true);
  p.session.active()->selection = doc::Selection::of_text(doc::TextSel{p.story, 0, 2, p.frame, {}});
  const auto ran = p(R"(text.placeCaret {"frame": @f, "point": @p1}
text.release {"frame": @f, "point": @p4, "moved": true, "$expect": {"result": {"moved": 2, "at": 4}}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::Story& s = *p.session.active()->doc->story(p.story);
  // With tracking on, the source stays in the text, marked as deleted. Nothing before the drop is
  // removed, so it stays at 4, where the untracked move reported 2.
  EXPECT_EQ(s.text(), "abcdab");
  // Reads the mark on the byte that follows the offset; text without a mark counts as none.
  const auto mark = [&](std::size_t at) {
    const doc::ChangeMark* m = s.format_after(at).over.change();
    return m ? *m : doc::ChangeMark::none;
  };
  EXPECT_EQ(mark(0), doc::ChangeMark::deleted);
  EXPECT_EQ(mark(1), doc::ChangeMark::deleted);
  EXPECT_EQ(mark(2), doc::ChangeMark::none);
  EXPECT_EQ(mark(4), doc::ChangeMark::inserted);
  EXPECT_EQ(mark(5), doc::ChangeMark::inserted);
  // Moving tracked insertions again takes them out outright.
  p.session.active()->selection = doc::Selection::of_text(doc::TextSel{p.story, 4, 6, p.frame, {}});
  const auto again = p(R"(text.placeCaret {"frame": @f, "point": @p5}
text.release {"frame": @f, "point": @p2, "moved": true, "$expect": {"result": {"moved": 2, "at": 2}}})");
  ASSERT_TRUE(again) << again.error();
  // The inserted "ab" at 4 to 6 is removed, leaving "abcd", and goes in at 2. The drop lies before
  // the source, so its offset does not shift.
  EXPECT_EQ(p.text(), "abab" "cd");
}

TEST(Press, CopiedAnchoredItemsTakeIdsNewToTheDocument) {
  Press p("ab");
  doc::Document d = *p.session.active()->doc;
  doc::Item box = doc::page_kit::box(d, 0, 5);
  d.story_mut(p.story)->insert_object(1, base::Shared<doc::AnchoredObject>(doc::AnchoredObject{std::move(box), {}}));
  // The object was inserted directly into the story, not by a command; this makes sure the
  // starting document is valid before the copies are judged.
  ASSERT_TRUE(d.check().has_value());
  p.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  for (int copy = 0; copy < 2; ++copy) {
    // The whole text, the anchor's mark included; dropped at its end.
    const std::size_t end = p.session.active()->doc->story(p.story)->len();
    p.session.active()->selection = doc::Selection::of_text(doc::TextSel{p.story, 0, end, p.frame, {}});
    ASSERT_TRUE(p.session.execute("text.placeCaret", json_of(p.script(R"({"frame": @f, "point": @p1})"))));
    // The frame is 200 wide, so x = 199 on the first line lies past the short text and the hit
    // falls on its end.
    const Value release = json_of(fmt::format(R"({{"frame": {}, "point": [199, 10], "moved": true, "copy": true}})", p.frame.value));
    const CmdResult r = p.session.execute("text.release", release);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["at"], Value(end));
  }
  const doc::Document& after = *p.session.active()->doc;
  EXPECT_TRUE(after.check().has_value());
  std::set<std::uint64_t> ids;
  // insert reports false in second for an id already in the set, so a repeated id fails at the
  // item that repeats it.
  for (const doc::AnchoredItem& a : doc::anchored_items(after)) EXPECT_TRUE(ids.insert(a.item->id.value).second);
  EXPECT_EQ(ids.size(), 4u);  // the first copy holds one anchor, the second two
}

// The composition kept for hit tests answers for the document value it was made for only.
TEST(Press, TheKeptCompositionFollowsEveryNewDocumentValue) {
  Press p("abcd");
  const auto first = story_composition(*p.session.cache, p.session.active()->doc, p.story);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text_len, 4u);
  // The same document value gives the same composition object, not merely an equal one.
  EXPECT_EQ(story_composition(*p.session.cache, p.session.active()->doc, p.story), first);
  const auto ran = p(R"(story.replaceRange {"story": @s, "start": 0, "text": "xyz"})");
  ASSERT_TRUE(ran) << ran.error();
  const auto second = story_composition(*p.session.cache, p.session.active()->doc, p.story);
  ASSERT_TRUE(second);
  // The command names a start but no end and removes nothing: the 4 old bytes and 3 new ones make
  // 7. Offset 6, hit below, does not exist in the earlier composition.
  EXPECT_EQ(second->text_len, 7u);
  const auto hit = hit_byte_with(p.session, p.frame, compose::hit, p.at(6));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->offset, 6u);
  Session bare{command_registry()};
  EXPECT_EQ(story_composition(*bare.cache, p.session.active()->doc, p.story), nullptr);
}

// [SECTION] Empty frames

TEST(Press, AnEmptyFrameBecomesTextUnlessLocked) {
  Session session{command_registry(), program_seams()};
  session.add_document(DocState(kit::document("Empty")));
  auto ran = scenario::run(session, R"(frame.create {"rect": [0, 0, 100, 50], "content": "unassigned", "$expect": {"result": {"id": 1000000}}})");
  const doc::ItemId frame = session.active()->selection.items.at(0);
  (void)ran;
  doc::Document d = *session.active()->doc;
  d.layers[0].locked = true;
  // Installs a copy of d, so d can be changed again and installed a second time further down.
  session.active()->doc = base::Shared<doc::Document>(d);
  const Value press = json_of(fmt::format(R"({{"frame": {}, "point": [10, 10]}})", frame.value));
  const CmdResult locked = session.execute("text.placeCaret", press);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().text(), "invalid parameters for `text.placeCaret`: the frame is locked");
  d.layers[0].locked = false;
  session.active()->doc = base::Shared<doc::Document>(d);
  // Counted after the refused press and just before the accepted one, so the difference of one
  // belongs to the conversion; placing the caret adds no step.
  const std::size_t steps = session.active()->history.undo.size();
  const CmdResult placed = session.execute("text.placeCaret", press);
  ASSERT_TRUE(placed) << placed.error().text();
  EXPECT_EQ((*placed)["pos"], Value(0));
  EXPECT_EQ(session.active()->history.undo.size(), steps + 1);
  const doc::Item* item = session.active()->doc->item(frame);
  ASSERT_TRUE(item && item->text_frame());
  // The answer names the story that the conversion gave the frame.
  EXPECT_EQ((*placed)["story"], Value(item->text_frame()->story.value));
}

// The conversion is an edit of its own: it stays, one step, when the caret cannot be placed after.
TEST(Press, TheConversionStaysOneStepWhenThePlacementFails) {
  Session session{command_registry()};  // no composer: nothing hits
  doc::Document d = kit::document("Empty");
  doc::Item box = doc::page_kit::box(d, 0, 50);
  box.content.kind = doc::Content::Unassigned{};
  const doc::ItemId frame = box.id;
  d.spread_mut(0).items.emplace_back(std::move(box));
  d.forget_item_index();
  // The box is already in the document when the session receives it, so the history starts empty
  // and the single step found at the end is the conversion.
  session.add_document(DocState(std::move(d)));
  const CmdResult r = session.execute("text.placeCaret", json_of(fmt::format(R"({{"frame": {}}})", frame.value)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `text.placeCaret`: not a text frame");
  EXPECT_EQ(session.active()->history.undo.size(), 1u);
  EXPECT_TRUE(session.active()->doc->item(frame)->text_frame());
}

}  // namespace
}  // namespace vt::engine::cmd::text
