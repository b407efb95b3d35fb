// Emulated input over the control channel: what each request queues (or why it queues nothing),
// "ui.text" into a field or at the caret, and "ui.pointer" through the session's current tool.

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <memory>

#include "app-ui/app/control/handle.h"
#include "app-ui/tests/app_kit.h"
#include "engine/families.h"
#include "engine/tool.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using ui::InputEvent;
using ui::Modifiers;
using ui::Vec2;
using ui::event::Ime;
using ui::event::Key;
using ui::event::Paste;
using ui::event::PointerButton;
using ui::event::PointerMoved;
using ui::event::Text;

/// An injected key: at its own US position, with the US shifted character given.
InputEvent key(std::string name, bool pressed, Modifiers mods = {}, std::string shifted = {}) {
  Key k;
  k.physical = name;
  k.shifted = std::move(shifted);
  // Moved only after `physical` has copied it: both fields must hold the same name, and a
  // moved-from string has no guaranteed content.
  k.key = std::move(name);
  k.pressed = pressed;
  k.modifiers = mods;
  return k;
}

// The defaults give a plain left press. The click rows fix the numbering: "right" queues 1 and
// "middle" 2.
InputEvent button(Vec2 pos, bool pressed, std::uint8_t which = 0, Modifiers mods = {}) {
  PointerButton b;
  b.pos = pos;
  b.button = which;
  b.pressed = pressed;
  b.modifiers = mods;
  return b;
}

// Without `sel` the event carries no selection, which is what the rows with a malformed `active`
// expect.
InputEvent ime(Ime::Phase phase, std::string text, std::optional<std::pair<std::uint32_t, std::uint32_t>> sel = {}) {
  Ime e;
  e.phase = phase;
  e.text = std::move(text);
  e.selection = sel;
  return e;
}

// A row with broken JSON is reported with its text and then runs with null, since dereferencing an
// empty result would be undefined.
Json parse(std::string_view text) {
  base::json::Result<Json> v = base::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : Json(nullptr);
}

constexpr Modifiers k_cmd{.command = true};
constexpr Modifiers k_alt_shift{.shift = true, .alt = true};

// [SECTION] Queued input

struct QueueRow {
  std::string method;
  // Kept as raw JSON text, so a row can hold the number or the wrong type just as a client would
  // write it, such as 1e300 or 18446744073709551615.
  std::string params;
  /// Empty: the answer is {"ok": true, "result": null}.
  std::string error;
  // The whole expected content of `guarded_events`, in order; left empty for a refused request.
  std::vector<InputEvent> queued;
};

