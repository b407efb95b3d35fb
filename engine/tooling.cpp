// The tool bridge: tool contexts, pointer and key events, tool switching, the actions tools return
// and the interaction life cycle. Every entry point re-reads the tool and the document state after
// running actions, which may have replaced either.

#include "base/json.h"

#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

constexpr std::string_view k_log_target = "vellumtrove_engine::tooling";

bool is_press(PointerPhase phase) { return phase == PointerPhase::down || phase == PointerPhase::double_click; }

/// Puts the state back as the interaction found it.
void restore_start(DocState& state, const Interaction& interaction) {
  state.doc = interaction.doc;
  state.selection = interaction.selection;
  state.revision = interaction.revision;
}

/// Counts one level of a nested run for as long as it lives.
class Depth {
 public:
  explicit Depth(unsigned& count) : count_(count) { ++count_; }
  ~Depth() { --count_; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;

 private:
  unsigned& count_;
};

}  // namespace

std::unique_ptr<Tool> Session::make_tool(std::string_view id) const {
  std::unique_ptr<Tool> made = seams_.create_tool(id);
  return made ? std::move(made) : create(id);
}

void Session::remake_tool() {
  // The id lives in the tool that is about to go.
  const std::string id(tool->id());
  tool = make_tool(id);
}

std::optional<ToolContext> Session::tool_context(const ViewInfo& view) const {
  const DocState* state = active();
  if (!state) return std::nullopt;
  // Built in place: a default context holds a default document, which costs more to make and
  // drop than the rest of a tool call.
  return ToolContext{
      // fmax, unlike std::max, turns not-a-number into the floor.
      .zoom = std::fmax(view.zoom, k_min_tool_zoom),
      .layer = state->active_layer,
      .document = state->doc,
      .selection = state->selection,
      .cache = cache,
      .layout = seams_.canvas_layout(state->doc, state->show_parents),
      .snap = view.snap,
      .unit = view.units,
      .stroke = view.stroke_active,
  };
}

std::optional<std::string_view> Session::borrowed_selection_tool() const {
  const std::string_view current = tool->id();
  for (std::string_view own : {"hand", "zoom", "placeGun", "selection", "directSelection"})
    if (current == own) return std::nullopt;
  return last_selection_tool;
}

Outcome Session::pointer(const PointerEvent& event, const ViewInfo& view) {
  finish_pending();
  // 1.
  if (is_press(event.phase)) {
    if (Outcome ended = seams_.end_composition(*this); !ended) return ended;
    if (event.mods.cmd && !borrowed_tool && !tool->busy())
      if (const std::optional<std::string_view> id = borrowed_selection_tool()) borrowed_tool = make_tool(*id);
  }
  // 2., 3.
  Actions actions = with_ctx(view, [&](const ToolContext& c) { return gesture_tool().pointer(c, event); })
                        .value_or(Actions{});
  const Outcome outcome = run_actions(std::move(actions));
  // 4. The actions may have switched tools, which drops the borrowed one: look again.
  if (event.phase == PointerPhase::up && borrowed_tool && !borrowed_tool->busy()) borrowed_tool.reset();
  // 5.
  return outcome;
}

Outcome Session::pointer_with_tool(Tool& own_tool, const PointerEvent& event, const ViewInfo& view) {
  finish_pending();
  Actions actions = with_ctx(view, [&](const ToolContext& c) { return own_tool.pointer(c, event); }).value_or(Actions{});
  return run_actions(std::move(actions));
}

std::expected<bool, EngineError> Session::tool_key(ToolKey key, Mods mods, const ViewInfo& view) {
  finish_pending();
  if (tool->composing()) return true;
  std::optional<Actions> actions = with_ctx(view, [&](const ToolContext& c) { return gesture_tool().key(c, key, mods); });
  if (!actions) return false;
  const bool any = !actions->empty();
  if (Outcome ran = run_actions(std::move(*actions)); !ran) return std::unexpected(std::move(ran.error()));
  return any;
}

void Session::set_tool(std::string_view id) {
  finish_pending();
  // 1.
  if (id == tool->id()) return;
  // The id may point into the tool this call replaces.
  const std::string wanted(id);
  // 2.
  if (Outcome ended = seams_.end_composition(*this); !ended)
    base::log(base::LogLevel::warn, k_log_target, fmt::format("ending the IME composition: {}", ended.error().text()));
  // 3. The tool going away owns the gesture its actions opened: left open, its last preview would
  // stay installed with no undo step, and the next Begin would adopt it as its starting point.
  if (const DocState* state = active(); state && state->interaction && state->interaction->gesture)
    cancel_interaction();
  tool = make_tool(wanted);
  borrowed_tool.reset();
  // 4. Kept as the static text, never as a view into a tool object.
  if (tool->id() == "selection") last_selection_tool = "selection";
  if (tool->id() == "directSelection") last_selection_tool = "directSelection";
  // 5.
  if (wanted != "placeGun") place_load.reset();
  // 6.
  if (wanted == "type") return;
  DocState* state = active();
  if (!state || !state->selection.text) return;
  const doc::TextSel text = *state->selection.text;
  state->selection.text.reset();
  std::optional<doc::ItemId> frame = text.frame;
  if (!frame) {
    const doc::Story* story = state->doc->story(text.story);
    if (!story || story->frames.empty()) return;
    frame = story->frames.front();
  }
  state->selection.items = {*frame};
  state->selection.cells.reset();
}

