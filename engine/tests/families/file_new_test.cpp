// New documents: settings read leniently from parameters but always held to a document the layout
// commands accept, the saved presets and their limits (kept through prefs.json), and the New
// Document dialog's preview as an ordinary document that comes and goes.

#include "base/json.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/cmd/file/new_document.h"
#include "engine/prefs_file.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/file_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace nd = cmd::file::new_doc;
using file_kit::file_registry;
using kit::json_of;

// Exercises new documents at two levels. The commands go through run and error_of, which also show
// what happens to the document list, the numbering and the saved presets. The settings helper
// calls the reading step alone, so limits can be checked without opening anything. Preferences are
// written straight into session_.prefs, where both levels find the default units and the saved
// presets, and the preview tests build on the same session in a derived fixture.
class FileNew : public ::testing::Test {
 protected:
  CmdResult run(std::string_view id, std::string_view params) { return session_.execute(id, json_of(params)); }
  // Gives "succeeded" when the command goes through, so that an unexpected success shows up as a
  // readable mismatch and error() is never called on a success.
  std::string error_of(std::string_view id, std::string_view params) {
    const CmdResult r = run(id, params);
    return r ? std::string("succeeded") : r.error().text();
  }
  /// The settings "file.new" reads from the parameters.
  doc::NewDocument settings(std::string_view params) {
    // Skips the command, so no document is opened and no number is taken. When reading fails, the
    // failure is recorded and a default record returned, so the remaining cases still run.
    auto s = nd::new_document_settings(session_, json_of(params));
    EXPECT_TRUE(s) << params << ": " << (s ? "" : s.error().text());
    return s ? *s : doc::NewDocument{};
  }
  // Needs an active document. The reference is to the document held at this moment, so fetch it
  // again after anything that replaces or closes it.
  const doc::Document& active() { return *session_.active()->doc; }

  Session session_{file_registry()};
};

