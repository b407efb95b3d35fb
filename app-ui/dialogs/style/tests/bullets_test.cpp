// The Bullets and Numbering section: the rows each list type shows, the restart list, the start
// number's and tab position's clamps, and on the panel kit over a real session an emoji picked
// from the glyph grid reaching the style's bullet byte for byte, and the tab position box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/bullets.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/panels/glyphs.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "fonts/db.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using Rows = std::vector<std::string_view>;

// The rows are compared as whole vectors, so their order counts as well as their presence.
TEST(Bullets, EachListTypeShowsItsRows) {
  EXPECT_EQ(list_rows("none"), (Rows{"listType"}));
  EXPECT_EQ(list_rows("bullets"), (Rows{"listType", "listLevel", "bulletChar", "bulletFont", "listSeparator",
                                        "bulletCharStyle", "bulletAlign", "leftIndent", "firstLineIndent", "listTab"}));
  EXPECT_EQ(list_rows("numbers"),
            (Rows{"listType", "listLevel", "listName", "numberStyle", "numberExpression", "numberCharStyle", "startAt",
                  "restartNumbers", "numberAlign", "leftIndent", "firstLineIndent", "listTab"}));
  EXPECT_EQ(list_rows("outline"),
            (Rows{"listType", "listLevel", "numberAlign", "leftIndent", "firstLineIndent", "listTab"}))
      << "another type aligns the number and shows neither bullet nor number rows";

  // The dialog's field is looked at before the base: the 3 hides the base's "bullets" and, not
  // being text, reads as no list. With no such field the base's "bullets" decides.
  const Dialog d{.id = "paragraphStyleOptions", .fields = Json{{"p.listType", 3}}};
  EXPECT_EQ(list_type_of(d, Json{{"listType", "bullets"}}), "none") << "a field that is not text";
  EXPECT_EQ(list_type_of(Dialog{}, Json{{"listType", "bullets"}}), "bullets");
}