TEST(Emulate, EachRequestQueuesItsEventsOrNothing) {
  // Wrongly typed optional members count as absent: `"ctrl": "yes"` sets no modifier and `"x":
  // "3"` reads as 0. A drag queues a move to the start, a press, its steps and a release, so 4
  // steps to (100, 50) advance by (25, 12.5) each and make 7 events. With both `count` and `steps`
  // at 0, `count` is the one reported. In the last row s + 2n is 2^64 - 1 + 510, which in unsigned
  // 64-bit arithmetic would wrap to 509 and look acceptable.
  const QueueRow rows[] = {
      {"ui.key", R"({"key": "RETURN"})", "", {key("Enter", true), key("Enter", false)}},
      {"ui.key", R"({"key": "return"})", "", {key("Enter", true), key("Enter", false)}},
      {"ui.key", R"({"key": "Esc"})", "", {key("Escape", true), key("Escape", false)}},
      {"ui.key", R"({"key": "ArrowLeft"})", "", {key("ArrowLeft", true), key("ArrowLeft", false)}},
      {"ui.key", R"({"key": "C", "cmd": true, "text": "c"})", "", {key("C", true, k_cmd), key("C", false, k_cmd), Text{"c"}}},
      {"ui.key", R"({"key": "1", "alt": true, "shift": true, "ctrl": "yes"})", "",
       {key("1", true, k_alt_shift, "!"), key("1", false, k_alt_shift, "!")}},
      // Only the toolkit's names are taken as they are: "enter" is an alias, "a" is neither.
      {"ui.key", R"({"key": "a"})", "unknown or missing `key`", {}},
      {"ui.key", R"({"key": "Return "})", "unknown or missing `key`", {}},
      {"ui.key", R"({"key": 13})", "unknown or missing `key`", {}},
      {"ui.key", R"({})", "unknown or missing `key`", {}},
      {"ui.paste", R"({"text": "pasted"})", "", {Paste{"pasted"}}},
      {"ui.paste", R"({"text": 1})", "missing `text`", {}},
      {"ui.ime", R"({"preedit": "ka", "active": [0, 2]})", "", {ime(Ime::Phase::preedit, "ka", std::pair{0u, 2u})}},
      {"ui.ime", R"({"preedit": "ka", "active": [1]})", "", {ime(Ime::Phase::preedit, "ka")}},
      {"ui.ime", R"({"preedit": "ka", "active": [-1, 2, "x"]})", "", {ime(Ime::Phase::preedit, "ka")}},
      {"ui.ime", R"({"preedit": "ka", "active": [1, 2, "x"]})", "", {ime(Ime::Phase::preedit, "ka", std::pair{1u, 2u})}},
      {"ui.ime", R"({"preedit": "k", "commit": "ka"})", "",
       {ime(Ime::Phase::preedit, "k"), ime(Ime::Phase::commit, "ka")}},
      {"ui.ime", R"({})", "", {}},
      {"ui.move", R"({"x": 3.5, "y": -2})", "", {PointerMoved{{3.5f, -2.0f}}}},
      {"ui.move", R"({"x": "3"})", "", {PointerMoved{{0.0f, 0.0f}}}},
      {"ui.move", R"({"x": 1e300})", "", {PointerMoved{{std::numeric_limits<float>::max(), 0.0f}}}},
      {"ui.click", R"({"x": 1, "y": 2})", "", {PointerMoved{{1, 2}}, button({1, 2}, true), button({1, 2}, false)}},
      {"ui.click", R"({"x": 1, "y": 2, "count": 2, "button": "right", "alt": true, "shift": true})", "",
       {PointerMoved{{1, 2}}, button({1, 2}, true, 1, k_alt_shift), button({1, 2}, false, 1, k_alt_shift),
        button({1, 2}, true, 1, k_alt_shift), button({1, 2}, false, 1, k_alt_shift)}},
      {"ui.click", R"({"button": "middle"})", "", {PointerMoved{}, button({}, true, 2), button({}, false, 2)}},
      {"ui.click", R"({"button": "left", "toX": 9})", "", {PointerMoved{}, button({}, true), button({}, false)}},
      {"ui.click", R"({"count": 0})", "`count` must be a positive integer", {}},
      {"ui.click", R"({"count": 1.5})", "`count` must be a positive integer", {}},
      {"ui.click", R"({"count": -1})", "`count` must be a positive integer", {}},
      {"ui.click", R"({"count": "2"})", "`count` must be a positive integer", {}},
      {"ui.click", R"({"count": 256})", "`count` must be an integer from 1 through 255", {}},
      {"ui.drag", R"({"x": 0, "y": 0, "toX": 100, "toY": 50, "steps": 4})", "",
       {PointerMoved{{0, 0}}, button({0, 0}, true), PointerMoved{{25, 12.5}}, PointerMoved{{50, 25}},
        PointerMoved{{75, 37.5}}, PointerMoved{{100, 50}}, button({100, 50}, false)}},
      // A third of the way is not exact in floats; the last step still lands on the end.
      {"ui.drag", R"({"x": 0.1, "toX": 1, "toY": 0.7, "steps": 3})", "",
       {PointerMoved{{0.1f, 0}}, button({0.1f, 0}, true), PointerMoved{{0.1f + 0.9f * (1.0f / 3.0f), 0.7f * (1.0f / 3.0f)}},
        PointerMoved{{0.1f + 0.9f * (2.0f / 3.0f), 0.7f * (2.0f / 3.0f)}}, PointerMoved{{1, 0.7f}}, button({1, 0.7f}, false)}},
      {"ui.drag", R"({"steps": 0})", "`steps` must be a positive integer", {}},
      {"ui.drag", R"({"steps": 2.5})", "`steps` must be a positive integer", {}},
      {"ui.drag", R"({"count": 0, "steps": 0})", "`count` must be a positive integer", {}},
      {"ui.drag", R"({"steps": 10001})", "pointer input would exceed the 10003 pending-event limit", {}},
      {"ui.drag", R"({"steps": 18446744073709551615, "count": 255})",
       "pointer input would exceed the 10003 pending-event limit", {}},
  };
  for (const QueueRow& row : rows) {
    SCOPED_TRACE(row.method + " " + row.params);
    kit::AppFixture f;
    // Zeroed after the fixture is built, so that the count below covers this one request alone.
    f.tk.scheduler().reset_counts();
    const Json answer = f.control(row.method, parse(row.params)).get();
    if (row.error.empty()) {
      EXPECT_EQ(answer, control::ok(nullptr));
      // One frame per accepted request, however many events it queued. The empty "ui.ime" asks for
      // one too, though it queues nothing.
      EXPECT_EQ(f.tk.scheduler().request_count(), 1u) << "a frame is asked for to take the events";
    } else {
      EXPECT_EQ(answer, control::err(row.error));
    }
    // Checked for refused rows as well: a request that fails must not leave its first events
    // behind. The copy into a vector is there only to compare with the row's type.
    EXPECT_EQ(std::vector<InputEvent>(f.app->guarded_events.begin(), f.app->guarded_events.end()), row.queued);
    // No frame has run yet, so the events must still be in the guarded queue alone.
    EXPECT_TRUE(f.app->injected_events.empty());
  }
}

