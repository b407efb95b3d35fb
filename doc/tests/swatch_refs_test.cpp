// Swatch renames over a document that uses one swatch in every place a swatch name can be stored,
// checked on the stored form so that a place the rename misses shows up as a leftover name.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/mark_records.h"
#include "doc/new_document.h"
#include "doc/swatch_refs.h"
#include "doc/table_grid.h"
#include "doc/tests/item_fixtures.h"
#include "geom/shapes.h"

namespace vt::doc {
namespace {

using test_items::frame;
using test_items::group_of;
using test_items::spread_of;

// The two names differ and neither is part of the other, so a leftover of one can't pass for the
// other. Names that merely start with k_old, such as the tint swatch "Old Ink 50%" below, serve as
// decoys that a rename must leave alone.
const std::string k_old = "Old Ink";
const std::string k_new = "New Ink";

// Stop k lies at offset 0.5 * k and its colour is built from red = 0.5 * k, so three stops get
// offsets 0, 0.5 and 1. The differing colours let the tests tell whether a stop kept its own
// colour. A std::nullopt entry makes a stop that is tied to no swatch.
color::Swatch gradient_swatch(std::string name, std::vector<std::optional<std::string>> names) {
  color::Gradient g;
  float offset = 0.0f;
  for (auto& n : names) {
    color::GradientStop stop = color::GradientStop::make(offset, color::Color::rgb(offset, 0, 0));
    stop.swatch = std::move(n);
    g.stops.push_back(stop);
    offset += 0.5f;
  }
  return {std::move(name), color::SwatchGradient{g}};
}

// Puts the old name in ten places: the fill, the stroke and its gap, and seven effect colours,
// where the bevel counts twice for its highlight and shadow. A new swatch-bearing paint field has
// to be set here too, or the rename tests won't notice that it is missed.
void paint_item(Item& it) {
  it.fill = Fill::of_swatch(k_old);
  doc::Stroke& stroke = it.stroke.make_mut();
  stroke.weight = 1.0;
  stroke.swatch = k_old;
  stroke.gap_swatch = k_old;
  Effects& e = it.effects.make_mut();
  e.drop_shadow = {.on = true, .color = k_old};
  e.inner_shadow = {.on = true, .color = k_old};
  e.outer_glow = {.on = true, .color = k_old};
  e.inner_glow = {.on = true, .color = k_old};
  e.bevel = {.on = true, .highlight = k_old, .shadow = k_old};
  e.satin = {.on = true, .color = k_old};
}

// The painted frame takes the first free id and each group around it the next one, so the call
// uses depth + 1 ids. With depth 0 the bare frame comes back.
Item nested(std::uint64_t& next, int depth) {
  Item inner = frame(next++);
  paint_item(inner);
  // The inner item is moved into the new group's member list before the result is assigned back,
  // so each turn wraps everything built so far in one more level.
  for (int k = 0; k < depth; ++k) inner = group_of(next++, {std::move(inner)});
  return inner;
}

// Eight character colours in all. Together with old_para() they add up to the hit count that
// OnlyWhatNamesTheSwatchIsCopied spells out as a number, so adding a colour here changes the total
// expected there.
CharAttrs old_chars() {
  CharAttrs c;
  c.set_fill(k_old).set_stroke(k_old).set_underline_color(k_old).set_strikethrough_color(k_old);
  c.set_kenten_fill(k_old).set_kenten_stroke(k_old).set_ruby_fill(k_old).set_ruby_stroke(k_old);
  return c;
}

// The rule above stores the name as its colour and the rule below as its gap colour, so both
// fields of a Rule are covered without filling both in each. With shading, border and border gap
// that makes five references.
ParaAttrs old_para() {
  Rule above;
  above.on = true;
  above.color = k_old;
  Rule below;
  below.on = true;
  below.gap_color = k_old;
  ParaAttrs p;
  p.set_rule_above(above).set_rule_below(below);
  p.set_shading_color(k_old).set_border_color(k_old).set_border_gap_color(k_old);
  return p;
}

// Styles hold cell strokes both as CellStrokeAttrs and as CellStroke. The two are separate types
// with the same two colour fields, so each has its own builder and both kinds end up in the
// document.
CellStrokeAttrs old_stroke_attrs() {
  CellStrokeAttrs s;
  s.color = k_old;
  s.gap_color = k_old;
  return s;
}
CellStroke old_stroke() {
  CellStroke s;
  s.color = k_old;
  s.gap_color = k_old;
  return s;
}

Styles old_styles() {
  Styles s;
  ParagraphStyle para;
  para.name = "P";
  para.para = old_para();
  para.chars = old_chars();
  s.paragraph.push_back(para);
  CharacterStyle chars;
  chars.name = "C";
  chars.chars = old_chars();
  s.character.push_back(chars);
  ObjectStyle o;
  o.name = "O";
  // This frame is just a source of painted blocks for the object style. It never enters the
  // document itself, so its id can't clash with the ids handed out from the counter in
  // every_place().
  Item painted = frame(1);
  paint_item(painted);
  o.fill = painted.fill;
  o.stroke = painted.stroke;
  o.effects = painted.effects;
  o.text_frame = TextFrameOptions{};
  o.text_frame->column_rule_color = k_old;
  s.object.push_back(o);
  CellStyle cell;
  cell.name = "Cell";
  cell.fill = k_old;
  cell.stroke = old_stroke();
  cell.strokes.fill(old_stroke_attrs());
  s.cell.push_back(cell);
  TableStyle t;
  t.name = "T";
  t.border = old_stroke();
  t.borders.fill(old_stroke_attrs());
  // Alternating fills are stored in three places here: the optional alt_rows, which must be
  // created before it is written, and the plain row_fills and column_fills.
  t.alt_rows = AltFills{};
  t.alt_rows->first_color = t.alt_rows->next_color = k_old;
  t.row_fills.first_color = t.row_fills.next_color = k_old;
  t.column_fills = t.row_fills;
  t.row_strokes.first_stroke = t.row_strokes.next_stroke = old_stroke_attrs();
  t.column_strokes = t.row_strokes;
  s.table.push_back(t);
  return s;
}

// One paragraph format over the text "ab", and two runs of one character each, whose lengths add
// up to the text. The references come to 22: 5 + 8 in the paragraph format, 8 in the first run and
// 1 in the second.
Story old_story(StoryId id) {
  ParaFormat p;
  p.para = old_para();
  p.chars = old_chars();
  CharFormat a;
  a.over = old_chars();
  CharFormat b;
  b.over.set_fill(k_old);
  // The second run differs from the first, so the two stay distinguishable as separate places. The
  // streamed error is evaluated on failure alone, so a good result is never asked for an error it
  // doesn't hold.
  auto st = Story::from_parts(id, "ab", {p}, {{1, a}, {1, b}});
  EXPECT_TRUE(st.has_value()) << st.error();
  return *st;
}

// Here the borders and alternating strokes are full CellStroke values, where the table style above
// uses CellStrokeAttrs for the same roles. That makes the options a separate set of places and not
// a repeat of the style's.
TableOptions old_table_options() {
  TableOptions o;
  o.border = old_stroke();
  o.borders.fill(old_stroke());
  AltFills fills;
  fills.first_color = fills.next_color = k_old;
  o.alt_rows = o.alt_cols = fills;
  AltStrokes strokes;
  strokes.first_stroke = strokes.next_stroke = old_stroke();
  o.row_strokes = o.column_strokes = strokes;
  return o;
}

// The story's every place: formats and runs, an anchored object, a table's options and cells, and
// texts in a cell (holding a table again), a footnote and an endnote.
Story old_story_everywhere(StoryId id, std::uint64_t& next) {
  Story st = old_story(id);
  Item painted = nested(next, 2);
  st.insert_object(1, base::Shared<AnchoredObject>(AnchoredObject::make(painted, AnchorPosition{})));

  // The inner table is finished first, because it goes into the text of the outer table's first
  // cell. That gives a chain of story, table, cell text, table, cell text for the rename to
  // follow.
  Table inner = Table::make(1, 1, 1, 0, 0, 50.0);
  inner.options = old_table_options();
  inner.cells.mut(0).fill = k_old;
  inner.cells.mut(0).text = old_story(StoryId{0});
  Table t = Table::make(2, 1, 2, 0, 0, 100.0);
  t.options = old_table_options();
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    Cell& c = t.cells.mut(i);
    c.fill = k_old;
    c.strokes.fill(old_stroke());
  }
  // Cell 0 gets a text with a nested table while cell 1 keeps an empty one, so cell 1 shows that
  // fill and strokes are renamed even where there is no text to enter. The outer table is complete
  // before it goes into the story.
  t.cells.mut(0).text = old_story(StoryId{0});
  t.cells.mut(0).text.insert_table(0, inner);
  st.insert_table(st.len(), t);

