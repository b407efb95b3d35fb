/*
 * Checks how sections, chapter settings and page edits decide the names pages carry. Scripts with
 * fixed answers come first, then direct calls and a comparison with an outside Roman numeral tool.
 * The random runs then compare `names`, the program's own answer, with `naive_names`, which works
 * the rule out afresh from the section list, after every step. Documents that have been edited are
 * also saved and reopened, since numbering must survive the file.
 */
#include "base/json.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/parents.h"
#include "engine/cmd/layout/registry.h"
#include "engine/cmd/layout/sections.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;
namespace sections = cmd::layout::sections;

std::vector<std::string> names(const doc::Document& d) { return sections::page_names(d); }

// [SECTION] Sections

TEST(LayoutSections, Scenarios) {
  // Each case runs on its own five-page stage, but the lines inside one script build on each
  // other, so their order matters.
  struct Case {
    const char* name;
    const char* script;
  };
  // `remove` wins over other keys on page 3, but on page 1 it is ignored and the start number
  // still applies. Removing a section that is not there succeeds. The prefix limit counts
  // characters, not bytes: "ÄÖÜ-日本語x" has exactly eight. It ends in x, so "xiii" there is the
  // prefix's x followed by iii for page 3. A page that does not exist refuses the whole numbering
  // call, which is why the chapter is still 1 after the attempt to start at 2.
  const Case cases[] = {
      {"a section at page 3 and its removal", R"(
layout.section {"page": 3, "startNumber": 5, "$expect": {"result": {"names": ["1", "2", "5", "6", "7"]}}}
layout.section {"page": 3, "remove": true, "style": "upperRoman", "$expect": {"result": {"names": ["1", "2", "3", "4", "5"]}}}
layout.section {"page": 3, "remove": true, "$expect": {"result": {"names": ["1", "2", "3", "4", "5"]}}})"},
      {"the first page's section is never removed", R"(
layout.section {"page": 1, "remove": true, "startNumber": 5, "$expect": {"result": {"names": ["5", "6", "7", "8", "9"]}}})"},
      {"a continuing section changes no name", R"(
layout.section {"page": 3, "$expect": {"result": {"names": ["1", "2", "3", "4", "5"]}}}
layout.section {"page": 3, "style": "lowerRoman", "prefix": "Ü+", "$expect": {"error": "invalid parameters for `layout.section`: section prefix: up to 8 characters, without + or ,"}}
layout.section {"page": 3, "style": "lowerRoman", "prefix": "ÄÖÜ-日本語x", "includePrefix": true, "$expect": {"result": {"names": ["1", "2", "ÄÖÜ-日本語xiii", "ÄÖÜ-日本語xiv", "ÄÖÜ-日本語xv"]}}}
layout.section {"page": 3, "prefix": 7, "includePrefix": "yes", "marker": 1, "$expect": {"result": {"names": ["1", "2", "ÄÖÜ-日本語xiii", "ÄÖÜ-日本語xiv", "ÄÖÜ-日本語xv"]}}}
layout.section {"page": 1, "startNumber": 10, "$expect": {"result": {"names": ["10", "11", "ÄÖÜ-日本語xxii", "ÄÖÜ-日本語xxiii", "ÄÖÜ-日本語xxiv"]}}}
layout.section {"page": 3, "startNumber": null, "prefix": "", "$expect": {"result": {"names": ["10", "11", "xii", "xiii", "xiv"]}}})"},
      {"refusals", R"(
layout.section {"page": 0, "$expect": {"error": "invalid parameters for `layout.section`: no page 0"}}
layout.section {"page": 6, "$expect": {"error": "invalid parameters for `layout.section`: no page 6"}}
layout.section {"page": "2", "$expect": {"error": "invalid parameters for `layout.section`: missing page"}}
layout.section {"page": 2.5, "$expect": {"error": "invalid parameters for `layout.section`: missing page"}}
layout.section {"$expect": {"error": "invalid parameters for `layout.section`: missing page"}}
layout.section {"page": 2, "prefix": "123456789", "$expect": {"error": "invalid parameters for `layout.section`: section prefix: up to 8 characters, without + or ,"}}
layout.section {"page": 2, "prefix": "a,b", "$expect": {"error": "invalid parameters for `layout.section`: section prefix: up to 8 characters, without + or ,"}}
layout.section {"page": 2, "startNumber": 0, "$expect": {"error": "invalid parameters for `layout.section`: `startNumber` must be a whole number from 1 to 99999"}}
layout.section {"page": 2, "startNumber": 100000, "$expect": {"error": "invalid parameters for `layout.section`: `startNumber` must be a whole number from 1 to 99999"}}
layout.section {"page": 2, "startNumber": 1.5, "$expect": {"error": "invalid parameters for `layout.section`: `startNumber` must be a whole number from 1 to 99999"}}
layout.section {"page": 2, "startNumber": "3", "$expect": {"error": "invalid parameters for `layout.section`: `startNumber` must be a whole number from 1 to 99999"}}
layout.section {"page": 2, "startNumber": 99999, "$expect": {"result": {"names": ["1", "99999", "100000", "100001", "100002"]}}}
layout.section {"page": 2, "style": "symbols", "$expect": {"error": "invalid parameters for `layout.section`: symbols don't number pages"}}
layout.section {"page": 2, "style": "roman", "$expect": {"error": "invalid parameters for `layout.section`: unknown variant `roman`, expected one of `arabic`, `upperRoman`, `lowerRoman`, `upperLetters`, `lowerLetters`, `arabicLeadingZero`, `arabicThreeDigits`, `arabicFourDigits`, `symbols`, `kanji`"}}
layout.section {"page": 2, "style": "kanji"})"},
      {"chapter numbering", R"(
layout.chapterNumbering {"$expect": {"result": {"chapterNumber": 1, "label": "1", "style": "arabic", "source": "automatic", "book": null}}}
layout.chapterNumbering {"start": 4, "$expect": {"result": {"chapterNumber": 4, "label": "4", "style": "arabic", "source": "userDefined", "book": null}}}
layout.chapterNumbering {"start": 4, "source": "automatic", "style": "upperRoman", "$expect": {"result": {"chapterNumber": 4, "label": "IV", "style": "upperRoman", "source": "automatic", "book": null}}}
layout.chapterNumbering {"start": 0, "$expect": {"error": "invalid parameters for `layout.chapterNumbering`: chapter start: 1 to 99999"}}
layout.chapterNumbering {"start": null, "$expect": {"error": "invalid parameters for `layout.chapterNumbering`: chapter start: 1 to 99999"}}
layout.chapterNumbering {"style": "symbols", "$expect": {"error": "invalid parameters for `layout.chapterNumbering`: unknown chapter style \"symbols\""}}
layout.chapterNumbering {"style": 3, "$expect": {"error": "invalid parameters for `layout.chapterNumbering`: unknown chapter style 3"}}
layout.chapterNumbering {"source": "manual", "$expect": {"error": "invalid parameters for `layout.chapterNumbering`: unknown chapter number source \"manual\""}}
layout.chapterNumbering {"style": "kanji", "$expect": {"result": {"chapterNumber": 4, "label": "四", "style": "kanji", "source": "automatic", "book": null}}})"},
      {"numbering options", R"(
layout.numberingOptions {"page": 2, "startNumber": 7, "chapter": {"style": "symbols"}, "$expect": {"error": "invalid parameters for `layout.numberingOptions`: unknown chapter style \"symbols\""}}
layout.numberingOptions {"page": 9, "chapter": {"start": 2}, "$expect": {"error": "invalid parameters for `layout.numberingOptions`: no page 9"}}
layout.numberingOptions {"page": 2, "startNumber": 7, "chapter": 5, "$expect": {"result": {"names": ["1", "7", "8", "9", "10"], "chapter": "1"}}}
layout.numberingOptions {"page": 2, "style": "upperLetters", "chapter": {"start": 3, "style": "lowerRoman"}, "$expect": {"result": {"names": ["1", "G", "H", "I", "J"], "chapter": "iii"}}})"},
  };
  for (const Case& c : cases) {
    // The trace adds the case name to a failure, which would otherwise point at the shared loop
    // alone.
    SCOPED_TRACE(c.name);
    Stage stage(layout_kit::pages(5));
    auto ran = stage(c.script);
    // The streamed part is evaluated only when the expectation fails, so `error()` is not read
    // from a successful result.
    EXPECT_TRUE(ran) << ran.error();
  }
}

