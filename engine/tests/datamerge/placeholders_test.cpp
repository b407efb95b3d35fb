// Placeholders through the program's registry and seams: adding them to text and frames, removing
// them, and the sync every committed edit runs, as a table of edits each checked after one command.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/hyperlink.h"
#include "doc/item.h"
#include "engine/cmd/datamerge/placeholders.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace dm = cmd::datamerge;

// Puts one image and one text placeholder into a small document, runs edits through a Session,
// then checks which placeholders survive, where their anchors stand and what the text holds. Stage
// is the common set-up, with a command call that throws on refusal, a caret setter and a flat view
// of the anchors. The sync table pairs an edit with its expected anchors; failing_rows runs it and
// returns the names that differ, so one test can demand none and another exactly one. Offsets are
// UTF-8 bytes, and the token <<name>> takes 8 of them.
std::string csv_base64(std::string_view text) { return base::base64::encode(text); }

/// "Hello world" in a frame, a data source of the fields "name", "@photo" and "#code", an image
/// placeholder on the box `box_a` and a text placeholder "<<name>>" typed in at byte 5.
struct Stage {
  Session session{command_registry(), program_seams()};
  kit::TextDocument t{"Hello world"};
  std::uint64_t text_id = 0;
  std::uint64_t image_id = 0;

  // The order matters. The data source comes first because adding a placeholder refuses a field it
  // does not know, and the image placeholder comes before the text one, which fixes the list order
  // that placed() reports. Afterwards the text reads "Hello<<name>> world", 19 bytes, with the
  // token at 5 to 13.
  Stage() {
    session.add_document(DocState(t.doc));
    // The header marks are not part of the field names: "@photo" is added as "photo" and "#code"
    // as "code". The mark sets the kind of field, which lets the image placeholder below be added
    // without a role.
    must("data.source.select",
         json::Value{{"base64", csv_base64("name,@photo,#code\nAnn,a.png,1\n")}, {"name", "people.csv"}});
    image_id = must("data.placeholder.add", json::Value{{"field", "photo"}, {"item", t.box_a.value}})["id"];
    text_id = must("data.placeholder.add", json::Value{{"field", "name"}, {"story", t.story.value}, {"at", 5}})["id"];
  }

  // Runs a command and returns its result. A refusal becomes an exception that carries the command
  // id and the error text, so a broken set-up step ends the test there and does not show up later
  // as a wrong anchor.
  json::Value must(std::string_view id, const json::Value& params) {
    auto r = session.execute(id, params);
    if (!r) throw std::runtime_error(fmt::format("{}: {}", id, r.error().text()));
    return std::move(*r);
  }
  // Asks the session at each call and keeps no reference, so a read after a command sees the
  // document the session holds then.
  [[nodiscard]] const doc::Document& document() const { return *session.active()->doc; }
  [[nodiscard]] std::string text() const { return document().story(t.story)->text(); }
  // Writes the selection straight into the active document state, without a command. The
  // text.insert calls in these tests name no position, so the caret has to be set before each of
  // them.
  void caret(std::size_t at) { session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(t.story, at)); }
  /// The placeholders as (id, anchor start or the item id) pairs, in list order.
  [[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint64_t>> placed() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const doc::Placeholder& p : document().data_merge.placeholders) {
      // The second number means two things: a byte offset for a text anchor, an item id for a
      // frame anchor. An anchor of neither kind makes std::get throw.
      if (const auto* text = std::get_if<doc::PlaceholderAnchor::Text>(&p.anchor.kind))
        out.emplace_back(p.id, text->start);
      else
        out.emplace_back(p.id, std::get<doc::PlaceholderAnchor::Item>(p.anchor.kind).id.value);
    }
    return out;
  }
};

// One row of the sync table. The edit is a plain function pointer, so its lambda can't capture and
// must reach ids and text through the Stage it is given.
struct SyncCase {
  std::string_view name;
  /// Runs the edit on the stage.
  void (*edit)(Stage&);
  /// Where the text placeholder starts afterwards; none when it was dropped.
  std::optional<std::uint64_t> text_start;
  // Most edits here don't touch box_a, so only the row that leaves it deleted has to spell this
  // out.
  bool image_kept = true;
};

