// Input-method composition on the canvas, headless over the real engine and type tool: event
// scripts for marked text, commits, deletions around the caret and abandoned compositions, what the
// context tracker is told, and random scripts against a plain model of the story.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app-ui/canvas/ime.h"
#include "app-ui/tests/canvas_frame_kit.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "ui/ime.h"
#include "ui/ime_context.h"

namespace vt::app_ui::canvas {
namespace {

using frame_testing::CanvasFrame;
using Json = base::json::Value;
using frame_testing::k_available;
using Phase = ui::event::Ime::Phase;
using ByteRange = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();

ui::event::Ime preedit(std::string text, ByteRange range = std::nullopt) {
  return ui::event::Ime{Phase::preedit, std::move(text), range};
}
ui::event::Ime commit(std::string text) { return ui::event::Ime{Phase::commit, std::move(text)}; }
ui::event::Ime erase(std::uint64_t before, std::uint64_t after, bool bytes) {
  ui::event::Ime e{bytes ? Phase::delete_bytes : Phase::delete_chars, {}};
  e.before = before;
  e.after = after;
  return e;
}

/// The real tracker, with what it is told logged on the way: "app" and "ime".
struct LoggingTracker final : ui::ime::ContextTracker {
  void application_change(std::string_view viewport, std::uint64_t frame, ui::MemoryId stamp) override {
    log.push_back("app");
    ContextTracker::application_change(viewport, frame, stamp);
  }
  void input_method_change(std::string_view viewport, const ui::ime::Surrounding& before, ui::ime::MutationStamp bs,
                           const ui::ime::Surrounding& after, ui::ime::MutationStamp as) override {
    log.push_back("ime");
    ContextTracker::input_method_change(viewport, before, bs, after, as);
  }
  std::vector<std::string> log;
};

/// A text frame holding `text` with the type tool's caret in it, and frames that end with the
/// main window's observation.
struct Composing : CanvasFrame {
  explicit Composing(const std::string& text = "Hello", std::optional<std::uint64_t> caret = std::nullopt) {
    open(1);
    frame();
    place_view(1.0, {-400.0, -100.0});
    // The kit marks the canvas pass; these tests need the real one.
    AppSeams real = default_app_seams();
    connect(real);
    app().seams.canvas.ime_canvas_pass = real.canvas.ime_canvas_pass;
    app().ime_tracker.tracker = tracker;
    start_story(text, caret.value_or(text.size()));
  }
  void start_story(const std::string& text, std::uint64_t caret) {
    text_frame = run("frame.create",
                     {{"spread", 0}, {"rect", {100, 100, 400, 300}}, {"content", "text"}, {"text", text}})["id"];
    const doc::Document& d = *app().session.active()->doc;
    story_id = d.item(doc::ItemId{text_frame})->content.text_frame()->story.value;
    app().session.set_tool("type");
    select(caret, caret);
    step();
    tracker->log.clear();
  }
  /// The story of the last `start_story`.
  [[nodiscard]] std::uint64_t story() const { return story_id; }
  void select(std::uint64_t anchor, std::uint64_t focus) {
    run("text.select", {{"story", story()}, {"anchor", anchor}, {"focus", focus}});
  }
  /// The story as the document shows it now (marked text included while composing).
  [[nodiscard]] std::string text() {
    const doc::Document& d = *app().session.active()->doc;
    return d.story(doc::StoryId{story()})->text();
  }
  /// One frame; the main window's input-method output for it.
  std::optional<ui::ImeOutput> step(std::vector<ui::InputEvent> events = {}) {
    painted.lines.clear();
    f.tk.begin_frame(ui::RawInput::of(std::move(events)));
    input::begin_frame(app(), f.tk);
    ui::Painter painter(painted, 1.0f, k_available);
    show_into(app(), f.tk, k_available, painter, &store);
    ime::ime_observe(app(), f.tk);
    std::optional<ui::ImeOutput> out = ui::ime::output(f.tk, ui::k_main_viewport);
    f.tk.end_frame();
    return out;
  }
  void undo() { run("edit.undo", Json::object()); }

