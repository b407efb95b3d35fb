// The hyperlink, bookmark, button and form-field commands through `Session::execute`, as rows of
// rows_kit.h.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/hyperlink.h"
#include "doc/item.h"
#include "doc/item_options.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/interactive/rows_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using board_kit::Board;
using rows_kit::Row;
using rows_kit::run_rows;

/// Boxes a, b, c and the text frame t ("Hello world") on the first of two pages; the hyperlink h1
/// from a to a web address, bookmarks One (page 1) and Two (page 2); a field f1 on b, a button on c.
void seed(Board& b) {
  // The three boxes are made in the order a, b, c and the text frame after them. `button.list` and
  // `form.list` report in that order, whatever order the targets were selected in.
  b.box("a", {0, 0, 10, 10});
  b.box("b", {20, 0, 30, 10});
  b.box("c", {40, 0, 50, 10});
  doc::ParaFormat format;
  format.style = b.d.styles->default_paragraph;
  const auto t = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 50}, {90, 90}, b.d.default_layer(),
                                    "Hello world", format);
  // A failed assertion here returns from `seed` only, and the calling test goes on. The check has
  // to come first because `t` is dereferenced just below.
  ASSERT_TRUE(t.has_value());
  // `first` is the frame's item id and `second` the id of its story. Both are kept because a text
  // link stores the story and character positions, not the frame.
  b.ids["t"] = t->first.value;
  b.ids["s"] = t->second.value;
  const std::uint64_t h1 = b.d.alloc();
  b.ids["h1"] = h1;
  // Put straight into the document rather than made by `hyperlink.create`, so the rows for edit
  // and delete don't depend on create working.
  b.d.hyperlinks.push_back({h1, "Home", {doc::HyperlinkSource::Item{b.id("a")}},
                            {doc::HyperlinkDest::Url{"https://a.example/"}}});
  // Pages are stored from 0, so Two with 1 is on the second and last page. Two entries make 2 the
  // first index past the list.
  b.d.bookmarks = {{"One", 0, {}, false}, {"Two", 1, {}, false}};
  (void)b.d.update_item(b.id("b"), [](doc::Item& it) {
    // The value "v" and the option "o" differ from a new field's empty ones, so a row can tell
    // what a change of kind has kept.
    it.extras.make_mut().form_field = doc::FormField{doc::FieldKind::text_field, "Text Field 1", "v", {"o"}};
  });
  (void)b.d.update_item(b.id("c"), [](doc::Item& it) {
    // Last page is not the action `button.set` falls back to, which is next page. A button left
    // alone can therefore be told from one that was set again.
    it.extras.make_mut().button = doc::ButtonAction{doc::ButtonAction::GoToLastPage{}};
  });
  // The ids the next commands draw.
  for (int k = 0; k < 3; ++k) b.ids[k == 0 ? "next" : fmt::format("next{}", k)] = b.d.next_id + 1 + k;
}

// The seeded link as `hyperlink.list` prints it. It has no array brackets, so a row can put it
// alone in a list or append new links after it by joining string literals.
#define H1 R"({"id": @h1, "name": "Home", "source": {"kind": "item", "id": @a}, "dest": {"kind": "url", "value": "https://a.example/"}})"