TEST_F(FileNew, SettingsAreClampedOnBothSidesOfEachLimit) {
  struct Case {
    std::string_view params;
    std::uint64_t pages;
    std::uint32_t start_page, columns;
  };
  // A whole number outside the range is moved to the nearest limit: pages 1 to 9999, start page 1
  // to 99999, columns 1 to 216. A value that is not a count, such as 2.5, leaves the default of 1
  // and is not rounded to 2. The last case is the largest unsigned 64-bit number; taken as signed
  // it would be -1 and end up at 1 instead of 99999.
  const Case cases[] = {
      {R"({"pages": 0})", 1, 1, 1},
      {R"({"pages": 9999})", 9999, 1, 1},
      {R"({"pages": 10000})", 9999, 1, 1},
      {R"({"pages": 2.5})", 1, 1, 1},
      {R"({"pages": -3})", 1, 1, 1},
      {R"({"startPage": 0, "columns": 0})", 1, 1, 1},
      {R"({"startPage": 99999, "columns": 216})", 1, 99999, 216},
      {R"({"startPage": 100000, "columns": 217})", 1, 99999, 216},
      {R"({"startPage": 18446744073709551615})", 1, 99999, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const doc::NewDocument s = settings(c.params);
    EXPECT_EQ(s.pages, c.pages);
    EXPECT_EQ(s.start_page, c.start_page);
    EXPECT_EQ(s.columns, c.columns);
  }
  // A preset's own count is clamped too, and kept when "pages" is not a count.
  session_.prefs.document_presets.push_back(doc::NewDocument{.title = "Huge", .pages = 50000});
  // Presets are found without regard to case. This one was put in the list directly, so its 50000
  // pages are first held to the limit when the settings are read.
  EXPECT_EQ(settings(R"({"preset": "huge"})").pages, 9999U);
  // "12" is text and no count, so the preset's 50000 is used and clamped, not 12 and not the
  // default of 1.
  EXPECT_EQ(settings(R"({"preset": "huge", "pages": "12"})").pages, 9999U);
}

TEST_F(FileNew, EdgesTakeANumberOrExactlyFourNumbers) {
  using Edges = std::array<double, 4>;
  struct Case {
    std::string_view params;
    Edges bleed;
  };
  // One number applies to all four sides, and each side is held to 0 to 1296 by itself, so [9, -1,
  // 0, 5] becomes 9, 0, 0, 5. A list of another length, or one with a single entry that is no
  // number, is ignored as a whole and leaves the default of 0.
  const Case cases[] = {
      {R"({"bleed": 9})", {9, 9, 9, 9}},
      {R"({"bleed": 1296})", {1296, 1296, 1296, 1296}},
      {R"({"bleed": 1297})", {1296, 1296, 1296, 1296}},
      {R"({"bleed": 2000})", {1296, 1296, 1296, 1296}},
      {R"({"bleed": -4})", {0, 0, 0, 0}},
      {R"({"bleed": [9, -1, 0, 5]})", {9, 0, 0, 5}},
      {R"({"bleed": [1, 2, 3]})", {0, 0, 0, 0}},
      {R"({"bleed": [1, 2, 3, 4, 5]})", {0, 0, 0, 0}},
      {R"({"bleed": [1, 2, "3", 4]})", {0, 0, 0, 0}},
      {R"({"bleed": "9"})", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(settings(c.params).bleed, c.bleed);
  }
  // The slug is held side by side in the same way as the bleed.
  EXPECT_EQ(settings(R"({"slug": [9, -1, 0, 5]})").slug, (Edges{9, 0, 0, 5}));
}

TEST_F(FileNew, PageSizeIsCheckedOnBothSides) {
  const std::string size_error = "invalid parameters for `file.new`: page size out of range (0 < size ≤ 216 in)";
  // Unlike page counts, sizes are refused and not clamped. The limit of 216 inches is 216 * 72 =
  // 15552 points, so 15552.001 is already too much. In the last case the width of 0 overrides the
  // valid width of the preset and is refused too.
  for (const std::string_view bad : {R"({"width": 0})", R"({"width": 15553})", R"({"height": -1})",
                                     R"({"height": 15552.001})", R"({"preset": "A4", "width": 0})"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(error_of("file.new", bad), size_error);
  }
  EXPECT_EQ(session_.document_count(), 0U);
  EXPECT_EQ(session_.untitled_count, 0U) << "a refused document takes no number";
  // The upper limit itself is allowed, in both directions at once, while the lower limit of 0 is
  // not.
  const doc::NewDocument big = settings(R"({"width": 15552, "height": 15552, "margins": 0})");
  EXPECT_EQ(big.width, 15552.0);
  EXPECT_EQ(big.height, 15552.0);
  // A value of the wrong kind is ignored, not reported.
  EXPECT_EQ(settings(R"({"width": "wide", "intent": "poster", "units": "cubits", "facingPages": 1})"),
            nd::default_new_document(session_));
}

TEST_F(FileNew, MarginsThatLeaveNoRoomAreRefusedAndLengthsStayBounded) {
  // Margins of 400 points on a 612-point page and a gutter of 1e308 used to make a document with a
  // negative margin box and infinite columns, which every layout command then refused.
  const std::string no_room = "invalid parameters for `file.new`: the margins leave no room inside the page";
  // On the default page of 612 by 792 points, two margins of 400 take 800, more than either side
  // has.
  EXPECT_EQ(error_of("file.new", R"({"margins": 400})"), no_room);
  // Margins that use up the page exactly are refused as well: 396 + 396 is the full height of 792,
  // and in the next case 306 + 306 is the full width of 612.
  EXPECT_EQ(error_of("file.new", R"({"margins": {"top": 396, "bottom": 396, "inside": 0, "outside": 0}})"), no_room);
  EXPECT_EQ(error_of("file.new", R"({"margins": {"top": 0, "bottom": 0, "inside": 306, "outside": 306}})"), no_room);
  EXPECT_EQ(session_.document_count(), 0U);
  // 305 + 306.9 = 611.9, which leaves 0.1 point of the 612 and is enough.
  const doc::NewDocument narrow = settings(R"({"margins": {"top": 0, "bottom": 0, "inside": 305, "outside": 306.9}})");
  EXPECT_DOUBLE_EQ(narrow.margins.outside, 306.9);
  // Negative margins stay; a margin past ±15,552 points is held there, a gutter to 0 .. 15,552.
  const doc::NewDocument wide = settings(R"({"margins": -1e300, "gutter": 1e308})");
  EXPECT_EQ(wide.margins, doc::Margins::uniform(-15552.0));
  EXPECT_EQ(wide.gutter, 15552.0);
  EXPECT_EQ(settings(R"({"margins": -20, "gutter": -5})").margins, doc::Margins::uniform(-20.0));
  EXPECT_EQ(settings(R"({"gutter": -5})").gutter, 0.0);
  EXPECT_EQ(settings(R"({"gutter": 15552})").gutter, 15552.0);
  // An object missing a side is ignored.
  EXPECT_EQ(settings(R"({"margins": {"top": 1, "bottom": 2, "inside": 3}})").margins, doc::Margins::uniform(36.0));
  ASSERT_TRUE(run("file.new", R"({"margins": 50, "gutter": 1e308, "columns": 2})"));
  // The finished document must pass its own consistency check, and the bounded gutter must have
  // reached the page itself, not just the settings record.
  EXPECT_TRUE(active().check());
  EXPECT_EQ(active().spreads->front()->pages.front().columns.gutter, 15552.0);
}

TEST_F(FileNew, NewDocumentsAreNumberedAndTakeThePresetOrThePreferredUnits) {
  // The two directions get different units so that a mix-up between them, or with a preset's
  // units, shows in the checks below.
  session_.prefs.default_units.horizontal_units = geom::Unit::millimeters;
  session_.prefs.default_units.vertical_units = geom::Unit::inches;
  session_.prefs.default_units.keyboard_increment = 2.5;
  // Each step carries its expected result or error in "$expect", and the run fails at a step that
  // does not match. The preset is found as `a4` and as `A4`, and an unknown name is an error, not
  // a fall back to the defaults.
  const auto ran = scenario::run(session_, R"~([
    {"command": "file.new", "params": {"$expect": {"result": {"index": 0}}}},
    {"command": "file.new", "params": {"title": "Poster", "$expect": {"result": {"index": 1}}}},
    {"command": "file.new", "params": {"preset": "a4", "$expect": {"result": {"index": 2}}}},
    {"command": "file.new", "params": {"preset": "A4", "facingPages": false, "$expect": {"result": {"index": 3}}}},
    {"command": "file.new", "params": {"preset": "Folio", "$expect": {"error": "invalid parameters for `file.new`: unknown preset `Folio`"}}}
  ])~");
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(session_.document_count(), 4U);
  const auto doc_at = [&](std::size_t i) -> const doc::Document& { return *session_.state(i)->doc; };
  EXPECT_EQ(doc_at(0).title, "Untitled-1");
  EXPECT_EQ(doc_at(1).title, "Poster") << "a given title still takes a number";
  // The third document is Untitled-3 although no Untitled-2 exists, because Poster used up that
  // number.
  EXPECT_EQ(doc_at(2).title, "Untitled-3");
  // Five commands ran, but the refused one took no number.
  EXPECT_EQ(session_.untitled_count, 4U);
  // No preset: the preferred units both ways; a preset keeps its own vertical units.
  EXPECT_EQ(doc_at(0).settings.horizontal_units, geom::Unit::millimeters);
  EXPECT_EQ(doc_at(0).settings.vertical_units, geom::Unit::inches);
  // The preferred vertical unit is inches, so millimeters can only have come from the preset.
  EXPECT_EQ(doc_at(2).settings.vertical_units, geom::Unit::millimeters);
  // The keyboard increment comes from the preferences even when a preset supplies the units.
  EXPECT_EQ(doc_at(2).settings.keyboard_increment, 2.5);
  const doc::Page& a4 = doc_at(2).spreads->front()->pages.front();
  // A4 is 210 mm wide, and 210 / 25.4 * 72 gives this number of points.
  EXPECT_NEAR(a4.width, 595.2755905511812, 1e-9);
  EXPECT_TRUE(doc_at(2).settings.facing_pages);
  EXPECT_FALSE(doc_at(3).settings.facing_pages);
  // Every new document's basic paragraph does not hyphenate capitals, last words or across columns.
  const doc::ParagraphStyle* basic = doc_at(0).styles->para("[Basic Paragraph]");
  ASSERT_NE(basic, nullptr);
  // A flag reads as a null pointer when the style does not set it. Both checks are needed: the
  // style must set each flag itself, and set it to false.
  for (const bool* flag : {basic->para.hyph_capitalized(), basic->para.hyph_last_word(), basic->para.hyph_across_column()}) {
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(*flag);
  }
}

TEST_F(FileNew, SavedPresetsKeepTheirLimits) {
  const std::string name_100(100, 'n');
  // Characters, not bytes: 100 two-byte letters are a name of 100.
  std::string wide_100;
  for (int i = 0; i < 100; ++i) wide_100 += "é";
  // The doubled braces are literal ones for fmt; {0} and {1} insert the two long names. Names are
  // trimmed before they are stored, looked up or reported, and compared without regard to case, so
  // saving "mine" replaces "Mine" and "letter" collides with the built-in preset. The order of the
  // steps matters, since file.new needs the replaced preset before it is deleted.
  const auto ran = scenario::run(session_, fmt::format(R"~([
    {{"command": "file.savePreset", "params": {{"name": "  Mine  ", "width": 300, "pages": 3, "$expect": {{"result": {{"name": "Mine"}}}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "Other", "$expect": {{"result": {{"name": "Other"}}}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "mine", "width": 400, "$expect": {{"result": {{"name": "mine"}}}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "letter", "$expect": {{"error": "invalid parameters for `file.savePreset`: `letter` is a built-in preset"}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "   ", "$expect": {{"error": "invalid parameters for `file.savePreset`: missing `name`"}}}}}},
    {{"command": "file.savePreset", "params": {{"name": 5, "$expect": {{"error": "invalid parameters for `file.savePreset`: missing `name`"}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "{0}", "$expect": {{"result": {{"name": "{0}"}}}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "{1}", "$expect": {{"result": {{"name": "{1}"}}}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "{0}x", "$expect": {{"error": "invalid parameters for `file.savePreset`: a preset name has at most 100 characters"}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "Zero", "width": 0, "$expect": {{"error": "invalid parameters for `file.savePreset`: page size out of range (0 < size ≤ 216 in)"}}}}}},
    {{"command": "file.savePreset", "params": {{"name": "Tight", "margins": 400, "$expect": {{"error": "invalid parameters for `file.savePreset`: the margins leave no room inside the page"}}}}}},
    {{"command": "file.new", "params": {{"preset": " MINE ", "$expect": {{"result": {{"index": 0}}}}}}}},
    {{"command": "file.deletePreset", "params": {{"name": "MINE", "$expect": {{"result": null}}}}}},
    {{"command": "file.deletePreset", "params": {{"name": " MINE ", "$expect": {{"error": "invalid parameters for `file.deletePreset`: no saved preset `MINE`"}}}}}}
  ])~", name_100, wide_100));
  ASSERT_TRUE(ran) << ran.error();
  // The replaced preset moved to the end under its new spelling before it was deleted; "file.new"
  // took its width and not the preferred units.
  EXPECT_EQ(active().spreads->front()->pages.front().width, 400.0);
  // Five saves succeeded; one of them replaced "Mine" and was deleted later. What remains is
  // "Other" and the two names of 100 characters.
  ASSERT_EQ(session_.prefs.document_presets.size(), 3U);
  EXPECT_EQ(session_.prefs.document_presets[0].title, "Other");
  EXPECT_EQ(session_.prefs.document_presets[0].units, geom::Unit::picas) << "saved from the default record";

  const CmdResult listed = run("file.presets", "{}");
  ASSERT_TRUE(listed);
  // The list holds 20 built-in presets at 0 to 19, followed by the 3 saved ones in their stored
  // order.
  ASSERT_EQ(listed->size(), 23U);
  // A built-in preset has no "saved" key at all, while a saved one, as at index 20, has it set to
  // true.
  EXPECT_EQ((*listed)[0], json_of(R"({"name": "Letter", "intent": "print", "width": 612.0, "height": 792.0, "units": "picas"})"));
  EXPECT_EQ((*listed)[19]["name"], "Tablet 1024 × 1366");
  EXPECT_EQ((*listed)[20], json_of(R"({"name": "Other", "intent": "print", "width": 612.0, "height": 792.0, "units": "picas", "saved": true})"));
}

TEST_F(FileNew, FiveHundredSavedPresetsAreTheMost) {
  // Fills in 499 presets, P0 to P498, without going through the command, so that the 500th is the
  // first to meet its limit check.
  for (std::size_t i = 0; i + 1 < k_max_saved_presets; ++i)
    session_.prefs.document_presets.push_back(doc::NewDocument{.title = fmt::format("P{}", i)});
  ASSERT_TRUE(run("file.savePreset", R"({"name": "Last"})")) << "the 500th";
  const std::vector<doc::NewDocument> full = session_.prefs.document_presets;
  EXPECT_EQ(error_of("file.savePreset", R"({"name": "One more"})"),
            "invalid parameters for `file.savePreset`: at most 500 saved presets");
  // Replacing one of the 500 still works, and a refusal keeps the one it would have replaced.
  ASSERT_TRUE(run("file.savePreset", R"({"name": "p0", "width": 500})"));
  EXPECT_EQ(session_.prefs.document_presets.size(), 500U);
  EXPECT_EQ(session_.prefs.document_presets.back().title, "p0");
  EXPECT_EQ(error_of("file.savePreset", R"({"name": "p1", "width": -1})"),
            "invalid parameters for `file.savePreset`: page size out of range (0 < size ≤ 216 in)");
  // P1 would have been replaced but is still counted, so the settings must be checked before the
  // old preset is taken out.
  EXPECT_EQ(session_.prefs.document_presets.size(), 500U);

  // The preferences file carries all 500 and refuses a 501st on both sides.
  file_kit::TempDir dir("vt-presets");
  const auto path = dir.path() / "prefs.json";
  // All 500 must come back equal after a trip through the file, which also covers their order and
  // the replaced "p0" at the end.
  ASSERT_TRUE(save_prefs_file(path, session_.prefs));
  const PrefsLoad load = load_prefs_file(path);
  EXPECT_EQ(load.problem, std::nullopt);
  EXPECT_EQ(load.prefs.document_presets, session_.prefs.document_presets);
  Prefs over = session_.prefs;
  over.document_presets.emplace_back();
  const auto refused = save_prefs_file(path, over);
  // The limit is checked on writing as well, and before the existing file is touched, so a failed
  // save does not cost the user the earlier preferences.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "`documentPresets` holds more than 500 presets");
  EXPECT_EQ(load_prefs_file(path).prefs, load.prefs) << "the refused write left the file as it was";
  auto text = prefs_text(session_.prefs);
  ASSERT_TRUE(text);
  // "p0" was moved to the end when it was saved again, so the last match is the title of the last
  // preset.
  const std::size_t last = text->rfind("\"title\": \"p0\"");
  ASSERT_NE(last, std::string::npos);
  // The inserted text ends one preset object and starts another just before the title, so the file
  // stays valid JSON but holds 501 presets. Writing refuses such a list, so the text has to be
  // altered by hand to test reading.
  text->insert(last, "\"title\": \"extra\"}, {");
  const auto reread = read_prefs_text(*text);
  ASSERT_FALSE(reread);
  EXPECT_EQ(reread.error().message, "`documentPresets` holds more than 500 presets");
}

// [SECTION] The preview

class NewDocumentPreview : public FileNew {
 protected:
  // Starts or refreshes the preview and returns the uid of its document, or 0 after recording a
  // failure.
  std::uint64_t preview(std::string_view params) {
    auto uid = nd::preview_new_document(session_, json_of(params));
    EXPECT_TRUE(uid) << (uid ? "" : uid.error().text());
    return uid.value_or(0);
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& s : session_.documents()) out.push_back(s->doc->title);
    return out;
  }
  /// A user's edit of the active document.
  void edit_active() {
    // Works on a copy and swaps it in, then bumps the revision. The tests rely on this to make the
    // preview code treat its document as edited and no longer its own to replace or remove.
    DocState& state = *session_.active();
    doc::Document changed = *state.doc;
    changed.title += " (edited)";
    state.doc = base::Shared<doc::Document>(std::move(changed));
    state.bump_revision();
  }
};

TEST_F(NewDocumentPreview, RefreshReplacesInPlaceAndCancelBringsBackTheActiveDocument) {
  ASSERT_TRUE(run("file.new", R"({"title": "A"})"));
  ASSERT_TRUE(run("file.new", R"({"title": "B"})"));
  // Makes A active, which is neither the last document nor next to the preview. Ending the preview
  // must therefore remember A, and cannot just pick a neighbour.
  session_.set_active(0);
  const std::uint64_t first = preview(R"({"preset": "Letter"})");
  EXPECT_EQ(nd::new_document_preview(session_), first);
  // The title shows the next free number, 2 + 1 = 3, while the counter itself stays at 2 until the
  // document is kept or edited.
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "Untitled-3"}));
  EXPECT_EQ(session_.active()->uid, first);
  EXPECT_EQ(session_.untitled_count, 2U) << "the preview takes no number of its own";
  const std::uint64_t second = preview(R"({"preset": "A4"})");
  // The position stays the same but the uid changes with each refresh, so a caller must use the
  // one returned last.
  EXPECT_NE(second, first);
  EXPECT_EQ(session_.document_count(), 3U) << "an untouched preview is replaced in place";
  EXPECT_EQ(session_.active_index(), 2U);
  EXPECT_NEAR(session_.active()->doc->spreads->front()->pages.front().width, 595.2755905511812, 1e-9);
  // A settings error leaves the preview as it was.
  const auto refused = nd::preview_new_document(session_, json_of(R"({"width": 0})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `file.new`: page size out of range (0 < size ≤ 216 in)");
  EXPECT_EQ(nd::new_document_preview(session_), second);
  // Ending it removes it and reactivates A, the document active when it began.
  EXPECT_EQ(nd::end_new_document_preview(session_), second);
  EXPECT_EQ(nd::new_document_preview(session_), std::nullopt);
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(session_.active_index(), 0U);
  EXPECT_EQ(nd::end_new_document_preview(session_), std::nullopt) << "none open";
  EXPECT_EQ(session_.untitled_count, 2U);
}

TEST_F(NewDocumentPreview, AnEditedPreviewStaysAndANewOneIsAppended) {
  const std::uint64_t first = preview("{}");
  edit_active();
  // The edited document is left alone and counted, so the counter goes to 1 and the new preview is
  // shown as Untitled-2.
  const std::uint64_t second = preview(R"({"pages": 3})");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Untitled-1 (edited)", "Untitled-2"}));
  EXPECT_EQ(session_.untitled_count, 1U) << "the edited preview kept its number";
  EXPECT_EQ(session_.active()->uid, second);
  EXPECT_EQ(session_.index_of_uid(first), 0U);
  // Ending the untouched one leaves the edited one, and with no document active before, the last.
  EXPECT_EQ(nd::end_new_document_preview(session_), second);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Untitled-1 (edited)"}));
  EXPECT_EQ(session_.active_index(), 0U);
  // A preview that is edited and then ended stays as an ordinary document with its number.
  preview("{}");
  edit_active();
  // Nothing was removed, so no uid comes back. The edited document stays as the second one, and
  // its number is now taken.
  EXPECT_EQ(nd::end_new_document_preview(session_), std::nullopt);
  EXPECT_EQ(session_.document_count(), 2U);
  EXPECT_EQ(session_.untitled_count, 2U);
  EXPECT_EQ(nd::keep_new_document_preview(session_), std::nullopt) << "nothing left to keep";
}

TEST_F(NewDocumentPreview, KeepingMakesAnOrdinaryDocumentWithoutHistory) {
  EXPECT_EQ(nd::keep_new_document_preview(session_), std::nullopt) << "no preview";
  ASSERT_TRUE(run("file.new", R"({"title": "A"})"));
  const std::uint64_t uid = preview(R"({"title": "Brochure"})");
  // Puts an undo step into the preview without changing its document, so it is still an untouched
  // preview and keeping it has a history to clear.
  session_.state(1)->history.undo.push_back(HistoryEntry{});
  // Switching to A shows that keeping also activates the kept document.
  session_.set_active(0);
  // The result is the document's index, not its uid as with starting and ending a preview.
  EXPECT_EQ(nd::keep_new_document_preview(session_), 1U);
  EXPECT_EQ(session_.active_index(), 1U);
  EXPECT_EQ(session_.active()->uid, uid);
  EXPECT_TRUE(session_.active()->history.undo.empty());
  EXPECT_EQ(session_.active()->doc->title, "Brochure");
  // A took number 1, and the preview takes number 2 only now, although its title was given and
  // shows no number.
  EXPECT_EQ(session_.untitled_count, 2U);
  EXPECT_EQ(nd::new_document_preview(session_), std::nullopt);
  EXPECT_EQ(nd::end_new_document_preview(session_), std::nullopt) << "a kept preview is no preview";
  EXPECT_EQ(session_.document_count(), 2U);
}

TEST_F(NewDocumentPreview, EndingWhileAnotherDocumentIsActiveKeepsThatOneActive) {
  ASSERT_TRUE(run("file.new", R"({"title": "A"})"));
  preview("{}");
  // Opening C puts the preview in the middle, at index 1, and makes C active.
  ASSERT_TRUE(run("file.new", R"({"title": "C"})"));
  ASSERT_EQ(session_.active_index(), 2U);
  // A was active when the preview began, but the user has since moved on to C, so A is not brought
  // back.
  EXPECT_TRUE(nd::end_new_document_preview(session_));
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(session_.active_index(), 1U) << "C moved down by one and stays active";
  // A preview whose document was closed is gone: refreshing appends a new one.
  preview("{}");
  // The preview was appended after A and C and is active, so this closes the preview document
  // itself, without telling the preview code.
  session_.close_document(*session_.active_index());
  preview("{}");
  // A and C remain after the close, and the appended preview makes three. The uid remembered from
  // the closed preview must not be taken for a document to replace.
  EXPECT_EQ(session_.document_count(), 3U);
  EXPECT_EQ(session_.active_index(), 2U);
}

}  // namespace
}  // namespace vt::engine