  std::shared_ptr<LoggingTracker> tracker = std::make_shared<LoggingTracker>();
  std::uint64_t text_frame = 0;
  std::uint64_t story_id = 0;
};

// [SECTION] Scripts

TEST(CanvasIme, APreeditThenItsCommitIsOneInsertionAndTheInputMethodsOwnChange) {
  Composing t;
  const std::optional<ui::ImeOutput> marked = t.step({preedit("かな", {{0, 3}})});
  EXPECT_EQ(t.text(), "Helloかな");
  EXPECT_EQ(t.app().ime_tracker.marked, "かな");
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->wants_text);
  ASSERT_TRUE(marked->caret_rect);
  // The tool's caret on screen, its box grown by a point on each side.
  const std::optional<engine::CaretLine> line = t.app().session.tool_ime_caret(t.app().view_info());
  ASSERT_TRUE(line);
  const ui::Vec2 a = t.screen_of(line->first);
  const ui::Vec2 b = t.screen_of(line->second);
  EXPECT_FLOAT_EQ(marked->caret_rect->min.x, std::fmin(a.x, b.x) - 1.0f);
  EXPECT_FLOAT_EQ(marked->caret_rect->min.y, std::fmin(a.y, b.y) - 1.0f);
  EXPECT_FLOAT_EQ(marked->caret_rect->max.x, std::fmax(a.x, b.x) + 1.0f);
  EXPECT_FLOAT_EQ(marked->caret_rect->max.y, std::fmax(a.y, b.y) + 1.0f);
  EXPECT_GT(marked->caret_rect->height(), 2.0f);
  // The platform is shown the text without its own marked text, so nothing is to be re-read.
  ASSERT_TRUE(marked->surrounding);
  EXPECT_EQ(marked->surrounding->text, "Hello");
  EXPECT_FALSE(marked->reread);

  const std::optional<ui::ImeOutput> done = t.step({commit("仮名")});
  EXPECT_EQ(t.text(), "Hello仮名");
  EXPECT_EQ(t.tracker->log, std::vector<std::string>{"ime"});
  ASSERT_TRUE(done && done->surrounding);
  EXPECT_EQ(done->surrounding->text, "Hello仮名");
  EXPECT_EQ(done->surrounding->focus, std::string("Hello仮名").size());
  EXPECT_FALSE(done->reread) << "the input method's own edit is not news to it";
  EXPECT_FALSE(t.app().ime_tracker.marked);
  EXPECT_FALSE(t.app().session.tool_composing());
  t.undo();
  EXPECT_EQ(t.text(), "Hello");
}

struct DeleteCase {
  std::string text;
  std::uint64_t caret;
  std::uint64_t before;
  std::uint64_t after;
  bool bytes;
  std::string left;
  std::uint64_t caret_after;
};

// Characters are scalar values (a combining mark is one); byte counts never split a character.
const DeleteCase k_deletes[] = {
    {"a😀e\u0301", 8, 1, 0, false, "a😀e", 6},
    {"a😀e\u0301", 8, 2, 0, false, "a😀", 5},
    {"a😀e\u0301", 1, 0, 1, false, "ae\u0301", 1},
    {"a😀b", 5, 4, 0, true, "ab", 1},
    {"a😀b", 5, 2, 0, true, "a😀b", 5},
    {"a😀b", 1, 0, 3, true, "a😀b", 1},
    {"a😀b", 1, 0, 4, true, "ab", 1},
    {"ab", 1, k_max, k_max, false, "", 0},
    {"ab", 1, k_max, k_max, true, "", 0},
};

TEST(CanvasIme, ADeleteSurroundingAloneRunsAfterTheFrameAndWithACommitIsOneUndoStep) {
  for (const DeleteCase& c : k_deletes) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.caret << " -" << c.before << "+" << c.after
                                    << (c.bytes ? " bytes" : " chars"));
    const bool changes = c.left != c.text;
    {
      Composing t(c.text, c.caret);
      t.step({erase(c.before, c.after, c.bytes)});
      EXPECT_EQ(t.text(), c.left);
      EXPECT_EQ(t.tracker->log, changes ? std::vector<std::string>{"ime"} : std::vector<std::string>{});
      EXPECT_FALSE(t.app().ime_tracker.pending);
    }
    {
      Composing t(c.text, c.caret);
      t.step({erase(c.before, c.after, c.bytes), commit("X")});
      std::string expected = c.left;
      expected.insert(c.caret_after, "X");
      EXPECT_EQ(t.text(), expected);
      EXPECT_EQ(t.tracker->log, std::vector<std::string>{"ime"});
      t.undo();
      EXPECT_EQ(t.text(), c.text) << "the deletion and the commit are one step";
    }
  }
}

