// Every refusal of character and paragraph formatting, story options and direction and the
// selection query, in one table: each refused in its order, changing neither the document nor the
// pending typing format.

#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "color/swatch.h"
#include "compose/grep.h"
#include "doc/document.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {
using kit::json_of;

// How the session stands when a row runs. The switch in the test body turns each case into a
// selection, except `no_document`, which is run in a separate session. `footnote_gone` puts the
// caret in footnote 77 of a story that has no notes, and `unknown_family` also edits the document
// first.
enum class Setup { no_document, caret, range, picture, nothing_selected, footnote_gone, unknown_family };

// One row: `params` is JSON text parsed at run time, and `error` is the whole message, prefix
// included, because it is compared for equality. A change of wording in a command therefore has to
// be made here too.
struct Refusal {
  Setup setup;
  std::string id;
  std::string params;
  std::string error;
};

// Asks the attribute setter itself for its message, so the rows check that the command passes it
// on behind its own prefix without pinning the setter's wording. The error is read
// unconditionally, so `key` and `v` must be a pair that the setter refuses.
std::string char_key_error(std::string_view key, const base::json::Value& v) {
  doc::CharAttrs a;
  return a.set_json(key, v).error().message;
}

// The same for paragraph keys, applied over default paragraph properties. The value must be one
// that is refused here too.
std::string para_key_error(std::string_view key, const base::json::Value& v) {
  doc::ParaAttrs a;
  return a.set_json_over(key, v, doc::ParaProps{}).error().message;
}