  *st.note_mut(*st.insert_note(0, "", ParaFormat{})) = old_story(StoryId{0});
  *st.endnote_mut(*st.insert_endnote(0, "", ParaFormat{})) = old_story(StoryId{0});
  // The edits above must leave a consistent story, otherwise later failures could come from the
  // fixture and not from the rename.
  EXPECT_EQ(st.check(), std::nullopt);
  return st;
}

/// The document, with the swatch itself already carrying its new name as the rename's caller leaves it.
Document every_place() {
  // One counter runs through the page items, the groups, the parent's items and the object
  // anchored in story 5, so all of them get distinct ids from 10 upwards.
  std::uint64_t next = 10;
  Item top = frame(next++);
  paint_item(top);
  top.content.kind = TextFrame{};
  top.text_frame_mut()->options.column_rule_color = k_old;
  Item deep = nested(next, 100);  // past any depth a recursive walk would stop at
  // The graphic has a fill of its own inside the item's content, apart from the frame's fill. The
  // frame is left unpainted, so this item names the swatch through its graphic.
  Item picture = frame(next++);
  Graphic graphic;
  graphic.fill.swatch = k_old;
  picture.content.kind = graphic;
  Document d = test_items::document_of({spread_of(1, {top, deep, picture})}, {spread_of(2, {nested(next, 1)})});
  auto& sw = d.swatches_mut();
  sw = color::default_swatches();
  // The swatch list holds no swatch named k_old, but one named k_new. A swatch's own name is not a
  // reference to it, which is why the test can expect zero uses of k_new before the rename.
  sw.push_back(color::Swatch::color(k_new, color::Color::rgb(1, 0, 0)));
  // This swatch holds the old name twice in different ways: as the tint's base, which must change,
  // and as the start of its own name, which must stay "Old Ink 50%".
  sw.push_back({k_old + " 50%", color::SwatchTint{k_old, 0.5f}});
  sw.push_back(gradient_swatch("G", {k_old, std::nullopt}));
  d.color_groups.push_back({"Group", {k_old}});
  d.inks.to_process = {k_old, "Other"};
  // The old name stands once on each side of an alias pair, at the stored paths /inks/aliases/0/0
  // and /inks/aliases/1/1, so a rename that handles one side would be caught.
  d.inks.aliases = {{k_old, "Other"}, {"Other", k_old}};
  d.footnote_options.make_mut().rule.color = k_old;
  d.settings.new_object.fill = k_old;
  d.settings.new_object.stroke = k_old;
  d.styles = old_styles();
  d.stories.make_mut().emplace(StoryId{5}, old_story_everywhere(StoryId{5}, next));
  d.stories.make_mut().emplace(StoryId{6}, old_story(StoryId{6}));
  return d;
}

// Flattening the stored JSON gives one path for each leaf, and the string leaves are kept under
// that path. Two results can then be compared place by place, without this code knowing which
// fields may hold a swatch name.
std::map<std::string, std::string> strings_of(const Document& d) {
  std::map<std::string, std::string> out;
  const base::json::Value flat = base::json::to_value(d).flatten();
  for (const auto& [path, v] : flat.items())
    if (v.is_string()) out.emplace(path, v.get<std::string>());
  return out;
}

// The stored form gives the expected answer: each path whose value equals k_old is one reference.
// The test first proves that the fixture covers the listed areas, then compares the count, the
// renamed strings and the untouched strings with that set, and last checks the snapshot and the
// revisions.
TEST(SwatchRefs, EveryStoredReferenceFollowsTheRename) {
  Document d = every_place();
  // This copy is taken before the rename and must read the same afterwards. If the rename wrote
  // into a block that both documents share, the later comparison with `before` would fail.
  const Document before_copy = d;
  const auto before = strings_of(d);
  std::set<std::string> old_paths;
  for (const auto& [path, v] : before)
    if (v == k_old) old_paths.insert(path);
  // Every area of the document holds the name before the rename.
  for (const char* area : {"/swatches/", "/colorGroups/", "/inks/toProcess/", "/inks/aliases/0/0", "/inks/aliases/1/1",
                           "/footnoteOptions/", "/settings/newObject/fill", "/settings/newObject/stroke", "/styles/paragraph", "/styles/character", "/styles/object",
                           "/styles/cell", "/styles/table", "/spreads/", "/parents/", "/stories/6/",
                           "/stories/5/objects/0/item/", "/stories/5/tables/2/options/border",
                           "/stories/5/tables/2/options/borders/3", "/stories/5/tables/2/options/altCols",
                           "/stories/5/tables/2/options/columnStrokes/nextStroke", "/stories/5/tables/2/cells/1/fill",
                           "/stories/5/tables/2/cells/1/strokes/3", "/stories/5/tables/2/cells/0/text/paras",
                           "/stories/5/tables/2/cells/0/text/chars", "/stories/5/tables/2/cells/0/text/tables/1/cells/0/text/chars",
                           "/stories/5/tables/2/cells/0/text/tables/1/options/rowStrokes", "/stories/5/notes/0/text/chars",
                           "/stories/5/endnotes/0/text/paras"}) {
    bool found = false;
    // An area counts as covered when its text occurs anywhere in an old path, so an entry may name
    // a whole branch or one exact place.
    for (const auto& p : old_paths) found = found || p.find(area) != std::string::npos;
    EXPECT_TRUE(found) << area;
  }

  // One reference for each stored place that held the name, counted alike without a change.
  EXPECT_EQ(count_swatch_refs(d, k_old), old_paths.size());
  // Zero although a swatch with this name is in the list, since counting looks at uses of a name
  // and not at the swatch that bears it.
  EXPECT_EQ(count_swatch_refs(d, k_new), 0u);
  EXPECT_EQ(rename_swatch_refs_counted(d, k_old, k_new), old_paths.size());
  const auto after = strings_of(d);
  for (const auto& [path, v] : after) EXPECT_NE(v, k_old) << path;
  // Looking up the old paths in the new map also requires each place to still exist: a rename
  // changes values and must not drop, add or reorder entries before them. A vanished path makes
  // at() throw, which fails the test.
  for (const auto& p : old_paths) EXPECT_EQ(after.at(p), k_new) << p;
  // The strings that were not the old name must read as before, among them the decoy "Old Ink 50%"
  // and the alias partner "Other".
  for (const auto& [path, v] : before)
    if (v != k_old) {
      EXPECT_EQ(after.at(path), v) << path;
    }
  EXPECT_EQ(strings_of(before_copy), before) << "an earlier snapshot changed";
  // A rename raises a story's revision by one however many references it changes. Story 6 has 22
  // of them and still moves up by one, not by 22.
  for (const auto& [id, st] : *d.stories) EXPECT_EQ(st->rev, before_copy.story(id)->rev + 1);
  // Each nested text counts one revision too.
  const Story& was = *before_copy.story(StoryId{5});
  const Story& now = *d.story(StoryId{5});
  // Cell 0 holds the nested story, and its own table holds another one a level deeper. Both levels
  // are compared, since a bumped outer revision alone would not show that the inner texts were
  // marked as changed.
  const Story& was_cell = was.tables.at(2)->cells[0].text;
  const Story& now_cell = now.tables.at(2)->cells[0].text;
  EXPECT_EQ(now_cell.rev, was_cell.rev + 1);
  EXPECT_EQ(now_cell.tables.at(1)->cells[0].text.rev, was_cell.tables.at(1)->cells[0].text.rev + 1);
  EXPECT_EQ(now.notes[0]->text.rev, was.notes[0]->text.rev + 1);
  EXPECT_EQ(now.endnotes[0]->text.rev, was.endnotes[0]->text.rev + 1);
}

// The document is full of k_old, so this passes only if equal names are treated as no change.
// Replacing each name by itself would leave the same strings but could still raise the revision,
// hence the second check.
TEST(SwatchRefs, EqualNamesChangeNothing) {
  Document d = every_place();
  const auto before = strings_of(d);
  const std::uint64_t rev = d.story(StoryId{5})->rev;
  d.rename_swatch_refs(k_old, k_old);
  EXPECT_EQ(strings_of(d), before);
  EXPECT_EQ(d.story(StoryId{5})->rev, rev);
}

// Renaming "Blue" to "Navy" must reach the tint base "Blue" and the first stop, but not the swatch
// name "Blue 50%", the lower-case base "blue", the stop "Green" or the stop without a swatch. The
// indexes count on a new Document starting with no swatches.
TEST(SwatchRefs, OnlyWholeNamesMatchByteForByte) {
  Document d;
  auto& sw = d.swatches_mut();
  sw.push_back({"Blue 50%", color::SwatchTint{"Blue", 0.5f}});
  sw.push_back({"Bluer", color::SwatchTint{"blue", 0.5f}});
  sw.push_back(gradient_swatch("G", {"Blue", "Green", std::nullopt}));
  d.rename_swatch_refs("Blue", "Navy");
  EXPECT_EQ(d.swatches->at(0).name, "Blue 50%");
  EXPECT_EQ(std::get<color::SwatchTint>(d.swatches->at(0).value).base, "Navy");
  EXPECT_EQ(std::get<color::SwatchTint>(d.swatches->at(1).value).base, "blue");
  const auto& stops = std::get<color::SwatchGradient>(d.swatches->at(2).value).gradient.stops;
  EXPECT_EQ(stops[0].swatch, "Navy");
  EXPECT_EQ(stops[1].swatch, "Green");
  EXPECT_EQ(stops[2].swatch, std::nullopt);
}

// Returns a reference into the document's swatch list, so callers that need the state before an
// edit copy it first. std::get throws if swatch i is not a gradient.
const color::Gradient& gradient_of(const Document& d, std::size_t i) {
  return std::get<color::SwatchGradient>(d.swatches->at(i).value).gradient;
}

// The five stops cover the cases in turn: a plain colour swatch, a swatch that is itself a
// gradient, a name that no swatch has, a tint, and the first swatch again. Stops 1 and 2 have no
// single colour to take over, so they keep the one they had.
TEST(SwatchRefs, RefreshGivesStopsTheirSwatchColour) {
  Document d;
  auto& sw = d.swatches_mut();
  sw.push_back(color::Swatch::color("Red", color::Color::rgb(0, 0, 1)));  // was red, now blue
  sw.push_back(color::Swatch::color("Ink", color::Color::cmyk(0.2f, 0.4f, 0.6f, 0.8f)));
  sw.push_back({"Ink 50%", color::SwatchTint{"Ink", 0.5f}});
  sw.push_back(gradient_swatch("Other", {std::nullopt}));
  sw.push_back(gradient_swatch("G", {"Red", "Other", "Gone", "Ink 50%", "Red"}));
  // A real copy and not a reference, because the refresh below changes the stops it is compared
  // with.
  const color::Gradient old = gradient_of(d, 4);
  d.refresh_gradient_stops();
  const color::Gradient& g = gradient_of(d, 4);
  EXPECT_EQ(g.stops[0].color, color::Color::rgb(0, 0, 1));
  EXPECT_EQ(g.stops[1].color, old.stops[1].color);
  EXPECT_EQ(g.stops[2].color, old.stops[2].color);
  // "Ink 50%" resolves through its base: each part of Ink's CMYK 0.2, 0.4, 0.6, 0.8 times 0.5
  // gives 0.1, 0.2, 0.3, 0.4.
  EXPECT_EQ(g.stops[3].color, color::Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(g.stops[4].color, color::Color::rgb(0, 0, 1));
  // Refreshing updates colours alone. The stops stay tied to their swatches, even to the missing
  // "Gone", and don't move.
  for (std::size_t k = 0; k < g.stops.size(); ++k) {
    EXPECT_EQ(g.stops[k].swatch, old.stops[k].swatch);
    EXPECT_EQ(g.stops[k].offset, old.stops[k].offset);
  }
}

// Both stops that name "Gone" lose the tie and not just the first one, while "Kept" between them
// stays. The three stops have different colours, so the loop at the end would also catch colours
// that were mixed up.
TEST(SwatchRefs, ForgettingASwatchDetachesItsStopsKeepingTheirColours) {
  Document d;
  d.swatches_mut().push_back(gradient_swatch("G", {"Gone", "Kept", "Gone"}));
  const color::Gradient old = gradient_of(d, 0);
  const Document snapshot = d;
  d.forget_gradient_stop_swatch("Gone");
  const color::Gradient& g = gradient_of(d, 0);
  EXPECT_EQ(g.stops[0].swatch, std::nullopt);
  EXPECT_EQ(g.stops[1].swatch, "Kept");
  EXPECT_EQ(g.stops[2].swatch, std::nullopt);
  for (std::size_t k = 0; k < g.stops.size(); ++k) EXPECT_EQ(g.stops[k].color, old.stops[k].color);
  EXPECT_EQ(gradient_of(snapshot, 0), old);
}

// A rename copies what names the swatch and nothing else: other spreads, items, group members,
// stories and the style sheets stay the very objects the document before holds, and the stories
// that do not name it keep their revisions (their compositions stay good).
TEST(SwatchRefs, OnlyWhatNamesTheSwatchIsCopied) {
  std::uint64_t next = 10;
  Item plain = frame(next++);
  Item painted = frame(next++);
  painted.fill = Fill::of_swatch(k_old);
  Item painted_member = frame(next++);
  // Only the second member of the group names the swatch, and it does so through its stroke, so
  // the rename has to go into the group and change one member beside a plain one.
  painted_member.stroke.make_mut().swatch = k_old;
  const Item group = group_of(next++, {frame(next++), painted_member});
  Document d = test_items::document_of({spread_of(1, {plain, painted, group}), spread_of(2, {frame(next++)})});
  d.stories.make_mut().emplace(StoryId{5}, old_story(StoryId{5}));
  d.stories.make_mut().emplace(StoryId{6}, Story::with_text(StoryId{6}, "plain", ParaFormat{}));
  const Document before = d;
  const auto item = [](const Document& doc, std::size_t spread, std::size_t i) -> const base::Shared<Item>& {
    return (*doc.spreads)[spread]->items.at(i);
  };

  // The first 2 are the fill of `painted` and the stroke of the group member. The 22 come from
  // story 5: 13 in its paragraph format, 8 in its first run and 1 in its second.
  EXPECT_EQ(rename_swatch_refs_counted(d, k_old, k_new), 2u + 22u);
  EXPECT_EQ(d.spreads->at(0)->items.at(1)->fill->swatch, k_new);
  EXPECT_TRUE(item(d, 0, 0).same_object(item(before, 0, 0)));
  EXPECT_FALSE(item(d, 0, 1).same_object(item(before, 0, 1)));
  // Inside the group the plain member must still be the same object as before, while its sibling
  // carries the new name. Copying all the members along with the group would read the same but
  // fail here.
  const ItemList& now_members = item(d, 0, 2)->children();
  const ItemList& was_members = item(before, 0, 2)->children();
  EXPECT_TRUE(now_members.at(0).same_object(was_members.at(0)));
  EXPECT_EQ(now_members.at(1)->stroke->swatch, k_new);
  EXPECT_TRUE(d.spreads->at(1).same_object(before.spreads->at(1)));
  EXPECT_TRUE(d.parents.same_object(before.parents));
  EXPECT_TRUE(d.stories->at(StoryId{6}).same_object(before.stories->at(StoryId{6})));
  EXPECT_EQ(d.stories->at(StoryId{5})->rev, before.stories->at(StoryId{5})->rev + 1);
  EXPECT_TRUE(d.styles.same_object(before.styles));
  EXPECT_TRUE(d.swatches.same_object(before.swatches));

  // Nothing naming it: nothing copied at all.
  const Document unchanged = d;
  // After the first rename nothing holds k_old any more. `unchanged` shares its containers with
  // `d`, so even opening one for writing would detach it and make the same_object checks below
  // fail.
  EXPECT_EQ(rename_swatch_refs_counted(d, k_old, "Third"), 0u);
  EXPECT_TRUE(d.spreads.same_object(unchanged.spreads));
  EXPECT_TRUE(d.stories.same_object(unchanged.stories));
}

// Items painted alike, each made with its own paint, share one block once the document is read
// from its text, and a rename makes one changed block for each distinct paint: the counts are the
// same at 12 and at 240 items. A −0 tint is stored apart from 0, so it keeps a block of its own.
TEST(SwatchRefs, ARenameMakesOneBlockPerDistinctPaintOfAReadDocument) {
  // Counts distinct addresses, not distinct values: equal paints in two separate blocks count as
  // two. `part` picks the block to look at in each item of the first spread.
  const auto distinct = [](const Document& doc, auto part) {
    std::set<const void*> seen;
    for (const base::Shared<Item>& it : (*doc.spreads)[0]->items) seen.insert(part(*it));
    return seen.size();
  };
  const auto fill_of = [](const Item& it) -> const void* { return &*it.fill; };
  const auto stroke_of = [](const Item& it) -> const void* { return &*it.stroke; };
  for (const std::size_t n : {12u, 240u}) {
    Document d = make_document(NewDocument{});
    d.swatches_mut().push_back(color::Swatch::color(k_old, color::Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f)));
    // The two zeros compare equal with ==, so sharing by plain equality would merge them and lose
    // the sign. Both item counts are multiples of 3, so each tint is used 4 or 80 times.
    const std::array<float, 3> tints{1.0f, 0.0f, -0.0f};
    for (std::size_t k = 0; k < n; ++k) {
      Item it = Item::make(ItemId{d.alloc()}, d.default_layer(), Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}));
      it.fill.make_mut().swatch = k_old;
      it.fill.make_mut().tint = tints[k % 3];
      it.stroke.make_mut().swatch = k_old;
      d.spread_mut(0).items.emplace_back(std::move(it));
    }
    d.forget_item_index();
    const auto text = write_document(d);
    ASSERT_TRUE(text.has_value());
    auto read = read_document_text(*text);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // Reading and writing again must give the same text, so sharing blocks on reading may not
    // alter what is stored.
    EXPECT_EQ(write_document(*read), text);
    EXPECT_EQ(distinct(*read, fill_of), 3u) << n;
    EXPECT_EQ(distinct(*read, stroke_of), 1u) << n;