// These rows fix how a target and a source are chosen. A string `url` beats `page`, while a `url`
// of 5 counts as absent and leaves `email` to be used. `page` counts from 1 and is stored from 0:
// 2 becomes 1, and both 0 and 1 become 0. A text range beats selected frames and is put in order,
// so 11 to 6 is stored as 6 to 11, the word "world". A caret selects no text. A given `ids` list
// replaces the selected items even when it is empty.
TEST(HyperlinkCommands, EdgeCases) {
  // A row holds a label, the command, its JSON parameters, the selected items, an optional text
  // range, the expected reply and the list expected afterwards. A reply starting with ! is an
  // error text, and the list must then be as seeded. An @name stands for the id kept under that
  // name in `b.ids`, so "@h1" inside quotes arrives as a string and is refused as a missing id.
  const Row rows[] = {
      {"url wins over page", "hyperlink.create", R"({"url": "x", "page": 3})", {"a"}, {}, R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": "x", "source": {"kind": "item", "id": @a}, "dest": {"kind": "url", "value": "x"}}])"},
      {"page 0 is the first page", "hyperlink.create", R"({"page": 0})", {"a"}, {}, R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": "Page 1", "source": {"kind": "item", "id": @a}, "dest": {"kind": "page", "value": 0}}])"},
      {"page n is index n - 1", "hyperlink.create", R"({"page": 2})", {"a"}, {}, R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": "Page 2", "source": {"kind": "item", "id": @a}, "dest": {"kind": "page", "value": 1}}])"},
      {"three frames in selection order", "hyperlink.create", R"({"email": "m@x.org"})", {"c", "a", "b"}, {},
       R"({"ids": [@next, @next1, @next2]})",
       "[" H1 R"(, {"id": @next, "name": "m@x.org", "source": {"kind": "item", "id": @c}, "dest": {"kind": "email", "value": "m@x.org"}},
              {"id": @next1, "name": "m@x.org", "source": {"kind": "item", "id": @a}, "dest": {"kind": "email", "value": "m@x.org"}},
              {"id": @next2, "name": "m@x.org", "source": {"kind": "item", "id": @b}, "dest": {"kind": "email", "value": "m@x.org"}}])"},
      {"a url that is no string is absent", "hyperlink.create", R"({"url": 5, "email": "e@x", "name": ""})", {"a"}, {},
       R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": "", "source": {"kind": "item", "id": @a}, "dest": {"kind": "email", "value": "e@x"}}])"},
      {"a text range in order", "hyperlink.create", R"({"url": "https://b.example/", "name": " N "})", {"a"},
       std::pair<std::size_t, std::size_t>{11, 6}, R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": " N ", "source": {"kind": "text", "story": @s, "start": 6, "end": 11}, "dest": {"kind": "url", "value": "https://b.example/"}}])"},
      {"a caret falls back to the items", "hyperlink.create", R"({"page": 1})", {"b"},
       std::pair<std::size_t, std::size_t>{3, 3}, R"({"ids": [@next]})",
       "[" H1 R"(, {"id": @next, "name": "Page 1", "source": {"kind": "item", "id": @b}, "dest": {"kind": "page", "value": 0}}])"},
      {"ids are taken unchecked, others skipped", "hyperlink.create", R"({"url": "u", "ids": [@c, 999999, -1, "x", 2.5]})",
       {"a"}, {}, R"({"ids": [@next, @next1]})",
       "[" H1 R"(, {"id": @next, "name": "u", "source": {"kind": "item", "id": @c}, "dest": {"kind": "url", "value": "u"}},
              {"id": @next1, "name": "u", "source": {"kind": "item", "id": 999999}, "dest": {"kind": "url", "value": "u"}}])"},
      {"a caret alone", "hyperlink.create", R"({"url": "u"})", {}, std::pair<std::size_t, std::size_t>{3, 3},
       "!select text or frames first", "[" H1 "]"},
      {"nothing selected", "hyperlink.create", R"({"url": "u"})", {}, {}, "!select text or frames first", "[" H1 "]"},
      {"empty ids over a selection", "hyperlink.create", R"({"url": "u", "ids": []})", {"a"}, {},
       "!select text or frames first", "[" H1 "]"},
      {"a name alone", "hyperlink.create", R"({"name": "x"})", {"a"}, {}, "!give `url`, `email` or `page`", "[" H1 "]"},
      {"a negative or fractional page", "hyperlink.create", R"({"page": -1, "email": null})", {"a"}, {},
       "!give `url`, `email` or `page`", "[" H1 "]"},
      {"delete an unknown id", "hyperlink.delete", R"({"id": 424242})", {}, {}, "null", "[" H1 "]"},
      {"delete", "hyperlink.delete", R"({"id": @h1})", {}, {}, "null", "[]"},
      {"delete by a text id", "hyperlink.delete", R"({"id": "@h1"})", {}, {}, "!missing id", "[" H1 "]"},
      {"edit the destination keeps the name", "hyperlink.edit", R"({"id": @h1, "page": 2})", {}, {}, "null",
       R"([{"id": @h1, "name": "Home", "source": {"kind": "item", "id": @a}, "dest": {"kind": "page", "value": 1}}])"},
      {"edit the name untrimmed", "hyperlink.edit", R"({"id": @h1, "name": " N "})", {}, {}, "null",
       R"([{"id": @h1, "name": " N ", "source": {"kind": "item", "id": @a}, "dest": {"kind": "url", "value": "https://a.example/"}}])"},
      {"edit neither", "hyperlink.edit", R"({"id": @h1})", {}, {}, "null", "[" H1 "]"},
      {"edit an unknown id", "hyperlink.edit", R"({"id": 77777, "name": "n"})", {}, {}, "!no hyperlink 77777", "[" H1 "]"},
      {"edit without an id", "hyperlink.edit", R"({"name": "n"})", {}, {}, "!missing id", "[" H1 "]"},
      {"go to an unknown source", "hyperlink.goToSource", R"({"id": 77777})", {}, {}, "!no hyperlink 77777", "[" H1 "]"},
  };
  // The named command supplies the list for each row's last column. Rows don't build on each
  // other: the one after the successful delete expects h1 to be there again, so a row can be added
  // or moved freely.
  run_rows(rows, "hyperlink.list", seed);
}

