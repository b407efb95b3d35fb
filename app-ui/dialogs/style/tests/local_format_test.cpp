// The local paragraph dialog: its dispatch by "section", the Border/Shading switch keeping edits,
// and OK as one "type.para" undone by one "edit.undo". The change format editor: the format its OK
// builds, reopened on the same fields, its summary, and a size set in the editor reaching the found
// text through the find parameters and "find.change".

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/style/change_format.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/local.h"
#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/style/tests/shown_driver.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

// Sections with a page of their own map to it without the switch row. Anything else falls back to
// the border body with the switch row but neither side selected, as "tabs" and the empty name do.
// Names are case-sensitive, so "Shading" falls back too.
TEST(LocalDialog, EachSectionDrawsItsParagraphSectionAndOnlyBordersAndShadingSwitch) {
  const struct {
    std::string_view section, body;
    bool switcher, border, shading;
  } cases[] = {
      {"bullets", "bullets", false, false, false}, {"span", "span", false, false, false},
      {"keep", "keep", false, false, false},       {"nested", "nested", false, false, false},
      {"grep", "grep", false, false, false},       {"border", "border", true, true, false},
      {"shading", "shading", true, false, true},   {"tabs", "border", true, false, false},
      {"", "border", true, false, false},          {"Shading", "border", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const LocalSection s = local_section(c.section);
    EXPECT_EQ(s.body, c.body);
    EXPECT_EQ(s.switcher, c.switcher);
    EXPECT_EQ(s.border_selected, c.border);
    EXPECT_EQ(s.shading_selected, c.shading);
  }
}

// The editor works on flat "c." keys, and OK folds them into a "chars" object: "c.size" 12 becomes
// size 12 there. Null marks an attribute as not set, so it is left out, as are "section" and style
// names that are not text.
TEST(ChangeFormat, OkKeepsTheSetAttributesUnderCharsAndReopensOnStyleOptions) {
  const struct {
    const char* what;
    Json working, built;
  } cases[] = {
      {"style and size", Json{{"section", "chars"}, {"charStyle", "Em"}, {"c.size", 12}, {"c.tracking", nullptr}},
       Json{{"charStyle", "Em"}, {"chars", {{"size", 12}}}}},
      {"returned to not set", Json{{"c.size", nullptr}, {"paraStyle", "Body"}}, Json{{"paraStyle", "Body"}}},
      {"names that are not text", Json{{"charStyle", 3}, {"paraStyle", nullptr}}, Json::object()},
      {"nothing", Json::object(), Json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Dialog editor{.id = "changeFormat", .fields = c.working};
    EXPECT_EQ(change_format_built(editor), c.built);
    // The find dialog starts with an old format, so the rows show that OK replaces it whole, or
    // removes the key when the new format is empty, instead of merging the two.
    Dialog find{.id = "findChange", .fields = Json{{"changeFormat", {{"charStyle", "Old"}}}}};
    change_format_finished(find, editor, Action::ok);
    EXPECT_FALSE(find.fields.contains("formatEdit"));
    if (c.built.empty()) EXPECT_FALSE(find.fields.contains("changeFormat")) << "an empty format is removed";
    else EXPECT_EQ(find.fields["changeFormat"], c.built);
  }
  // The order of the ids is checked as well as their presence, and "style" has to come first
  // because a reopened editor starts on it.
  std::vector<std::string> ids;
  for (const widgets::Section& section : change_format_section_list()) ids.push_back(section.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"style", "chars", "advanced", "color", "openType", "underline",
                                           "strikethrough"}));
  // Reopening the editor on a built format shows it as it was chosen.
  const Dialog find{.id = "findChange", .fields = Json{{"changeFormat", {{"charStyle", "Em"}, {"chars", {{"size", 12}}}}}}};
  // This is the reverse of building: size 12 under "chars" comes back as "c.size", and the section
  // is set to "style".
  EXPECT_EQ(change_format_fields(find), (Json{{"section", "style"}, {"charStyle", "Em"}, {"c.size", 12}}));
  // Cancel drops the working fields and keeps the format; still open keeps them.
  Dialog kept = find;
  change_format_finished(kept, Dialog{.id = "changeFormat", .fields = Json{{"c.size", 30}}}, Action::cancel);
  EXPECT_EQ(kept.fields, find.fields);
  // An action of none means the editor is still open, so its fields are parked under "formatEdit"
  // while the chosen format stays as it was.
  change_format_finished(kept, Dialog{.id = "changeFormat", .fields = Json{{"c.size", 30}}}, Action::none);
  EXPECT_EQ(kept.fields["formatEdit"], (Json{{"c.size", 30}}));
  EXPECT_EQ(kept.fields["changeFormat"], find.fields["changeFormat"]);
}