    const Document before = *read;
    // Hits are counted for each item and not for each shared block: a fill and a stroke per item
    // give 24 for 12 items and 480 for 240, though just four blocks are involved. The swatch named
    // k_old in the list isn't counted.
    EXPECT_EQ(rename_swatch_refs_counted(*read, k_old, k_new), 2 * n);
    EXPECT_EQ(distinct(*read, fill_of), 3u) << n;
    EXPECT_EQ(distinct(*read, stroke_of), 1u) << n;
    const ItemList& now = (*read->spreads)[0]->items;
    const ItemList& was = (*before.spreads)[0]->items;
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(now.at(k)->fill->swatch, k_new);
      // The sign bit is compared because an == on the tints could not tell -0 from 0.
      EXPECT_EQ(std::signbit(now.at(k)->fill->tint), std::signbit(tints[k % 3]));
      EXPECT_EQ(was.at(k)->fill->swatch, k_old);
    }
    // The renamed document stores as the same document renamed item by item.
    Document plain = d;
    ItemList& items = plain.spread_mut(0).items;
    for (std::size_t k = 0; k < items.size(); ++k) {
      // `plain` starts from the document that was never written and read, and is renamed through
      // each item's own handle. Equal texts below show that the shared route gives the same result
      // as this direct one.
      items[k].make_mut().fill.make_mut().swatch = k_new;
      items[k].make_mut().stroke.make_mut().swatch = k_new;
    }
    EXPECT_EQ(write_document(*read), write_document(plain));
  }
}

