// "text.thread", "text.unthread" and "text.removeFromThread" on the real composer, every step run
// through the scenario runner (undo step, `Document::check`, save and reopen).

#include "engine/cmd/thread/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "doc/pagination.h"
#include "doc/item_index_internal.h"
#include "doc/threading.h"
#include "engine/tests/thread/thread_kit.h"

namespace vt::engine::cmd::thread {
namespace {

using thread_kit::Stage;

/// Frames of one page: "a", "b", "c" with a word each, "e" with no content, "z" with an empty
/// story, "lk" locked, "ll" on a locked layer, and "long", one line high with three paragraphs.
std::unique_ptr<Stage> board(Seams seams = program_seams()) {
  // Heap storage lets the caller own the stage while the helpers and lambdas below hold references
  // to it. Seams passed in are moved into the session, so whatever their callbacks point to has to
  // live as long as the returned stage.
  auto owned = std::make_unique<Stage>(thread_kit::pages(1), std::move(seams));
  Stage& stage = *owned;
  // Each call also records the frame's story under "s" plus its name, so "a" brings "sa" and
  // "long" brings "slong". The tests use these names to say which story was kept or dropped.
  stage.text_frame("a", 0, {20, 20, 280, 56}, "Alpha");
  stage.text_frame("b", 0, {20, 60, 280, 90}, "Bravo");
  stage.text_frame("c", 0, {20, 100, 280, 130}, "Charlie");
  stage.empty_frame("e", 0, {20, 140, 280, 170});
  stage.text_frame("z", 0, {20, 180, 280, 210}, "");
  stage.text_frame("lk", 0, {20, 220, 140, 250}, "Locked");
  stage.text_frame("long", 0, {150, 220, 280, 236}, "one\ntwo\nthree");
  // The lambda edits a copy that `change` installs once it returns, so everything in here goes
  // through `d`; `stage.doc()` still shows the document as it was before.
  stage.change([&](doc::Document& d) {
    (void)d.update_item(stage.frame("lk"), [](doc::Item& i) { i.locked = true; });
    // The layer takes its id from the document's own counter, the one frames and stories draw
    // from, so the ids held in `names` do not collide.
    doc::Layer locked;
    locked.id = doc::LayerId{d.alloc()};
    locked.name = "Locked";
    locked.locked = true;
    stage.names.emplace("layer", d.default_layer().value);
    stage.names.emplace("lockedLayer", locked.id.value);
    d.layers.push_back(locked);
  });
  // `text_frame` puts frames on the default layer, so this one is made there first and then moved
  // to the locked layer in a second change.
  const doc::ItemId ll = stage.text_frame("ll", 0, {20, 260, 140, 290}, "Layered");
  stage.change([&](doc::Document& d) {
    const doc::LayerId layer{stage.names.at("lockedLayer")};
    (void)d.update_item(ll, [&](doc::Item& i) { i.layer = layer; });
  });
  // A frame made from a rectangle goes onto the active layer, and the command refuses when that
  // layer is locked or hidden. Starting on the open default layer keeps that refusal out of tests
  // that are about something else.
  stage.state().active_layer = stage.doc().default_layer();
  return owned;
}

// Turns a story's frame list back into script names so that a failure reads as {"a", "b"} and not
// as ids. Names starting with "s" are skipped because they stand for stories; a frame given such a
// name would therefore come out as "?", as does a frame with no name at all.
std::vector<std::string> frame_names(const Stage& stage, const doc::Story& story) {
  std::vector<std::string> out;
  for (const doc::ItemId f : story.frames) {
    std::string name = "?";
    for (const auto& [n, id] : stage.names)
      if (id == f.value && !n.starts_with("s")) name = n;
    out.push_back(name);
  }
  return out;
}

// Gives nullopt both for an unknown id and for an item without text, such as "e" before it is
// threaded. Callers that dereference the result directly rely on the frame holding text by then.
std::optional<doc::StoryId> story_of(const doc::Document& d, doc::ItemId frame) {
  const doc::Item* item = d.item(frame);
  if (!item || !item->text_frame()) return std::nullopt;
  return item->text_frame()->story;
}

// One row of the threading table. `error` decides how the row is read: when it is set, the fields
// after it are ignored and only the number of stories is checked.
struct ThreadCase {
  const char* what;
  /// Threads made before the step, as pairs of names.
  std::vector<std::pair<const char*, const char*>> before;
  // JSON for the command, still with "@name" in it. It must end in a closing brace, since the test
  // splices its expectation in just before the last one.
  const char* params;
  /// The refusal; null when the step succeeds.
  const char* error;
  /// The resulting thread by names, "new" for a frame the step made; its story's text and the
  /// story it keeps (null: either).
  std::vector<std::string> frames;
  // Must not be null in a row that succeeds, because it is compared with the story's text
  // directly; an empty story is written as "".
  const char* text;
  const char* kept_story;
  /// A story the step must have dropped after moving its text.
  const char* dropped_story;
  // Checked twice: against the command's reply and against a separate query of the session after
  // the step.
  bool overset;
};

// Where both sides have text, the first story is kept and the second one's text is appended whole,
// whatever place the frame takes. With "a" and "c" threaded, putting "b" after "a" gives the
// frames a, b, c but the text Alpha, Charlie, Bravo. When the front has no text, the second story
// survives, except that two empty sides keep the only story there is: "e" has none, so "sz" stays.
const ThreadCase k_thread_cases[] = {
    {"from/to joins the text",
     {},
     R"({"from": @a, "to": @b})",
     nullptr,
     {"a", "b"},
     "Alpha\nBravo",
     "sa",
     "sb",
     false},
    {"from/rect adds a frame after",
     {},
     R"({"from": @a, "rect": [20, 300, 280, 340]})",
     nullptr,
     {"a", "new"},
     "Alpha",
     "sa",
     nullptr,
     false},
    {"rect/to puts a new frame in front",
     {},
     R"({"rect": [280, 340, 20, 300], "to": @b})",
     nullptr,
     {"new", "b"},
     "Bravo",
     "sb",
     nullptr,
     false},
    {"an empty frame in front keeps the second story",
     {},
     R"({"from": @e, "to": @b})",
     nullptr,
     {"e", "b"},
     "Bravo",
     "sb",
     nullptr,
     false},
    {"an empty story in front keeps the second story",
     {},
     R"({"from": @z, "to": @b})",
     nullptr,
     {"z", "b"},
     "Bravo",
     "sb",
     "sz",
     false},
    {"text before an empty frame",
     {},
     R"({"from": @a, "to": @e})",
     nullptr,
     {"a", "e"},
     "Alpha",
     "sa",
     nullptr,
     false},
    {"text before an empty story",
     {},
     R"({"from": @a, "to": @z})",
     nullptr,
     {"a", "z"},
     "Alpha",
     "sa",
     "sz",
     false},
    {"empty before empty", {}, R"({"from": @e, "to": @z})", nullptr, {"e", "z"}, "", "sz", nullptr, false},
    {"B between A and the frame after it",
     {{"a", "c"}},
     R"({"from": @a, "to": @b})",
     nullptr,
     {"a", "b", "c"},
     "Alpha\nCharlie\nBravo",
     "sa",
     "sb",
     false},
    {"B brings the frames after it",
     {{"b", "c"}},
     R"({"from": @a, "to": @b})",
     nullptr,
     {"a", "b", "c"},
     "Alpha\nBravo\nCharlie",
     "sa",
     "sb",
     false},
    {"an overset story flows into a new frame",
     {},
     R"({"from": @long, "rect": [20, 300, 280, 390]})",
     nullptr,
     {"long", "new"},
     "one\ntwo\nthree",
     "slong",
     nullptr,
     false},
    {"overset stays overset in a tiny frame",
     {},
     R"({"from": @long, "rect": [20, 300, 20, 300]})",
     nullptr,
     {"long", "new"},
     "one\ntwo\nthree",
     "slong",
     nullptr,
     true},
    {"from only",
     {},
     R"({"from": @a})",
     "invalid parameters for `text.thread`: give two of from, to and rect",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"to only",
     {},
     R"({"to": @a})",
     "invalid parameters for `text.thread`: give two of from, to and rect",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"nothing",
     {},
     R"({})",
     "invalid parameters for `text.thread`: give two of from, to and rect",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"all three",
     {},
     R"({"from": @a, "to": @b, "rect": [0, 0, 10, 10]})",
     "invalid parameters for `text.thread`: give two of from, to and rect",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"self",
     {},
     R"({"from": @a, "to": @a})",
     "cannot thread a frame to itself",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"a locked frame",
     {},
     R"({"from": @a, "to": @lk})",
     "invalid parameters for `text.thread`: i@lk is locked or on a locked layer",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"a frame on a locked layer",
     {},
     R"({"from": @ll, "to": @b})",
     "invalid parameters for `text.thread`: i@ll is locked or on a locked layer",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"a frame already in another thread",
     {{"b", "c"}},
     R"({"from": @a, "to": @c})",
     "text already flows into i@c from another frame: break that thread first",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"the same thread",
     {{"a", "b"}},
     R"({"from": @b, "to": @a})",
     "the frames are already in the same thread",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"no such frame",
     {},
     R"({"from": @a, "to": 9999})",
     "no such item i9999",
     {},
     "",
     nullptr,
     nullptr,
     false},
    {"an extent past the finite numbers",
     {},
     R"({"from": @a, "rect": [-1e308, 0, 1e308, 10]})",
     "invalid parameters for `text.thread`: the position and size must stay finite numbers",
     {},
     "",
     nullptr,
     nullptr,
     false},
};

// Each row gets a fresh board, so the rows are independent and can be reordered or added to
// freely.
TEST(TextThread, ThreadingTable) {
  for (const ThreadCase& c : k_thread_cases) {
    SCOPED_TRACE(c.what);
    auto owned = board();
    Stage& stage = *owned;
    for (const auto& [from, to] : c.before)
      stage.change(
          [&](doc::Document& d) { ASSERT_TRUE(doc::thread(d, stage.frame(from), stage.frame(to))); });
    // Counted after the row's own threads are made, since those already drop stories; a refused
    // step must leave exactly this number.
    const std::size_t stories_before = stage.doc().stories->size();
    // A copy, not a reference: the step replaces the session's document, and the text comparison
    // at the end still needs the old stories.
    const doc::Document before = stage.doc();
    // Doubled braces are literal braces to fmt. The first row gives {"at": {"/overset": false,
    // "/pagesAdded": 0}}; the page count is fixed at 0 because no row asks for autoflow.
    std::string expect = c.error
                             ? fmt::format(R"({{"error": "{}"}})", c.error)
                             : fmt::format(R"({{"at": {{"/overset": {}, "/pagesAdded": 0}}}})", c.overset);
    std::string step = std::string("text.thread ") + c.params;
    // Puts the expectation inside the parameter object, before its last brace: {"from": @a}
    // becomes {"from": @a, "$expect": ...}. The empty object of the "nothing" row takes no comma,
    // which would make the JSON invalid.
    step.insert(step.rfind('}'), std::string(step.ends_with("{}") ? "" : ", ") + "\"$expect\": " + expect);
    // Names are resolved over the whole step, expectation included, so "i@lk" in an expected error
    // turns into "i" followed by the frame's id.
    const auto ran = stage(step);
    ASSERT_TRUE(ran) << ran.error();
    if (c.error) {
      EXPECT_EQ(stage.doc().stories->size(), stories_before);
      continue;
    }
    // The frame that joined is selected; a new frame is it whenever one was made.
    ASSERT_EQ(stage.state().selection.items.size(), 1u);
    // The name "new" has to be registered before the lookup below: in the "rect/to" row the new
    // frame comes first in the thread, and `Stage::frame` dereferences its search result without
    // checking that the name exists.
    const doc::ItemId joined = stage.state().selection.items.front();
    if (std::ranges::find(c.frames, "new") != c.frames.end()) stage.names.emplace("new", joined.value);
    const doc::ItemId first = stage.frame(c.frames[0]);
    const std::optional<doc::StoryId> sid = story_of(stage.doc(), first);
    ASSERT_TRUE(sid);
    const doc::Story& story = *stage.doc().story(*sid);
    EXPECT_EQ(frame_names(stage, story), c.frames);
    EXPECT_EQ(story.text(), c.text);
    if (c.kept_story) {
      EXPECT_EQ(sid->value, stage.names.at(c.kept_story));
    }
    // Looking up the id of a story that is gone yields null, which shows that joining removed it
    // and did not just empty it.
    if (c.dropped_story) {
      EXPECT_EQ(stage.doc().story(doc::StoryId{stage.names.at(c.dropped_story)}), nullptr);
    }
    EXPECT_EQ(overset(stage.session, *sid), c.overset);
    // Every paragraph of the stories before is still somewhere.
    std::string all_before, all_after;
    // Compared as sorted characters over all stories, so neither the order of the stories nor the
    // place text moved to matters. Line breaks are left out because joining adds them: "Alpha" and
    // "Bravo" become "Alpha\nBravo", one character more than before.
    for (const auto& [id, s] : *before.stories) all_before += s->text();
    for (const auto& [id, s] : *stage.doc().stories) all_after += s->text();
    std::ranges::sort(all_before);
    std::ranges::sort(all_after);
    std::erase(all_before, '\n');
    std::erase(all_after, '\n');
    EXPECT_EQ(all_after, all_before);
  }
}

/// The id index's searches and builds while a page and a frame threaded onto it are added, as a
/// program builds a book one request at a time, to a book of `pages` pages built the same way.
std::size_t next_page_index_work(std::size_t pages) {
  using base::json::Value;
  Session session(command_registry(), program_seams());
  // Work that follows an edit now waits for `finish_pending`, which `add` calls at its end, so the
  // measured request includes its own deferred work.
  session.defer_after_edit = true;
  const Value rect = Value::array({40.0, 40.0, 555.0, 800.0});
  std::string text;
  for (int k = 0; k < 400; ++k) text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  EXPECT_TRUE(session.execute("file.new", Value{{"preset", "A4"}, {"facingPages", false}, {"margins", 20.0}}));
  auto made = session.execute("frame.create", Value{{"spread", 0}, {"rect", rect}, {"content", "text"}, {"text", text}});
  EXPECT_TRUE(made);
  // The frame at the end of the thread, from which the next one is threaded. The EXPECT checks do
  // not stop the function, so a failed creation leaves 0 here and the later steps report their own
  // errors.
  std::uint64_t last = made ? made->at("id").get<std::uint64_t>() : 0;
  // The page has to exist before the frame is threaded onto it, and `page` is passed on as the
  // spread index. `last` moves on only when threading succeeded.
  const auto add = [&](std::size_t page) {
    EXPECT_TRUE(session.execute("layout.pages.insert", Value::object()));
    auto threaded = session.execute("text.thread", Value{{"from", last}, {"rect", rect}, {"spread", page}});
    EXPECT_TRUE(threaded) << (threaded ? "" : threaded.error().text());
    if (threaded) last = threaded->at("to").get<std::uint64_t>();
    session.finish_pending();
  };
  // Starts at 1 because the new file already has its first page at spread 0. For 8 pages this adds
  // 1 to 7, and the measured call below adds the ninth page at index 8.
  for (std::size_t k = 1; k < pages; ++k) add(k);
  // The counters keep running across sessions and calls, so only the difference around the single
  // measured `add` means anything.
  const auto before = doc::ItemIndexWriter::work();
  add(pages);
  const auto after = doc::ItemIndexWriter::work();
  EXPECT_EQ(session.active()->doc->page_count(), pages + 1);
  return (after.searches - before.searches) + (after.builds - before.builds);
}

// Each request's edit leaves its document's index settled: the composition after it looks up every
// frame of the thread, and each lookup searched the spreads the edits had handed out.
TEST(TextThread, ANextPageOfABookCostsTheIndexTheSameWorkWhateverTheBookSize) {
  const std::size_t few = next_page_index_work(8);
  const std::size_t many = next_page_index_work(40);
  // The two books differ by 32 pages, so even one extra search per page would exceed the allowance
  // of 2. Comparing the two sizes avoids pinning an absolute count, which may change for other
  // reasons.
  EXPECT_LE(many, few + 2) << few << " for 8 pages, " << many << " for 40";
}

// The four numbers are two opposite corners in any order, and a side of zero length is widened to
// half a point: x from 100 to 100 becomes 100 to 100.5, and y from 320 to 320 becomes 320 to
// 320.5.
TEST(TextThread, RectCornersInAnyOrderAndDegenerateRectangles) {
  struct RectCase {
    const char* rect;
    geom::Rect bounds;
  };
  const RectCase cases[] = {
      {"[30, 300, 130, 350]", {30, 300, 130, 350}}, {"[130, 350, 30, 300]", {30, 300, 130, 350}},
      {"[130, 300, 30, 350]", {30, 300, 130, 350}}, {"[100, 350, 100, 300]", {100, 300, 100.5, 350}},
      {"[40, 320, 90, 320]", {40, 320, 90, 320.5}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.rect);
    auto owned = board();
    Stage& stage = *owned;
    const auto ran = stage(fmt::format(R"(text.thread {{"from": @a, "rect": {}, "spread": 0}})", c.rect));
    ASSERT_TRUE(ran) << ran.error();
    // The command selects the frame it made, which is how the test finds it without reading the
    // reply.
    const doc::Item& made = *stage.doc().item(stage.state().selection.items.front());
    EXPECT_EQ(made.bounds(), c.bounds);
    EXPECT_EQ(made.layer, stage.doc().default_layer());
    const doc::Story& story = *stage.doc().story(made.text_frame()->story);
    // "a" had text in the default paragraph style; being extended by a frame must leave that style
    // in place.
    EXPECT_EQ(story.para_format(0).style, stage.doc().styles->default_paragraph);
  }
}

TEST(TextThread, NewFramesNeedAnOpenActiveLayer) {
  // A hidden layer's frames still thread; a locked layer's do not.
  const std::pair<const char*, const char*> settings[] = {
      {R"("visible": false)", R"({"at": {"/overset": false}})"},
      {R"("locked": true)",
       R"({"error": "invalid parameters for `text.thread`: i@a is locked or on a locked layer"})"},
  };
  for (const auto& [setting, linking] : settings) {
    SCOPED_TRACE(setting);
    auto owned = board();
    Stage& stage = *owned;
    // "@layer" is the default layer, which is both the active one and the one holding "a" and "b",
    // so one setting affects both commands that follow. With the lock, both frames are barred and
    // the error names "a", the `from` frame.
    const auto ran = stage(fmt::format(R"(layer.set {{"id": @layer, {}}}
text.thread {{"from": @a, "rect": [20, 300, 280, 340], "spread": 0, "$expect": {{"error": "invalid parameters for `text.thread`: the active layer is locked or hidden"}}}}
text.thread {{"from": @a, "to": @b, "$expect": {}}})",
                                       setting, linking));
    ASSERT_TRUE(ran) << ran.error();
  }
  // Frames go onto the active layer, not the first.
  auto owned = board();
  Stage& stage = *owned;
  const auto ran = stage(R"(layer.new {"name": "Top"})");
  ASSERT_TRUE(ran) << ran.error();
  // Found by name because the stage's name map knows only what the helpers registered, not layers
  // made by a command.
  const auto named_top = std::ranges::find(stage.doc().layers, std::string("Top"), &doc::Layer::name);
  ASSERT_NE(named_top, stage.doc().layers.end());
  const doc::LayerId top = named_top->id;
  stage.state().active_layer = top;
  ASSERT_TRUE(stage(R"(text.thread {"from": @a, "rect": [20, 300, 280, 340]})"));
  EXPECT_EQ(stage.doc().item(stage.state().selection.items.front())->layer, top);
  // A spread that does not exist is the model's refusal.
  const auto missing = stage(
      R"~(text.thread {"from": @b, "rect": [20, 300, 280, 340], "spread": 7, "$expect": {"error": "no spread Doc(7)"}})~");
  EXPECT_TRUE(missing) << missing.error();
}

TEST(TextUnthread, BreaksAfterOrBeforeAndKeepsTheText) {
  auto owned = board();
  Stage& stage = *owned;
  // Two lines over "long" (one line high), the empty frame "e" and the empty story of "z".
  stage.change([&](doc::Document& d) {
    // Two lines are one too many for "long" but fit once "e" follows it, so the same text shows
    // the story fitting while threaded and overset after the break.
    ASSERT_TRUE(d.set_story_text(doc::StoryId{stage.names.at("slong")}, "one\ntwo"));
    // Both calls go to the model directly and build the thread long, e, z. A failed ASSERT leaves
    // only this lambda; `change` would still install the document as far as it got.
    ASSERT_TRUE(doc::thread(d, stage.frame("long"), stage.frame("e")));
    ASSERT_TRUE(doc::thread(d, stage.frame("e"), stage.frame("z")));
  });
  const doc::StoryId s = *story_of(stage.doc(), stage.frame("long"));
  ASSERT_EQ(overset(stage.session, s), false);
  // The steps share one document, so the refusals run first, while the thread is still whole. Then
  // "z" is cut off, and the text still fits long and e; then the break after "long" leaves it
  // overset. The side 7 is not a string and acts like the default, "after", while an unknown
  // string is refused. "lk" has no following frame either, yet its lock is what gets reported.
  const auto ran = stage(
      R"~(text.unthread {"frame": @long, "side": "before", "$expect": {"error": "invalid parameters for `text.unthread`: no frame comes before i@long in its thread"}}
text.unthread {"frame": @z, "$expect": {"error": "invalid parameters for `text.unthread`: no frame follows i@z in its thread"}}
text.unthread {"frame": @e, "side": "sideways", "$expect": {"error": "invalid parameters for `text.unthread`: unknown side `sideways` (after, before)"}}
text.unthread {"frame": @c, "$expect": {"error": "invalid parameters for `text.unthread`: no frame follows i@c in its thread"}}
text.unthread {"frame": @lk, "$expect": {"error": "invalid parameters for `text.unthread`: i@lk is locked or on a locked layer"}}
text.unthread {"frame": 9999, "$expect": {"error": "invalid parameters for `text.unthread`: i9999 is not a text frame"}}
text.unthread {"$expect": {"error": "invalid parameters for `text.unthread`: no text frame given or selected"}}
text.unthread {"frame": @z, "side": "before", "$expect": {"at": {"/story": @slong, "/overset": false}}}
text.unthread {"frame": @long, "side": 7, "$expect": {"at": {"/story": @slong, "/overset": true}}})~");
  ASSERT_TRUE(ran) << ran.error();
  // The text stays in the first frame's story, overset there; the frames after the break are empty.
  EXPECT_EQ(stage.doc().story(s)->text(), "one\ntwo");
  EXPECT_EQ(stage.doc().story(s)->frames, std::vector{stage.frame("long")});
  const doc::StoryId rest = *story_of(stage.doc(), stage.frame("e"));
  // The kept text stays with the old story id, so the frames after the break need another story;
  // sharing the id would show them the same text.
  EXPECT_NE(rest, s);
  EXPECT_EQ(stage.doc().story(rest)->text(), "");
  EXPECT_EQ(frame_names(stage, *stage.doc().story(rest)), (std::vector<std::string>{"e"}));
  EXPECT_EQ(frame_names(stage, *stage.doc().story(*story_of(stage.doc(), stage.frame("z")))),
            (std::vector<std::string>{"z"}));
}

TEST(TextUnthread, TakesTheFirstSelectedTextFrameAndRefusesLockedNeighbours) {
  auto owned = board();
  Stage& stage = *owned;
  // `doc::thread` accepts the locked frame "lk"; refusing locks is the command's part, which is
  // what makes this setup possible.
  stage.change([&](doc::Document& d) {
    ASSERT_TRUE(doc::thread(d, stage.frame("a"), stage.frame("b")));
    ASSERT_TRUE(doc::thread(d, stage.frame("c"), stage.frame("lk")));
  });
  // "e" is no text frame; "c" is the first selected one, and its next frame is locked.
  stage.state().selection = doc::Selection::of_items({stage.frame("e"), stage.frame("c"), stage.frame("a")});
  // With no frame given, "e" is passed over and "c" is used, so the error names its locked
  // neighbour. The second step reaches the same break from the other side. The third gives "a"
  // explicitly, and that wins over "c", the first selected text frame.
  const auto ran = stage(
      R"(text.unthread {"$expect": {"error": "invalid parameters for `text.unthread`: i@lk is locked or on a locked layer"}}
text.unthread {"frame": @lk, "side": "before", "$expect": {"error": "invalid parameters for `text.unthread`: i@lk is locked or on a locked layer"}}
text.unthread {"frame": @a, "$expect": {"at": {"/story": @sa, "/overset": false}}})");
  ASSERT_TRUE(ran) << ran.error();
  // Unlike threading, which selects the frame that joined, unthreading leaves the selection as it
  // was.
  EXPECT_EQ(stage.state().selection.items.size(), 3u);
}

TEST(TextRemoveFromThread, NeighboursJoinAndTheFrameGetsAFreshEmptyStory) {
  auto owned = board();
  Stage& stage = *owned;
  stage.change([&](doc::Document& d) {
    ASSERT_TRUE(doc::thread(d, stage.frame("a"), stage.frame("b")));
    ASSERT_TRUE(doc::thread(d, stage.frame("b"), stage.frame("c")));
  });
  // Noted before the command so that the story "b" ends up with can be told from those that
  // existed earlier.
  const std::uint64_t next_id = stage.doc().next_id;
  // The second step repeats the first and is refused, because "b" is by then alone in its story.
  // "e" gets a different error since it holds no text at all.
  const auto ran = stage(R"(text.removeFromThread {"frame": @b, "$expect": {"result": {}}}
text.removeFromThread {"frame": @b, "$expect": {"error": "frame i@b is not threaded to another frame"}}
text.removeFromThread {"frame": @e, "$expect": {"error": "invalid parameters for `text.removeFromThread`: i@e is not a text frame"}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::Story& kept = *stage.doc().story(doc::StoryId{stage.names.at("sa")});
  EXPECT_EQ(frame_names(stage, kept), (std::vector<std::string>{"a", "c"}));
  // Removing a frame takes no text with it: "Bravo" stays in the thread and flows on through "a"
  // and "c".
  EXPECT_EQ(kept.text(), "Alpha\nBravo\nCharlie");
  const doc::StoryId own = *story_of(stage.doc(), stage.frame("b"));
  // A larger id shows that the story was newly made and that no earlier one was brought back; "sb"
  // had been dropped when "a" and "b" were joined.
  EXPECT_GT(own.value, next_id);
  EXPECT_EQ(stage.doc().story(own)->text(), "");
}

TEST(TextRemoveFromThread, NamesTheLockedFrameBeforeFirst) {
  auto owned = board();
  Stage& stage = *owned;
  stage.change([&](doc::Document& d) {
    ASSERT_TRUE(doc::thread(d, stage.frame("a"), stage.frame("b")));
    ASSERT_TRUE(doc::thread(d, stage.frame("b"), stage.frame("c")));
  });
  // "b" itself stays unlocked throughout; a lock on either neighbour is enough to refuse. First
  // only "c" is locked and is named, then "a" is locked as well and is named in its place, being
  // earlier in the thread.
  const auto ran = stage(R"(object.lock {"ids": [@c]}
text.removeFromThread {"frame": @b, "$expect": {"error": "invalid parameters for `text.removeFromThread`: i@c is locked or on a locked layer"}}
object.lock {"ids": [@a]}
text.removeFromThread {"frame": @b, "$expect": {"error": "invalid parameters for `text.removeFromThread`: i@a is locked or on a locked layer"}})");
  ASSERT_TRUE(ran) << ran.error();
}

// [SECTION] Autoflow

/// An autoflow that appends `need` pages unless that passes the limit it is given, as the real one
/// stops; it records the limit.
struct FakeFlow {
  std::size_t need = 0;
  // Zero also means that the seam was not called, which one test below relies on.
  std::uint32_t limit = 0;
  Seams seams() {
    Seams s = program_seams();
    // The callback keeps a pointer to this object, so the FakeFlow must outlive the session that
    // uses it. The tests declare it before the board, and locals are destroyed in reverse order.
    s.autoflow = [this](doc::Document& d, doc::StoryId, std::uint32_t page_limit, std::string_view name, bool,
                        CompositionCache*) -> std::expected<void, EngineError> {
      // Recorded before the refusal, so a test can read the limit even when the flow fails.
      limit = page_limit;
      // Checked before anything is inserted: a need equal to the limit passes, and one page more
      // is refused with the document unchanged.
      if (need > page_limit)
        return std::unexpected(
            EngineError::invalid_params(name, fmt::format("autoflow stopped after {} pages", page_limit)));
      (void)doc::insert_pages(d, d.page_count() - 1, need, std::nullopt);
      return {};
    };
    return s;
  }
};

TEST(TextThreadAutoflow, ReportsThePagesAddedUpToTheLimit) {
  // Covers nothing to add, a few pages, exactly the limit and one past it.
  for (const std::size_t need : {std::size_t{0}, std::size_t{3}, std::size_t{k_autoflow_page_limit},
                                 std::size_t{k_autoflow_page_limit} + 1}) {
    SCOPED_TRACE(need);
    FakeFlow flow{.need = need};
    auto owned = board(flow.seams());
    Stage& stage = *owned;
    const std::size_t pages = stage.doc().page_count();
    const std::string expect =
        need > k_autoflow_page_limit
            ? R"({"error": "invalid parameters for `text.thread`: autoflow stopped after 2000 pages"})"
            : fmt::format(R"({{"at": {{"/pagesAdded": {}}}}})", need);
    const auto ran = stage(
        fmt::format(R"(text.thread {{"from": @a, "to": @b, "autoflow": true, "$expect": {}}})", expect));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(flow.limit, 2000u);
    // For 2001 pages the step fails and the count must be the one taken beforehand; for 2000 it
    // grows by all of them.
    EXPECT_EQ(stage.doc().page_count(), pages + (need > k_autoflow_page_limit ? 0 : need));
  }
}

TEST(TextThreadAutoflow, WithoutAutoflowTheSeamIsNotAsked) {
  FakeFlow flow{.need = 5};
  auto owned = board(flow.seams());
  Stage& stage = *owned;
  // A value that is not a boolean counts as no autoflow here, so "yes" neither starts the flow nor
  // raises an error.
  const auto ran = stage(
      R"(text.thread {"from": @a, "to": @b, "autoflow": "yes", "$expect": {"at": {"/pagesAdded": 0}}})");
  ASSERT_TRUE(ran) << ran.error();
  // The fake would have added 5 pages and recorded a limit, so 0 shows that it was not called.
  EXPECT_EQ(flow.limit, 0u);
}

TEST(TextThreadAutoflow, TheRealAutoflowFlowsALongStoryOntoNewPages) {
  auto owned = board();
  Stage& stage = *owned;
  std::string text;
  // The line break goes in front of each paragraph but the first, so the text has no trailing
  // empty paragraph and can be compared exactly afterwards.
  for (int k = 0; k < 120; ++k)
    text += fmt::format("{}Paragraph {} of the story that flows on.", k ? "\n" : "", k);
  stage.change(
      [&](doc::Document& d) { (void)d.set_story_text(doc::StoryId{stage.names.at("slong")}, text); });
  const auto ran = stage(
      R"(text.thread {"from": @long, "rect": [20, 300, 280, 380], "autoflow": true, "$expect": {"at": {"/overset": false, "/story": @slong}}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::Story& story = *stage.doc().story(doc::StoryId{stage.names.at("slong")});
  EXPECT_EQ(story.text(), text);
  EXPECT_GT(stage.doc().page_count(), 1u);
  // Threading alone gives two frames, "long" and the one from the rectangle; a third can only come
  // from autoflow.
  EXPECT_GT(story.frames.size(), 2u);
  // Already fitting: nothing added.
  const auto again = stage(
      R"(text.thread {"from": @a, "to": @b, "autoflow": true, "$expect": {"at": {"/pagesAdded": 0, "/overset": false}}})");
  EXPECT_TRUE(again) << again.error();
}

}  // namespace
}  // namespace vt::engine::cmd::thread