TEST(LayoutSections, AStoredChapterZeroReportsOneAndAnUnchangingChapterEditIsStillOneStep) {
  doc::Document d = layout_kit::pages(1);
  // The command accepts 1 to 99999 and cannot store 0, so the value is set directly, as if it had
  // come from a file. The report must then show 1.
  d.settings.chapter_number = 0;
  Stage stage(std::move(d));
  auto r = stage.session.execute("layout.chapterNumbering", Value::object());
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["chapterNumber"], 1);
  EXPECT_EQ((*r)["label"], "1");
  EXPECT_TRUE(stage.state().history.undo.empty());
  // An unknown key changes nothing, yet any key at all makes the call an edit with one undo step;
  // only the empty object is a read.
  ASSERT_TRUE(stage.session.execute("layout.chapterNumbering", Value{{"unknown", 1}}));
  EXPECT_EQ(stage.state().history.undo.size(), 1u);
}

// The book's name is its file name without the extension, and it is given only when the document's
// path is in the member list.
TEST(LayoutSections, TheBookIsNamedOnlyForAMemberComparedAsPaths) {
  const sections::OpenBook book{"/books/Annual Report.vtbook", {"/docs/a.vellumtrove", "/docs/b.vellumtrove"}};
  // Filesystem paths compare element by element, so the doubled slash makes no difference here.
  // Comparing plain strings would miss this member.
  EXPECT_EQ(sections::book_name(book, std::filesystem::path("/docs//b.vellumtrove")), std::optional<std::string>("Annual Report"));
  EXPECT_EQ(sections::book_name(book, std::filesystem::path("/docs/c.vellumtrove")), std::nullopt);
  EXPECT_EQ(sections::book_name(book, std::nullopt), std::nullopt);
  EXPECT_EQ(sections::book_name(std::nullopt, std::filesystem::path("/docs/a.vellumtrove")), std::nullopt);
  // The path "/" has no file name to take a name from, so the whole path is used instead of an
  // empty name.
  const sections::OpenBook bare{"/", {"/docs/a.vellumtrove"}};
  EXPECT_EQ(sections::book_name(bare, std::filesystem::path("/docs/a.vellumtrove")), std::optional<std::string>("/"));
}