// Renames over items whose paints are shared in any pattern read as each item's own paint renamed.
RC_GTEST_PROP(SwatchRefs, RenamesReadAsEachPaintRenamed, ()) {
  // k_new is among the starting names, so a rename may run into a name that is already in use, and
  // drawing from this list also allows equal names or a name that no item has.
  const std::vector<std::string> names{k_old, k_new, "Other"};
  std::vector<Item> items{frame(1)};
  const int count = *rc::gen::inRange(1, 30);
  for (int k = 1; k < count; ++k) {
    const std::size_t from = *rc::gen::inRange<std::size_t>(0, items.size());
    // A copy of an earlier item starts out with that item's paint handles, which is how random
    // sharing arises. The range ends before items.size(), and the list starts with one frame, so
    // there is always an item to copy. The id is then set to k + 1 to keep ids distinct.
    Item it = *rc::gen::arbitrary<bool>() ? items[from] : frame(0);
    it.id = ItemId{static_cast<std::uint64_t>(k) + 1};
    // Case 0 replaces the fill, cases 1 and 2 change one name in the stroke through make_mut, and
    // the remaining value 3 leaves the paint as it is, so a copied item keeps sharing everything
    // with its source.
    switch (*rc::gen::inRange(0, 4)) {
      case 0:
        it.fill = Fill::of_swatch(*rc::gen::elementOf(names));
        break;
      case 1:
        it.stroke.make_mut().swatch = *rc::gen::elementOf(names);
        break;
      case 2:
        it.stroke.make_mut().gap_swatch = *rc::gen::elementOf(names);
        break;
      default:
        break;
    }
    items.push_back(std::move(it));
  }
  Document d = test_items::document_of({spread_of(1, items)});
  const auto renamed = [](std::string name, const std::string& from, const std::string& to) {
    return name == from ? to : name;
  };
  // The rounds run on the same document, so the later ones start from the names and the sharing
  // that earlier renames left behind.
  for (int round = 0; round < 3; ++round) {
    const std::string& from = *rc::gen::elementOf(names);
    const std::string& to = *rc::gen::elementOf(names);
    std::size_t want_hits = 0;
    std::vector<std::pair<Fill, Stroke>> want, was;
    for (const base::Shared<Item>& it : (*d.spreads)[0]->items) {
      // The expectation is worked out on plain copies of each item's fill and stroke, so it
      // doesn't depend on which items share a block.
      Fill f = *it->fill;
      Stroke s = *it->stroke;
      was.emplace_back(f, s);
      // Each item adds 0 to 3 hits, one for each of its three names that equals `from`. Equal
      // names count as no change, so they must report 0 even when `from` is in use.
      if (from != to) want_hits += (f.swatch == from) + (s.swatch == from) + (s.gap_swatch == from);
      f.swatch = renamed(f.swatch, from, to);
      s.swatch = renamed(s.swatch, from, to);
      s.gap_swatch = renamed(s.gap_swatch, from, to);
      want.emplace_back(std::move(f), std::move(s));
    }
    const Document before = d;
    RC_ASSERT(rename_swatch_refs_counted(d, from, to) == want_hits);
    const ItemList& now = (*d.spreads)[0]->items;
    RC_ASSERT(now.size() == want.size());
    for (std::size_t k = 0; k < now.size(); ++k) {
      RC_ASSERT(*now.at(k)->fill == want[k].first);
      RC_ASSERT(*now.at(k)->stroke == want[k].second);
    }
    // The document before reads as it did.
    for (std::size_t k = 0; k < now.size(); ++k) {
      const Item& then = *(*before.spreads)[0]->items.at(k);
      RC_ASSERT(*then.fill == was[k].first);
      RC_ASSERT(*then.stroke == was[k].second);
    }
  }
}

}  // namespace
}  // namespace vt::doc