// Pages appear here as the list gives them, from 0, whereas `bookmark.add` takes them from 1. The
// brackets are left to the rows so that a third bookmark can follow.
#define MARKS R"({"name": "One", "page": 0}, {"name": "Two", "page": 1})"

// `bookmark.add` checks the page against the document: 2 is stored as 1, and 3 is refused. A page
// that is left out or is 2.5 means the first page. The default name counts the new entry, so after
// two bookmarks comes Bookmark 3. Adding keeps the blanks around a name, while renaming trims them
// and treats a name of blanks alone as missing.
TEST(BookmarkCommands, EdgeCases) {
  // Bookmarks are addressed by their place in the list, so deleting index 0 moves Two into that
  // place. Past the end, delete does nothing and replies null, but rename reports an error. An
  // index of -1 counts as no index at all.
  const Row rows[] = {
      {"the last page", "bookmark.add", R"({"page": 2})", {}, {}, R"({"index": 2})",
       "[" MARKS R"(, {"name": "Bookmark 3", "page": 1}])"},
      {"past the last page", "bookmark.add", R"({"page": 3})", {}, {}, "!no page 3", "[" MARKS "]"},
      {"no page is the first whatever is selected", "bookmark.add", R"({"name": " X "})", {"t"}, {}, R"({"index": 2})",
       "[" MARKS R"(, {"name": " X ", "page": 0}])"},
      {"page 0 and a page that is no integer", "bookmark.add", R"({"page": 2.5})", {}, {}, R"({"index": 2})",
       "[" MARKS R"(, {"name": "Bookmark 3", "page": 0}])"},
      {"rename trimmed", "bookmark.rename", R"({"index": 1, "name": "  New \t"})", {}, {}, "null",
       R"([{"name": "One", "page": 0}, {"name": "New", "page": 1}])"},
      {"rename to blanks", "bookmark.rename", R"({"index": 0, "name": "   "})", {}, {}, "!missing name", "[" MARKS "]"},
      {"rename without a name", "bookmark.rename", R"({"index": 0, "name": 3})", {}, {}, "!missing name", "[" MARKS "]"},
      {"rename past the list", "bookmark.rename", R"({"index": 2, "name": "n"})", {}, {}, "!no bookmark 2", "[" MARKS "]"},
      {"rename without an index", "bookmark.rename", R"({"index": -1, "name": "n"})", {}, {}, "!missing index", "[" MARKS "]"},
      {"delete past the list", "bookmark.delete", R"({"index": 2})", {}, {}, "null", "[" MARKS "]"},
      {"delete the first", "bookmark.delete", R"({"index": 0})", {}, {}, "null", R"([{"name": "Two", "page": 1}])"},
      {"delete without an index", "bookmark.delete", R"({})", {}, {}, "!missing index", "[" MARKS "]"},
  };
  run_rows(rows, "bookmark.list", seed);
}