TEST(CanvasIme, ALaterDeleteReplacesAnEarlierOneInTheSameFrame) {
  Composing t("abcdef", 3);
  t.step({erase(2, 0, false), erase(0, 1, false)});
  EXPECT_EQ(t.text(), "abcef");
}

TEST(CanvasIme, ALineBreakCommitTypesTheMarkedTextAndInsertsNothingItself) {
  for (const std::string br : {"\n", "\r"}) {
    Composing t;
    t.step({preedit("かな")});
    t.step({commit(br)});
    EXPECT_EQ(t.text(), "Helloかな");
    EXPECT_FALSE(t.app().session.tool_composing());
    EXPECT_TRUE(t.app().take_ime_discard()) << "the platform drops the marked text the story now holds";
  }
  // Without a composition, it carries out the pending delete and nothing else.
  Composing t;
  t.step({erase(1, 0, false), commit("\r")});
  EXPECT_EQ(t.text(), "Hell");
  EXPECT_FALSE(t.app().take_ime_discard());
}

TEST(CanvasIme, AnEmptyPreeditWithdrawsTheMarkedText) {
  Composing t;
  t.step({preedit("かな")});
  t.step({preedit("")});
  EXPECT_EQ(t.text(), "Hello");
  EXPECT_FALSE(t.app().ime_tracker.marked);
  EXPECT_EQ(t.app().ime_tracker.stamp, ime::Stamp{});
}

TEST(CanvasIme, ACommitAfterADocumentSwitchIsRefusedAndThePlatformReset) {
  Composing t;
  const std::uint64_t first_story = t.story();
  // A second document with a caret of its own, then back to the first to compose there.
  t.open(1);
  t.start_story("World", 5);
  t.run("file.activate", {{"index", 0}});
  t.run("text.select", {{"story", first_story}, {"anchor", 5}, {"focus", 5}});
  t.step();
  t.step({preedit("かな")});
  EXPECT_NE(t.app().ime_tracker.stamp.id.value, 0u);
  // The switch comes between two frames; the platform's commit of its composition arrives in the next.
  t.run("file.activate", {{"index", 1}});
  const std::optional<ui::ImeOutput> out = t.step({commit("仮名")});
  EXPECT_EQ(t.text(), "World");
  EXPECT_TRUE(t.app().take_ime_discard());
  EXPECT_FALSE(t.app().ime_tracker.marked);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->reset) << "the platform resets at the frame's observation";
  EXPECT_FALSE(t.step()->reset) << "once";
  // The first document holds what the engine typed when its composition ended at the switch, and
  // nothing of the refused commit.
  const doc::Document& first = *t.app().session.documents()[0]->doc;
  EXPECT_EQ(first.story(doc::StoryId{first_story})->text(), "Helloかな");
}

