// Menu activation over the program's registry and a few stand-ins: which choices open a dialog and
// with what, which run, the guide spread, closing an unsaved document, the find scope, the Links
// panel's question, and a native edit command reaching a focused text field instead of the document.

#include <fmt/format.h>

#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/tests/commands_kit.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "engine/cmd/find/find.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;

// The position in this array is the number given to invoke_rec, so the order here must match the
// specs in invoke_registry.
constexpr std::array<std::string_view, 5> k_invoke_recorded = {"t.required", "t.optional", "t.ellipsis",
                                                               "guide.selectAll", "links.update"};
// A command's run function is not told its own id. One instance per array position supplies it, so
// each call is recorded under the right name with the parameters it received.
template <std::size_t N>
engine::CmdResult invoke_rec(engine::Session&, const Json& p) {
  return recorder(k_invoke_recorded[N], p, Json(nullptr));
}
// Only links both modified and edited call for a question. Story 1 has two of them; story 2 is
// modified but not edited, and story 3 is edited but up to date, so each of those fails one half
// of the condition.
engine::CmdResult links_list(engine::Session&, const Json&) {
  return Json::array({Json{{"story", 1}, {"status", "modified"}, {"edited", true}, {"name", "a.txt"}},
                      Json{{"story", 1}, {"status", "modified"}, {"edited", true}, {"name", "b.txt"}},
                      Json{{"story", 2}, {"status", "modified"}, {"edited", false}, {"name", "c.txt"}},
                      Json{{"story", 3}, {"status", "ok"}, {"edited", true}, {"name", "d.txt"}}});
}

const engine::Registry& invoke_registry() {
  // Built on first use and kept until the program ends, as every Invoking hands its fixture a
  // pointer to it.
  static const engine::Registry r = [] {
    // The first three differ in what makes a menu choice ask. A parameter without a question mark
    // is required, so t.required needs a form; t.optional can run without one; t.ellipsis could
    // too, but its label ends in an ellipsis, which promises a dialog.
    std::vector<engine::CommandSpec> specs = {
        {.id = k_invoke_recorded[0], .label = "Required", .params = "{a: number}", .run = invoke_rec<0>, .acts = true},
        {.id = k_invoke_recorded[1], .label = "Optional", .params = "{a?: number}", .run = invoke_rec<1>, .acts = true},
        {.id = k_invoke_recorded[2],
         .label = "Ask\u2026",
         .params = "{a?: number}",
         .run = invoke_rec<2>,
         .acts = true},
        {.id = k_invoke_recorded[3],
         .label = "Select All Guides",
         .params = "{spread?}",
         .run = invoke_rec<3>,
         .acts = true},
        {.id = k_invoke_recorded[4],
         .label = "Update Link",
         .params = "{story?, asset?}",
         .run = invoke_rec<4>,
         .acts = true},
        {.id = "links.list", .label = "Links", .params = "{}", .run = links_list},
    };
    for (const engine::CommandSpec& c : stand_ins(true)) specs.push_back(c);
    return engine::Registry(std::move(specs));
  }();
  return r;
}

