// Matching foreign entries to the catalogue: the lookup steps as rows over a fixture of 32 commands,
// normalisation and toggle names, and the fuzzy matcher's words, scores and decisions.
#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "keymap/import/namematch.h"
#include "keymap/import/names.h"
#include "keymap/import/tests/catalogue.h"

namespace vt::keymap::import {
namespace {

using testing::names_catalogue;

TEST(ImportNames, NormalizeAndToggle) {
  struct Row {
    std::string_view text, normalised, toggled;
  };
  const std::vector<Row> rows = {
      {"  Zoom  In\u2026 ", "zoom in", "zoom in"},
      {"Save &As...", "save as", "save as"},
      {"&Save As\u2026", "save as", "save as"},
      {"Edit: Copy", "edit copy", "edit copy"},
      {"Show/Hide Rulers", "show/hide rulers", "rulers"},
      {"Show Rulers", "show rulers", "rulers"},
      {"HIDE\u00A0RULERS", "hide rulers", "rulers"},
      {"Show ", "show", "show"},
      {"Show/Hide ", "show/hide", "show/hide"},
      {"Show x", "show x", "x"},
      {"Showing", "showing", "showing"},
      {"....", ".", "."},
      {"\u039F\u03A3\u039F\u03A3", "\u03BF\u03C3\u03BF\u03C2", "\u03BF\u03C3\u03BF\u03C2"},
      {"\u0130ndex", "i\u0307ndex", "i\u0307ndex"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(normalize_label(r.text), r.normalised) << r.text;
    // toggle_name is given normalised text, so it can rely on lower case and single spaces.
    EXPECT_EQ(toggle_name(normalize_label(r.text)), r.toggled) << r.text;
  }
}

// One lookup and its expected outcome. The number that opens `what` names the lookup step meant to
// decide the row.
struct MatchRow {
  std::string_view what;
  std::optional<std::string_view> area;
  std::vector<std::string_view> path;
  /// The command's id, "ambiguous" or "missing"; a "panel " prefix when a panel-menu rule found it.
  std::string_view expected;
  // Goes both into the entry and into the tool argument of find, so the two always agree here.
  bool tool = false;
  bool panel_menu = false;
  /// The command remembered for this entry.
  std::optional<std::string_view> remembered = std::nullopt;
};

// cat must be the list the index was built from, as the match holds only a position in it.
std::string outcome_text(const Index& index, std::span<const Bindable> cat, const MatchOutcome& o) {
  if (std::holds_alternative<outcome::Ambiguous>(o)) return "ambiguous";
  if (std::holds_alternative<outcome::Missing>(o)) return "missing";
  const auto& m = std::get<outcome::Match>(o);
  (void)index;
  // The brackets are needed: + binds tighter than ?:, so without them the id would be joined to
  // the empty string alone and lost from panel matches.
  return (m.panel_menu ? "panel " : "") + cat[m.index].command.id();
}

TEST(ImportNames, LookupStepsInOrder) {
  const std::vector<Bindable> cat = names_catalogue();
  // Stops the test at once if the fixture changed size, before rows fail for less obvious reasons.
  ASSERT_EQ(cat.size(), 32u);
  const Index index(cat);
  // Many rows come in pairs that differ in one thing, to show what decides. "Group" labels two
  // commands, but the area Object completes the path Object > Group. "Hide Rulers" finds
  // view.rulers, while "Hide Guides" finds nothing because view.guides is no toggle. Bare "Rulers"
  // fits prefs.rulers and window.rulers equally in the plain steps, and the toggle step then
  // settles on view.rulers. A remembered command counts only if it exists and is of the entry's
  // kind.
  const std::vector<MatchRow> rows = {
      {"1: full path with the area", "Edit", {"&Copy"}, "edit.copy"},
      {"1: full path without area", std::nullopt, {"Type", "Copy"}, "text.copy"},
      {"1: normalised", std::nullopt, {"FILE", "Save As..."}, "file.saveAs"},
      {"1: beats an ambiguous last part", "Object", {"Group"}, "object.group"},
      {"1: a longer path decides", "Object", {"Arrange", "Bring to Front"}, "object.bringToFront"},
      {"5: one part alone is ambiguous", std::nullopt, {"Copy"}, "ambiguous"},
      {"5: one part alone", std::nullopt, {"Paste Into"}, "edit.pasteInto"},
      {"2: under the area, parts joined", "Edit", {"Paste", "Into"}, "edit.pasteInto"},
      {"2: under the area, by label", "View", {"Show Guides"}, "view.guides"},
      {"2: under the area, by alias", "File", {"Export PDF"}, "file.export"},
      {"2: under the area, by the last part", "Object", {"Whatever", "Send to Back"}, "object.sendToBack"},
      {"4: names, parts joined", std::nullopt, {"Zoom", "In"}, "view.zoomIn"},
      {"toggle: show", "View", {"Show Rulers"}, "view.rulers"},
      {"toggle: hide", "View", {"Hide Rulers"}, "view.rulers"},
      {"toggle: both", std::nullopt, {"View", "Extras", "Hide Frame Edges"}, "view.frameEdges"},
      {"toggle: not a toggle", "View", {"Hide Guides"}, "missing"},
      {"toggle after ambiguous plain steps", std::nullopt, {"Rulers"}, "view.rulers"},
      {"remembered first", std::nullopt, {"Copy"}, "text.copy", false, false, "text.copy"},
      {"remembered of the other kind ignored", std::nullopt, {"Paste"}, "edit.paste", false, false, "tool.pen"},
      {"remembered unknown ignored", std::nullopt, {"Paste"}, "edit.paste", false, false, "no.such"},
      {"remembered tool for a tool", std::nullopt, {"Selection"}, "tool.pen", true, false, "tool.pen"},
      {"tool by name", std::nullopt, {"Selection"}, "tool.selection", true},
      {"a tool for a menu entry", std::nullopt, {"Selection"}, "missing"},
      {"a menu command for a tool", std::nullopt, {"Copy"}, "missing", true},
      {"tool kind decides among equal labels", std::nullopt, {"Type"}, "tool.type", true},
      {"plain kind decides among equal labels", std::nullopt, {"Type"}, "type.menu"},
      {"3: panel suffix", std::nullopt, {"Swatches", "New Color Swatch..."}, "panel swatches.new", false, true},
      {"3: panel suffix, first part unknown", std::nullopt, {"Muster", "New Color Swatch..."}, "missing", false, true},
      {"3: panel suffix by label", std::nullopt, {"Layers", "Layer Options"}, "panel layers.options", false, true},
      {"5: panel last part, first part known", std::nullopt, {"Pages", "Insert Page"}, "panel pages.new", false, true},
      {"5: panel last part, first part unknown", std::nullopt, {"Seiten", "Insert Page"}, "missing", false, true},
      {"5: not a panel entry: steps 1 and 4 only", std::nullopt, {"Pages", "Insert Page"}, "missing"},
      {"1: a panel entry's full path is not flagged", std::nullopt, {"Layers", "New Layer"}, "layers.new", false, true},
      {"empty path", "Edit", {}, "missing"},
      {"nothing fits", "Edit", {"Frobnicate"}, "missing"},
  };
  for (const MatchRow& r : rows) {
    ForeignEntry e = ForeignEntry::make(r.area, std::span(r.path.data(), r.path.size()));
    e.tool = r.tool;
    e.panel_menu = r.panel_menu;
    // A new map for each row, so a remembered choice cannot affect the rows after it.
    Remembered remembered;
    // Stored under the entry's own key, which is made from area and path; the tool and panel flags
    // set above are not what tells two entries apart here.
    if (r.remembered) remembered.emplace(e.remember_key(), CommandRef(std::string(*r.remembered)));
    EXPECT_EQ(outcome_text(index, cat, index.find(e, r.tool, remembered)), r.expected) << r.what;
  }
}

TEST(ImportNames, RootLocaleWhateverTheDefault) {
  // With a Turkish default locale, a locale-sensitive lowering would make "FILE" "fıle".
  const std::string before = uloc_getDefault();
  // ICU functions do nothing when handed a failing status, so it has to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::vector<Bindable> cat = names_catalogue();
  // Built while the Turkish default is active, so the lowering of the catalogue is tested as well
  // as that of the entry.
  const Index index(cat);
  const MatchOutcome o = index.find(ForeignEntry::make("FILE", {"PRINT\u2026"}), false, {});
  const std::string folded = namematch::Text::of("FILE").folded;
  // The default belongs to the whole process. It is restored before the checks, which work on the
  // results saved in o and folded, so a failure cannot leave Turkish set for other tests.
  uloc_setDefault(before.c_str(), &status);
  EXPECT_EQ(outcome_text(index, cat, o), "file.print");
  EXPECT_EQ(folded, "file");
  EXPECT_EQ(normalize_label("I"), "i");
}

namespace nm = namematch;

TEST(ImportFuzzy, WordsAndScores) {
  struct Row {
    std::string_view text;
    std::vector<std::string> words;
  };
  // A new word starts at a capital after a small letter or a digit, so "PDF2Export" splits before
  // the E. A run of capitals stays together, which keeps "HTMLExport" whole. Accented letters
  // follow the same rule, and a fraction sign belongs to the word it touches.
  const std::vector<Row> rows = {
      {"fitPage", {"fit", "page"}},
      {"Bring to Front", {"bring", "to", "front"}},
      {"PDF2Export", {"pdf2", "export"}},
      {"HTMLExport", {"htmlexport"}},
      {"  --  ", {}},
      {"\u00C9cran\u00DCber 3\u00BD", {"\u00E9cran", "\u00FCber", "3\u00BD"}},
  };
  for (const Row& r : rows) EXPECT_EQ(nm::words(r.text), r.words) << r.text;
  // The folded form is the words run together, so spaces, hyphens and case make no difference to
  // it.
  EXPECT_EQ(nm::Text::of("Fit-Page 2!").folded, "fitpage2");
  // 300 letters are cut to k_text_chars, which bounds the cost of scoring a long name.
  EXPECT_EQ(nm::Text::of(std::string(300, 'a')).folded.size(), nm::k_text_chars);
  // Twice the shared words over the words of both sides. The second "a" finds no partner, so one
  // is shared: 2 × 1 / (3 + 2) = 0.4.
  EXPECT_DOUBLE_EQ(nm::word_overlap(std::vector<std::string>{"a", "a", "b"}, std::vector<std::string>{"a", "c"}), 0.4);
  // An empty side scores zero.
  EXPECT_DOUBLE_EQ(nm::word_overlap(std::vector<std::string>{}, std::vector<std::string>{"a"}), 0.0);

  const nm::Prepared fit = nm::Prepared::of({"view.fitPage", {"Fit Page", "Fit Page in Window"}});
  EXPECT_EQ(fit.id_words, (std::vector<std::string>{"view", "fit", "page"}));
  EXPECT_EQ(fit.joined, "viewfitpage");
  EXPECT_DOUBLE_EQ(fit.score(nm::Text::of("fit page")), 1.0);
  // Equals the joined id "viewfitpage" once folded, which counts as much as an exact name.
  EXPECT_DOUBLE_EQ(fit.score(nm::Text::of("View: fit-page")), 1.0);
  // Nothing is left after folding, and an empty text must not pass as equal to anything.
  EXPECT_DOUBLE_EQ(fit.score(nm::Text::of("!!!")), 0.0);
  // Words: {fit, page, window} against {fit, page, in, window} share three of seven.
  EXPECT_DOUBLE_EQ(fit.score(nm::Text::of("Window Page Fit")), 6.0 / 7.0);
  const nm::Prepared tool = nm::Prepared::of({"tool:pen", {}});
  // The part before a colon is left out of the words, while the part before a dot, such as "view"
  // above, is kept.
  EXPECT_EQ(tool.id_words, (std::vector<std::string>{"pen"}));
  EXPECT_DOUBLE_EQ(tool.score(nm::Text::of("pen")), 1.0);
  // Pairs alone: "abcd" and "abce" share ab, bc of three each.
  const nm::Prepared pairs = nm::Prepared::of({"x", {"abcd"}});
  // Two shared pairs count as 2 × 2 / (3 + 3). The factor 0.9 lowers this to 0.6, so similar
  // letters alone weigh less than equal words.
  EXPECT_DOUBLE_EQ(pairs.score(nm::Text::of("abce")), 0.9 * 4.0 / 6.0);
}

// Shows positions in the order decide gave them. An empty list of choices prints as "choices "
// with its trailing space, which the expected texts rely on.
std::string decision(const nm::Proposal& p) {
  if (const auto* s = std::get_if<nm::proposal::Sure>(&p)) return fmt::format("sure {}", s->position);
  return fmt::format("choices {}", fmt::join(std::get<nm::proposal::Choices>(p).positions, " "));
}

TEST(ImportFuzzy, Decisions) {
  struct Row {
    std::vector<nm::Scored> scored;
    std::string_view expected;
  };
  // A sure answer needs a score of at least 0.6 and a lead of 0.1 over the next. The pair 0.6 and
  // 0.5 must count as a full lead although their difference as doubles falls just below 0.1, so
  // comparing the plain difference with 0.1 would fail that row. Otherwise scores from 0.3 up
  // become choices, best first, equal ones by position, five at most: in the last row positions 3
  // and 5 reach 0.3 but are cut.
  const std::vector<Row> rows = {
      {{}, "choices "},
      {{{0.59, 4}}, "choices 4"},
      {{{0.6, 4}}, "sure 4"},
      {{{0.29, 4}}, "choices "},
      {{{0.3, 4}}, "choices 4"},
      {{{0.75, 1}, {0.8, 2}}, "choices 2 1"},
      {{{0.7, 1}, {0.8, 2}}, "sure 2"},
      {{{0.71, 1}, {0.8, 2}}, "choices 2 1"},
      {{{0.6, 1}, {0.5, 2}}, "sure 1"},
      {{{0.59, 1}, {0.4, 2}}, "choices 1 2"},
      {{{0.9, 1}, {0.29, 2}}, "sure 1"},
      {{{0.5, 6}, {0.5, 2}, {0.5, 4}}, "choices 2 4 6"},
      {{{0.4, 0}, {0.5, 1}, {0.45, 2}, {0.35, 3}, {0.55, 4}, {0.3, 5}, {0.5, 6}}, "choices 4 1 6 2 0"},
  };
  for (const Row& r : rows) EXPECT_EQ(decision(nm::decide(r.scored)), r.expected);
}

TEST(ImportFuzzy, ProposesFromWhatTheNameShares) {
  // The expected texts below give positions in this list, so its order matters.
  const std::vector<nm::Candidate> cands = {
      {"view.fitPage", {"Fit Page in Window"}},
      {"view.fitSpread", {"Fit Spread in Window"}},
      {"file.print", {"Print\u2026"}},
      {"tool:pen", {"Pen"}},
      {"edit.copy", {"Copy"}},
  };
  const nm::Matcher m(cands);
  EXPECT_EQ(decision(m.propose("Fit Page in Window")), "sure 0");
  // "prnt" and "print" share the pairs pr and nt: 0.9 × 4 / 7 is about 0.51, enough to be offered
  // but short of the 0.6 for a sure answer.
  EXPECT_EQ(decision(m.propose("Prnt")), "choices 2");
  // Three words against four, all three shared, give 6/7 for both fit commands. Neither leads, so
  // both are offered in list order.
  EXPECT_EQ(decision(m.propose("Fit in Window")), "choices 0 1");
  // Nothing shared: nothing scored.
  EXPECT_EQ(decision(m.propose("zzz")), "choices ");
  // The count is that of the latest propose call only, so it is read before the next one. Zero
  // shows that the candidates were ruled out without being scored.
  EXPECT_EQ(m.last_scored(), 0u);
  // An empty name is a valid question with no choices.
  EXPECT_EQ(decision(m.propose("")), "choices ");
  EXPECT_EQ(m.last_scored(), 0u);
  // Only the candidates sharing a pair or word are scored.
  (void)m.propose("Copy");
  EXPECT_EQ(m.last_scored(), 1u);
}

}  // namespace
}  // namespace vt::keymap::import