// Parts are joined with " + ", styles first. The attributes row writes tracking before size, yet
// Size leads in the summary. A paraStyle of 4 and a "chars" that is a text are passed over without
// an error.
TEST(ChangeFormat, TheSummaryNamesTheStylesThenEachAttributeInKeyOrder) {
  const struct {
    const char* what;
    std::optional<Json> format;
    std::string summary;
  } cases[] = {
      {"none", std::nullopt, ""},
      {"built-in names", Json{{"charStyle", "[None]"}, {"paraStyle", "[Basic Paragraph]"}},
       "Character Style: [None] + Paragraph Style: [Basic Paragraph]"},
      {"attributes", Json{{"chars", {{"tracking", 20}, {"size", 12.5}}}, {"paraStyle", 4}}, "Size: 12.5 + Tracking: 20"},
      {"chars not an object", Json{{"chars", "size"}, {"charStyle", "Em"}}, "Character Style: Em"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A missing format is passed as a null pointer and must give an empty summary.
    EXPECT_EQ(change_format_summary("en", c.format ? &*c.format : nullptr), c.summary);
  }
}

// [SECTION] In the window's body over a real session

struct LocalFormat : ::testing::Test {
  kit::PanelKit k;
  // The section drawers are connected before the first frame. The body callback does nothing once
  // the dialog is closed, so frames may go on after OK, and it drops the drawn action, which
  // leaves confirm to the tests.
  void SetUp() override {
    connect_char_sections();
    connect_para_sections();
    k.open_swatch_document();
    k.body([this](ui::Area& a) {
      if (!k.app.dialog) return;
      Action action{};
      draw_body(k.app, a.context, *k.app.dialog, BodyArea{}, action);
    });
  }
  // This needs an open dialog; the optional is dereferenced without a check.
  Dialog& d() { return *k.app.dialog; }
  std::optional<ui::Rect> place(std::string_view id) { return testing::shown(k, id); }
  bool press(std::string_view id) { return testing::click_shown(k, id); }
  bool enter(std::string_view id, std::string_view text) { return testing::enter(k, id, text); }
  // Returns a copy of the first node with exactly this label, as the nodes stood after the last
  // frame drawn.
  std::optional<ui::access::Node> node(std::string_view name) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == name) return n;
    return std::nullopt;
  }
  Json para() { return (*k.app.session.execute("type.selectionAttrs", Json::object()))["para"]; }
};

TEST_F(LocalFormat, ShadingThenBorderKeepsTheEditsAndOkIsOneTypeParaUndoneByOneUndo) {
  (void)k.text_frame({100, 100, 300, 300}, "Boxed text");
  // The whole paragraph attribute object is kept, so the comparison after the undo would also
  // catch a side effect on a key this test does not edit.
  const Json before = para();
  ASSERT_TRUE(k.app.run("app.paragraphBordersDialog", Json{{"tab", "shading"}}));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(d().id, "paragraphLocal");
  k.step(3);
  ASSERT_TRUE(place("psshadingOn")) << "the shading settings show";
  EXPECT_FALSE(place("psborderOn"));
  // This edit is made before switching sections, so it survives only if the switch changes
  // "section" and leaves the "p." keys in place.
  ASSERT_TRUE(press("psshadingOn"));
  ASSERT_TRUE(press("localborder"));
  EXPECT_EQ(d().s("section"), "border");
  ASSERT_TRUE(place("psborderOn")) << "switched in the same dialog";
  ASSERT_TRUE(press("psborderOn"));
  EXPECT_EQ(d().fields["p.shadingOn"], Json(true)) << "the shading edit survives the switch";
  (void)k.take_runs();
  ASSERT_TRUE(confirm(k.app));
  std::vector<kit::Ran> runs = k.take_runs();
  // The runs recorded earlier were discarded just before OK, so this list holds only what OK ran.
  // Both edits must arrive in one command, with the "p." prefix gone and no unedited key among
  // them.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.para");
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"borderOn", true}, {"shadingOn", true}}}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  EXPECT_EQ(para()["borderOn"], Json(true));
  EXPECT_EQ(para()["shadingOn"], Json(true));
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(para(), before) << "one undo takes back both";
}