TEST(LayoutSections, RomanPageNamesMatchPerlsTextRoman) {
  // The probe keeps a missing Perl module from looking like wrong page names. It prints no
  // newline, so the output must equal "IV" exactly.
  ASSERT_EQ(kit::command_output("perl -MText::Roman=int2roman -e 'print int2roman(4)' 2>/dev/null"), "IV")
      << "Text::Roman did not run: install scripts/deps.d/engine.list";
  const std::string reference =
      kit::command_output("perl -MText::Roman=int2roman -e 'print int2roman($_), \"\\n\" for 1..3999'");
  // 3999 is the largest number that the usual Roman letters can write, so the test covers the
  // whole range with one page for each number.
  doc::Document d = layout_kit::pages(3999);
  d.sections.front().style = doc::NumberStyle::upper_roman;
  const std::vector<std::string> got = names(d);
  std::istringstream in(reference);
  std::string line;
  std::size_t k = 0;
  for (; std::getline(in, line); ++k) {
    // The bound is checked before `got[k]` is read, in case the tool prints more lines than there
    // are pages.
    ASSERT_LT(k, got.size());
    ASSERT_EQ(got[k], line) << "page " << k + 1;
  }
  // Without this count, a reference that is empty or cut short would end the loop early and the
  // test would pass having compared little or nothing.
  EXPECT_EQ(k, 3999u);
}

// [SECTION] Random sequences