TEST(Emulate, ThePendingEventLimitCountsBothQueues) {
  // s + 2n must stay below 10,003 less what already waits, on either side of the line.
  struct Row {
    std::size_t guarded, injected;
    std::uint64_t steps;
    bool passes;
  };
  // With n = 1 a drag adds steps + 3 events. Three waiting leave room for 10,000, so 9997 steps
  // fit exactly and 9998 are one too many. The last row starts above the limit, where an unsigned
  // "limit less waiting" would wrap to a huge allowance instead of refusing.
  const Row rows[] = {
      {0, 0, 10000, true}, {0, 0, 10001, false}, {2, 1, 9997, true}, {2, 1, 9998, false},
      {10003, 0, 1, false}, {0, 10004, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.guarded << " + " << row.injected << " waiting, steps " << row.steps);
    kit::AppFixture f;
    // Only the number of waiting events matters here, so any event serves as filler.
    f.app->guarded_events.assign(row.guarded, Text{"g"});
    f.app->injected_events.assign(row.injected, Text{"i"});
    const Json answer = f.control("ui.drag", {{"steps", row.steps}}).get();
    EXPECT_EQ(answer["ok"], row.passes) << answer.dump();
    const std::size_t added = f.app->guarded_events.size() - row.guarded;
    EXPECT_EQ(added, row.passes ? row.steps + 3 : 0);
    if (row.passes) {
      // Each passing row is chosen to fill the queues exactly, for example 2 + 1 + 9997 + 3 =
      // 10,003; one event less would not prove where the line is.
      EXPECT_EQ(control::pending_events(*f.app), control::k_pending_event_limit);
    }
  }
}

TEST(Emulate, QueuedKeysReachTheFrameOneBatchAtATimeAfterTheAnswer) {
  kit::AppFixture f;
  f.start();
  ASSERT_EQ(f.control("ui.key", {{"key", "Tab"}}).get(), control::ok(nullptr));
  ASSERT_EQ(f.control("ui.key", {{"key", "B"}, {"cmd", true}}).get(), control::ok(nullptr));
  EXPECT_FALSE(f.app->idle()) << "requests behind these wait for their input";
  // Both requests are already queued, yet this frame gets only Tab's press and release; B's pair
  // stays behind for the next one.
  f.frame();
  EXPECT_EQ(f.tk.raw().events, (std::vector<InputEvent>{key("Tab", true), key("Tab", false)}));
  f.frame();
  EXPECT_EQ(f.tk.raw().events, (std::vector<InputEvent>{key("B", true, k_cmd), key("B", false, k_cmd)}));
  // A frame without input has to follow the last batch before idleness is checked.
  f.frame();
  EXPECT_TRUE(f.tk.raw().events.empty());
  EXPECT_TRUE(f.app->idle());
}

