#pragma once
// A program session on one page holding a text frame, for the text family's tests.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine::cmd::text {

/// One page holding a text frame of `text`: that frame's story is `@s` and its id `@f` in the
/// scripts.
struct StoryStage {
  Session session{command_registry(), program_seams()};
  doc::ItemId frame;
  doc::StoryId story;
  explicit StoryStage(std::string_view text, geom::Point size = {200, 100}) {
    doc::Document d = kit::document("Story");
    std::tie(frame, story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, size, d.default_layer(), text, {});
    session.add_document(DocState(std::move(d)));
  }
  std::expected<void, std::string> operator()(std::string script) {
    for (auto [token, value] : {std::pair{std::string("@s"), story.value}, std::pair{std::string("@f"), frame.value}})
      for (std::size_t at = script.find(token); at != std::string::npos; at = script.find(token, at))
        script.replace(at, token.size(), std::to_string(value));
    return scenario::run(session, script);
  }
  [[nodiscard]] const doc::Story& text() const { return *session.active()->doc->story(story); }
  [[nodiscard]] DocState& state() { return *session.active(); }
  /// Changes the document outside any command, as a test sets up what it needs.
  template <class F>
  void change(F&& f) {
    doc::Document d = *state().doc;
    f(d);
    state().doc = base::Shared<doc::Document>(std::move(d));
  }
  void select(std::size_t anchor, std::size_t focus) {
    state().selection = doc::Selection::of_text(doc::TextSel{story, anchor, focus, frame, {}});
  }
};

/// A session on a `kit::TextDocument` of `text` (one story threaded through two frames) with the
/// selection `anchor`..`focus` in it, set in `frame_1` when `in_frame`.
struct ThreadedText {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  std::optional<doc::ItemId> frame;
  ThreadedText(std::string_view text, std::size_t anchor, std::optional<std::size_t> focus, bool in_frame) {
    kit::TextDocument t(text);
    story = t.story;
    if (in_frame) frame = t.frame_1;
    session.add_document(DocState(std::move(t.doc)));
    select(anchor, focus.value_or(anchor));
  }
  [[nodiscard]] const DocState& state() const { return *session.active(); }
  [[nodiscard]] const doc::Story& text() const { return *state().doc->story(story); }
  [[nodiscard]] const doc::TextSel& sel() const { return *state().selection.text; }
  void select(std::size_t anchor, std::size_t focus) {
    doc::TextSel t = doc::TextSel::caret(story, anchor);
    t.focus = focus;
    t.frame = frame;
    session.active()->selection = doc::Selection::of_text(t);
  }
};

}  // namespace vt::engine::cmd::text