// A fixture over the registry above with a five-page document open. The member t is built before
// the constructor's body runs, so letter(5) already has an app to work on.
struct Invoking {
  Invoking() { t.letter(5); }
  VellumtroveApp& app() { return t.app(); }
  // Needs an open document: the session's active pointer is dereferenced without a test.
  engine::DocState& active() { return *app().session.active(); }
  void steps(std::string_view json) { t.f.steps(json); }
  // Makes the frame through the engine command, so it becomes a step that Undo can take back, and
  // returns the id from the command's result.
  doc::ItemId text_frame(std::string_view text) {
    const Json made =
        t.ok("frame.create", {{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", text}});
    return doc::ItemId{made["id"].get<std::uint64_t>()};
  }
  Fixture t{{.commands = &invoke_registry()}};
};

TEST(MenuInvoke, ChoicesWithoutParametersOpenTheirDialogsAndWithThemRun) {
  Invoking x;
  // Create Guides opens on the spread at the canvas's centre.
  x.app().canvas_rect = ui::Rect{{0, 0}, {800, 600}};
  (void)x.app().view_mut();
  // The steps share one app, so an open dialog carries over from step to step. After t.ellipsis,
  // the next two steps expect "cmd:t.ellipsis" still: they ran their commands and opened nothing.
  // A "cmd:" id is the form for a command's parameters; the other ids are dialogs of their own.
  x.steps(R"([
    {"menu": "object.dropShadow", "$expect": {"dialog": null, "status": "Select an object."}},
    {"menu": "layout.pages.insert", "$expect": {"dialog": "insertPages", "fields": {"/page": 0, "/count": 1}}},
    {"menu": "t.required", "$expect": {"dialog": "cmd:t.required", "fields": {"/a": "absent"}}},
    {"menu": "t.ellipsis", "$expect": {"dialog": "cmd:t.ellipsis"}},
    {"menu": "t.optional", "$expect": {"dialog": "cmd:t.ellipsis"}},
    {"menu": "t.required", "params": {"a": 1}, "$expect": {"dialog": "cmd:t.ellipsis"}},
    {"menu": "object.textFrameOptions", "$expect": {"dialog": "textFrameOptions"}},
    {"menu": "file.info", "$expect": {"dialog": "fileInfo"}},
    {"menu": "file.print", "$expect": {"dialog": "print", "fields": {"/range": "all", "/copies": 1}}},
    {"menu": "layout.createGuides", "$expect": {"dialog": "createGuides", "fields": {"/removeExisting": false}}},
    {"menu": "layout.documentSetup", "$expect": {"dialog": "documentSetup", "fields": {"/pages": 5}}},
    {"menu": "layout.marginsAndColumns", "$expect": {"dialog": "marginsAndColumns"}},
    {"menu": "layout.section", "$expect": {"dialog": "numberingSection"}},
    {"menu": "toc.generate", "$expect": {"dialog": "cmd:toc.generate"}},
    {"menu": "style.character.create", "$expect": {"dialog": "characterStyleOptions"}}
  ])");
  // It was chosen twice: the first time opened the form, and only the second, with a = 1, reached
  // the command.
  EXPECT_EQ(seen().count("t.required"), 1) << "only the choice with parameters ran";
  EXPECT_EQ(seen().count("t.optional"), 1);
  EXPECT_EQ(seen().last["t.optional"], Json::object()) << "no parameters become an empty object";
  EXPECT_EQ(seen().count("t.ellipsis"), 0);

  // An effect opens the Effects dialog at its page once an object is selected; with parameters it
  // runs the command.
  const doc::ItemId frame = x.text_frame("Text");
  x.active().selection = doc::Selection::of_items({frame});
  // Find/Change is opened in between so that the last step can be told apart: with parameters the
  // effect is applied and the Effects dialog does not replace it.
  x.steps(R"([
    {"menu": "object.dropShadow", "$expect": {"dialog": "effects", "fields": {"/page": "dropShadow"}}},
    {"menu": "object.gradientFeather", "$expect": {"dialog": "effects", "fields": {"/page": "gradientFeather"}}},
    {"cmd": "app.findChange", "$expect": {"dialog": "findChange"}},
    {"menu": "object.dropShadow", "params": {"on": true}, "$expect": {"dialog": "findChange"}}
  ])");
  EXPECT_TRUE(x.active().doc->item(frame)->effects.get().drop_shadow.on) << "the command ran";
}

TEST(MenuInvoke, StyleEditsOpenTheSelectionsStyleOrFallToTheForm) {
  Invoking x;
  const doc::ItemId frame = x.text_frame("Styled");
  const doc::StoryId story = x.active().doc->item(frame)->text_frame()->story;
  // The first three letters, "Sty", are selected. The style commands below take their text from
  // this selection.
  x.active().selection = doc::Selection::of_text(doc::TextSel{story, 0, 3, {}, {}});
  // Read before any style is made, to learn which character style the selection reports; the check
  // further down depends on it.
  const Json attrs = *x.app().session.execute("type.selectionAttrs", Json::object());
  ASSERT_TRUE(attrs["characterStyle"].is_string());
  x.t.ok("style.paragraph.create", {{"name", "Body"}});
  x.t.ok("style.paragraph.apply", {{"name", "Body"}});
  // Editing names the selection's style, Body, while creating leaves the name out, though the same
  // text is selected.
  x.steps(R"([
    {"menu": "style.paragraph.edit", "$expect": {"dialog": "paragraphStyleOptions", "fields": {"/name": "Body"}}},
    {"menu": "style.paragraph.create", "$expect": {"dialog": "paragraphStyleOptions", "fields": {"/name": "absent"}}}
  ])");
  // "[None]" opens nothing and is no fallthrough either.
  x.t.ok("app.findChange");
  // The check applies when the selection reports "[None]". Find/Change, opened just before, must
  // then still be the dialog: neither a style dialog nor the command's form has replaced it.
  if (attrs["characterStyle"] == "[None]") {
    menus::invoke::activate(x.app(), "style.character.edit", nullptr);
    EXPECT_EQ(x.app().dialog->id, "findChange");
  }
  // Without a selection no style is named: the engine command needs its name, so its form opens.
  x.active().selection = doc::Selection{};
  x.steps(R"([{"menu": "style.paragraph.edit", "$expect": {"dialog": "cmd:style.paragraph.edit"}}])");
}