TEST(CanvasIme, AToolChangeEndsTheCompositionAndNothingTheInputMethodSendsLaterReachesTheStory) {
  Composing t;
  t.step({preedit("かな")});
  t.run("tool.select", {{"tool", "selection"}});
  const std::optional<ui::ImeOutput> out = t.step({commit("仮名")});
  EXPECT_EQ(t.text(), "Helloかな") << "the engine typed the marked text when the tool changed";
  EXPECT_TRUE(t.app().take_ime_discard());
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->wants_text);
}

TEST(CanvasIme, AFocusedTextFieldEndsTheCompositionKeepingItsTextAndEmptiesThePlatformContext) {
  Composing t;
  t.step({preedit("かな")});
  t.f.tk.set_text_field_focused(true);
  const std::optional<ui::ImeOutput> out = t.step();
  EXPECT_EQ(t.text(), "Helloかな");
  EXPECT_FALSE(t.app().session.tool_composing());
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->wants_text);
  EXPECT_FALSE(out->surrounding);
  EXPECT_TRUE(t.app().ime_tracker.open.empty());
}

TEST(CanvasIme, AnApplicationChangeIsReReadWhereTheInputMethodsOwnIsNot) {
  Composing t;
  EXPECT_FALSE(t.step({commit("a")})->reread);
  EXPECT_EQ(t.tracker->log, std::vector<std::string>{"ime"});
  // Typographer's quotes make the engine insert other text than the input method sent.
  t.tracker->log.clear();
  EXPECT_TRUE(t.step({commit("\"")})->reread);
  EXPECT_EQ(t.tracker->log, std::vector<std::string>{"app"});
  EXPECT_NE(t.text(), "Helloa\"");
  // An edit outside the input method is seen by the next observation.
  t.tracker->log.clear();
  EXPECT_FALSE(t.step()->reread);
  t.run("text.insert", {{"text", "!"}});
  EXPECT_TRUE(t.step()->reread);
  EXPECT_TRUE(t.tracker->log.empty());
}

TEST(CanvasIme, ASelectionOffCharacterBoundariesGivesNoContext) {
  Composing t("a😀b", 1);
  // Commands keep selections on boundaries; only a damaged state has one inside a character.
  t.app().session.active()->selection.text->anchor = 2;
  t.app().session.active()->selection.text->focus = 2;
  EXPECT_FALSE(t.app().session.ime_text_context());
  t.step({preedit("か")});
  EXPECT_EQ(t.app().ime_tracker.stamp, ime::Stamp{});
  EXPECT_FALSE(ime::capture_ime_before(t.app()));
}

// [SECTION] Conversions and the tracker

TEST(CanvasIme, PreeditRangesBecomeCharacterCountsOnBoundariesInsideTheText) {
  struct Case {
    ByteRange bytes;
    engine::PreeditRange chars;
  };
  const std::string text = "a😀b";
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {{{1, 5}}, {{1, 2}}},  {{{2, 5}}, {{1, 2}}},
      {{{0, 100}}, {{0, 3}}},       {{{5, 1}}, {{1, 2}}},  {{{6, 6}}, {{3, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ime::preedit_chars(text, c.bytes), c.chars);
}

TEST(CanvasIme, TheSurroundingTextIsWholeUpToTheLimitAndAWindowAroundTheCaretPastIt) {
  using ui::ime::k_surrounding_bytes;
  const std::string fits(k_surrounding_bytes, 'x');
  const std::optional<ui::ime::Surrounding> whole = ui::ime::surrounding(fits, 10, 10);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->text.size(), k_surrounding_bytes);
  EXPECT_EQ(whole->offset, 0u);

  // One byte more, in three-byte characters: a window of whole characters around the caret.
  const std::string wide = std::string(2, 'y') + [] {
    std::string s;
    for (std::uint64_t i = 0; i < k_surrounding_bytes / 3; ++i) s += "字";
    return s;
  }();
  ASSERT_EQ(wide.size(), k_surrounding_bytes + 1);
  const std::uint64_t caret = 2 + 3 * 700;
  const std::optional<ui::ime::Surrounding> part = ui::ime::surrounding(wide, caret, caret);
  ASSERT_TRUE(part);
  EXPECT_LE(part->text.size(), k_surrounding_bytes);
  EXPECT_GE(part->text.size(), k_surrounding_bytes - 3);
  EXPECT_EQ(part->offset + part->focus, caret);
  EXPECT_EQ(wide.substr(part->offset, part->text.size()), part->text);
  EXPECT_EQ((part->offset - 2) % 3, 0u) << "cut on a character boundary";

  // A selection longer than the limit: the window follows the focus.
  const std::string long_text(3 * k_surrounding_bytes, 'z');
  const std::optional<ui::ime::Surrounding> sel = ui::ime::surrounding(long_text, 0, 2 * k_surrounding_bytes);
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->text.size(), k_surrounding_bytes);
  EXPECT_EQ(sel->offset + sel->focus, 2 * k_surrounding_bytes);
  EXPECT_EQ(sel->anchor, 0u);

  EXPECT_FALSE(ui::ime::surrounding("a😀", 2, 2)) << "inside a character";
  EXPECT_FALSE(ui::ime::surrounding("ab", 3, 3)) << "past the end";
}