TEST(Emulate, AClickIsAnsweredAtOnceAndTheNextRequestWaitsForItsEvents) {
  kit::AppFixture f;
  // A real request queue is used here because the test is about when the second request gets
  // served, which a direct `control` call would not show.
  auto [sender, receiver] = control::make_queue();
  f.app->with_control(std::move(receiver));
  f.start();
  std::vector<std::future<Json>> answers;
  for (const auto& [method, params] : {std::pair{"ui.click", Json{{"x", 4}, {"y", 5}}}, std::pair{"ui.inspect", Json::object()}}) {
    control::ControlRequest r{method, params, {}, 1};
    // The future is taken before the request, and its promise with it, is moved into the queue.
    answers.push_back(r.reply.get_future());
    ASSERT_TRUE(sender.send(std::move(r)));
  }
  // Polls without blocking. The frames that produce the answers run on this same thread, so a
  // plain `get` on an unanswered request would wait forever.
  const auto ready = [](std::future<Json>& a) { return a.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  struct Row {
    std::vector<InputEvent> replayed;
    bool click_answered, inspect_answered;
  };
  // The click's three events are spread over three frames, unlike a key's press and release, which
  // share one. Served in frame 1, the click is replayed in frames 2 to 4, and the inspection is
  // answered in frame 5.
  const Row rows[] = {
      {{}, true, false},  // served in `logic`; its events go in from the next frame
      {{PointerMoved{{4, 5}}}, true, false},
      {{button({4, 5}, true)}, true, false},
      {{button({4, 5}, false)}, true, false},
      {{}, true, true},  // the release was seen by a whole pass: idle again
  };
  int frame = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(++frame);
    f.frame();
    EXPECT_EQ(f.tk.raw().events, row.replayed);
    EXPECT_EQ(ready(answers[0]), row.click_answered);
    EXPECT_EQ(ready(answers[1]), row.inspect_answered);
  }
  // Read only after the loop: `get` empties the future, and polling it afterwards would be
  // undefined.
  EXPECT_EQ(answers[0].get(), control::ok(nullptr));
  EXPECT_EQ(answers[1].get()["ok"], true);
}

// [SECTION] Typed text

struct TextFixture {
  TextFixture() : f(engine::command_registry(), engine::program_seams(), Services{}) {}
  Json control(std::string method, Json params) { return f.control(std::move(method), std::move(params)).get(); }
  kit::AppFixture f;
};

TEST(Emulate, TextGoesToAFocusedFieldOrDialogOrElseToTheCaret) {
  constexpr std::string_view no_caret = "no valid text insertion point: use text.select or text.placeCaret first";
  TextFixture t;
  VellumtroveApp& app = *t.f.app;
  EXPECT_EQ(t.control("ui.text", Json::object()), control::err("missing `text`"));
  EXPECT_EQ(t.control("ui.text", {{"text", "Hi"}}), control::err(no_caret)) << "no document";
  ASSERT_TRUE(app.run("file.new", {{"preset", "Letter"}}));
  EXPECT_EQ(t.control("ui.text", {{"text", "Hi"}}), control::err(no_caret)) << "no caret";

  t.f.tk.set_text_field_focused(true);
  EXPECT_EQ(t.control("ui.text", {{"text", "field"}}), control::ok(nullptr));
  // Focus is dropped before the dialog opens, so the next request can be queued only on account of
  // the dialog.
  t.f.tk.set_text_field_focused(false);
  app.dialog = Dialog{"find", Json::object()};
  EXPECT_EQ(t.control("ui.text", {{"text", "dialog"}}), control::ok(nullptr));
  app.dialog.reset();
  EXPECT_EQ(std::vector<InputEvent>(app.guarded_events.begin(), app.guarded_events.end()),
            (std::vector<InputEvent>{Text{"field"}, Text{"dialog"}}));
  // Emptied so that the final check sees only what typing at the caret might have queued.
  app.guarded_events.clear();

  const std::expected<Json, std::string> frame =
      app.run("frame.create", {{"rect", {100, 100, 300, 300}}, {"content", "text"}});
  ASSERT_TRUE(frame) << frame.error();
  ASSERT_TRUE(app.run("text.placeCaret", {{"frame", (*frame)["id"]}, {"point", {110, 110}}}));
  ASSERT_TRUE(app.session.active()->selection.text);
  // The position is copied as a number before typing, since the selection is read afresh
  // afterwards. "Hi" must move it on by 2.
  const std::size_t before = app.session.active()->selection.text->focus;
  const Json typed = t.control("ui.text", {{"text", "Hi"}});
  EXPECT_EQ(typed["ok"], true) << typed.dump();
  ASSERT_TRUE(app.session.active()->selection.text);
  EXPECT_EQ(app.session.active()->selection.text->focus, before + 2) << "typed at the caret by \"text.insert\"";
  EXPECT_TRUE(app.guarded_events.empty()) << "the document's text is typed at once, not queued";
}