// Each start follows from the token at 5. "é" is two bytes, so typing it at 0 gives 7. Byte 8 lies
// three bytes into the token, so an "x" there breaks it. A copy typed at the end leaves bytes 5 to
// 13 intact, and the anchor stays. A copy typed at 0 moves the old token to 13: the anchor no
// longer covers a token, and a search finds two, at 0 and 13.
const std::vector<SyncCase>& sync_cases() {
  static const std::vector<SyncCase> cases = {
      {"typed before the token: it follows",
       [](Stage& s) {
         s.caret(0);
         s.must("text.insert", json::Value{{"text", "é"}});
       },
       7},
      {"typed inside the token: dropped",
       [](Stage& s) {
         s.caret(8);
         s.must("text.insert", json::Value{{"text", "x"}});
       },
       std::nullopt},
      {"a copy typed after it: kept where it was",
       [](Stage& s) {
         s.caret(s.text().size());
         s.must("text.insert", json::Value{{"text", "<<name>>"}, {"raw", true}});
       },
       5},
      {"a copy typed before it: two to choose from, dropped",
       [](Stage& s) {
         s.caret(0);
         s.must("text.insert", json::Value{{"text", "<<name>>"}, {"raw", true}});
       },
       std::nullopt},
      {"typed after it: untouched",
       [](Stage& s) {
         s.caret(s.text().size());
         s.must("text.insert", json::Value{{"text", "!"}});
       },
       5},
      {"the image's frame deleted: dropped, the text one stays",
       [](Stage& s) { s.must("edit.clear", json::Value{{"ids", {s.t.box_a.value}}}); }, 5, false},
      {"the story's frames deleted: both of its placeholders' story gone",
       [](Stage& s) { s.must("edit.clear", json::Value{{"ids", {s.t.frame_1.value, s.t.frame_2.value}}}); },
       std::nullopt},
      {"the frame deleted, then undone: back with the document",
       [](Stage& s) {
         s.must("edit.clear", json::Value{{"ids", {s.t.box_a.value}}});
         s.must("edit.undo", json::Value::object());
       },
       5},
  };
  return cases;
}

/// The rows whose outcome differs from the expectation.
std::vector<std::string> failing_rows() {
  std::vector<std::string> failing;
  for (const SyncCase& c : sync_cases()) {
    // A fresh stage for each row keeps one edit from changing the starting point of the next.
    Stage s;
    c.edit(s);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want;
    // The image goes first because placed() keeps list order and Stage adds it first; the
    // comparison is sensitive to that order.
    if (c.image_kept) want.emplace_back(s.image_id, s.t.box_a.value);
    if (c.text_start) want.emplace_back(s.text_id, *c.text_start);
    // Collects names and asserts nothing, so a caller can also expect a given row to fail.
    if (s.placed() != want) failing.emplace_back(c.name);
  }
  return failing;
}

TEST(DataMergePlaceholders, SyncAfterEachEditKeepsMovesOrDrops) {
  EXPECT_EQ(failing_rows(), std::vector<std::string>{});
}

// Shows that the table really guards the duplicate rule: with the switch on, exactly that row must
// change its outcome and the others must hold.
TEST(DataMergePlaceholders, FollowingDuplicatesBreaksTheDuplicateRow) {
  dm::for_tests::follow_duplicates(true);
  const std::vector<std::string> failing = failing_rows();
  // Set back before the check, since the switch lives outside the Stage and would still be on for
  // later tests in the process.
  dm::for_tests::follow_duplicates(false);
  EXPECT_EQ(failing, std::vector<std::string>{"a copy typed before it: two to choose from, dropped"});
}

TEST(DataMergePlaceholders, TwoTokensOfOneFieldBothDroppedWhenMovedTogether) {
  Stage s;
  // Added at byte 0, this token covers 0 to 8 and pushes the first one from 5 to 13.
  const std::uint64_t second =
      s.must("data.placeholder.add", json::Value{{"field", "name"}, {"story", s.t.story.value}, {"at", 0}})["id"];
  // An edit after both leaves both; one before both moves both to a search that finds two.
  s.caret(s.text().size());
  s.must("text.insert", json::Value{{"text", "."}});
  // The image and both text placeholders: typing at the very end moved neither token.
  EXPECT_EQ(s.placed().size(), 3U);
  s.caret(0);
  s.must("text.insert", json::Value{{"text", "."}});
  // The "." at byte 0 puts both tokens one byte past their anchors, at 1 and 14. Each search then
  // finds two candidates, so both placeholders go and only the image is left.
  EXPECT_EQ(s.placed(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{s.image_id, s.t.box_a.value}}));
  EXPECT_NE(second, s.text_id);
  // Dropping a placeholder takes away the record only; the typed tokens stay in the text.
  EXPECT_EQ(s.text(), ".<<name>>Hello<<name>> world.");
}

