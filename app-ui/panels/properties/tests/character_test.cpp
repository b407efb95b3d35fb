// The Character panel, the Character section and the shared text controls: the kerning display,
// the composer, field-bound and digit tables, the variable-font style text and step rule, the axes
// against fontTools, and over a real session one command per edit and a slider drag that
// previews, then commits once as one undo step.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/panels/properties/tests/run_output.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "fonts/names.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

// An absolute path, so the tests that use Inter Display depend on this font being installed on the
// machine.
constexpr const char* k_inter_display = "/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf";

using properties::testing::run_output;

// [SECTION] Tables

TEST(Kerning, TheDropDownShowsTheManualNumberOrTheEntryOfTheKind) {
  struct Case {
    Json value;
    KerningShown want;
  };
  // The second member is the drop-down entry (0 Metrics, 1 Optical, 2 zero) and the third is the
  // manual number. Manual 0 and "none" share the text "0" and entry 2, but only manual carries a
  // number. An absent or non-text kind falls back to Metrics, and a manual value that is absent or
  // is text counts as 0.
  const Case cases[] = {
      {Json{{"kind", "manual"}, {"value", -20}}, {"-20", std::nullopt, -20.0}},
      {Json{{"kind", "manual"}, {"value", 12.5}}, {"12.5", std::nullopt, 12.5}},
      {Json{{"kind", "manual"}, {"value", 0}}, {"0", 2, 0.0}},
      {Json{{"kind", "manual"}}, {"0", 2, 0.0}},
      {Json{{"kind", "none"}}, {"0", 2, std::nullopt}},
      {Json{{"kind", "optical"}}, {"Optical", 1, std::nullopt}},
      {Json{{"kind", "metrics"}}, {"Metrics", 0, std::nullopt}},
      {Json{{"value", 40}}, {"Metrics", 0, std::nullopt}},
      {Json{{"kind", 3}}, {"Metrics", 0, std::nullopt}},
      {Json(), {"Metrics", 0, std::nullopt}},
      {Json{{"kind", "manual"}, {"value", "20"}}, {"0", 2, 0.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(kerning_shown(c.value), c.want) << c.value.dump();
  // Negative zero loses its sign, so the field never reads "-0".
  EXPECT_EQ(shortest_number(-0.0), "0");
  EXPECT_EQ(shortest_number(0.1), "0.1");
  EXPECT_EQ(shortest_number(1e21), "1e+21");
  EXPECT_EQ(k_manual_kerning_min, -1000.0);
  EXPECT_EQ(k_manual_kerning_max, 10000.0);
  EXPECT_EQ(k_manual_kerning_step, 5.0);
}

TEST(Typography, ComposerFieldBoundsAndLanguages) {
  using C = std::tuple<bool, std::string_view, std::string_view>;
  // The flag tells whether the single-line composer is on, and the two names are what the switch
  // chooses between. An absent value counts as "paragraph". Anything that begins with "japanese"
  // stays in the Japanese pair, as "japaneseX" shows, and the match is case-sensitive:
  // "SingleLine" falls back to the paragraph pair with the flag off.
  EXPECT_EQ(typography::composer_choice(std::nullopt), (C{false, "paragraph", "singleLine"}));
  EXPECT_EQ(typography::composer_choice("paragraph"), (C{false, "paragraph", "singleLine"}));
  EXPECT_EQ(typography::composer_choice("singleLine"), (C{true, "paragraph", "singleLine"}));
  EXPECT_EQ(typography::composer_choice("japanese"), (C{false, "japanese", "japaneseSingleLine"}));
  EXPECT_EQ(typography::composer_choice("japaneseSingleLine"), (C{true, "japanese", "japaneseSingleLine"}));
  EXPECT_EQ(typography::composer_choice("japaneseX"), (C{false, "japanese", "japaneseSingleLine"}));
  EXPECT_EQ(typography::composer_choice("SingleLine"), (C{false, "paragraph", "singleLine"}));
  // First-line and last-line indents may hang outside the text and so go down to -10000, while the
  // other fields stop at 0.
  for (const auto& [key, lowest] : std::initializer_list<std::pair<std::string_view, double>>{
           {"firstLineIndent", -10000}, {"lastLineIndent", -10000}, {"leftIndent", 0}, {"spaceBefore", 0}, {"", 0}})
    EXPECT_EQ(typography::para_field_min(key), lowest) << key;
  EXPECT_EQ(typography::k_para_field_max, 10000.0);
  ASSERT_EQ(languages().size(), 32u);
  EXPECT_EQ(languages().front(), "[No Language]");
  EXPECT_EQ(languages()[1], "English: USA");
  EXPECT_EQ(languages().back(), "Hebrew");
  EXPECT_EQ(language_index("Norwegian: Bokmål"), 15u);
  EXPECT_EQ(language_index("Klingon"), std::nullopt);
  EXPECT_EQ(language_index("english: usa"), std::nullopt) << "matched exactly";
  EXPECT_EQ(k_language_list_height, 320.0f);
  // An absent language reads as English: USA, but an unknown name is passed on unchanged, although
  // language_index finds no entry for it.
  EXPECT_EQ(language_of(Json::object()), "English: USA");
  EXPECT_EQ(language_of(Json{{"language", "Klingon"}}), "Klingon");
}

TEST(Typography, DigitSamplesAreTheDigitsUnicodeNames) {
  const auto d = typography::digit_choices();
  ASSERT_EQ(d.size(), 5u);
  // The names of every sample's characters, as Python's Unicode database gives them.
  std::string samples;
  // Every sample is followed by a bar, so the split in the script ends with one empty piece, which
  // its [:-1] removes. A choice without a sample still prints an empty line, which keeps the five
  // lines in step with the five choices.
  for (const auto& c : d) samples += std::string(c.sample) + "|";
  const std::string names = run_output("/usr/bin/python3 -c 'import sys, unicodedata\n"
                                       "for part in sys.argv[1].split(\"|\")[:-1]: print(\";\".join(unicodedata.name(c) for c in part))' '" +
                                       samples + "'");
  std::istringstream in(names);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << names;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "DIGIT ZERO;DIGIT ONE;DIGIT TWO;DIGIT THREE");
  EXPECT_EQ(lines[2], "ARABIC-INDIC DIGIT ZERO;ARABIC-INDIC DIGIT ONE;ARABIC-INDIC DIGIT TWO;ARABIC-INDIC DIGIT THREE");
  EXPECT_EQ(lines[3],
            "EXTENDED ARABIC-INDIC DIGIT ZERO;EXTENDED ARABIC-INDIC DIGIT ONE;EXTENDED ARABIC-INDIC DIGIT TWO;"
            "EXTENDED ARABIC-INDIC DIGIT THREE");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(typography::digit_label("en", d[0]), "Default");
  // The label is the name, two spaces and the sample; choices without a sample show the name
  // alone.
  EXPECT_EQ(typography::digit_label("en", d[2]), "Hindi  \u0660\u0661\u0662\u0663");
  EXPECT_EQ(typography::digit_label("en", d[4]), "Native");
  EXPECT_EQ(digits_index(Json{{"digits", "farsi"}}), 3u);
  // Both an unknown name and a value that is not text select entry 0, Default.
  EXPECT_EQ(digits_index(Json{{"digits", "roman"}}), 0u);
  EXPECT_EQ(digits_index(Json{{"digits", 2}}), 0u);
}

TEST(VariableFont, StyleTextRoundTripsThroughTheBaseStyle) {
  using V = std::vector<std::pair<std::string, double>>;
  struct Case {
    std::string_view base;
    V values;
    std::string_view want;
  };
  // Values are rounded to two decimals and lose trailing zeros: 14.004 becomes 14, 400.10 becomes
  // 400.1, and -0.001 becomes a plain 0 without a minus sign.
  const Case cases[] = {
      {"Regular", {{"wght", 650}, {"wdth", 87.5}}, "Regular {wght:650,wdth:87.5}"},
      {"Bold Italic", {{"wght", 0.25}}, "Bold Italic {wght:0.25}"},
      {"Regular", {{"slnt", -10}, {"opsz", 14.004}}, "Regular {slnt:-10,opsz:14}"},
      {"Regular", {{"slnt", -0.001}}, "Regular {slnt:0}"},
      {"Regular", {{"wght", 400.10}}, "Regular {wght:400.1}"},
  };
  for (const Case& c : cases) {
    const std::string style = variable_font_style(c.base, c.values);
    EXPECT_EQ(style, c.want);
    EXPECT_EQ(fonts::names::base_style(style), c.base);
    // Building from a style that already has values must replace them. Without the step back to
    // the base style, each edit would append another pair of braces.
    EXPECT_EQ(variable_font_style(fonts::names::base_style(style), c.values), style);
  }
}

TEST(VariableFont, AxesStepBelowTenFinelyAndAnUnorderedAxisIsDropped) {
  // The three numbers are minimum, default and maximum. "bad1" has its minimum 5 above its maximum
  // 4 and is dropped, while "XTRA", where all three are 3, is still ordered and is kept.
  const std::vector<fonts::AxisRecord> axes{{"wght", "Weight", 100, 400, 900},
                                            {"slnt", "Slant", -10, 0, 0},
                                            {"GRAD", "Grade", 0, 0, 9.99f},
                                            {"bad1", "Bad", 5, 5, 4},
                                            {"XTRA", "Flat", 3, 3, 3}};
  const std::vector<fonts::AxisRecord> kept = usable_axes(axes);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[3].tag, "XTRA");
  EXPECT_EQ(k_fine_axis_span, 10.0f);
  // The step depends on the span: 900 − 100 = 800 gives whole units. A span of 9.99 is below the
  // limit of 10 and gives hundredths, so its field also needs two decimals. The limit itself
  // belongs to the coarse side, as the -10 to 0 slant shows.
  EXPECT_EQ(axis_step(kept[0]), 1.0);
  EXPECT_EQ(axis_step(kept[1]), 1.0) << "a span of exactly 10";
  EXPECT_EQ(axis_step(kept[2]), 0.01);
  EXPECT_EQ(axis_decimals(kept[1]), 0);
  EXPECT_EQ(axis_decimals(kept[2]), 2);
  // When several flags are set, commit outranks preview and preview outranks hold, so the frame
  // that finishes an edit is not mistaken for one more preview.
  EXPECT_EQ(axis_action({.hold = true, .preview = true, .commit = true}), AxisAction::commit);
  EXPECT_EQ(axis_action({.hold = true, .preview = true}), AxisAction::preview);
  EXPECT_EQ(axis_action({.hold = true}), AxisAction::hold);
  EXPECT_EQ(axis_action({}), AxisAction::none);
}

TEST(VariableFont, TheAxesOfInterDisplayAreThoseItsFvarTableHolds) {
  ASSERT_TRUE(std::filesystem::exists(k_inter_display)) << "fonts-inter-variable is a test package";
  // fontTools reads the same file independently and prints one line per axis with its tag,
  // minimum, default and maximum, in table order.
  const std::string listed = run_output(std::string("/usr/bin/python3 -c 'from fontTools.ttLib import TTFont\n"
                                                    "for a in TTFont(\"") +
                                        k_inter_display + "\")[\"fvar\"].axes: print(a.axisTag, a.minValue, a.defaultValue, a.maxValue)'");
  // The font is copied into a folder of its own, which is the only one the database is given, so
  // no other installed font can answer for the family.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-character-axes";
  std::filesystem::create_directories(dir);
  // The folder has a fixed name, so a copy left behind by an interrupted run must be overwritten
  // and not treated as an error.
  std::filesystem::copy_file(k_inter_display, dir / "InterDisplay.var.ttf", std::filesystem::copy_options::overwrite_existing);
  const auto db = fonts::FontDb::with_font_dirs({dir});
  // The catalog has to be built before a scoped view is asked for a face.
  db->ensure_catalog();
  const fonts::ScopedFonts view = db->scoped(0);
  const std::vector<fonts::AxisRecord> axes = usable_axes(view.axes("Inter Display", "Regular"));
  std::istringstream in(listed);
  std::size_t k = 0;
  std::string tag;
  double lo = 0, def = 0, hi = 0;
  // Axes are matched by position as well as by tag. The printed doubles are narrowed to float,
  // because that is how an axis record is compared here.
  while (in >> tag >> lo >> def >> hi) {
    ASSERT_LT(k, axes.size()) << listed;
    EXPECT_EQ(axes[k].tag, tag);
    EXPECT_EQ(axes[k].min, float(lo)) << tag;
    EXPECT_EQ(axes[k].def, float(def)) << tag;
    EXPECT_EQ(axes[k].max, float(hi)) << tag;
    ++k;
  }
  // The loop shows that every printed axis is present; this shows that the program lists no
  // further ones.
  EXPECT_EQ(k, axes.size());
  // Without this a script that printed nothing, matched by an empty axis list, would pass.
  ASSERT_EQ(k, 2u) << listed;
  // wght spans 800 and slnt exactly 10: both step by whole units.
  EXPECT_EQ(axis_step(axes[0]), 1.0);
  EXPECT_EQ(axis_step(axes[1]), 1.0);
  std::filesystem::remove_all(dir);
}

TEST(CharacterValues, LeadingAndDecorationFallbacks) {
  const Json para{{"autoLeading", 1.2}};
  // Automatic leading is the size times the paragraph's factor: 10 × 1.2 = 12. An absent leading
  // counts as automatic and an absent factor as 1.2. With no size there is no number to show, but
  // the value still counts as automatic.
  EXPECT_EQ(shown_leading(Json{{"size", 10}, {"leading", {{"kind", "auto"}}}}, para), (ShownLeading{12.0, true}));
  EXPECT_EQ(shown_leading(Json{{"size", 10}}, Json::object()), (ShownLeading{12.0, true}));
  EXPECT_EQ(shown_leading(Json{{"size", 10}}, Json{{"autoLeading", 1.5}}), (ShownLeading{15.0, true}));
  EXPECT_EQ(shown_leading(Json{{"leading", {{"kind", "auto"}}}}, para), (ShownLeading{std::nullopt, true}));
  EXPECT_EQ(shown_leading(Json{{"size", 10}, {"leading", {{"kind", "points"}, {"value", 14}}}}, para),
            (ShownLeading{14.0, false}));
  EXPECT_EQ(shown_leading(Json{{"leading", {{"kind", "points"}, {"value", "14"}}}}, para), (ShownLeading{std::nullopt, false}));
  // The default weight is the size divided by 14, and the default offset is 0.12 of the size for
  // an underline or 0.3 of it for a strikethrough. Size 14 gives 1 and 1.68. Without a size 12 is
  // assumed, so a strikethrough gets about 0.857 and 3.6. Attributes that are set replace both
  // defaults.
  EXPECT_EQ(decoration_defaults(Json{{"size", 14}}, "underline"), (std::pair{1.0, 14 * 0.12}));
  EXPECT_EQ(decoration_defaults(Json::object(), "strikethrough"), (std::pair{12.0 / 14, 12 * 0.3}));
  EXPECT_EQ(decoration_defaults(Json{{"underlineWeight", 2}, {"underlineOffset", -1}}, "underline"), (std::pair{2.0, -1.0}));
  EXPECT_EQ(k_bold_weight, 650.0f);
}

// What a field reads for a value that differs over the selection: null, which every reader takes
// as absent; a mixed leading as points without a value, so it does not show as automatic.
TEST(CharacterValues, MixedAttributesReadAsAbsent) {
  // The 7 in the list of mixed names is there on purpose: an entry that is not text has to be
  // skipped without an error.
  const Json attrs{{"chars", {{"size", 12}, {"leading", {{"kind", "auto"}}}, {"fontStyle", "Bold"}}},
                   {"para", {{"align", "center"}, {"leftIndent", 4}}},
                   {"charsMixed", {"size", "leading", 7}},
                   {"paraMixed", {"leftIndent"}}};
  const Json chars = shown_chars(attrs);
  EXPECT_EQ(chars, (Json{{"size", nullptr}, {"leading", {{"kind", "points"}}}, {"fontStyle", "Bold"}}));
  EXPECT_EQ(shown_leading(chars, Json::object()), (ShownLeading{std::nullopt, false}));
  EXPECT_EQ(shown_para(attrs), (Json{{"align", "center"}, {"leftIndent", nullptr}}));
  // Without the lists the members come back as they are; without the members, empty objects.
  EXPECT_EQ(shown_chars(Json{{"chars", {{"size", 12}}}}), (Json{{"size", 12}}));
  // A "para" that is not an object yields an empty one, and the mixed list must not add members to
  // it.
  EXPECT_EQ(shown_para(Json{{"para", 3}, {"paraMixed", {"align"}}}), Json::object());
  EXPECT_EQ(shown_chars(Json()), Json::object());
}

// [SECTION] Over a real session

struct Panel {
  // Members are initialised in the order they are declared, so the fixture has to stand before the
  // reference that is bound to its app.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  doc::StoryId story;
  explicit Panel(std::string_view text = "Hello there, world") {
    app.state.language = "en";
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}));
    const auto made = app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 400, 400}}, {"content", "text"}});
    EXPECT_TRUE(made);
    // The command names no target, so it relies on the text position that creating the frame left
    // behind. The checks below confirm that a text selection exists before its story is read.
    EXPECT_TRUE(app.run("text.insert", Json{{"text", text}}));
    const doc::Selection& sel = app.session.active()->selection;
    EXPECT_TRUE(sel.text);
    if (sel.text) story = sel.text->story;
    select(0, text.size());
  }
  void select(std::size_t from, std::size_t to) {
    // Changes the selection directly, so neither the command log nor the undo history grows and
    // tests can count around it. A text selection must already exist.
    doc::Selection& sel = app.session.active()->selection;
    sel.text->anchor = from;
    sel.text->focus = to;
  }
  /// One frame of the panel, then what the host does after every frame: a live preview neither
  /// updated nor held is committed.
  void frame(std::vector<ui::InputEvent> events = {}, bool section = false) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 700}}};
      ImGui::BeginChild("chars", {300, 700});
      if (section) character_section(app, h.tk);
      else character_panel(app, area);
      ImGui::EndChild();
    });
    // The order matters: the flag is tested after the panel had its chance to set it, then cleared
    // for the next frame. A slider that stops claiming its preview is therefore committed at the
    // end of that same frame.
    if (!app.live_preview_held) app.end_live_preview();
    app.live_preview_held = false;
  }
  // Returns a point 30 to the right of the field's left edge, not its horizontal middle. The
  // rectangles come from what was recorded while drawing, so at least one frame must have run
  // before a field can be looked up.
  ImVec2 centre_of(std::string_view id, float dx = 0) {
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *fields)
        if (f.id == id) return {f.rect.min.x + 30.0f + dx, (f.rect.min.y + f.rect.max.y) / 2.0f};
    ADD_FAILURE() << "no field " << id;
    return {};
  }
  ui::Rect rect_of(std::string_view id) {
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *fields)
        if (f.id == id) return f.rect;
    ADD_FAILURE() << "no field " << id;
    return {};
  }
  void click(std::string_view id, bool section) {
    const ui::Rect r = rect_of(id);
    const ImVec2 p{(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f};
    // Move, press and release each get their own frame, and the empty one at the end lets the
    // panel draw the result of the click.
    frame({move_to({p.x, p.y})}, section);
    frame({press({p.x, p.y})}, section);
    frame({release({p.x, p.y})}, section);
    frame({}, section);
  }
  // Requires a log with at least one command; the constructor's own commands already see to that.
  const engine::CommandCall& last() const { return app.session.command_log.back(); }
  void enter(std::string_view id, const char* text, bool section = false) {
    const ImVec2 p = centre_of(id);
    frame({move_to({p.x, p.y})}, section);
    frame({press({p.x, p.y})}, section);
    frame({release({p.x, p.y})}, section);
    // Selecting everything first makes the typed text replace the shown value instead of being
    // inserted into it. Enter then finishes the edit.
    frame({ui::testing::key("A", {.ctrl = true})}, section);
    frame({key_up("A")}, section);
    frame({ui::event::Text{text}}, section);
    frame({ui::testing::key("Enter")}, section);
    frame({key_up("Enter")}, section);
    frame({}, section);
  }
  /// The selection in Inter Display (variable: wght, slnt) at `style`, drawn twice.
  bool variable(std::string_view style) {
    // Two frames follow the change of font, so the axis fields have been laid out by the time a
    // test looks for their rectangles.
    const bool ok = app.run("type.char", Json{{"attrs", {{"fontFamily", "Inter Display"}, {"fontStyle", style}}}}).has_value();
    frame();
    frame();
    return ok;
  }
  Json chars() {
    // Asks the session directly. Tests call this between two counts of the command log and expect
    // them to be equal, so the query must not be logged as an edit.
    const auto r = app.session.execute("type.selectionAttrs", Json::object());
    return r ? (*r)["chars"] : Json();
  }
  std::size_t commands() const { return app.session.command_log.size(); }
  std::size_t undo_steps() const { return app.session.active()->history.undo.size(); }
  // The whole document as one string, which lets a test check that an undo brought back everything
  // and not just the attribute it edited.
  std::string serialized() {
    const auto r = app.session.execute("file.serialize", Json::object());
    return r ? (*r)["base64"].get<std::string>() : std::string();
  }
};