// [SECTION] Pointer events for the current tool

/// What the recording tool saw.
struct SeenEvent {
  engine::PointerPhase phase;
  geom::Point pos;
  std::uint8_t clicks;
  engine::Mods mods;
  // Compares every field, so a whole recording can be matched against the expected list, order
  // included.
  friend bool operator==(const SeenEvent&, const SeenEvent&) = default;
};

/// A tool that records every event and, on a press, selects everything; its cursor shows the
/// modifiers it is asked with.
class RecordingTool final : public engine::Tool {
 public:
  // The list is shared with the fixture, which can then read the recording while the tool itself
  // belongs to the session.
  RecordingTool(std::string id, std::shared_ptr<std::vector<SeenEvent>> seen) : id_(std::move(id)), seen_(std::move(seen)) {}
  [[nodiscard]] std::string_view id() const override { return id_; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext&, const engine::PointerEvent& e) override {
    seen_->push_back({e.phase, e.pos, e.clicks, e.mods});
    // The returned action gives a press a visible effect on the document: the selection shows
    // whether the press was carried out, not merely delivered.
    if (e.phase == engine::PointerPhase::down) return {engine::action::Execute{"edit.selectAll", Json::object()}};
    return {};
  }
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods mods) override {
    return mods.alt ? engine::Cursor::crosshair : engine::Cursor::hand;
  }

 private:
  std::string id_;
  std::shared_ptr<std::vector<SeenEvent>> seen_;
};

struct PointerFixture {
  PointerFixture() : f(engine::command_registry(), seams(seen), Services{}) {
    // gtest's fatal assertions cannot be used in a constructor, so setup failures are recorded
    // with EXPECT and the test goes on.
    EXPECT_TRUE(f.app->run("file.new", {{"preset", "Letter"}}));
    for (const double x : {100.0, 300.0})
      EXPECT_TRUE(f.app->run("frame.create", {{"rect", {x, 100, x + 50, 150}}}));
    // Starts each test from an empty selection, so two selected items can only come from a press.
    EXPECT_TRUE(f.app->run("edit.deselectAll", Json::object()));
  }
  static engine::Seams seams(const std::shared_ptr<std::vector<SeenEvent>>& seen) {
    engine::Seams s = engine::program_seams();
    // Replaces just the tool factory. The lambda holds its own reference to the list, so every
    // tool the session creates, under whatever id, records into the same one.
    s.create_tool = [seen](std::string_view id) -> std::unique_ptr<engine::Tool> {
      return std::make_unique<RecordingTool>(std::string(id), seen);
    };
    return s;
  }
  Json pointer(std::string_view params) { return f.control("ui.pointer", parse(params)).get(); }
  // Asks the document through its own command, giving a reading to hold against the one
  // "ui.pointer" reports.
  [[nodiscard]] Json selection() {
    const std::expected<Json, std::string> inspected = f.app->run("document.inspect", Json::object());
    EXPECT_TRUE(inspected);
    return inspected ? (*inspected)["selection"] : Json(nullptr);
  }

  // Must stay declared before `f`: members are built in declaration order, and building `f` passes
  // this list to `seams`.
  std::shared_ptr<std::vector<SeenEvent>> seen = std::make_shared<std::vector<SeenEvent>>();
  kit::AppFixture f;
};