TEST(CanvasIme, TheTrackerAsksForAReReadOnlyForNewsToThePlatform) {
  using ui::ime::Observed;
  ui::ime::ContextTracker tracker;
  const ui::MemoryId a = ui::MemoryId::of("a");
  const ui::ime::Surrounding hello{"Hello", 0, 5, 5};
  const ui::ime::Surrounding hellos{"Hellos", 0, 6, 6};
  std::uint64_t frame = 0;
  const auto observe = [&](const ui::ime::Surrounding& s, ui::MemoryId stamp) {
    return tracker.observe("main", Observed{stamp, s, ++frame, frame});
  };
  EXPECT_EQ(observe(hello, a), (ui::ime::Update{hello, true})) << "a new context";
  EXPECT_EQ(observe(hello, a), (ui::ime::Update{hello, false}));
  // Another pass of the same frame gets the frame's update again.
  EXPECT_EQ(tracker.observe("main", Observed{a, hellos, frame, frame + 100}), (ui::ime::Update{hello, false}));
  tracker.input_method_change("main", hello, ui::ime::mutation_stamp(hello), hellos, ui::ime::mutation_stamp(hellos));
  EXPECT_EQ(observe(hellos, a), (ui::ime::Update{hellos, false}));
  tracker.application_change("main", frame, a);
  EXPECT_TRUE(observe(hellos, a)->reread);
  // An edit of a text the platform was not shown is news to it.
  tracker.input_method_change("main", hello, ui::ime::mutation_stamp(hello), hellos, ui::ime::mutation_stamp(hellos));
  EXPECT_TRUE(observe(hellos, a)->reread);
  EXPECT_TRUE(observe(hellos, ui::MemoryId::of("b"))->reread) << "another text";
  EXPECT_TRUE(observe(hello, ui::MemoryId::of("b"))->reread) << "a change nobody reported";
  EXPECT_EQ(tracker.observe("main", std::nullopt), ui::ime::Update{});
  EXPECT_FALSE(tracker.observe("main", std::nullopt));
}

TEST(CanvasIme, KeptTextIsComparedOnlyWhereBothSlicesCoverIt) {
  using ui::ime::Surrounding;
  // "abcXYZdef" → "abc12def": [3, 6) replaced by two bytes.
  const Surrounding before{"abcXYZdef", 0, 3, 6};
  EXPECT_TRUE(ime::ime_compare_kept(before, {"abc12def", 0, 5, 5}, 3, 6, 2));
  EXPECT_FALSE(ime::ime_compare_kept(before, {"abd12def", 0, 5, 5}, 3, 6, 2));
  EXPECT_FALSE(ime::ime_compare_kept(before, {"abc12deg", 0, 5, 5}, 3, 6, 2));
  // A window of the text after that starts later and ends sooner: only the shared bytes count.
  EXPECT_TRUE(ime::ime_compare_kept(before, {"c12d", 2, 2, 2}, 3, 6, 2));
  EXPECT_FALSE(ime::ime_compare_kept(before, {"c12e", 2, 2, 2}, 3, 6, 2));
}