TEST(CharacterPanel, ASizeEditIsOneCommandAndTheShownValueNone) {
  Panel t;
  t.frame();
  t.frame();
  // Building the fixture already logged commands and undo steps, so everything below is counted
  // from here.
  const std::size_t before = t.commands(), steps = t.undo_steps();
  t.enter("pcs", "18");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "type.char");
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"attrs", {{"size", 18.0}}}}));
  EXPECT_EQ(t.undo_steps(), steps + 1);
  EXPECT_EQ(t.chars()["size"], 18.0);
  // The last character too: the whole selection took it.
  t.select(17, 18);
  EXPECT_EQ(t.chars()["size"], 18.0);
  t.select(0, 18);
  t.frame();
  t.enter("pcs", "18");
  EXPECT_EQ(t.commands(), before + 1) << "the value shown is not sent again";
  // Leading typed over the automatic value becomes points.
  t.enter("pcl", "30");
  ASSERT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"attrs", {{"leading", {{"kind", "points"}, {"value", 30.0}}}}}}));
  // The engine refuses a size of 0 with its own message, which the status line shows.
  ASSERT_TRUE(t.app.state.status.empty()) << t.app.state.status;
  // This field passes the 0 on to the engine and shows the refusal. The size field of the section,
  // tested further down, raises a value that is too small to the lowest allowed one instead.
  t.enter("pcs", "0");
  EXPECT_EQ(t.chars()["size"], 18.0);
  EXPECT_NE(t.app.state.status.find("size 0: 0.1 to 1296 pt"), std::string::npos) << t.app.state.status;
}

