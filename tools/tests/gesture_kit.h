#pragma once
// Driving tools headlessly, for the tests of every tool.
//
// - `Gesture` writes a pointer and key sequence in spread coordinates,
//   `down(x, y).drag(x, y).up(x, y).key(ToolKey::escape)`, and turns it into the canvas events a
//   tool receives, mapped with the layout's `to_canvas`.
// - `actions_json` writes an action list as JSON, for golden tables and readable failures:
//   [["begin", "Move"], ["preview", "transform.move", {"dx": 1}], ["commit"]].
// - `single_pages` makes documents of letter-sized single pages.
// - `ToolSession` runs gestures through a session's pointer and key entries at a zoom (the program's
//   tool seams filled in) and shows what they left: the document, its revision, the undo steps and
//   the interface requests.

#include "base/json.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tooling.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools::kit {

struct KeyStep {
  engine::ToolKey key;
  engine::Mods mods;
};
using Step = std::variant<engine::PointerEvent, KeyStep>;

class Gesture {
 public:
  /// Points are given in `spread`'s coordinates; a spread the layout lacks takes them as canvas points.
  explicit Gesture(CanvasLayout layout, doc::SpreadRef spread = doc::SpreadRef::doc_spread(0))
      : layout_(std::move(layout)), spread_(spread) {}

  /// The modifiers of the steps that follow.
  Gesture& with(engine::Mods mods) {
    mods_ = mods;
    return *this;
  }
  Gesture& down(double x, double y, std::uint8_t clicks = 1) { return pointer(engine::PointerPhase::down, x, y, clicks); }
  Gesture& drag(double x, double y) { return pointer(engine::PointerPhase::drag, x, y, 0); }
  Gesture& up(double x, double y) { return pointer(engine::PointerPhase::up, x, y, 0); }
  Gesture& hover(double x, double y) { return pointer(engine::PointerPhase::hover, x, y, 0); }
  Gesture& double_click(double x, double y) { return pointer(engine::PointerPhase::double_click, x, y, 2); }
  Gesture& key(engine::ToolKey key) {
    steps_.emplace_back(KeyStep{key, mods_});
    return *this;
  }

  [[nodiscard]] const std::vector<Step>& steps() const noexcept { return steps_; }

  /// Every step straight to the tool with the one context, without a session: the actions of all
  /// steps in order.
  [[nodiscard]] engine::Actions feed(engine::Tool& tool, const engine::ToolContext& ctx) const {
    engine::Actions all;
    for (const Step& step : steps_) {
      engine::Actions some = std::holds_alternative<engine::PointerEvent>(step)
                                 ? tool.pointer(ctx, std::get<engine::PointerEvent>(step))
                                 : tool.key(ctx, std::get<KeyStep>(step).key, std::get<KeyStep>(step).mods);
      for (engine::Action& a : some) all.push_back(std::move(a));
    }
    return all;
  }

 private:
  Gesture& pointer(engine::PointerPhase phase, double x, double y, std::uint8_t clicks) {
    engine::PointerEvent e;
    e.pos = layout_.to_canvas(spread_, {x, y});
    e.clicks = clicks;
    e.phase = phase;
    e.mods = mods_;
    steps_.emplace_back(e);
    return *this;
  }

  CanvasLayout layout_;
  doc::SpreadRef spread_;
  engine::Mods mods_;
  std::vector<Step> steps_;
};

// [SECTION] Actions as JSON

[[nodiscard]] inline base::json::Value action_json(const engine::Action& action) {
  using base::json::Value;
  return std::visit(
      [](const auto& a) -> Value {
        namespace act = engine::action;
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, act::Begin>) return Value::array({"begin", a.label});
        else if constexpr (std::is_same_v<A, act::Preview>) return Value::array({"preview", a.command, *a.params});
        else if constexpr (std::is_same_v<A, act::Commit>) return Value::array({"commit"});
        else if constexpr (std::is_same_v<A, act::Cancel>) return Value::array({"cancel"});
        else if constexpr (std::is_same_v<A, act::Execute>) return Value::array({"execute", a.command, *a.params});
        else if constexpr (std::is_same_v<A, act::Dialog>) return Value::array({"dialog", a.name, *a.params});
        else if constexpr (std::is_same_v<A, act::SetTool>) return Value::array({"setTool", a.tool});
        else if constexpr (std::is_same_v<A, act::View>) return Value::array({"view", *a.params});
        else return Value::array({"handled"});
      },
      action);
}