Outcome Session::run_actions(Actions actions) {
  finish_pending();
  const Depth depth(running_actions_);
  for (Action& action : actions) {
    Outcome step = std::visit(
        [&](auto& a) -> Outcome {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, action::Begin>) {
            Outcome begun = begin_interaction(a.label);
            if (begun) active()->interaction->gesture = true;
            return begun;
          } else if constexpr (std::is_same_v<A, action::Preview>) {
            return preview(a.command, *a.params);
          } else if constexpr (std::is_same_v<A, action::Commit>) {
            return commit_interaction();
          } else if constexpr (std::is_same_v<A, action::Cancel>) {
            cancel_interaction();
            return {};
          } else if constexpr (std::is_same_v<A, action::Execute>) {
            if (CmdResult r = execute(a.command, *a.params); !r) return std::unexpected(std::move(r.error()));
            return {};
          } else if constexpr (std::is_same_v<A, action::Dialog>) {
            ui_requests.emplace_back(ui_request::OpenDialog{std::move(a.name), std::move(a.params)});
            return {};
          } else if constexpr (std::is_same_v<A, action::SetTool>) {
            set_tool(a.tool);
            return {};
          } else if constexpr (std::is_same_v<A, action::View>) {
            ui_requests.emplace_back(ui_request::View{std::move(a.params)});
            return {};
          } else {
            static_assert(std::is_same_v<A, action::Handled>);
            return {};
          }
        },
        action);
    if (!step) return step;
  }
  return {};
}

// [SECTION] Interactions

Outcome Session::begin_interaction(std::string_view label) {
  finish_pending();
  DocState* state = active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  state->interaction = Interaction{state->selection, std::string(label), std::nullopt, state->doc, state->revision};
  return {};
}

Outcome Session::preview(std::string_view id, const base::json::Value& params) {
  finish_pending();
  DocState* state = active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->interaction) return std::unexpected(EngineError::message("no interaction"));
  // 1. The revision goes back with the value: a preview that installs nothing must not leave the
  // previous preview's revision on the starting value, or caches keyed by revision show stale text.
  restore_start(*state, *state->interaction);
  // 2.
  const std::size_t logged = command_log.size();
  CmdResult result = [&] {
    const Depth depth(previewing_);
    return guarded(id, params);
  }();
  // 3. The command may have closed or switched documents.
  if (DocState* now = active(); now && now->interaction)
    now->interaction->preview = CommandCall{std::string(id), params};
  // 4.
  if (!result) return std::unexpected(std::move(result.error()));
  if (command_log.size() > logged && command_log.back().id == id) command_log.pop_back();
  return {};
}

Outcome Session::commit_interaction() {
  finish_pending();
  DocState* state = active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->interaction) return {};
  Interaction interaction = std::move(*state->interaction);
  state->interaction.reset();
  // 1.
  if (!state->doc.same_object(interaction.doc))
    push_undo(*state, HistoryEntry{std::move(interaction.selection), std::move(interaction.label), interaction.doc});
  // 2.
  if (interaction.preview) command_log.push_back(std::move(*interaction.preview));
  // 3.
  transform_again.during_interaction = false;
  return {};
}

void Session::cancel_interaction() {
  finish_pending();
  DocState* state = active();
  if (!state || !state->interaction) return;
  const Interaction interaction = std::move(*state->interaction);
  state->interaction.reset();
  restore_start(*state, interaction);
  if (transform_again.during_interaction) {
    if (!transform_again.commands.empty()) transform_again.commands.pop_back();
    transform_again.during_interaction = false;
  }
}

void Session::commit_for_outside_edit() {
  finish_pending();
  const DocState* state = std::as_const(*this).active();
  if (!state || !state->interaction || previewing_ > 0 || (running_actions_ > 0 && state->interaction->gesture)) return;
  (void)commit_interaction();
}

void Session::cancel_interaction_of(std::uint64_t uid) {
  finish_pending();
  if (const DocState* current = std::as_const(*this).active(); current && current->uid == uid)
    return cancel_interaction();
  const std::optional<std::size_t> index = index_of_uid(uid);
  if (!index) return;
  if (!documents_[*index]->interaction) return;
  DocState& state = *touch(documents_[*index].get());
  const Interaction interaction = std::move(*state.interaction);
  state.interaction.reset();
  restore_start(state, interaction);
}

// [SECTION] Queries

Cursor Session::cursor(geom::Point at, Mods mods, const ViewInfo& view) {
  return with_ctx(view,
                  [&](const ToolContext& c) {
                    if (mods.cmd && !borrowed_tool && !tool->busy())
                      if (const std::optional<std::string_view> id = borrowed_selection_tool())
                        return make_tool(*id)->cursor(c, at, mods);
                    return gesture_tool().cursor(c, at, mods);
                  })
      .value_or(Cursor::arrow);
}

std::vector<Overlay> Session::overlays(const ViewInfo& view) {
  return with_ctx(view, [&](const ToolContext& c) { return gesture_tool().overlays(c); }).value_or(std::vector<Overlay>{});
}

std::shared_ptr<const CanvasLayout> Session::layout() const {
  const DocState* state = active();
  if (!state) return nullptr;
  return seams_.canvas_layout(state->doc, state->show_parents);
}

std::vector<geom::Point> Session::content_grabbers(std::optional<geom::Point> at, const ViewInfo& view) const {
  if (tool->id() != "selection") return {};
  return with_ctx(view, [&](const ToolContext& c) { return seams_.content_grabbers(c, at); })
      .value_or(std::vector<geom::Point>{});
}

bool Session::wants_text() {
  return with_ctx(ViewInfo::at_zoom(1.0), [&](const ToolContext& c) { return gesture_tool().wants_text(c); })
      .value_or(false);
}

std::optional<CaretLine> Session::tool_ime_caret(const ViewInfo& view) {
  return with_ctx(view, [&](const ToolContext& c) { return tool->ime_caret(c); }).value_or(std::nullopt);
}

}  // namespace vt::engine