// "Hello" at 20 pt and the rest at 12: the size field of the panel and of the section shows empty,
// so entering the first character's 20 is an edit, one command and one undo step for the range.
TEST(CharacterPanel, AMixedSizeShowsEmptyAndAValueEnteredSetsTheWholeRange) {
  for (const bool section : {false, true}) {
    SCOPED_TRACE(section ? "section" : "panel");
    Panel t;
    // Gives the first five characters another size than the rest, so the selection of all 18 is
    // mixed.
    t.select(0, 5);
    ASSERT_TRUE(t.app.run("type.char", Json{{"attrs", {{"size", 20.0}}}}));
    t.select(0, 18);
    t.frame({}, section);
    t.frame({}, section);
    const std::size_t before = t.commands(), steps = t.undo_steps();
    const std::string id = section ? "csize" : "pcs";
    // 20 is what the first character already has. Had the field shown that size, the entry would
    // count as unchanged and no command would be sent.
    t.enter(id, "20", section);
    ASSERT_EQ(t.commands(), before + 1);
    EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"size", 20.0}}}}));
    EXPECT_EQ(t.undo_steps(), steps + 1);
    t.select(17, 18);
    EXPECT_EQ(t.chars()["size"], 20.0);
    // The range is no longer mixed: the field shows 20 again and the same value sends nothing.
    t.select(0, 18);
    t.frame({}, section);
    t.enter(id, "20", section);
    EXPECT_EQ(t.commands(), before + 1);
  }
}