TEST(Emulate, PointerEventsReachTheToolInOrderWithTheirReadings) {
  PointerFixture p;
  ASSERT_TRUE(p.selection()["items"].empty());
  // An event's `mods` replace the request's rather than add to them: the drag has alt without
  // shift. Coordinates are not carried over either, so the drag's missing y is 0, not -4. Clicks
  // are held to 1 through 255, turning 1000 into 255 and 0 into 1.
  const Json answer = p.pointer(R"({"mods": {"shift": true}, "events": [
      {"kind": "down", "x": 10.25, "y": -4},
      {"kind": "drag", "x": 12, "mods": {"alt": true}},
      {"kind": "up", "x": 12, "y": 3, "mods": {"alt": 1}},
      {"kind": "dblclick", "clicks": 1000},
      {"kind": "doubleclick", "clicks": 0, "mods": [false, true]},
      {"kind": "move", "clicks": 255, "x": "7", "mods": {"ctrl": true, "other": 3}}]})");
  const engine::Mods shift{.shift = true};
  const std::vector<SeenEvent> want{
      {engine::PointerPhase::down, {10.25, -4}, 1, shift},
      {engine::PointerPhase::drag, {12, 0}, 1, {.alt = true}},
      {engine::PointerPhase::up, {12, 3}, 1, shift},  // a wrongly typed member: the request's mods
      {engine::PointerPhase::double_click, {0, 0}, 255, shift},
      {engine::PointerPhase::double_click, {0, 0}, 1, {.alt = true}},  // the array form, in field order
      {engine::PointerPhase::hover, {0, 0}, 255, {.ctrl = true}},
  };
  EXPECT_EQ(*p.seen, want);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  // The last event has ctrl but not alt, hence the hand; the modifiers of the earlier drag would
  // have given the crosshair.
  EXPECT_EQ(answer["result"]["cursor"], "Hand") << "the cursor at the last event with its modifiers";
  EXPECT_EQ(answer["result"]["tool"], std::string(p.f.app->session.tool_id()));
  EXPECT_EQ(answer["result"]["selection"], p.selection()) << "the selection as the session has it";
  EXPECT_EQ(answer["result"]["selection"]["items"].size(), 2u) << "the press selected everything at once";
}

TEST(Emulate, PointerFailuresStopAtTheBadEventAndKeepTheEarlierOnes) {
  struct Row {
    std::string events;
    std::string error;
    std::size_t seen;
  };
  // Kinds are matched by exact case, unlike key names, and a missing or non-string kind is
  // reported as an empty name. In the second row the valid "up" after the bad event must not reach
  // the tool.
  const Row rows[] = {
      {R"([{"kind": "down"}, {"kind": "hover"}])", "unknown pointer kind `hover`", 1},
      {R"([{"kind": "down"}, {"x": 1}, {"kind": "up"}])", "unknown pointer kind ``", 1},
      {R"([{"kind": "Down"}])", "unknown pointer kind `Down`", 0},
      {R"([{"kind": 3}])", "unknown pointer kind ``", 0},
      {R"([{"kind": "down"}, {"kind": "up", "space": "screen"}])", "no canvas yet", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.events);
    PointerFixture p;
    EXPECT_EQ(p.pointer(R"({"events": )" + row.events + "}"), control::err(row.error));
    EXPECT_EQ(p.seen->size(), row.seen);
    // In these rows the only event seen is a press, so one recorded event means both frames are
    // selected and none means an empty selection.
    EXPECT_EQ(p.selection()["items"].size(), row.seen == 0 ? 0u : 2u) << "the press before the failure took effect";
  }
}

TEST(Emulate, PointerAnswersWithoutEventsAndRefusesAMissingList) {
  PointerFixture p;
  const Json answer = p.pointer(R"({"events": []})");
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  // With no event there is no position or modifiers to ask the tool's cursor for.
  EXPECT_EQ(answer["result"]["cursor"], nullptr);
  EXPECT_EQ(answer["result"]["selection"], p.selection());
  EXPECT_EQ(answer["result"]["tool"], std::string(p.f.app->session.tool_id()));
  // An empty list is a valid request, but a lone event object is not taken as a list of one.
  for (const char* params : {R"({})", R"({"events": {"kind": "down"}})", R"({"events": "down"})"})
    EXPECT_EQ(p.pointer(params), control::err("missing `events`")) << params;
  EXPECT_TRUE(p.seen->empty());
  EXPECT_TRUE(p.f.app->guarded_events.empty()) << "pointer events for the tool are never queued";
}

}  // namespace
}  // namespace vt::app_ui
