// The ruby dialog: `ruby_params` row by row (multipliers, numbers sent as floating point, null
// copied, nothing unedited sent), and the dialog drawn and confirmed on a real session, where the
// selected text carries the ruby and its settings and a reading past U+FFFF comes back byte for
// byte through the read-only text field.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/tests/shown_driver.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/dialogs/style_cjk/ruby.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;

// Each pass puts one edited setting beside the text in a dialog, so the expected object has just
// two members. That exact match also shows that an argument nobody edited is left out.
TEST(RubyParams, EachRowSendsItsArgumentTimesItsMultiplier) {
  struct Row {
    std::string_view key;
    Json stored;
    std::string_view argument;
    Json sent;
  };
  // The rows stand in the order of `ruby_args()`, since the loop pairs the two by index; a new
  // argument needs its row at the same place. Scales and tints are stored as fractions and sent as
  // percentages (0.8 becomes 80.0, 0.25 becomes 25.0), while offsets, weight and digit count keep
  // their value.
  const Row rows[] = {
      {"rubyType", Json("perCharacter"), "type", Json("perCharacter")},
      {"rubyAlignment", Json("oneAki"), "alignment", Json("oneAki")},
      {"rubyPosition", Json("belowLeft"), "position", Json("belowLeft")},
      {"rubyXOffset", Json(2.5), "xOffset", Json(2.5)},
      {"rubyYOffset", Json(-3), "yOffset", Json(-3.0)},
      {"rubyFont", Json(""), "font", Json("")},
      {"rubyFontStyle", Json("Bold"), "fontStyle", Json("Bold")},
      {"rubyFontSize", Json(nullptr), "size", Json(nullptr)},
      {"rubyXScale", Json(0.8), "xScale", Json(80.0)},
      {"rubyYScale", Json(1.25), "yScale", Json(125.0)},
      {"rubyOpenTypePro", Json(false), "openTypePro", Json(false)},
      {"rubyAutoTcyDigits", Json(3u), "autoTcyDigits", Json(3.0)},
      {"rubyAutoTcyIncludeRoman", Json(true), "autoTcyIncludeRoman", Json(true)},
      {"rubyAutoTcyAutoScale", Json(false), "autoTcyAutoScale", Json(false)},
      {"rubyOverhangAmount", Json("halfChar"), "overhang", Json("halfChar")},
      {"rubyParentSpacing", Json("bothSides"), "parentSpacing", Json("bothSides")},
      {"rubyAutoAlign", Json(false), "autoAlign", Json(false)},
      {"rubyAutoScaling", Json(true), "autoScaling", Json(true)},
      {"rubyScalingMin", Json(0.5), "scalingPercent", Json(50.0)},
      {"rubyFill", Json("Brand Red"), "fill", Json("Brand Red")},
      {"rubyStroke", Json(""), "stroke", Json("")},
      {"rubyFillTint", Json(0.25), "fillTint", Json(25.0)},
      {"rubyStrokeTint", Json(nullptr), "strokeTint", Json(nullptr)},
      {"rubyStrokeWeight", Json(2u), "strokeWeight", Json(2.0)},
      {"rubyOverprintFill", Json("on"), "overprintFill", Json("on")},
      {"rubyOverprintStroke", Json("auto"), "overprintStroke", Json("auto")},
  };
  // Fatal on purpose: the loop runs to the size of `ruby_args()` and would read past the end of
  // `rows` if the table were longer.
  ASSERT_EQ(std::size(rows), ruby_args().size());
  for (std::size_t i = 0; i < ruby_args().size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.key);
    EXPECT_EQ(ruby_args()[i].key, r.key) << "table order";
    Dialog d;
    d.id = "ruby";
    // `section` and `cjk.rubyColorTarget` are the dialog's own state and `base` is null here; none
    // of them may turn up among the sent arguments.
    d.fields = Json{{"text", "かんじ"}, {"base", nullptr}, {"section", "cjk.rubyFont"},
                    {"cjk.rubyColorTarget", "stroke"}, {fmt::format("c.{}", r.key), r.stored}};
    const Json sent = ruby_params(d);
    EXPECT_EQ(sent, (Json{{"text", "かんじ"}, {std::string(r.argument), r.sent}}));
    // The number's type is checked apart from its value, so an integer 3 cannot pass for 3.0
    // however the comparison treats mixed number types.
    if (r.sent.is_number()) {
      EXPECT_TRUE(sent[std::string(r.argument)].is_number_float()) << "sent as floating point";
    }
  }
}

// A setting found only in `base` is not an edit: the 0.5 stored there is not sent as 50. The text
// goes out in every case, a number as its digits (12 becomes "12") and a missing field as the
// empty text.
TEST(RubyParams, WithoutEditsOnlyTheTextIsSentAsText) {
  Dialog d;
  d.id = "ruby";
  d.fields = Json{{"text", ""}, {"base", Json{{"rubyXScale", 0.5}}}};
  EXPECT_EQ(ruby_params(d), (Json{{"text", ""}}));
  d.fields = Json{{"text", 12}};
  EXPECT_EQ(ruby_params(d), (Json{{"text", "12"}}));
  d.fields = Json::object();
  EXPECT_EQ(ruby_params(d), (Json{{"text", ""}}));
}