TEST(MenuInvoke, SelectAllGuidesActsOnTheGuideSpread) {
  Invoking x;
  // The seam gives a page index counted from 0, so 3 is the fourth page. With facing pages the
  // spreads hold page 1, pages 2 and 3, then pages 4 and 5, which puts it on spread 2.
  x.app().seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(3); };
  menus::invoke::activate(x.app(), "guide.selectAll", nullptr);
  EXPECT_EQ(seen().last["guide.selectAll"], (Json{{"spread", 2}})) << "page 4 of five facing pages";
  struct Case {
    std::string name;
    std::function<void(VellumtroveApp&)> set;
  };
  // Each change alone must be enough to stop the command, and without opening a dialog instead.
  const Case nothing_runs[] = {
      {"guides hidden", [](VellumtroveApp& a) { a.state.guides = false; }},
      {"guides locked", [](VellumtroveApp& a) { a.state.guides_locked = true; }},
      {"no document",
       [](VellumtroveApp& a) {
         (void)a.run("file.close", Json{{"index", 0}});
       }},
  };
  for (const Case& c : nothing_runs) {
    // A new app for each case, so one case's change does not reach the next. The expected count of
    // 0 also relies on the record starting afresh, since the command has already run once above.
    Invoking y;
    c.set(y.app());
    menus::invoke::activate(y.app(), "guide.selectAll", nullptr);
    EXPECT_EQ(seen().count("guide.selectAll"), 0) << c.name;
    EXPECT_FALSE(y.app().dialog) << c.name;
  }
  // Editing parent spreads with no layout slot in view: parent spread 0.
  Invoking z;
  z.active().show_parents = true;
  menus::invoke::activate(z.app(), "guide.selectAll", nullptr);
  // A parent spread is named by an object with its kind and index, where a layout spread is a
  // plain number.
  EXPECT_EQ(seen().last["guide.selectAll"], (Json{{"spread", {{"kind", "parent"}, {"index", 0}}}}));
  // With parameters it runs as given.
  menus::invoke::activate(z.app(), "guide.selectAll", Json{{"spread", 1}});
  EXPECT_EQ(seen().last["guide.selectAll"], (Json{{"spread", 1}}));
}

TEST(MenuInvoke, ClosingAnUnsavedDocumentAsks) {
  Invoking x;
  x.t.letter();
  ASSERT_EQ(x.app().session.documents().size(), 2u);
  (void)x.text_frame("edited");
  const engine::DocState& dirty = x.active();
  // The values are copied before the choice is made. The dialog names the document by its view id
  // rather than its index, and discard starts as false.
  const Json expected{{"uid", dirty.view_id}, {"title", dirty.title()}, {"discard", false}};
  menus::invoke::activate(x.app(), "file.close", nullptr);
  ASSERT_TRUE(x.app().dialog);
  EXPECT_EQ(x.app().dialog->id, "closeDocument");
  EXPECT_EQ(x.app().dialog->fields, expected);
  EXPECT_EQ(x.app().session.documents().size(), 2u) << "nothing closed";
  // The clean one closes at once.
  menus::invoke::close_document(x.app(), 0);
  EXPECT_EQ(x.app().session.documents().size(), 1u);
  // An index past the documents goes to the engine command, which closes nothing.
  x.app().dialog.reset();
  menus::invoke::close_document(x.app(), 7);
  EXPECT_EQ(x.app().session.documents().size(), 1u);
  EXPECT_FALSE(x.app().dialog);
}