// A level n offers the n choices 0 to n-1, after the level itself has been brought into 1 to 9. So
// 3 gives 0, 1, 2, and 0 is raised to 1 and gives just 0.
TEST(Bullets, TheRestartListCountsLevelsOneToNine) {
  using Levels = std::vector<std::uint32_t>;
  EXPECT_EQ(restart_choices(restart_level(Json(0))), (Levels{0}));
  // 10 is lowered to 9, hence the same list as for 9 itself.
  EXPECT_EQ(restart_choices(restart_level(Json(10))), (Levels{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(restart_choices(restart_level(Json(9))), (Levels{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(restart_choices(restart_level(Json(3))), (Levels{0, 1, 2}));
  // Below the range, not a number or not there: the level falls back to 1.
  EXPECT_EQ(restart_level(Json(-2)), 1u);
  EXPECT_EQ(restart_level(Json("4")), 1u);
  EXPECT_EQ(restart_level(std::nullopt), 1u);
  EXPECT_EQ(k_list_level_max, 9u);
}

// The limits have to be applied while the value is still a double, since converting 1e300 or NaN
// to an integer is undefined in C++.
TEST(Bullets, StartNumbersAndTabPositionsAreClampedInDouble) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Typed value and stored number: 2.5 rounds up to 3 and 0.49 down to 0, negatives stop at 0,
  // large values at 1,000,000, and NaN becomes 1.
  const std::vector<std::pair<double, std::uint64_t>> starts = {
      {2.5, 3}, {-4, 0}, {5'000'000, 1'000'000}, {1'000'000, 1'000'000}, {1'000'001, 1'000'000},
      {1e300, 1'000'000}, {nan, 1}, {0.49, 0}};
  for (const auto& [typed, stored] : starts) EXPECT_EQ(start_at_value(typed), stored) << typed;
  // Reading a stored number is stricter than typing one: null, a negative and a fraction all count
  // as no start number, with no rounding.
  EXPECT_EQ(start_number(Json(nullptr)), std::nullopt);
  EXPECT_EQ(start_number(Json(-1)), std::nullopt);
  EXPECT_EQ(start_number(Json(2.5)), std::nullopt);
  EXPECT_EQ(start_number(Json(7)), std::optional<std::uint64_t>(7));

  // The second argument is the row chosen, 1 for Start At and 0 for continuing. An empty result
  // means write nothing, which differs from a result holding null, which is written.
  EXPECT_EQ(mode_choice(std::nullopt, 1), std::optional<Json>(Json(1)));
  EXPECT_EQ(mode_choice(5, 1), std::nullopt) << "Start At again keeps the number entered";
  EXPECT_EQ(mode_choice(5, 0), std::optional<Json>(Json(nullptr))) << "continue stores null, not 0";
  EXPECT_EQ(mode_choice(std::nullopt, 0), std::optional<Json>(Json(nullptr)));

  // Ticking the box takes the left indent if it is above 0, otherwise 18; NaN and a missing indent
  // count as not above 0.
  EXPECT_EQ(list_tab_on(0.0), 18.0);
  EXPECT_EQ(list_tab_on(36.0), 36.0);
  EXPECT_EQ(list_tab_on(-5.0), 18.0);
  EXPECT_EQ(list_tab_on(nan), 18.0);
  EXPECT_EQ(list_tab_on(std::nullopt), 18.0);
  // A typed position has no such default: what is negative or NaN becomes 0.
  EXPECT_EQ(list_tab_value(-3.0), 0.0);
  EXPECT_EQ(list_tab_value(nan), 0.0);
  EXPECT_EQ(list_tab_value(12.5), 12.5);

  EXPECT_EQ(shown_list_text("a\tb\t"), "a^tb^t");
  EXPECT_EQ(list_char_styles(std::vector<std::string>{"[None]", "Em", "[None]"}),
            (std::vector<std::string>{"[None]", "Em"}))
      << "never [None] twice";
}

// Opens the options dialog of a real style named "Listed" at the bullets section. No frame is
// drawn in SetUp, so a test has to step before it looks for an item on screen.
struct BulletsSection : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    connect_bullets_section();
    k.open_swatch_document();
    k.body([this](ui::Area& a) {
      // Confirming closes the dialog while frames may still be drawn, hence the check.
      if (k.app.dialog) paragraph_style_options(k.app, a.context, *k.app.dialog);
    });
    // The style has to exist before its options dialog is opened by name.
    ASSERT_TRUE(k.app.run("style.paragraph.create", Json{{"name", "Listed"}}));
    open_style_options(k.app, true, "Listed");
    ASSERT_TRUE(k.app.dialog);
    d().fields["section"] = "bullets";
  }
  Dialog& d() { return *k.app.dialog; }
  // Finds an item by the rectangle recorded for it while drawing, so the answer is as old as the
  // last frame; empty when no item with that id was recorded.
  std::optional<ui::Vec2> shown_centre(std::string_view id) {
    if (const auto* all = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *all)
        if (f.id == id) return kit::centre(f.rect);
    return std::nullopt;
  }
};

// The colour emoji font holds bitmaps only, which the font database does not catalogue; DejaVu
// Sans draws U+1F600 with outlines.
TEST_F(BulletsSection, AnEmojiPickedFromTheGridIsTheBulletByteForByte) {
  // Spelled as its four UTF-8 bytes, so the comparisons below are on exact bytes.
  const std::string grinning = "\xF0\x9F\x98\x80";
  fonts::FontDb::global().ensure_catalog();
  d().fields["p.listType"] = "bullets";
  d().fields["p.bulletFont"] = "DejaVu Sans";
  // Its first style, ExtraLight, lacks the emoji.
  d().fields["p.bulletFontStyle"] = "Book";
  d().fields["bulletGlyphs"] = true;
  // The spaces around the emoji check that the search works without regard to them.
  d().fields["bulletGlyphQuery"] = " " + grinning + " ";
  k.step(3);
  const ListUi ui = ListUi::new_parts(k.app);
  // Without the font the checks below could not hold, so the test stops here and names the
  // package.
  ASSERT_FALSE(ui.fonts.styles("DejaVu Sans").empty()) << "DejaVu Sans (Debian package fonts-dejavu-core)";
  EXPECT_EQ(glyph_face(d(), Json::object(), ui), (GlyphFace{"DejaVu Sans", "Book"}));
  EXPECT_EQ(glyph_face(Dialog{}, Json{{"bulletFont", "DejaVu Sans"}}, ui),
            (GlyphFace{"DejaVu Sans", ui.fonts.styles("DejaVu Sans")[0]}))
      << "without a style, the family's first";
  const std::optional<ui::Rect> cells = k.find("glyph_grid");
  ASSERT_TRUE(cells) << "no glyph grid shown";
  // The search puts the emoji in the first cell, and a point 15 units in from the grid's corner
  // lies inside that cell.
  k.click(ui::Vec2{cells->min.x + 15.0f, cells->min.y + 15.0f});
  EXPECT_EQ(d().fields["p.bulletChar"], Json(grinning));
  EXPECT_EQ(d().fields["p.bulletFont"], Json("DejaVu Sans")) << "picking sets no other field";

  // The bullet's text field holds it through frames and a click into it.
  const std::optional<ui::Vec2> field = shown_centre("psbulletChar");
  ASSERT_TRUE(field);
  k.click(*field);
  k.step(5);
  EXPECT_EQ(d().fields["p.bulletChar"], Json(grinning));
  ASSERT_TRUE(dialogs::confirm(k.app));
  // Read from the session's document, not from the dialog, to show that the edit got through the
  // command.
  const doc::ParagraphStyle* style = k.app.session.active()->doc->styles->para("Listed");
  ASSERT_NE(style, nullptr);
  ASSERT_NE(style->para.bullet_char(), nullptr);
  EXPECT_EQ(*style->para.bullet_char(), grinning);
}

// With no bullet font, family and style both come from the paragraph. Once a bullet font is named,
// the paragraph's "Italic" no longer counts: a family without known styles gives "Regular", unless
// a bullet style is set, which is kept as it is.
TEST_F(BulletsSection, WithoutABulletFontThePickerShowsTheParagraphsFont) {
  ListUi ui = ListUi::new_parts(k.app);
  ui.para_family = "Source Serif 4";
  ui.para_style = "Italic";
  EXPECT_EQ(glyph_face(Dialog{}, Json::object(), ui), (GlyphFace{"Source Serif 4", "Italic"}));
  EXPECT_EQ(glyph_face(Dialog{}, Json{{"bulletFont", "No Such Family"}}, ui), (GlyphFace{"No Such Family", "Regular"}));
  EXPECT_EQ(glyph_face(Dialog{}, Json{{"bulletFont", "No Such Family"}, {"bulletFontStyle", "Bold"}}, ui),
            (GlyphFace{"No Such Family", "Bold"}));
}

// One box is clicked three times: on with indent 0 stores 18, off stores null, on with indent 36
// stores 36.
TEST_F(BulletsSection, TheTabPositionBoxTakesTheLeftIndentOr18AndUntickingStoresNull) {
  d().fields["p.listType"] = "numbers";
  k.step(3);
  std::optional<ui::Vec2> box = shown_centre("pslisttabon");
  ASSERT_TRUE(box) << "the tab row is shown for numbers";
  k.click(*box);
  EXPECT_EQ(d().fields["p.listTab"], Json(18.0)) << "a left indent of 0";
  k.click(*box);
  EXPECT_EQ(d().fields["p.listTab"], Json(nullptr));
  d().fields["p.leftIndent"] = 36.0;
  // The indent was written straight into the fields, so frames are drawn before the box is used
  // again.
  k.step(2);
  k.click(*shown_centre("pslisttabon"));
  EXPECT_EQ(d().fields["p.listTab"], Json(36.0));

  d().fields["p.listType"] = "none";
  // The recorded items must come from frames drawn with the new list type before the row can be
  // found missing.
  k.step(3);
  EXPECT_FALSE(shown_centre("pslisttabon")) << "no list, no tab row";
  EXPECT_TRUE(shown_centre("pslistType"));
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