TEST(CharacterPanel, WithoutTextOnlyTheNoticeIsDrawn) {
  // Built without the Panel helper, whose constructor creates a text frame and selects its text.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  Harness h;
  ASSERT_TRUE(f.app->run("file.new", Json{{"preset", "Letter"}}));
  h.frame({}, [&] {
    ui::Area area{h.tk, {{0, 0}, {300, 600}}};
    ImGui::BeginChild("chars", {300, 600});
    character_panel(*f.app, area);
    ImGui::EndChild();
  });
  const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key());
  // The list of fields may be absent altogether when nothing was recorded, which also counts as no
  // size field.
  EXPECT_TRUE(!fields || std::ranges::none_of(*fields, [](const auto& s) { return s.id == "pcs"; }));
}

TEST(CharacterPanel, ASliderDragPreviewsEachFrameAndCommitsOnceOnRelease) {
  Panel t;
  ASSERT_TRUE(t.variable("Regular"));
  const std::string original = t.serialized();
  const std::size_t steps = t.undo_steps();
  const ui::Rect slider = t.rect_of("vfwght_slider");
  // Makes sure that the fractions of the width used below land on clearly different values.
  ASSERT_GT(slider.width(), 40.0f);
  const float y = (slider.min.y + slider.max.y) / 2.0f;
  // Presses near the left end, moves to each fraction of the width and returns the style the
  // document had after each move. The button is still down on return, so the caller has to end the
  // drag with a release or with Escape.
  const auto drag = [&](std::initializer_list<float> at) {
    std::vector<std::string> shown;
    t.frame({move_to({slider.min.x + 5, y})});
    t.frame({press({slider.min.x + 5, y})});
    for (const float f : at) {
      t.frame({move_to({slider.min.x + slider.width() * f, y})});
      shown.push_back(t.chars()["fontStyle"].get<std::string>());
    }
    // Held still for a frame: the preview stays open.
    t.frame();
    return shown;
  };
  const std::size_t before = t.commands();
  const std::vector<std::string> previews = drag({0.3f, 0.5f, 0.7f});
  // Each frame that moved the slider previewed its value in the document; nothing was committed.
  ASSERT_EQ(previews.size(), 3u);
  EXPECT_TRUE(previews[0] != previews[1] && previews[1] != previews[2]) << ::testing::PrintToString(previews);
  for (const std::string& style : previews) EXPECT_TRUE(style.starts_with("Regular {wght:")) << style;
  EXPECT_TRUE(t.app.live_preview_active);
  // Previews change the document but appear neither in the command log nor in the undo history.
  EXPECT_EQ(t.commands(), before);
  EXPECT_EQ(t.undo_steps(), steps);
  EXPECT_EQ(t.chars()["fontStyle"], previews.back());
  // The release ends the drag; the host commits the preview as one "type.char" and one undo step.
  t.frame({release({slider.min.x + slider.width() * 0.7f, y})});
  t.frame();
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "type.char");
  // The value committed is the last one previewed, so the document doesn't jump on release.
  EXPECT_EQ(t.app.session.command_log.back().params.get()["attrs"]["fontStyle"], previews.back());
  EXPECT_EQ(t.undo_steps(), steps + 1);
  EXPECT_FALSE(t.app.live_preview_active);
  EXPECT_EQ(t.chars()["fontStyle"], previews.back());
  ASSERT_TRUE(t.app.run("edit.undo", Json::object()));
  EXPECT_TRUE(t.serialized() == original);
  // Counted after the undo, so the undo itself is not among the commands collected below.
  const std::size_t undone = t.commands();
  // Escape during a drag drops the preview: the document is as before and nothing is committed.
  (void)drag({0.4f, 0.8f});
  EXPECT_TRUE(t.app.live_preview_active);
  t.frame({ui::testing::key("Escape")});
  // The button comes up after Escape already ended the drag, and that late release must not commit
  // the value again.
  t.frame({key_up("Escape"), release({slider.min.x + slider.width() * 0.8f, y})});
  t.frame();
  EXPECT_FALSE(t.app.live_preview_active);
  std::vector<std::string> ids;
  // The ids are collected instead of just counted, so a failure names the commands that slipped
  // in.
  for (std::size_t k = undone; k < t.commands(); ++k) ids.push_back(t.app.session.command_log[k].id);
  EXPECT_TRUE(ids.empty()) << ::testing::PrintToString(ids);
  EXPECT_TRUE(t.serialized() == original);
  EXPECT_EQ(t.chars()["fontStyle"], "Regular");
}