/// The numbering rule written out naively: the section with the greatest start not after the page
/// (the last listed of equal starts) numbers it from its start number, or from one more than the
/// page before it.
std::vector<std::string> naive_names(const doc::Document& d) {
  std::vector<std::string> out;
  // Numbers are kept beside the names because a continuing section needs the previous page's
  // number, which cannot be read back from a name such as "P-iv".
  std::vector<std::uint64_t> numbers;
  for (std::size_t q = 0; q < d.page_count(); ++q) {
    const doc::Section* s = nullptr;
    // `>=` lets the last listed of equal starts win, and the scan does not need a sorted list.
    // With `>` the first one would win.
    for (const doc::Section& x : d.sections)
      if (x.start <= q && (s == nullptr || x.start >= s->start)) s = &x;
    // Pages ahead of the first section count from 1 in plain digits, without a prefix.
    if (s == nullptr) {
      numbers.push_back(q + 1);
      out.push_back(std::to_string(q + 1));
      continue;
    }
    std::uint64_t n = 0;
    // A section that starts at index 2 with number 5 gives the page at index 3 the number 5 + (3 −
    // 2) = 6. Without a start number the count runs on across the boundary: after pages 10 and 11
    // comes 12. The first page has no predecessor and gets 1.
    if (s->start_number)
      n = *s->start_number + (q - s->start);
    else
      n = q == 0 ? 1 : numbers.back() + 1;
    numbers.push_back(n);
    // Spelling the number is left to `doc::format_number`, so this function checks which number
    // and prefix a page gets, not how the style writes it.
    const std::string text = doc::format_number(s->style, static_cast<std::uint32_t>(n));
    out.push_back(s->include_prefix ? s->prefix + text : text);
  }
  return out;
}

TEST(LayoutSections, AListReadOutOfOrderIsSortedStablyByTheEdit) {
  doc::Document d = layout_kit::pages(6);
  d.sections.clear();
  const auto section = [](std::uint64_t start, std::uint32_t number, std::string marker) {
    doc::Section s;
    s.start = start;
    s.start_number = number;
    s.marker = std::move(marker);
    return s;
  };
  // The starts are deliberately out of order, and two sections share start 2, so that both the
  // sorting and its stability show.
  d.sections = {section(4, 40, "a"), section(0, 1, "b"), section(2, 20, "c"), section(2, 30, "d")};
  Stage stage(std::move(d));
  // Page 6 counts from 1, so the new section starts at index 5.
  ASSERT_TRUE(stage.session.execute("layout.section", Value{{"page", 6}, {"startNumber", 9}}));
  std::vector<std::pair<std::uint64_t, std::string>> order;
  for (const doc::Section& s : stage.doc().sections) order.emplace_back(s.start, s.marker);
  // Equal starts keep their order; the edited section goes after them.
  EXPECT_EQ(order, (std::vector<std::pair<std::uint64_t, std::string>>{{0, "b"}, {2, "c"}, {2, "d"}, {4, "a"}, {5, ""}}));
  // At index 2 the later section "d" wins with 30, and "c" with 20 never shows. Index 3 counts on
  // to 31, then 40 and 9 come from sections of their own.
  EXPECT_EQ(names(stage.doc()), (std::vector<std::string>{"1", "2", "30", "31", "40", "9"}));
  EXPECT_EQ(names(stage.doc()), naive_names(stage.doc()));
}