TEST(TextRefusals, EachInItsOrderChangingNothing) {
  // Seven bytes, so the caret at 2 is inside "abc", the range 0 to 3 is that whole word, and the
  // unknown font family below covers 0 to 7, the entire story.
  StoryStage stage("abc def");
  doc::ItemId picture, orphan;
  doc::StoryId orphan_story;
  stage.change([&](doc::Document& d) {
    // The row asking for `black` expects the hint `[Black]`, so that swatch must exist. It is
    // added only when absent, which avoids a second entry of the same name.
    if (!d.swatch("[Black]")) d.swatches_mut().push_back(color::Swatch::color("[Black]", color::Color::gray(1.0f)));
    doc::Item box = doc::page_kit::box(d, 60, 80);
    picture = box.id;
    d.spread_mut(0).items.emplace_back(std::move(box));
    // The box was put straight into the spread's item list, so the index is dropped before items
    // are looked up again.
    d.forget_item_index();
    // Makes a frame that outlives its story: the story is erased below while the frame stays on
    // the spread. Naming this frame passes the frame lookup and then fails on the story, a
    // different refusal from the picture's "holds no text".
    std::tie(orphan, orphan_story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {50, 250}, d.default_layer(), "gone", {});
    d.stories.make_mut().erase(orphan_story);
  });
  // Taken once the picture and the orphan frame are in place, since every row with a document
  // starts from this state.
  const auto base = stage.state().doc;
  const std::string s = std::to_string(stage.story.value);
  const std::string invalid = "invalid parameters for `";
  // A command that the session's state rules out answers in this form, while bad parameters answer
  // with the `invalid` prefix.
  const auto unavailable = [](std::string_view id, std::string_view why) {
    return fmt::format("command `{}` is not available right now: {}", id, why);
  };
  // An unclosed group does not compile, so this yields the pattern compiler's own message for the
  // `grepStyles` row.
  const std::string grep_error = compose::grep::Grep::create("(", {}).error().text();
  // Rows with several faults fix which one is reported. With `zzz` and `aaa` both unknown, `aaa`
  // is named although it is written second. An unknown `zzz` is reported before a size of 5000,
  // and a size of 2000 before a missing swatch. Story options go through the margin, its size,
  // "nothing to set", the story and then the frame. `type.align` forwards its work, so its refusal
  // names `type.para`.
  const Refusal table[] = {
      // Character formatting.
      {Setup::no_document, "type.char", R"({"size": 12})", unavailable("type.char", "no document open")},
      {Setup::picture, "type.char", R"({"size": 12})", unavailable("type.char", "select text or a text frame")},
      {Setup::range, "type.char", R"({"zzz": 1, "aaa": 1})",
       invalid + "type.char`: " + char_key_error("aaa", 1)},
      {Setup::range, "type.char", R"({"attrs": {"zzz": 1, "size": 5000}})",
       invalid + "type.char`: " + char_key_error("zzz", 1)},
      {Setup::range, "type.char", R"({"attrs": {"size": 0.05}})", invalid + "type.char`: size 0.05: 0.1 to 1296 pt"},
      {Setup::caret, "type.char", R"({"size": 1296.5})", invalid + "type.char`: size 1296.5: 0.1 to 1296 pt"},
      {Setup::range, "type.char", R"({"size": 2000, "fill": "Nope"})", invalid + "type.char`: size 2000: 0.1 to 1296 pt"},
      {Setup::range, "type.char", R"({"fill": "black"})",
       invalid + "type.char`: fill: no swatch named `black` (did you mean `[Black]`?); create one with "
                 "`swatch.create` and use its returned name"},
      {Setup::caret, "type.char", R"({"fill": "Nope"})",
       invalid + "type.char`: fill: no swatch named `Nope`; create one with `swatch.create` and use its returned "
                 "name"},
      {Setup::no_document, "type.bold", R"({})", unavailable("type.bold", "no document open")},
      {Setup::unknown_family, "type.bold", R"({})", invalid + "type.bold`: No Such Family has no style for that"},
      {Setup::unknown_family, "type.italic", R"({"on": true})",
       invalid + "type.italic`: No Such Family has no style for that"},
      {Setup::range, "type.bold", R"({"on": false})", invalid + "type.bold`: nothing to change"},
      {Setup::range, "type.italic", R"({"on": false})", invalid + "type.italic`: nothing to change"},
      // Paragraph formatting.
      {Setup::no_document, "type.para", R"({})", unavailable("type.para", "no document open")},
      {Setup::picture, "type.alignLeft", R"({})", unavailable("type.alignLeft", "select text or a text frame")},
      {Setup::range, "type.para", R"({"attrs": {"zzz": 1, "align": 4}})",
       invalid + "type.para`: " + para_key_error("align", 4)},
      {Setup::caret, "type.align", R"({"align": 3})", invalid + "type.para`: " + para_key_error("align", 3)},
      {Setup::range, "type.para", R"({"ruleAbove": 2})", invalid + "type.para`: " + para_key_error("ruleAbove", 2)},
      {Setup::range, "type.para", R"({"grepStyles": [{"style": "B", "pattern": "("}]})",
       invalid + "type.para`: " + grep_error + R"( (pattern "("))"},
      {Setup::caret, "type.rotateRoman", R"({"on": "yes"})", invalid + "type.rotateRoman`: `on` must be true or false"},
      {Setup::caret, "type.romanWordBreak", R"({"on": 1})", invalid + "type.romanWordBreak`: `on` must be true or false"},
      // Story options, in their order.
      {Setup::no_document, "story.options", R"({"opticalMargin": true})", unavailable("story.options", "no document open")},
      {Setup::caret, "story.options", R"({"opticalMargin": 1, "opticalMarginSize": "x"})",
       invalid + "story.options`: `opticalMargin` must be a bool"},
      {Setup::caret, "story.options", R"({"opticalMarginSize": "12", "story": -1})",
       invalid + "story.options`: `opticalMarginSize` must be a finite number of points"},
      {Setup::caret, "story.options", R"({"story": -1, "opticalMargin": null})",
       invalid + "story.options`: nothing to set: give opticalMargin or opticalMarginSize"},
      {Setup::caret, "story.options", R"({"opticalMargin": true, "story": -1, "frame": "x"})",
       invalid + "story.options`: `story` must be an unsigned integer"},
      {Setup::caret, "story.options", R"({"opticalMargin": true, "story": 987654, "frame": "x"})",
       invalid + "story.options`: no such story s987654"},
      {Setup::caret, "story.options", fmt::format(R"({{"opticalMargin": true, "story": {}, "frame": 1.5}})", s),
       invalid + "story.options`: `frame` must be an unsigned integer"},
      {Setup::caret, "story.options", R"({"opticalMargin": true, "frame": 987654})",
       invalid + "story.options`: no such frame 987654"},
      {Setup::caret, "story.options", fmt::format(R"({{"opticalMarginSize": 9, "frame": {}}})", picture.value),
       invalid + fmt::format("story.options`: frame {} holds no text", picture.value)},
      {Setup::caret, "story.options", fmt::format(R"({{"opticalMarginSize": 9, "frame": {}}})", orphan.value),
       invalid + fmt::format("story.options`: no such story s{}", orphan_story.value)},
      {Setup::nothing_selected, "story.options", R"({"opticalMargin": true})",
       invalid + "story.options`: no story: select text or a text frame, or give story or frame"},
      // Story direction.
      {Setup::picture, "type.storyDirection", R"({"vertical": true})",
       unavailable("type.storyDirection", "select text or a text frame")},
      {Setup::caret, "type.storyDirection", R"({})", invalid + "type.storyDirection`: missing vertical"},
      {Setup::range, "type.storyDirection", R"({"vertical": "yes"})", invalid + "type.storyDirection`: missing vertical"},
      // The selection query.
      {Setup::no_document, "type.selectionAttrs", R"({})", unavailable("type.selectionAttrs", "no document open")},
      {Setup::footnote_gone, "type.selectionAttrs", R"({})", "no such story s" + s},
  };
  // One shared object serves all rows, and the check at the end compares pointers. Replacing it
  // with an equal format would fail as surely as clearing it.
  const auto pending = std::make_shared<TypingFormat>();
  for (const Refusal& r : table) {
    SCOPED_TRACE(r.id + " " + r.params);
    Session& session = stage.session;
    // The stage has a document open, so this case needs a session of its own. It skips the checks
    // for changes, as there is no document to compare.
    if (r.setup == Setup::no_document) {
      Session empty(command_registry(), program_seams());
      const CmdResult got = empty.execute(r.id, json_of(r.params));
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), r.error);
      continue;
    }
    // Restored before each setup, so the font family set for one row does not reach the next.
    stage.state().doc = base;
    switch (r.setup) {
      case Setup::caret: stage.select(2, 2); break;
      case Setup::range: stage.select(0, 3); break;
      case Setup::picture: stage.state().selection = doc::Selection::of_items({picture}); break;
      case Setup::nothing_selected: stage.state().selection = {}; break;
      case Setup::footnote_gone:
        stage.state().selection =
            doc::Selection::of_text(doc::TextSel{stage.story, 0, 0, stage.frame, doc::CellAddr::footnote(77)});
        break;
      case Setup::unknown_family:
        // Needs a real edit, because the refusal depends on the family the text carries: bold and
        // italic are looked up in a family that has no such styles.
        stage.change([&](doc::Document& d) {
          d.story_mut(stage.story)->format_chars(0, 7, [](doc::CharFormat& f) { f.over.set_font_family("No Such Family"); });
        });
        stage.select(2, 2);
        break;
      case Setup::no_document: break;
    }
    // Taken after the setup, not from `base`, because the `unknown_family` case has just changed
    // the document.
    const auto before = stage.state().doc;
    session.typing_format = pending;
    const CmdResult got = session.execute(r.id, json_of(r.params));
    // Stops the whole test when a command succeeds, since there would be no error to read on the
    // next line.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), r.error);
    // Compares identity, not content, so even a copy written back with the same content counts as
    // a change.
    EXPECT_TRUE(stage.state().doc.same_object(before));
    EXPECT_EQ(session.typing_format, pending);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::text