TEST(CharacterPanel, AnAxisValueTypedIsClampedAndCommittedAtOnce) {
  Panel t;
  ASSERT_TRUE(t.variable("Regular {wght:300}"));
  const std::size_t before = t.commands();
  // The weight axis of this face ends at 900, so 2000 is cut to that before it is sent.
  t.enter("vfwght", "2000");
  ASSERT_EQ(t.commands(), before + 1);
  // The pairs follow the face's axes, wght first.
  const std::string sent = t.app.session.command_log.back().params.get()["attrs"]["fontStyle"].get<std::string>();
  EXPECT_TRUE(sent == "Regular {wght:900}" || sent == "Regular {wght:900,slnt:0}") << sent;
}

TEST(CharacterSection, ScalesArePercentagesAndTheSizeKeepsItsRange) {
  Panel t;
  ASSERT_TRUE(t.app.run("type.char", Json{{"attrs", {{"vScale", 0.955}}}}));
  // Set before the first frame, so the further fields used below, such as the vertical scale, are
  // drawn and can be found.
  set_temp_bool(t.h.tk, "props_char_more", true);
  t.frame({}, true);
  t.frame({}, true);
  const std::size_t before = t.commands();
  // The field works in percent and the attribute in fractions, so 120 is sent as 1.2.
  t.enter("cvscale", "120", true);
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"attrs", {{"vScale", 1.2}}}}));
  t.enter("csize", "0.05", true);
  ASSERT_EQ(t.commands(), before + 2);
  // 0.05 lies below the smallest size and is raised to 0.1, so a valid command goes out.
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"attrs", {{"size", 0.1}}}}));
  // Automatic leading shows under its own id; typed over, it becomes points and changes id.
  EXPECT_EQ(t.rect_of("cleadauto").width() > 0, true);
  t.enter("cleadauto", "15", true);
  ASSERT_EQ(t.commands(), before + 3);
  // The new id exists once the section has been drawn with the changed leading.
  t.frame({}, true);
  EXPECT_GT(t.rect_of("clead").width(), 0.0f);
  // An emptied Baseline Shift sends nothing.
  t.enter("cbshift", "", true);
  EXPECT_EQ(t.commands(), before + 3);
}