TEST(LayoutRandom, PageCountsAddUpAndNamesFollowTheNumberingRule) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // The generator's output is fixed by the C++ standard, so a failing seed can be replayed.
    // Adding, removing or reordering a draw below changes everything that follows it.
    std::mt19937_64 rng(seed);
    // The zero case is guarded because a remainder by zero is undefined.
    const auto below = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
    doc::Document start = layout_kit::pages(4, seed % 2 == 0);
    (void)doc::add_parent(start, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
    Stage stage(std::move(start));
    const char* styles[] = {"arabic", "upperRoman", "lowerRoman", "upperLetters", "kanji", "arabicThreeDigits"};
    std::size_t succeeded = 0;
    for (int step = 0; step < 200; ++step) {
      const std::size_t n = stage.doc().page_count();
      // The default suits the commands that only rename or rearrange; cases that add, remove or
      // set pages replace it.
      std::size_t expected = n;
      std::string id;
      Value args = Value::object();
      switch (below(7)) {
        case 0: {
          const std::uint64_t count = 1 + below(3);
          id = "layout.pages.insert";
          // Here and in other cases the range runs past the last valid value on purpose, so that
          // refusals are exercised along with successes.
          args = {{"count", count}, {"after", below(n + 2)}};
          expected = n + count;
          break;
        }
        case 1: {
          id = "layout.pages.delete";
          const std::uint64_t k = below(n + 1);
          args = {{"pages", {k, below(n)}}};
          expected = n - (k < n ? 1 : 0) - 0;  // the second index may repeat the first or not: checked below
          break;
        }
        case 2:
          id = "layout.section";
          args = {{"page", 1 + below(n + 1)}, {"style", styles[below(6)]}, {"includePrefix", below(2) == 0},
                  {"prefix", below(2) == 0 ? "P-" : ""}};
          if (below(3) == 0) args["startNumber"] = 1 + below(20);
          // This draw is independent of the one above and may replace its number with null, which
          // asks the section to continue the count.
          if (below(3) == 0) args["startNumber"] = nullptr;
          if (below(4) == 0) args["remove"] = true;
          break;
        case 3:
          id = "layout.pages.move";
          args = {{"from", below(n + 1)}, {"to", below(n)}};
          break;
        case 4:
          id = "layout.pages.duplicateSpread";
          args = {{"spread", below(stage.doc().spreads->size())}};
          // The spread's page count is read before the command runs, since afterwards the same
          // index may name another spread.
          expected = n + (*stage.doc().spreads)[args["spread"].get<std::size_t>()]->pages.size();
          break;
        case 5:
          id = "layout.documentSetup";
          // Between 1 and 8 pages keeps the document small, so inserts and duplicates cannot make
          // it grow without limit over 200 steps.
          args = {{"pages", 1 + below(8)}, {"facingPages", below(2) == 0}};
          expected = args["pages"].get<std::size_t>();
          break;
        default:
          id = "layout.pages.toSpread";
          args = {{"page", 1 + below(n)}, {"spread", below(stage.doc().spreads->size())}};
          break;
      }
      // Holding this handle keeps the old document alive, so the identity check after a refusal
      // compares against an object that still exists.
      const auto before = stage.session.active()->doc;
      auto r = stage.session.execute(id, args);
      // Refusals are expected here, but an internal error is a failure whatever the arguments
      // were.
      ASSERT_TRUE(r || r.error().kind != EngineErrorKind::internal) << r.error().text();
      const doc::Document& d = stage.doc();
      if (!r) {
        EXPECT_TRUE(stage.session.active()->doc.same_object(before)) << id << args.dump();
      } else {
        ++succeeded;
        if (id == "layout.pages.delete") {
          // A delete counts each valid index once: with five pages, `[2, 2]` and `[5, 2]` both
          // remove one page, and `[1, 3]` removes two.
          std::set<std::uint64_t> distinct;
          for (const auto& v : args["pages"])
            if (v.get<std::uint64_t>() < n) distinct.insert(v.get<std::uint64_t>());
          expected = n - distinct.size();
        }
        EXPECT_EQ(d.page_count(), expected) << id << args.dump();
        if (id == "layout.pages.insert") {
          EXPECT_EQ((*r)["total"], expected);
        }
      }
      // The pages held by the spreads are summed by hand, so a page lost or counted twice while
      // moving between spreads shows up at the step that caused it.
      std::size_t sum = 0;
      for (const auto& s : *d.spreads) sum += s->pages.size();
      ASSERT_EQ(sum, d.page_count());
      ASSERT_EQ(names(d), naive_names(d)) << id << args.dump();
      ASSERT_TRUE(d.check()) << id << args.dump() << ": " << d.check().error().message();
    }
    // More than half of the 200 steps must succeed; otherwise the run could pass while mostly
    // being refused.
    EXPECT_GT(succeeded, 100u);
    auto reopened = layout_kit::reopen(stage.doc());
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(names(*reopened), names(stage.doc()));
    EXPECT_EQ(reopened->page_count(), stage.doc().page_count());
  }
}