TEST_F(LocalFormat, AnUnknownSectionShowsBordersOnANullBaseAndOkWithoutEditsRunsNothing) {
  (void)k.text_frame({100, 100, 300, 300}, "Boxed text");
  ASSERT_TRUE(k.app.run("app.paragraphBordersDialog", Json::object()));
  // An unknown name leaves neither side of the switch selected, and erasing "current" leaves the
  // section without inherited values. Drawing has to cope with both at once.
  d().fields["section"] = "whatever";
  d().fields.erase("current");
  k.step(3);
  ASSERT_TRUE(place("psborderOn"));
  EXPECT_TRUE(place("localborder") && place("localshading")) << "the switch row shows";
  EXPECT_EQ(d().s("section"), "whatever") << "drawing does not pick a label for it";
  // Nothing edited: OK runs nothing.
  (void)k.take_runs();
  ASSERT_TRUE(confirm(k.app));
  // Only "type.para" is ruled out; other commands may appear among the runs.
  for (const kit::Ran& r : k.take_runs()) EXPECT_NE(r.id, "type.para");
}

TEST_F(LocalFormat, ASizeSetInTheEditorChangesTheFoundTextThroughFindChange) {
  (void)k.text_frame({36, 36, 436, 436}, "a cat sat");
  // The earlier format holds tracking 5, which is not touched in the editor and must come through
  // beside the new size.
  const Dialog opened{.id = "findChange", .fields = Json{{"changeFormat", {{"chars", {{"tracking", 5}}}}}}};
  k.app.dialog = Dialog{.id = "changeFormat", .fields = change_format_fields(opened)};
  k.step(3);
  ASSERT_TRUE(node("Character Style")) << "Style Options is the first section shown";
  // The size field belongs to the "chars" section, so the section is changed and drawn before text
  // can be entered there.
  d().fields["section"] = "chars";
  k.step(3);
  ASSERT_TRUE(enter("cssize", "30"));
  // The typed text is stored as a number; the field shows it and the format carries it on as 30.0.
  EXPECT_EQ(d().fields["c.size"], Json(30.0));
  ASSERT_TRUE(node("size"));
  EXPECT_EQ(node("size")->value, std::optional<double>(30.0));
  Dialog find{.id = "findChange", .fields = Json{{"find", "cat"}, {"scope", "document"}}};
  // The editor dialog is moved from here, so it is reset straight afterwards and not drawn or read
  // again.
  change_format_finished(find, std::move(*k.app.dialog), Action::ok);
  k.app.dialog.reset();
  const Json params = find_change_params(find);
  // The find parameters carry the contents of "chars" directly under "attrs", without the "c."
  // prefix or the enclosing object.
  EXPECT_EQ(params["attrs"], (Json{{"size", 30.0}, {"tracking", 5}}));
  ASSERT_TRUE(k.app.run("find.change", params));
  const doc::StoryId story = k.app.session.active()->doc->stories->begin()->first;
  // In "a cat sat" the offsets 2 to 5 cover "cat", and 6 to 9 below cover "sat", which must keep
  // its old size.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story.value}, {"anchor", 2}, {"focus", 5}}));
  const Json chars = (*k.app.session.execute("type.selectionAttrs", Json::object()))["chars"];
  EXPECT_EQ(chars["size"], Json(30.0)) << chars.dump();
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story.value}, {"anchor", 6}, {"focus", 9}}));
  EXPECT_NE((*k.app.session.execute("type.selectionAttrs", Json::object()))["chars"]["size"], Json(30.0))
      << "only the found text";
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