TEST(MenuInvoke, TheFindScopeLastsWhileFindChangeStaysOpen) {
  Invoking x;
  x.t.ok("app.findChange");
  // An empty scope is enough, as the test asks only whether the session keeps the pointer or drops
  // it.
  x.app().session.find = std::make_shared<engine::FindContext>();
  // A command that opens no dialog leaves Find/Change in place, and the scope with it.
  menus::invoke::activate(x.app(), "view.rulers", nullptr);
  EXPECT_EQ(x.app().dialog->id, "findChange");
  EXPECT_NE(x.app().session.find, nullptr) << "still searching in the same scope";
  menus::invoke::activate(x.app(), "t.ellipsis", nullptr);
  EXPECT_EQ(x.app().dialog->id, "cmd:t.ellipsis");
  EXPECT_EQ(x.app().session.find, nullptr) << "another dialog took its place";
}

TEST(MenuInvoke, UpdatingLinksAsksWhenAnEditedLinkWouldBeReplaced) {
  Invoking x;
  menus::invoke::activate(x.app(), "links.update", Json{{"story", 1}});
  ASSERT_TRUE(x.app().dialog);
  EXPECT_EQ(x.app().dialog->id, "updateLink");
  // The names of the links that would be replaced, joined by a comma and a space, in the order
  // links.list gives them.
  EXPECT_EQ(x.app().dialog->fields["files"], "a.txt, b.txt");
  // The dialog carries the choice's own parameters along, so the target is still known once the
  // question is answered.
  EXPECT_EQ(x.app().dialog->fields["target"], (Json{{"story", 1}}));
  EXPECT_EQ(seen().count("links.update"), 0);
  // Out of date but not edited, or edited but current: updated at once.
  for (const int story : {2, 3}) {
    menus::invoke::activate(x.app(), "links.update", Json{{"story", story}});
    EXPECT_EQ(seen().last["links.update"], (Json{{"story", story}}));
  }
  menus::invoke::activate(x.app(), "links.update", Json{{"asset", 5}});
  // Stories 2 and 3 and the asset make three runs; the choice for story 1 stopped at the question
  // and adds none.
  EXPECT_EQ(seen().count("links.update"), 3) << "an asset names no story's links";
  menus::invoke::activate(x.app(), "links.update", nullptr);
  EXPECT_EQ(x.app().dialog->fields["files"], "a.txt, b.txt") << "all links";
}

