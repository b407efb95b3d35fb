#pragma once
// Scripted tools and a small text-and-transform family for the tool bridge's tests. A scripted
// tool answers from hooks the test sets, reports the busy and composing flags the test sets, and
// records every call with a copy of its context; each object made gets a state of its own, copied
// from its id's script, so a tool made afresh starts idle.

#include "base/json.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::kit {

struct ToolState;

struct ToolScript {
  bool busy = false;
  bool composing = false;
  bool wants_text = false;
  Cursor cursor = Cursor::crosshair;
  std::function<Actions(ToolState&, const PointerEvent&)> on_pointer;
  std::function<Actions(ToolState&, ToolKey)> on_key;
  std::function<Actions(ToolState&, std::string_view, PreeditRange)> on_preedit;
  std::function<Actions(ToolState&, std::string_view)> on_commit;
  std::function<Actions(ToolState&)> on_end;
};

/// One tool object's flags and what it was asked.
struct ToolState : ToolScript {
  std::string id;
  /// "pointer", "key", "overlays", "cursor", "wants_text", "preedit:<text>", "commit:<text>", "end",
  /// "caret", in order.
  std::vector<std::string> calls;
  std::vector<ToolContext> contexts;
  /// False once the object is destroyed.
  bool alive = true;
};

class ScriptedTool final : public Tool {
 public:
  explicit ScriptedTool(std::shared_ptr<ToolState> state) : s_(std::move(state)) {}
  ~ScriptedTool() override { s_->alive = false; }

  std::string_view id() const override { return s_->id; }
  Actions pointer(const ToolContext& c, const PointerEvent& e) override {
    seen("pointer", c);
    return s_->on_pointer ? s_->on_pointer(*s_, e) : Actions{};
  }
  Actions key(const ToolContext& c, ToolKey k, Mods) override {
    seen("key", c);
    return s_->on_key ? s_->on_key(*s_, k) : Actions{};
  }
  std::vector<Overlay> overlays(const ToolContext& c) override {
    seen("overlays", c);
    return {overlay::Marquee{}};
  }
  Cursor cursor(const ToolContext& c, geom::Point, Mods) override {
    seen("cursor", c);
    return s_->cursor;
  }
  bool busy() const override { return s_->busy; }
  bool wants_text(const ToolContext& c) override {
    seen("wants_text", c);
    return s_->wants_text;
  }
  Actions ime_preedit(const ToolContext& c, std::string_view text, PreeditRange range) override {
    seen("preedit:" + std::string(text), c);
    return s_->on_preedit ? s_->on_preedit(*s_, text, range) : Actions{};
  }
  Actions ime_commit(const ToolContext& c, std::string_view text) override {
    seen("commit:" + std::string(text), c);
    return s_->on_commit ? s_->on_commit(*s_, text) : Actions{};
  }
  Actions ime_end(const ToolContext& c) override {
    seen("end", c);
    return s_->on_end ? s_->on_end(*s_) : Actions{};
  }
  bool composing() const override { return s_->composing; }
  std::optional<CaretLine> ime_caret(const ToolContext& c) override {
    seen("caret", c);
    return CaretLine{{1.0, 2.0}, {1.0, 12.0}};
  }

 private:
  void seen(std::string call, const ToolContext& c) {
    s_->calls.push_back(std::move(call));
    s_->contexts.push_back(c);
  }
  std::shared_ptr<ToolState> s_;
};

/// The tools seam's factory: ids with a script give scripted tools, others the catalogue's.
struct ScriptedTools {
  std::map<std::string, ToolScript, std::less<>> scripts;
  std::vector<std::shared_ptr<ToolState>> made;

  /// The newest object made for the id.
  [[nodiscard]] ToolState& last(std::string_view id) const {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if ((*it)->id == id) return **it;
    throw std::logic_error("no tool of this id was made");
  }
  [[nodiscard]] std::size_t count(std::string_view id) const {
    return static_cast<std::size_t>(std::ranges::count_if(made, [&](const auto& s) { return s->id == id; }));
  }
};

/// The recording seams with the scripted tools and, when given, a canvas layout maker.
inline Seams scripted_seams(const std::shared_ptr<ScriptedTools>& tools, const std::shared_ptr<Calls>& calls) {
  Seams s = recording_seams(calls);
  // The real bridge: the recording seam only counts.
  s.end_composition = [calls](Session& session) {
    ++calls->end_composition;
    return session.end_composition();
  };
  s.create_tool = [tools](std::string_view id) -> std::unique_ptr<Tool> {
    const auto script = tools->scripts.find(id);
    if (script == tools->scripts.end()) return create(id);
    auto state = std::make_shared<ToolState>();
    static_cast<ToolScript&>(*state) = script->second;
    state->id = std::string(id);
    tools->made.push_back(state);
    return std::make_unique<ScriptedTool>(state);
  };
  return s;
}