// The rows run in order on one session. Only the "code" row succeeds, so its placeholder is the
// last in the list afterwards. The row with neither story nor item depends on nothing being
// selected, so this test must not set a caret before it.
TEST(DataMergePlaceholders, AddTargetsRolesAndRefusals) {
  Stage s;
  const std::string story = std::to_string(s.t.story.value);
  const std::string box = std::to_string(s.t.box_b.value);
  // The doubled braces are format escapes for single ones in the JSON; {0} is the story id and {1}
  // the id of box_b.
  const auto ran = scenario::run(s.session, fmt::format(R"~([
    {{"command": "data.placeholder.add", "params": {{"$expect": {{"error": "invalid parameters for `data.placeholder.add`: missing `field`"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "Name", "story": {0}, "$expect": {{"error": "invalid parameters for `data.placeholder.add`: unknown field \"Name\""}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "name", "story": {0}, "role": "picture", "$expect": {{"error": "invalid parameters for `data.placeholder.add`: unknown role \"picture\""}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "name", "item": {1}, "$expect": {{"error": "invalid parameters for `data.placeholder.add`: say which role to use on this frame"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "name", "item": {1}, "role": "text", "$expect": {{"error": "invalid parameters for `data.placeholder.add`: text placeholders go in a story"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "photo", "story": {0}, "role": "image", "$expect": {{"error": "invalid parameters for `data.placeholder.add`: image and qr placeholders bind to a frame"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "photo", "item": 999999, "$expect": {{"error": "invalid parameters for `data.placeholder.add`: no object with id 999999"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "name", "story": 999999, "$expect": {{"error": "invalid parameters for `data.placeholder.add`: no story"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "name", "role": "text", "$expect": {{"error": "invalid parameters for `data.placeholder.add`: select text or a frame"}}}}}},
    {{"command": "data.placeholder.add", "params": {{"field": "code", "item": {1}}}}},
    {{"command": "data.placeholder.remove", "params": {{"$expect": {{"error": "invalid parameters for `data.placeholder.remove`: missing `id`"}}}}}},
    {{"command": "data.placeholder.remove", "params": {{"id": 999999, "$expect": {{"error": "invalid parameters for `data.placeholder.remove`: no placeholder"}}}}}}
  ])~", story, box));
  // Stops here on a failed row, because without the "code" placeholder the last entry would be the
  // text one from Stage.
  ASSERT_TRUE(ran) << ran.error();
  // The qr field on a frame without a role took the qr role and labelled the frame.
  const doc::Placeholder& qr = s.document().data_merge.placeholders.back();
  EXPECT_EQ(qr.role, doc::PlaceholderRole::qr);
  EXPECT_EQ(s.document().item(s.t.box_b)->label, "<<code>>");
  // This label comes from the image placeholder that Stage added, so both roles that bind to a
  // frame are seen to write one.
  EXPECT_EQ(s.document().item(s.t.box_a)->label, "<<photo>>");
}

TEST(DataMergePlaceholders, TokenShiftsLaterAnchorsAndHyperlinks) {
  Stage s;
  // The caret inside "é" (bytes 13 and 14 once typed there) is taken back to its first byte.
  s.caret(13);
  // Byte 13 is just behind the token (5 + 8), so "é" takes bytes 13 and 14 and the space follows
  // at 15.
  s.must("text.insert", json::Value{{"text", "é"}});
  EXPECT_EQ(s.text(), "Hello<<name>>é world");
  // A hyperlink from byte 4 stays; one from byte 14 (inside " world") moves with the new token.
  doc::Document& d = s.session.active()->doc.make_mut();
  // Written straight into the document, as the links are only needed as anchors to be shifted by
  // the next command.
  d.hyperlinks.push_back({.id = 900, .name = "a", .source = {doc::HyperlinkSource::Text{s.t.story, 4, 6}}, .dest = {}});
  d.hyperlinks.push_back({.id = 901, .name = "b", .source = {doc::HyperlinkSource::Text{s.t.story, 14, 16}}, .dest = {}});
  const json::Value added =
      s.must("data.placeholder.add", json::Value{{"field", "name"}, {"story", s.t.story.value}, {"at", 14}});
  EXPECT_EQ(s.text(), "Hello<<name>><<name>>é world");
  const doc::Placeholder& p = s.document().data_merge.placeholders.back();
  EXPECT_EQ(p.id, added["id"]);
  // The requested 14 was taken back to 13, and 13 + 8 gives the end, 21, which is exclusive.
  EXPECT_EQ(std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind), (doc::PlaceholderAnchor::Text{s.t.story, 13, 21}));
  const auto& links = s.document().hyperlinks;
  EXPECT_EQ(std::get<doc::HyperlinkSource::Text>(links[0].source.kind).start, 4U);
  // 14 + 8 = 22, while the link at 4 starts before the insertion point and keeps its place.
  EXPECT_EQ(std::get<doc::HyperlinkSource::Text>(links[1].source.kind).start, 22U);
}

TEST(DataMergePlaceholders, HyperlinkRoleBindsTheSelectionWithoutTyping) {
  Stage s;
  doc::TextSel sel = doc::TextSel::caret(s.t.story, 17);
  // Moves the focus before the anchor, a selection made backwards from 17 to 14. The placeholder
  // must still store it in ascending order, 14 to 17, which covers "wor".
  sel.focus = 14;
  s.session.active()->selection = doc::Selection::of_text(sel);
  s.must("data.placeholder.add", json::Value{{"field", "name"}, {"role", "hyperlink"}});
  EXPECT_EQ(s.text(), "Hello<<name>> world");
  const doc::Placeholder& p = s.document().data_merge.placeholders.back();
  EXPECT_EQ(std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind), (doc::PlaceholderAnchor::Text{s.t.story, 14, 17}));
  // Only a frame selected: the hyperlink binds the frame.
  s.session.active()->selection = doc::Selection::of_items({s.t.box_b});
  s.must("data.placeholder.add", json::Value{{"field", "name"}, {"role", "hyperlink"}});
  const doc::Placeholder& q = s.document().data_merge.placeholders.back();
  EXPECT_EQ(std::get<doc::PlaceholderAnchor::Item>(q.anchor.kind).id, s.t.box_b);
  // Unlike the image and qr roles, the hyperlink role leaves the frame's label alone.
  EXPECT_TRUE(s.document().item(s.t.box_b)->label.empty());
}

TEST(DataMergePlaceholders, RemoveDeletesAnIntactTokenOnly) {
  Stage s;
  // A second token after the first, so that the removal moves it back.
  const std::uint64_t later =
      s.must("data.placeholder.add", json::Value{{"field", "name"}, {"story", s.t.story.value}, {"at", 19}})["id"];
  // The second token sits at 19, the end of the text. Taking out the 8 bytes at 5 moves it back to
  // 11.
  s.must("data.placeholder.remove", json::Value{{"id", s.text_id}});
  EXPECT_EQ(s.text(), "Hello world<<name>>");
  EXPECT_EQ(s.placed(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{s.image_id, s.t.box_a.value}, {later, 11}}));
  // The image placeholder's frame keeps its label; a token edited by hand stays as typed.
  s.must("data.placeholder.remove", json::Value{{"id", s.image_id}});
  EXPECT_EQ(s.document().item(s.t.box_a)->label, "<<photo>>");
  doc::Document& d = s.session.active()->doc.make_mut();
  // Makes the anchor run from 10 to 19, which covers "d<<name>>" and so no longer matches the
  // token. Removal must then drop the placeholder and leave the text as it is.
  std::get<doc::PlaceholderAnchor::Text>(d.data_merge.placeholders.back().anchor.kind).start = 10;
  s.must("data.placeholder.remove", json::Value{{"id", later}});
  EXPECT_EQ(s.text(), "Hello world<<name>>");
  EXPECT_TRUE(s.document().data_merge.placeholders.empty());
}

// The token is typed text: a tracked insertion while changes are tracked, which rejecting takes out
// again; untracked, it never joins the tracked change beside it.
TEST(DataMergePlaceholders, TokenTypedLikeTextUnderTrackedChanges) {
  Stage s;
  // Switched on only now, so the token typed by Stage is ordinary text and does not appear in the
  // list of changes.
  s.session.active()->doc.make_mut().settings.track_changes = true;
  s.must("data.placeholder.add", json::Value{{"field", "name"}, {"story", s.t.story.value}, {"at", 0}});
  EXPECT_EQ(s.text(), "<<name>>Hello<<name>> world");
  json::Value changes = s.must("changes.list", json::Value::object());
  ASSERT_EQ(changes.size(), 1U);
  EXPECT_EQ(changes[0]["kind"], "inserted");
  EXPECT_EQ(changes[0]["text"], "<<name>>");
  s.session.active()->doc.make_mut().settings.track_changes = false;
  // Byte 8 is exactly where the tracked insertion ends, the place where the new token could be
  // merged into it. The list must still hold one change with one token.
  s.must("data.placeholder.add", json::Value{{"field", "name"}, {"story", s.t.story.value}, {"at", 8}});
  changes = s.must("changes.list", json::Value::object());
  ASSERT_EQ(changes.size(), 1U);
  EXPECT_EQ(changes[0]["text"], "<<name>>");
  s.must("changes.rejectAll", json::Value::object());
  // Rejecting removes the tracked token at 0 to 8; the untracked one behind it and the one from
  // Stage remain.
  EXPECT_EQ(s.text(), "<<name>>Hello<<name>> world");
}

}  // namespace
}  // namespace vt::engine