TEST(MenuInvoke, NativeEditCommandsGoToAFocusedTextField) {
  Invoking x;
  const doc::ItemId frame = x.text_frame("Keep me");
  ui::NullToolkit& tk = x.t.f.tk;
  // The headless toolkit has no real field here; this flag alone makes the app treat the keyboard
  // as belonging to one.
  tk.set_text_field_focused(true);
  // One frame: the native Undo is queued as the bar queues it and runs where the frame runs it.
  x.app().native_actions.emplace_back("edit.undo", nullptr);
  x.app().apply_native_actions(tk);
  ASSERT_EQ(x.app().injected_events.size(), 2u);
  // The whole set of modifiers is compared, so Command must be held and nothing else. An added
  // Shift would fail the test.
  ui::Modifiers cmd;
  cmd.command = true;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto* key = std::get_if<ui::event::Key>(&x.app().injected_events[i]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key, "Z");
    EXPECT_EQ(key->pressed, i == 0) << "a press, then its release";
    EXPECT_EQ(key->modifiers, cmd);
  }
  EXPECT_NE(x.active().doc->item(frame), nullptr) << "the document was not undone";
  x.t.f.frame();
  x.t.f.frame();
  EXPECT_TRUE(x.app().injected_events.empty()) << "the next frames take the events";
  EXPECT_NE(x.active().doc->item(frame), nullptr);

  struct Case {
    std::string_view id;
    // How many input events the command turns into: one for a clipboard event, two for a key's
    // press and release.
    std::size_t events;
  };
  for (const Case c : {Case{"edit.copy", 1}, Case{"edit.cut", 1}, Case{"edit.redo", 2}, Case{"edit.selectAll", 2}}) {
    // Events pile up until a frame takes them, and no frame runs in this loop, so each count needs
    // an empty list.
    x.app().injected_events.clear();
    EXPECT_TRUE(menus::invoke::forward_to_text_edit(x.app(), tk, c.id)) << c.id;
    EXPECT_EQ(x.app().injected_events.size(), c.events) << c.id;
  }
  // Paste takes the clipboard's text as the field's paste event; an empty clipboard gives none.
  x.app().injected_events.clear();
  // True although there is nothing to paste: the field has taken the command, and the result does
  // not depend on the clipboard.
  EXPECT_TRUE(menus::invoke::forward_to_text_edit(x.app(), tk, "edit.paste"));
  EXPECT_TRUE(x.app().injected_events.empty());
  x.app().services.read_clipboard = [] { return std::optional<std::string>("pasted"); };
  EXPECT_TRUE(menus::invoke::forward_to_text_edit(x.app(), tk, "edit.paste"));
  ASSERT_EQ(x.app().injected_events.size(), 1u);
  EXPECT_EQ(x.app().injected_events[0], ui::InputEvent(ui::event::Paste{"pasted"}));
  x.app().injected_events.clear();
  // False tells the caller that this command has no counterpart in the field and was not turned
  // into input.
  EXPECT_FALSE(menus::invoke::forward_to_text_edit(x.app(), tk, "edit.clear"));
  EXPECT_TRUE(x.app().injected_events.empty());

  // The same entry chosen in the window's own menus runs the command on the document.
  menus::invoke::activate(x.app(), "edit.undo", nullptr);
  EXPECT_TRUE(x.app().injected_events.empty());
  EXPECT_EQ(x.active().doc->item(frame), nullptr) << "undone";
  // Without a focused field the native entry runs it too.
  tk.set_text_field_focused(false);
  menus::invoke::activate_native(x.app(), tk, "edit.redo", nullptr);
  EXPECT_TRUE(x.app().injected_events.empty());
  EXPECT_NE(x.active().doc->item(frame), nullptr) << "redone";

  // A canvas tool taking text gets the clipboard commands as input, and nothing else.
  const doc::StoryId story = x.active().doc->item(frame)->text_frame()->story;
  x.app().session.set_tool("type");
  (void)x.t.ok("text.select", {{"story", story.value}, {"anchor", 2}, {"focus", 2}});
  ASSERT_TRUE(x.app().session.wants_text());
  menus::invoke::activate_native(x.app(), tk, "edit.copy", nullptr);
  ASSERT_EQ(x.app().injected_events.size(), 1u);
  EXPECT_EQ(x.app().injected_events[0], ui::InputEvent(ui::event::Copy{}));
  x.app().injected_events.clear();
  // The focus flag is off by now, so the canvas tool decides: Copy reached it as input, but this
  // command goes to the document and leaves no event.
  menus::invoke::activate_native(x.app(), tk, "edit.selectAll", nullptr);
  EXPECT_TRUE(x.app().injected_events.empty()) << "select all runs the command";
}

/// The Type menu's entry for the command, as the menus hold it.
const menus::Item* type_menu_entry(std::string_view id) {
  // A std::function rather than auto, since the lambda has to call itself by name for the entries
  // of a submenu.
  const std::function<const menus::Item*(const std::vector<menus::Item>&)> find =
      [&](const std::vector<menus::Item>& items) -> const menus::Item* {
    for (const menus::Item& i : items) {
      if (i.is_command() && i.id == id) return &i;
      // A submenu without the entry gives null, and the loop goes on with the next item instead of
      // ending the search.
      if (const menus::Item* inner = i.is_submenu() ? find(i.items) : nullptr) return inner;
    }
    return nullptr;
  };
  for (const auto& [title, items] : menus::tree::menu_tree())
    if (title == "Type") return find(items);
  return nullptr;
}