// [SECTION] Random scripts against a model

/// The story as plain bytes with a caret and the marked text shown at it.
struct Model {
  std::string text;
  std::size_t caret = 0;
  std::string marked;
  std::optional<ime::PendingDelete> pending;

  static bool boundary(const std::string& s, std::size_t at) {
    return at == 0 || at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
  }
  [[nodiscard]] std::string shown() const {
    std::string s = text;
    s.insert(caret, marked);
    return s;
  }
  /// Carries out the pending delete; whether it changed the text.
  bool run_delete() {
    const std::optional<ime::PendingDelete> p = std::exchange(pending, std::nullopt);
    if (!p) return false;
    std::size_t start = caret;
    std::size_t end = caret;
    if (p->bytes) {
      start = p->before >= caret ? 0 : caret - p->before;
      while (!boundary(text, start)) ++start;
      end = p->after >= text.size() - caret ? text.size() : caret + p->after;
      while (!boundary(text, end)) --end;
    } else {
      for (std::uint64_t n = 0; n < p->before && start > 0; ++n)
        do --start; while (!boundary(text, start));
      for (std::uint64_t n = 0; n < p->after && end < text.size(); ++n)
        do ++end; while (!boundary(text, end));
    }
    if (start == caret && end == caret) return false;
    text.erase(start, end - start);
    caret = start;
    return true;
  }
  void insert(const std::string& s) {
    text.insert(caret, s);
    caret += s.size();
  }
};

struct Op {
  int kind = 0;  // 0 preedit, 1 commit, 2 delete, 3 line break, 4 end of frame
  std::string text;
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  bool bytes = false;
};

rc::Gen<std::string> piece() {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6)), [](const std::vector<int>& picks) {
    static const char* const k_parts[] = {"a", "é", "e\u0301", "😀", "字", " "};
    std::string s;
    for (const int p : picks) s += k_parts[p];
    return s;
  });
}

rc::Gen<std::uint64_t> count() {
  return rc::gen::oneOf(rc::gen::inRange<std::uint64_t>(0, 6), rc::gen::just(k_max));
}

rc::Gen<Op> op() {
  return rc::gen::oneOf(
      rc::gen::map(piece(), [](std::string s) { return Op{0, std::move(s)}; }),
      rc::gen::map(piece(), [](std::string s) { return Op{1, std::move(s)}; }),
      rc::gen::map(rc::gen::tuple(count(), count(), rc::gen::arbitrary<bool>()),
                   [](const std::tuple<std::uint64_t, std::uint64_t, bool>& c) {
                     return Op{2, {}, std::get<0>(c), std::get<1>(c), std::get<2>(c)};
                   }),
      rc::gen::just(Op{3, "\n"}), rc::gen::just(Op{4, {}}));
}

