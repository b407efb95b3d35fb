#pragma once
// A program session on one page holding a text frame, for the text family's tests.

#include <string>
#include <string_view>
#include <utility>

#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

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

}  // namespace vt::engine::cmd::text