// The Type menu's note rows run the note commands in the window: greyed without an insertion point,
// and chosen at a caret they place a reference and move the caret as the commands do.
TEST(MenuInvoke, TheTypeMenusNoteRowsRunTheNoteCommands) {
  // The plain fixture, not Invoking: the note commands must really change the document, so the
  // recording registry is not used.
  Fixture t;
  t.letter(1);
  const Json made =
      t.ok("frame.create", {{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", "Notes"}});
  engine::DocState& state = *t.app().session.active();
  const doc::StoryId story = state.doc->item(doc::ItemId{made["id"].get<std::uint64_t>()})->text_frame()->story;
  const menus::Item* footnote = type_menu_entry("footnote.insert");
  const menus::Item* endnote = type_menu_entry("endnote.insert");
  const menus::Item* back = type_menu_entry("footnote.goToReference");
  ASSERT_TRUE(footnote && endnote && back);
  EXPECT_EQ(footnote->label, "Insert Footnote");
  EXPECT_EQ(endnote->label, "Insert Endnote");
  // The frame alone selected: no insertion point.
  t.app().session.active()->selection = doc::Selection::of_items({doc::ItemId{made["id"].get<std::uint64_t>()}});
  EXPECT_FALSE(menus::entry_state::menu_enabled(t.app(), footnote->id));
  EXPECT_FALSE(menus::entry_state::menu_enabled(t.app(), endnote->id));
  (void)t.ok("text.select", {{"story", story.value}, {"anchor", 5}, {"focus", 5}});
  EXPECT_TRUE(menus::entry_state::menu_enabled(t.app(), footnote->id));
  EXPECT_TRUE(menus::entry_state::menu_enabled(t.app(), endnote->id));
  // The caret stands in the main text, not in a note, so there is no reference to go back to.
  EXPECT_FALSE(menus::entry_state::menu_enabled(t.app(), back->id));

  // Each choice, then the frames that finish its step.
  const auto choose = [&](const menus::Item& entry) {
    menus::invoke::activate(t.app(), entry.id, entry.params);
    t.f.frame();
    t.f.frame();
  };
  choose(*footnote);
  // The active state is fetched again after the step instead of relying on the reference taken
  // before it.
  engine::DocState& after = *t.app().session.active();
  EXPECT_EQ(after.doc->story(story)->text(), "Notes\xEE\x80\x8A");
  ASSERT_EQ(after.doc->story(story)->notes.size(), 1u);
  // The caret has moved into the new note: a text selection inside a footnote carries a cell, and
  // its footnote id must be that of the story's one note.
  ASSERT_TRUE(after.selection.text && after.selection.text->cell);
  EXPECT_EQ(after.selection.text->cell->footnote_id(), after.doc->story(story)->notes[0]->id);
  EXPECT_EQ(after.history.undo.back().label, "Insert Footnote");
  // An empty status line means the step reported nothing; if it did, the message is printed with
  // the failure.
  EXPECT_TRUE(t.app().state.status.empty()) << t.app().state.status;
  // Back to the reference, then an endnote after it: the first makes the endnote page.
  ASSERT_TRUE(menus::entry_state::menu_enabled(t.app(), back->id));
  choose(*back);
  // Text positions count bytes. The reference takes three bytes in UTF-8, so the caret right after
  // it is at 5 + 3 = 8.
  EXPECT_EQ(t.app().session.active()->selection.text->focus, 8u);
  // Counted before the endnote goes in, so the page it adds can be told from those already there.
  const std::size_t pages = t.app().session.active()->doc->page_count();
  choose(*endnote);
  const engine::DocState& last = *t.app().session.active();
  // The second reference directly follows the first, because going back left the caret just behind
  // it. Its last byte differs, which keeps the two kinds of note apart in the text.
  EXPECT_EQ(last.doc->story(story)->text(), "Notes\xEE\x80\x8A\xEE\x80\x8F");
  EXPECT_EQ(last.doc->page_count(), pages + 1);
  ASSERT_TRUE(last.doc->endnote_story);
  EXPECT_EQ(last.history.undo.back().label, "Insert Endnote");
  // Three more bytes, 8 + 3 = 11: the caret comes after the new reference.
  EXPECT_EQ(last.selection.text->focus, 11u);
  EXPECT_TRUE(t.app().state.status.empty()) << t.app().state.status;
}

}  // namespace
}  // namespace vt::app_ui