// [SECTION] The fake family

using base::json::Value;

inline std::uint64_t count_param(const Value& params, std::string_view key) {
  const auto it = params.find(key);
  return it != params.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

/// Replaces the text selection's range with "text" and puts the caret after it.
inline CmdResult fake_insert(Session& s, const Value& params) {
  return s.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    if (!sel.text) return std::unexpected(EngineError::not_available("text.insert", "no text selection"));
    doc::Story* story = d.text_story_mut(sel.text->story, sel.text->cell);
    if (!story) return std::unexpected(EngineError::message("no story"));
    const std::string text = params.value("text", std::string());
    const auto [low, high] = sel.text->range();
    story->replace(low, high, text);
    sel.text->anchor = sel.text->focus = low + text.size();
    return cmd::ok();
  });
}

/// Deletes the ranges `ime_delete_ranges` gives around the selection and types "commit" over it.
inline CmdResult fake_delete_surrounding(Session& s, const Value& params) {
  return s.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    if (!sel.text) return std::unexpected(EngineError::not_available("text.deleteSurrounding", "no text selection"));
    doc::Story* story = d.text_story_mut(sel.text->story, sel.text->cell);
    if (!story) return std::unexpected(EngineError::message("no story"));
    const std::string text = story->text();
    const auto ranges = ime_delete_ranges(text, sel.text->anchor, sel.text->focus, count_param(params, "before"),
                                          count_param(params, "after"), params.value("bytes", false));
    if (!ranges) return std::unexpected(EngineError::message("the IME text selection is not on character boundaries"));
    const auto [front, behind] = *ranges;
    const std::string commit = params.value("commit", std::string());
    story->delete_range(behind.start, behind.end);
    if (params.contains("commit")) story->replace(front.end, behind.start, commit);
    story->delete_range(front.start, front.end);
    const std::size_t cut = front.end - front.start;
    if (params.contains("commit")) {
      sel.text->anchor = sel.text->focus = front.start + commit.size();
    } else {
      sel.text->anchor -= cut;
      sel.text->focus -= cut;
    }
    return Value{{"deletedBefore", {front.start, front.end}},
                 {"deletedAfter", {behind.start, behind.end}},
                 {"lengthBefore", text.size()},
                 {"lengthAfter", story->len()},
                 {"anchor", sel.text->anchor},
                 {"focus", sel.text->focus}};
  });
}

/// Moves the selected items right by "dx"; 0 changes nothing, a value that is not a number fails.
inline CmdResult fake_move(Session& s, const Value& params) {
  const auto dx = params.find("dx");
  if (dx != params.end() && !dx->is_number())
    return std::unexpected(EngineError::invalid_params("transform.move", "dx must be a number"));
  const double by = dx != params.end() ? dx->get<double>() : 0.0;
  if (by == 0.0) return cmd::ok();
  return s.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    for (doc::ItemId id : sel.items)
      if (auto item = d.item_mut(id)) item->xf = item->xf.then_translate({by, 0.0});
    return cmd::ok();
  });
}

inline const Registry& tooling_registry() {
  static const Registry r(std::vector<CommandSpec>{
      {.id = "text.insert", .label = "Type", .params = "{text}", .available = cmd::has_doc, .run = fake_insert,
       .acts = true, .edits = true},
      {.id = "text.deleteSurrounding", .label = "Delete", .params = "{before?, after?, bytes?, commit?}",
       .available = cmd::has_doc, .run = fake_delete_surrounding, .acts = true, .edits = true},
      {.id = "transform.move", .label = "Move", .params = "{ids?, dx?}", .available = cmd::has_doc, .run = fake_move,
       .acts = true, .edits = true},
      {.id = "doc.close", .label = "Close", .params = "{}", .available = cmd::has_doc,
       .run = [](Session& s, const Value&) {
         s.close_document(*s.active_index());
         return cmd::ok();
       },
       .acts = true},
  });
  return r;
}

/// A page with two boxes and a story threaded through two text frames.
struct TextDocument {
  doc::Document doc = document("T", 1);
  doc::ItemId box_a = doc::page_kit::put(doc, 0, 0.0, 10.0);
  doc::ItemId box_b = doc::page_kit::put(doc, 0, 20.0, 30.0);
  doc::ItemId frame_1 = doc::page_kit::put(doc, 0, 40.0, 50.0);
  doc::ItemId frame_2 = doc::page_kit::put(doc, 0, 60.0, 70.0);
  doc::StoryId story;

  explicit TextDocument(std::string_view text) {
    story = *doc::give_empty_story(doc, frame_1);
    doc.story_mut(story)->insert(0, text);
    if (!doc::thread(doc, frame_1, frame_2)) throw std::logic_error("the two frames would not thread");
  }
};

}  // namespace vt::engine::kit