// The fixture selects part of a real story and draws the modal in each frame, so field edits, the
// confirm and the command behind it act on one session.
struct RubyDialog : ::testing::Test {
  kit::PanelKit k;
  doc::StoryId story{};
  void SetUp() override {
    style::connect_char_sections();
    connect();
    k.open_swatch_document();
    const doc::ItemId frame = k.text_frame({100, 100, 400, 300}, "漢字です");
    story = k.app.session.active()->doc->item(frame)->text_frame()->story;
    // The four characters take three bytes each in UTF-8, so 0 to 6 as byte offsets covers the
    // first two, 漢字.
    k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, 6, {}, {}});
    k.body([this](ui::Area& a) { dialogs::show(k.app, a.context); });
  }
  // Tests call this anew after opening a dialog instead of holding the reference, because a
  // confirmed dialog is gone from the app.
  Dialog& d() {
    EXPECT_TRUE(k.app.dialog) << "no dialog open";
    return *k.app.dialog;
  }
  std::optional<ui::Rect> shown(std::string_view id) { return style::testing::shown(k, id); }
  /// Types `text` into the field shown as `id` and leaves it with Tab (Enter would be OK), once
  /// the modal has settled in the middle of the window (it moves after its body was measured).
  void type_into(std::string_view id, std::string_view text) {
    k.step(10);
    ASSERT_TRUE(style::testing::enter(k, id, text, "Tab"));
  }
  /// The first character's own attributes in the document.
  Json first_chars() {
    const doc::Story* s = k.app.session.active()->doc->text_story(story, {});
    // This function returns a value, where gtest's ASSERT macros cannot be used; the failure is
    // recorded by hand and a null value returned.
    if (!s) {
      ADD_FAILURE() << "no story";
      return Json();
    }
    return s->format_after(0).over.to_value();
  }
};

TEST_F(RubyDialog, OkSetsTheReadingAndTheEditedSettings) {
  ASSERT_TRUE(k.app.run("app.rubyDialog", Json::object()));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(d().id, "ruby");
  EXPECT_EQ(d().s("section"), "cjk.rubyPlacement");
  k.step(3);
  EXPECT_TRUE(shown("rubyText"));
  EXPECT_TRUE(shown("csrubyType")) << "Ruby Placement and Spacing shows first";
  type_into("rubyText", "yomi");
  // The section is switched by writing its field; the frames stepped next draw the new section
  // before anything is typed into it.
  d().fields["section"] = "cjk.rubyFont";
  k.step(3);
  // The percentage makes a round trip: 80 typed is stored as 0.8 in the field, sent as 80.0, and
  // ends as 0.8 in the story.
  type_into("csrubyXScale", "80");
  EXPECT_DOUBLE_EQ(d().fields["c.rubyXScale"].get<double>(), 0.8);
  // Read before the confirm, which takes the dialog away.
  EXPECT_EQ(ruby_params(d()), (Json{{"text", "yomi"}, {"xScale", 80.0}}));
  dialogs::confirm_from_frame(k.app);
  EXPECT_FALSE(k.app.dialog);
  const Json over = first_chars();
  EXPECT_EQ(over["ruby"], "yomi");
  EXPECT_DOUBLE_EQ(over["rubyXScale"].get<double>(), 0.8);
}

TEST_F(RubyDialog, AReadingPastUffffComesBackByteForByte) {
  // One four-byte character, an ideographic space and a hiragana letter, ten bytes in UTF-8; a
  // trimmed space or a split character would show in the comparisons below.
  const std::string reading = "\U00020BB7\u3000\u3072";
  ASSERT_TRUE(k.app.run("app.rubyDialog", Json::object()));
  d().fields["text"] = reading;
  // Drawn, focused and typed at: the field holds a character the toolkit cannot, so it stays read-only.
  k.step(3);
  type_into("rubyText", "x");
  EXPECT_EQ(d().s("text"), reading);
  dialogs::confirm_from_frame(k.app);
  ASSERT_FALSE(k.app.dialog);
  EXPECT_EQ(first_chars()["ruby"].get<std::string>(), reading);
  // Reopened, the dialog is seeded with the same bytes.
  ASSERT_TRUE(k.app.run("app.rubyDialog", Json::object()));
  EXPECT_EQ(d().s("text"), reading);
}

TEST_F(RubyDialog, AnEmptyReadingRemovesTheRubyAndARefusalKeepsTheDialog) {
  ASSERT_TRUE(k.app.run("type.ruby", Json{{"text", "かんじ"}}));
  ASSERT_TRUE(k.app.run("app.rubyDialog", Json::object()));
  EXPECT_EQ(d().s("text"), "かんじ");
  d().fields["text"] = "";
  k.step(2);
  dialogs::confirm_from_frame(k.app);
  // The default "absent" tells a missing key from an empty one: removing the ruby leaves the
  // attribute in place with the empty text.
  EXPECT_EQ(first_chars().value("ruby", Json("absent")), "");
  ASSERT_TRUE(k.app.run("app.rubyDialog", Json::object()));
  // The document has no swatch of this name, so the command refuses the confirm and the dialog has
  // to stay open with the edit still in it.
  d().fields["c.rubyFill"] = "No Such Swatch";
  dialogs::confirm_from_frame(k.app);
  ASSERT_TRUE(k.app.dialog) << "the edit is not lost";
  EXPECT_EQ(d().fields["c.rubyFill"], "No Such Swatch");
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style_cjk