TEST(CharacterSection, SwitchesAndManualKerningSendTheirValues) {
  Panel t;
  ASSERT_TRUE(t.app.run("type.char", Json{{"attrs", {{"capitalization", "allCaps"}}}}));
  set_temp_bool(t.h.tk, "props_char_more", true);
  t.frame({}, true);
  t.frame({}, true);
  const std::size_t before = t.commands();
  t.click("case1", true);
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"capitalization", "smallCaps"}}}}));
  // The same button pressed while small caps are on turns them off and returns to "normal", not to
  // the all caps that were set before.
  t.click("case1", true);
  ASSERT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"capitalization", "normal"}}}}));
  t.click("case4", true);
  ASSERT_EQ(t.commands(), before + 3);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"underline", true}}}}));
  t.click("case4", true);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"underline", false}}}}));
  // A manual kerning typed into the drop-down's field is one "type.kernPair" for the selection.
  t.click("ckern", true);
  t.enter("ckern_manual", "-20", true);
  // Four switch clicks and this entry make five; opening the kerning drop-down sends nothing of
  // its own.
  ASSERT_EQ(t.commands(), before + 5);
  EXPECT_EQ(t.last().id, "type.kernPair");
  EXPECT_EQ(t.last().params.get(), (Json{{"kerning", {{"kind", "manual"}, {"value", -20.0}}}}));
  // Read back from the document, so the kerning is shown to have been applied and not merely sent.
  EXPECT_EQ(t.chars()["kerning"], (Json{{"kind", "manual"}, {"value", -20.0}}));
  EXPECT_EQ(kerning_shown(t.chars()["kerning"]).text, "-20");
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::text