[[nodiscard]] inline base::json::Value actions_json(const engine::Actions& actions) {
  base::json::Value out = base::json::Value::array();
  for (const engine::Action& a : actions) out.push_back(action_json(a));
  return out;
}

// [SECTION] Documents

/// `n` single pages of the size, one spread each.
[[nodiscard]] inline doc::Document single_pages(std::size_t n, double width = 612.0, double height = 792.0) {
  doc::PageRules rules = doc::page_kit::k_single;
  rules.page_width = width;
  rules.page_height = height;
  return doc::page_kit::pages(n, rules);
}

// [SECTION] A session to run gestures in

/// The program's tool seams over the engine's defaults.
[[nodiscard]] inline engine::Seams tool_seams() {
  engine::Seams seams = engine::default_seams();
  fill_tool_seams(seams);
  return seams;
}

class ToolSession {
 public:
  explicit ToolSession(const engine::Registry& registry = engine::core_registry(), engine::Seams seams = tool_seams())
      : session(registry, std::move(seams)) {}

  engine::Session session;
  /// Screen pixels per canvas point of the view the events come from.
  double zoom = 1.0;

  /// Opens the document, active, with the selection.
  engine::DocState& open(doc::Document document, doc::Selection selection = {}) {
    engine::DocState state(std::move(document));
    state.selection = std::move(selection);
    session.add_document(std::move(state));
    return *session.active();
  }

  /// The view's snapping switches; the engine's defaults unless a test sets them.
  engine::SnapView snap;

  [[nodiscard]] engine::ViewInfo view() const {
    engine::ViewInfo v = engine::ViewInfo::at_zoom(zoom);
    v.snap = snap;
    return v;
  }
  /// The context a tool would be given now; the test fails without an active document.
  [[nodiscard]] engine::ToolContext context() const {
    std::optional<engine::ToolContext> c = session.tool_context(view());
    if (!c) throw std::logic_error("no active document");
    return std::move(*c);
  }
  /// A gesture in the coordinates of the active document's spread.
  [[nodiscard]] Gesture gesture(doc::SpreadRef spread = doc::SpreadRef::doc_spread(0)) const {
    return Gesture(layout_of(context()), spread);
  }

  /// Each step through `Session::pointer` or `Session::tool_key`: per step, empty on success, else
  /// the error's text.
  std::vector<std::string> run(const Gesture& gesture) {
    std::vector<std::string> outcomes;
    for (const Step& step : gesture.steps()) {
      std::string text;
      if (const auto* e = std::get_if<engine::PointerEvent>(&step)) {
        if (engine::Outcome r = session.pointer(*e, view()); !r) text = r.error().text();
      } else {
        const KeyStep& k = std::get<KeyStep>(step);
        if (auto r = session.tool_key(k.key, k.mods, view()); !r) text = r.error().text();
      }
      outcomes.push_back(std::move(text));
    }
    return outcomes;
  }

  [[nodiscard]] const engine::DocState& state() const {
    const engine::DocState* s = session.active();
    if (!s) throw std::logic_error("no active document");
    return *s;
  }
  [[nodiscard]] const base::Shared<doc::Document>& document() const { return state().doc; }
  [[nodiscard]] std::uint64_t revision() const { return state().revision; }
  /// The labels of the undo steps, oldest first.
  [[nodiscard]] std::vector<std::string> undo_labels() const {
    std::vector<std::string> labels;
    const engine::StepList& undo = state().history.undo;
    for (std::size_t k = 0; k < undo.size(); ++k) labels.push_back(undo[k].label);
    return labels;
  }
  /// The interface requests queued so far, taken as the interface takes them.
  std::vector<engine::UiRequest> take_ui_requests() { return std::exchange(session.ui_requests, {}); }
};

}  // namespace vt::tools::kit