// The button seeded on c, which closes most expected lists because a comes before c in the
// document.
#define C_LAST R"({"id": @c, "name": "", "action": {"kind": "goToLastPage"}})"

// Unlike the page of a hyperlink or bookmark, a button's page counts from 0 and is stored as
// given: 40 is accepted in a two-page document, and only a negative or absent one is refused. The
// reply counts the targets asked for, not the buttons changed. The ids a and 999999 give 2
// although only a gets a button, and clearing two boxes without buttons also gives 2.
TEST(ButtonCommands, EdgeCases) {
  // The row with the script address needs the longer raw-string delimiter. Its text contains a
  // closing parenthesis followed by a quote, which would end a plain raw string too early.
  const Row rows[] = {
      {"no action is next page", "button.set", R"({})", {"a"}, {}, R"({"buttons": 1})",
       R"([{"id": @a, "name": "", "action": {"kind": "goToNextPage"}}, )" C_LAST "]"},
      {"a page from 0", "button.set", R"({"action": "page", "page": 0})", {"a"}, {}, R"({"buttons": 1})",
       R"([{"id": @a, "name": "", "action": {"kind": "goToPage", "page": 0}}, )" C_LAST "]"},
      {"a page is not checked", "button.set", R"({"action": "page", "page": 40, "ids": [@a]})", {}, {},
       R"({"buttons": 1})", R"([{"id": @a, "name": "", "action": {"kind": "goToPage", "page": 40}}, )" C_LAST "]"},
      {"a url replaces an action", "button.set", R"~({"action": "url", "url": "javascript:x()"})~", {"c"}, {},
       R"({"buttons": 1})", R"~([{"id": @c, "name": "", "action": {"kind": "goToUrl", "url": "javascript:x()"}}])~"},
      {"one of two ids missing", "button.set", R"({"action": "firstPage", "ids": [@a, 999999]})", {"b"}, {},
       R"({"buttons": 2})", R"([{"id": @a, "name": "", "action": {"kind": "goToFirstPage"}}, )" C_LAST "]"},
      {"empty ids", "button.set", R"({"ids": []})", {"a"}, {}, R"({"buttons": 0})", "[" C_LAST "]"},
      {"none takes the button away", "button.set", R"({"action": "none", "id": @c})", {"a"}, {}, R"({"buttons": 1})", "[]"},
      {"a page without a page", "button.set", R"({"action": "page", "page": -2})", {"a"}, {},
       "!`page` (0-based) required", "[" C_LAST "]"},
      {"a url without a url", "button.set", R"({"action": "url"})", {"a"}, {}, "!`url` required", "[" C_LAST "]"},
      {"the words are case-sensitive", "button.set", R"({"action": "Page", "page": 1})", {"a"}, {},
       "!unknown action `Page`", "[" C_LAST "]"},
      {"clear items without buttons", "button.clear", R"({})", {"a", "b"}, {}, R"({"buttons": 2})", "[" C_LAST "]"},
      {"clear by id", "button.clear", R"({"ids": [@c]})", {}, {}, R"({"buttons": 1})", "[]"},
  };
  run_rows(rows, "button.list", seed);
}

// The field seeded on b. In the expected lists it stands after a's field and before those of c and
// t.
#define B_FIELD R"({"id": @b, "kind": "textField", "name": "Text Field 1", "value": "v", "options": ["o"]})"

