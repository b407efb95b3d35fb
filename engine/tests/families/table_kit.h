#pragma once
// Sessions for the table command tests: the registry with the table family in its place, and a
// page with one text frame flowing a story.

#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "doc/table_grid.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine::table_kit {

/// The program's registry, the table family in its place.
inline const Registry& registry() { return command_registry(); }

/// A scenario run (`Desk::operator()`) that must succeed; its message names the broken step.
#define ASSERT_RAN(run)                                 \
  do {                                                  \
    const auto ran_ = (run);                            \
    ASSERT_TRUE(ran_.has_value()) << ran_.error();      \
  } while (0)

/// A command's failure text, or "(succeeded)".
inline std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

/// One page holding a 200 × 100 pt text frame of one column flowing `text` (frame and story ids
/// in `frame` and `story`).
struct Desk {
  Session session{registry()};
  doc::ItemId frame;
  doc::StoryId story;

  explicit Desk(std::string_view text) {
    doc::Document d = layout_kit::pages(1);
    d.settings.page_width = 400;
    d.swatches_mut() = color::default_swatches();
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {200, 100}, d.default_layer(), text,
                                 doc::ParaFormat{});
    VT_CHECK(made.has_value(), "the desk's text frame could not be made");
    frame = made->first;
    story = made->second;
    session.add_document(DocState(std::move(d)));
  }
  std::expected<void, std::string> operator()(std::string_view script) { return scenario::run(session, script); }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] DocState& state() { return *session.active(); }
  [[nodiscard]] doc::Story& story_mut() { return *state().doc.make_mut().story_mut(story); }
  [[nodiscard]] const doc::Story& text() const { return *doc().story(story); }
  void select(std::size_t anchor, std::size_t focus, std::optional<doc::CellAddr> cell = {}) {
    state().selection = doc::Selection::of_text(doc::TextSel{story, anchor, focus, frame, cell});
  }
  void caret(std::size_t at) { select(at, at); }
  /// "table.get" of the table; throws when it fails.
  base::json::Value get(std::uint64_t table) {
    return session.execute("table.get", base::json::Value{{"table", table}}).value();
  }
};

/// A table of `rows` × `cols` in the story "ab\ncd" (its second paragraph), the caret in its first
/// cell; `run` names the table in the parameters.
struct GridDesk : Desk {
  std::uint64_t key = 0;
  explicit GridDesk(std::size_t rows = 4, std::size_t cols = 4) : Desk("ab\ncd") {
    caret(3);
    key = (*session.execute("table.insert", base::json::Value{{"rows", rows}, {"cols", cols}}))["table"]
              .get<std::uint64_t>();
  }
  [[nodiscard]] const doc::Table& t() const { return *text().tables.at(key); }
  doc::Table& t_mut() { return *story_mut().table_mut(key); }
  CmdResult run(std::string_view id, base::json::Value params) {
    params["table"] = key;
    return session.execute(id, params);
  }
  /// A scenario in which "@T" stands for the table's key.
  std::expected<void, std::string> operator()(std::string_view script) {
    std::string text(script);
    for (std::size_t at = 0; (at = text.find("@T", at)) != std::string::npos;) text.replace(at, 2, std::to_string(key));
    return Desk::operator()(text);
  }
};

}  // namespace vt::engine::table_kit