TEST(LayoutRandom, TheScenarioRunnersRandomModeOverTheFamily) {
  // The views copy no characters, so the ids in the registry must outlive this list.
  std::vector<std::string_view> ids;
  // Ids come from the registry, so a new layout command joins this run without an edit here; layer
  // commands are left out.
  for (const CommandSpec& s : cmd::layout::registry::specs())
    if (!s.id.starts_with("layer.")) ids.push_back(s.id);
  for (const std::uint64_t seed : {11u, 12u, 13u}) {
    doc::Document d = layout_kit::pages(3, seed % 2 == 1);
    (void)doc::add_parent(d, "A", "Parent", 2, doc::Margins::uniform(10.0), 12.0);
    (void)doc::page_kit::put(d, 0, 10, 60);
    Stage stage(std::move(d));
    auto tally = scenario::random(stage.session, ids, seed, 300);
    ASSERT_TRUE(tally) << tally.error();
    // Both counts have a floor, so a run in which nearly everything is refused, or nearly
    // everything accepted, does not pass.
    EXPECT_GT(tally->succeeded, 20u);
    EXPECT_GT(tally->refused, 20u);
    auto reopened = layout_kit::reopen(stage.doc());
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->page_count(), stage.doc().page_count());
  }
}

// [SECTION] Saving what the commands made

TEST(LayoutSave, EditedDocumentsSaveAndReopen) {
  doc::Document d = layout_kit::pages(3, true);
  d.settings.facing_pages = true;
  (void)doc::page_kit::put(d, 1, 20, 60);
  Stage stage(std::move(d));
  // The order matters: B can be based on A only once both exist, and later steps use pages and
  // spreads made by earlier ones. Margins and parents take page indexes from 0, whereas sections
  // and page size count from 1.
  ASSERT_TRUE(stage(R"(
layout.parents.new {}
layout.parents.new {"prefix": "B"}
layout.parents.options {"parent": "B", "basedOn": "A"}
layout.pages.insert {"count": 3, "parent": "B"}
layout.pages.applyParent {"pages": [0, 1], "parent": "A"}
layout.marginsAndColumns {"pages": [1], "margins": {"top": 5, "bottom": 6, "inside": 7, "outside": 8}, "columns": 3, "gutter": 4, "adjustLayout": true}
layout.moveColumnGuide {"spread": 1, "page": 0, "gutter": 1, "position": 60}
layout.pages.duplicateSpread {"spread": 1, "to": 0}
layout.section {"page": 3, "startNumber": 20, "style": "lowerRoman", "prefix": "S", "includePrefix": true}
layout.chapterNumbering {"start": 9}
layout.documentSetup {"width": 300, "height": 400, "bleed": 3, "binding": "rightToLeft", "adjustLayout": true}
layout.pageSize {"pages": [2], "preset": "A5", "anchor": 4}
layout.pageOptions {"pages": [2], "showParentOverlay": true}
layout.rotateSpreadView {"spread": 1, "angle": 180}
layout.pages.toSpread {"page": 5, "spread": 0}
layout.pages.move {"from": 6, "to": 1})"));
  auto reopened = layout_kit::reopen(stage.doc());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(names(*reopened), names(stage.doc()));
  // Whole spreads are compared here, so whatever takes part in their equality must survive the
  // file, not just the page names.
  EXPECT_EQ(*reopened->spreads->front(), *stage.doc().spreads->front());
  EXPECT_EQ(reopened->settings.chapter_number, 9u);
  // The reopened B is checked against the id of A in the document before saving, so ids have to be
  // kept by the file and not handed out anew on loading.
  EXPECT_EQ((*reopened->parents)[1]->parent->based_on, (*stage.doc().parents)[0]->id);
}

}  // namespace
}  // namespace vt::engine