// A given name is numbered by place among the targets when there are several, and an id without an
// item still uses up its number: for 999999 and a, the field on a is F2. Default names follow the
// selection, so with c selected before a, c becomes Text Field 2 and a Text Field 3, though the
// list shows a first.
TEST(FormCommands, EdgeCases) {
  // On an item that already has a field, parameters left out keep their old values, so b turned
  // into a combo box still has its name, "v" and "o". In a given options list the entries 3 and
  // null are dropped and the strings kept.
  const Row rows[] = {
      {"numbered names", "form.set", R"({"name": "Q"})", {"a", "c", "t"}, {}, R"({"fields": 3})",
       R"([{"id": @a, "kind": "textField", "name": "Q1", "value": "", "options": []}, )" B_FIELD R"(,
           {"id": @c, "kind": "textField", "name": "Q2", "value": "", "options": []},
           {"id": @t, "kind": "textField", "name": "Q3", "value": "", "options": []}])"},
      {"one target takes the name as given", "form.set", R"({"name": "Q", "kind": "signature"})", {"a"}, {},
       R"({"fields": 1})", R"([{"id": @a, "kind": "signature", "name": "Q", "value": "", "options": []}, )" B_FIELD "]"},
      {"default names continue the document's", "form.set", R"({})", {"c", "a"}, {}, R"({"fields": 2})",
       R"([{"id": @a, "kind": "textField", "name": "Text Field 3", "value": "", "options": []}, )" B_FIELD R"(,
           {"id": @c, "kind": "textField", "name": "Text Field 2", "value": "", "options": []}])"},
      {"a kind's own default name", "form.set", R"({"kind": "checkBox", "value": "On"})", {"a"}, {}, R"({"fields": 1})",
       R"([{"id": @a, "kind": "checkBox", "name": "Check Box 1", "value": "On", "options": []}, )" B_FIELD "]"},
      {"another kind keeps name, value and options", "form.set", R"({"kind": "comboBox"})", {"b"}, {},
       R"({"fields": 1})", R"([{"id": @b, "kind": "comboBox", "name": "Text Field 1", "value": "v", "options": ["o"]}])"},
      {"only string options", "form.set", R"({"kind": "listBox", "options": ["a", 3, "b", null]})", {"b"}, {},
       R"({"fields": 1})", R"([{"id": @b, "kind": "listBox", "name": "Text Field 1", "value": "v", "options": ["a", "b"]}])"},
      {"missing items count", "form.set", R"({"ids": [999999, @a], "name": "F"})", {"c"}, {}, R"({"fields": 2})",
       R"([{"id": @a, "kind": "textField", "name": "F2", "value": "", "options": []}, )" B_FIELD "]"},
      {"an unknown kind", "form.set", R"({"kind": "button"})", {"a"}, {},
       "!`kind`: textField|checkBox|comboBox|listBox|signature", "[" B_FIELD "]"},
      {"clear", "form.clear", R"({})", {"b", "a"}, {}, "null", "[]"},
  };
  run_rows(rows, "form.list", seed);
}

// What the list leaves out: the flags and the size, clamped at 0 and replaced only by their own
// JSON types.
TEST(FormCommands, FlagsAndFontSize) {
  // Box a has no field beforehand, so the last case, with a wrong type for each parameter, shows
  // the values a new field starts with.
  const struct {
    const char* params;
    bool multiline, required;
    double size;
  } cases[] = {
      {R"({"fontSize": -4})", false, false, 0.0},
      {R"({"fontSize": 0})", false, false, 0.0},
      {R"({"fontSize": 9.5, "multiline": true, "required": true})", true, true, 9.5},
      {R"({"fontSize": "9", "multiline": 1, "required": "true"})", false, false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    Board b;
    seed(b);
    // Item a is selected because the parameters carry no `ids`; the selection is what `form.set`
    // works on.
    b.open({"a"});
    ASSERT_TRUE(b.session.execute("form.set", kit::json_of(c.params)));
    const auto& field = b.item("a").extras->form_field;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->multiline, c.multiline);
    EXPECT_EQ(field->required, c.required);
    // Exact comparison is fine here, as 0.0 and 9.5 are both represented exactly in a double.
    EXPECT_EQ(field->font_size, c.size);
  }
}

TEST(ButtonCommands, WithoutASelectionTheFrameworkRefuses) {
  Board b;
  seed(b);
  b.open();
  // Neither a selection nor `ids` is given. The rows above show that `ids` alone is enough to run
  // these commands, so a change to the refusal must still let that case through.
  for (const char* id : {"button.set", "button.clear", "form.set", "form.clear"}) {
    const CmdResult r = b.session.execute(id, json::Value::object());
    // The error may be read only from a failed result, so this check has to stop the test. The id
    // in the message tells which command it was.
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: nothing selected", id));
  }
}