RC_GTEST_PROP(CanvasIme, RandomScriptsLeaveTheStoryAsAPlainModelDoes, ()) {
  const std::vector<Op> ops = *rc::gen::container<std::vector<Op>>(op());
  Composing t("ab字c", 5);
  Model m{"ab字c", 5, {}, {}};
  std::vector<ui::InputEvent> frame;
  const auto end_frame = [&] {
    t.step(std::exchange(frame, {}));
    // The delete no commit took up, after the frame's events: it clears the marked text untyped
    // when it changes the text.
    if (m.run_delete()) m.marked.clear();
    RC_ASSERT(t.text() == m.shown());
  };
  for (const Op& o : ops) {
    switch (o.kind) {
      case 0:
        frame.push_back(preedit(o.text));
        break;
      case 1:
        if (o.text.empty()) break;
        frame.push_back(commit(o.text));
        break;
      case 2:
        frame.push_back(erase(o.before, o.after, o.bytes));
        break;
      case 3:
        frame.push_back(commit(o.text));
        break;
      case 4:
        break;
    }
    // The model follows the events as the frame will see them.
    if (o.kind == 0) m.marked = o.text;
    if (o.kind == 1 && !o.text.empty()) {
      m.run_delete();
      m.marked.clear();
      m.insert(o.text);
    }
    if (o.kind == 2) m.pending = ime::PendingDelete{o.before, o.after, o.bytes};
    if (o.kind == 3) {
      // The delete runs first; the marked text is typed when it survived it.
      if (m.run_delete()) m.marked.clear();
      m.insert(std::exchange(m.marked, {}));
    }
    if (o.kind == 4 || o.kind == 3) end_frame();
  }
  end_frame();
}

// The context the platform is shown, taken from the text around the caret, is what the whole
// text showed, for stories on both sides of the window and selections longer than it.
RC_GTEST_PROP(CanvasIme, TheTextAroundTheCaretShowsWhatTheWholeTextShowed, ()) {
  using ui::ime::k_surrounding_bytes;
  const std::vector<int> picks = *rc::gen::nonEmpty(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6)));
  const std::uint64_t target = *rc::gen::oneOf(rc::gen::inRange<std::uint64_t>(0, 100),
                                               rc::gen::inRange(k_surrounding_bytes - 40, k_surrounding_bytes + 40),
                                               rc::gen::inRange(k_surrounding_bytes, 3 * k_surrounding_bytes + 100));
  static const char* const k_parts[] = {"a", "é", "e\u0301", "😀", "字", " "};
  std::string text;
  for (std::size_t i = 0; text.size() < target; ++i) text += k_parts[picks[i % picks.size()]];
  const auto boundary = [&](std::uint64_t at) { return base::utf8::floor_boundary(text, std::size_t(at)); };
  const std::uint64_t anchor = boundary(*rc::gen::inRange<std::uint64_t>(0, text.size() + 1));
  const std::uint64_t focus =
      *rc::gen::oneOf(rc::gen::just(anchor), rc::gen::map(rc::gen::inRange<std::uint64_t>(0, text.size() + 1), boundary));

  Composing t(text, 0);
  t.select(anchor, focus);
  RC_ASSERT(t.text() == text);
  const std::optional<engine::ImeTextContext> whole = t.app().session.ime_text_context();
  RC_ASSERT(whole.has_value());
  const std::optional<ime::BeforeImage> before = ime::capture_ime_before(t.app());
  RC_ASSERT(before.has_value());
  RC_ASSERT(ui::ime::surrounding(whole->text, anchor, focus) == before->text);
  const engine::ImeTextContext& part = before->context;
  RC_ASSERT(part.text == text.substr(std::size_t(part.offset), part.text.size()));
  RC_ASSERT(part.length == text.size());
  RC_ASSERT(std::tie(part.cell, part.document, part.story, part.anchor, part.focus) ==
            std::tie(whole->cell, whole->document, whole->story, whole->anchor, whole->focus));
  // The bytes copied are bounded by the window, not by the story.
  RC_ASSERT(part.text.size() <= 3 * k_surrounding_bytes + 6);

  // A commit is still told as the input method's own change, judged from these parts.
  const std::string typed = k_parts[picks[0]];
  t.tracker->log.clear();
  t.step({commit(typed)});
  const std::uint64_t lo = std::min(anchor, focus), hi = std::max(anchor, focus);
  RC_ASSERT(t.text() == text.substr(0, std::size_t(lo)) + typed + text.substr(std::size_t(hi)));
  RC_ASSERT(t.tracker->log == std::vector<std::string>{"ime"});
}

}  // namespace
}  // namespace vt::app_ui::canvas