// The source of a text link is selected in the story's first frame, of an item link the item; the
// document stays the same value and takes a new revision.
TEST(HyperlinkCommands, GoToSourceSelectsAndTakesANewRevision) {
  Board b;
  seed(b);
  b.open({"b"});
  // Box b is selected, yet the empty `ids` list counts as the given targets, so there is nothing
  // to link and the command fails.
  const CmdResult made = b.session.execute("hyperlink.create", json::Value{{"url", "u"}, {"ids", json::Value::array()}});
  ASSERT_FALSE(made);
  DocState& state = *b.session.active();
  // Written directly into the live state: characters 0 to 5, "Hello", tied to no frame. Box b
  // stays among the selected items, so the next create also shows that a text range wins over
  // them.
  state.selection.text = doc::TextSel{doc::StoryId{b.ids.at("s")}, 0, 5, std::nullopt, std::nullopt};
  const CmdResult text_link = b.session.execute("hyperlink.create", json::Value{{"url", "u"}});
  ASSERT_TRUE(text_link) << text_link.error().text();
  const json::Value text_id = (*text_link)["ids"][0];
  // Emptied so that a selection found later can only come from `hyperlink.goToSource`.
  state.selection = doc::Selection{};

  // Held for an identity check: `same_object` fails even for an equal copy, so the command must
  // not replace the document at all.
  const base::Shared<doc::Document> before = b.session.active()->doc;
  const std::uint64_t revision = b.session.active()->revision;
  ASSERT_TRUE(b.session.execute("hyperlink.goToSource", json::Value{{"id", text_id}}));
  const DocState& after = *b.session.active();
  EXPECT_TRUE(after.doc.same_object(before));
  EXPECT_NE(after.revision, revision);
  ASSERT_TRUE(after.selection.text);
  // The link was made from a range without a frame, so the t seen here was looked up from the
  // story by the command.
  EXPECT_EQ(*after.selection.text, (doc::TextSel{doc::StoryId{b.ids.at("s")}, 0, 5, b.id("t"), std::nullopt}));
  EXPECT_TRUE(after.selection.items.empty());
  const CmdResult inspected = b.session.execute("document.inspect", json::Value::object());
  ASSERT_TRUE(inspected);
  const json::Value& shown = (*inspected)["selection"];
  EXPECT_EQ(shown["text"]["frame"], b.ids.at("t")) << shown.dump();
  EXPECT_EQ(shown["text"]["focus"], 5) << shown.dump();

  // The text range from the step before is still selected. Comparing the whole selection proves
  // that going to an item link drops it.
  ASSERT_TRUE(b.session.execute("hyperlink.goToSource", json::Value{{"id", b.ids.at("h1")}}));
  EXPECT_EQ(b.session.active()->selection, doc::Selection::of_items({b.id("a")}));
}

// A story whose frames are gone still gets its range selected, tied to no frame.
TEST(HyperlinkCommands, GoToSourceOfAStoryWithoutFrames) {
  Board b;
  seed(b);
  const std::uint64_t id = b.d.alloc();
  // Inserted by hand with a story id that `seed` never creates, so no frame can be found for it.
  b.d.hyperlinks.push_back({id, "lost", {doc::HyperlinkSource::Text{doc::StoryId{987654}, 1, 2}},
                            {doc::HyperlinkDest::Page{0}}});
  b.open();
  ASSERT_TRUE(b.session.execute("hyperlink.goToSource", json::Value{{"id", id}}));
  const auto& sel = b.session.active()->selection.text;
  ASSERT_TRUE(sel);
  // The range 1 to 2 comes back as stored with the frame left empty; the lookup must not fall back
  // to t or fail.
  EXPECT_EQ(*sel, (doc::TextSel{doc::StoryId{987654}, 1, 2, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace vt::engine
