/*
 * Checks how Session and DocState number, title, activate, close and restore documents, and how
 * typed page names are resolved. The fixture gives Session an empty registry and recording seams,
 * and the shared Calls object shows what Session asked of them. Several tests run a table of
 * cases, some with a new Session for each row, so the recorded calls have to be cleared between
 * rows. Adding or activating a document ends the composition and drops the find context, so tests
 * plant a find context only after that setup.
 */
#include "engine/session.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using kit::Calls;

class SessionTest : public ::testing::Test {
 protected:
  // Declared before the session because members are built in this order: session_ takes both the
  // registry and these calls, and is destroyed before them.
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  Registry registry_;
  Session session_{registry_, kit::recording_seams(calls_)};

  /// Adds documents titled "A", "B", ... and makes the one at `active` active.
  void open(std::size_t n, std::size_t active) {
    for (std::size_t k = 0; k < n; ++k) session_.add_document(DocState(kit::document(std::string(1, char('A' + k)))));
    // Adding already leaves the last document active, so this changes nothing when `active` is n -
    // 1.
    session_.set_active(active);
  }
  // One letter for each document, in list order, so "AC" shows at once that B was closed.
  std::string titles() const {
    std::string out;
    for (const auto& s : session_.documents()) out += s->title();
    return out;
  }
};

// The && chain runs left to right: revision 1, uid 1, then revision 2. That holds only if the two
// counters are separate. A wrong number makes the child process exit with 1.
TEST(Counters, StartAtOneInAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs this test alone in a new process, so nothing has taken a number yet.
  EXPECT_EXIT(std::exit(new_revision() == 1 && new_uid() == 1 && new_revision() == 2 ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST(DocStateTest, FreshStateIsCleanAndNumbered) {
  doc::Document d = kit::document("Brochure");
  // Read before the document is moved into `b` below.
  const doc::LayerId layer = d.default_layer();
  DocState a(d);
  DocState b(std::move(d), std::filesystem::path("/tmp/x/Catalogue.vellumtrove"));
  EXPECT_FALSE(a.is_dirty());
  EXPECT_TRUE(a.doc.same_object(a.saved));
  EXPECT_EQ(a.revision, a.saved_revision);
  EXPECT_EQ(a.uid, a.view_id);
  EXPECT_GE(a.revision, 1u);
  // Consecutive numbers hold because nothing else takes one between the two constructions.
  EXPECT_EQ(b.revision, a.revision + 1);
  EXPECT_EQ(b.uid, a.uid + 1);
  EXPECT_EQ(a.active_layer, layer);
  EXPECT_TRUE(a.history.undo.empty());
  EXPECT_TRUE(a.history.redo.empty());
  EXPECT_EQ(a.history.limit, 1000u);
  EXPECT_FALSE(a.path);
  EXPECT_FALSE(a.interaction);
  EXPECT_FALSE(a.merge_preview);
  EXPECT_FALSE(a.show_parents);
  EXPECT_EQ(a.title(), "Brochure");
  EXPECT_EQ(b.title(), "Catalogue.vellumtrove");
}

TEST(DocStateTest, DirtyByIdentityNotContent) {
  DocState s(kit::document("A"));
  const std::uint64_t before = s.revision;
  s.doc = base::Shared<doc::Document>(*s.saved);  // equal content, another value
  s.bump_revision();
  EXPECT_TRUE(s.is_dirty());
  EXPECT_GT(s.revision, before);
  // Pointing `saved` at the current value makes the state clean with no further change to the
  // revision, so dirtiness rests on both being the same object.
  s.saved = s.doc;
  EXPECT_FALSE(s.is_dirty());
}

TEST(DocStateTest, TitleIsThePathsLastComponentOrTheDocumentTitle) {
  struct Case {
    std::string path;
    std::string title;
  };
  // A path whose last component is empty or ".." gives no name, so the document's own title "Kept"
  // is used, while a final "." is dropped and yields "here". The literal with \xff is split in two
  // because the following "b" would otherwise be read as another hex digit.
  const Case cases[] = {
      {"/tmp/x/Catalogue.vellumtrove", "Catalogue.vellumtrove"},
      {"Plain", "Plain"},
      {"/tmp/dir/", "Kept"},
      {"/", "Kept"},
      {"", "Kept"},
      {"/tmp/up/..", "Kept"},
      {"/tmp/here/.", "here"},
      {"/tmp/a\xff" "b.vt", "a\xEF\xBF\xBD" "b.vt"},  // invalid UTF-8 replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DocState s(kit::document("Kept"), std::filesystem::path(c.path));
    EXPECT_EQ(s.title(), c.title);
  }
}

TEST_F(SessionTest, StartsEmptyWithTheSelectionTool) {
  EXPECT_EQ(session_.document_count(), 0u);
  EXPECT_FALSE(session_.active_index());
  EXPECT_EQ(session_.active(), nullptr);
  ASSERT_FALSE(session_.doc());
  EXPECT_EQ(session_.doc().error().text(), "no active document");
  ASSERT_TRUE(session_.tool);
  EXPECT_EQ(session_.tool->id(), "selection");
  EXPECT_EQ(session_.last_selection_tool, "selection");
  EXPECT_FALSE(session_.borrowed_tool);
  EXPECT_TRUE(session_.cache);
  // The constructor asks the seams for one cache, before any document exists.
  EXPECT_EQ(calls_->new_cache, 1);
  EXPECT_TRUE(session_.command_log.empty());
  EXPECT_TRUE(session_.ui_requests.empty());
  EXPECT_FALSE(session_.find);
  EXPECT_FALSE(session_.in_edit);
  EXPECT_EQ(session_.untitled_count, 0u);
  EXPECT_TRUE(session_.prefs.smart_text_reflow);
  EXPECT_FALSE(session_.prefs.absolute_page_numbers);
}

// Asking for a title only reads the count, so two calls give the same name. The number is the
// count plus one: 41 gives 42. At UINT32_MAX adding one would wrap to 0, so the number stays at
// 4294967295.
TEST_F(SessionTest, UntitledTitleDoesNotAdvanceAndSaturates) {
  EXPECT_EQ(session_.next_untitled_title(), "Untitled-1");
  EXPECT_EQ(session_.next_untitled_title(), "Untitled-1");
  session_.untitled_count = 41;
  EXPECT_EQ(session_.next_untitled_title(), "Untitled-42");
  session_.untitled_count = UINT32_MAX - 1;
  EXPECT_EQ(session_.next_untitled_title(), "Untitled-4294967295");
  session_.untitled_count = UINT32_MAX;
  EXPECT_EQ(session_.next_untitled_title(), "Untitled-4294967295");
}

// Even the first add ends the composition, though no document was active before it, which makes
// two calls for two adds.
TEST_F(SessionTest, AddingMakesActiveEndsCompositionAndDropsFind) {
  session_.find = kit::some_find_context();
  EXPECT_EQ(session_.add_document(DocState(kit::document("A"))), 0u);
  EXPECT_EQ(session_.add_document(DocState(kit::document("B"))), 1u);
  EXPECT_EQ(session_.active_index(), 1u);
  EXPECT_EQ(session_.active()->title(), "B");
  EXPECT_EQ(calls_->end_composition, 2);
  EXPECT_FALSE(session_.find);
  auto d = session_.doc();
  ASSERT_TRUE(d);
  // doc() hands out the very state held in the list, not a copy.
  EXPECT_EQ(*d, session_.state(1));
}

// A failing seam must not block the switch. Two adds and one activation try to end the
// composition, so three warnings are expected.
TEST_F(SessionTest, FailedCompositionEndIsLoggedAndIgnored) {
  calls_->composition_error = "no marked text";
  base::ScopedLogCapture log;
  session_.add_document(DocState(kit::document("A")));
  session_.add_document(DocState(kit::document("B")));
  session_.set_active(0);
  EXPECT_EQ(session_.active_index(), 0u);
  const auto records = log.records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records)
    EXPECT_EQ(r, (base::LogRecord{base::LogLevel::warn, "vellumtrove_engine", "ending the IME composition: no marked text"}));
}

TEST_F(SessionTest, SetActiveToTheActiveIndexOrOutOfRangeDoesNothing) {
  open(2, 1);
  // The adds in open() have already ended compositions, so later checks compare with this count
  // and not with zero.
  const int ended = calls_->end_composition;
  // Planted after open(), since adding documents would drop it. It must survive the three calls
  // below, which change nothing.
  session_.find = kit::some_find_context();
  session_.set_active(1);
  session_.set_active(2);
  session_.set_active(SIZE_MAX);
  EXPECT_EQ(calls_->end_composition, ended);
  EXPECT_TRUE(session_.find);
  EXPECT_EQ(session_.active_index(), 1u);
  session_.set_active(0);
  EXPECT_EQ(calls_->end_composition, ended + 1);
  EXPECT_FALSE(session_.find);
  EXPECT_EQ(session_.active_index(), 0u);
}

// One document is put back with index 3. active_index still reports the stored 3, while active,
// doc and resolve_page treat it as no document. page_label then counts plainly from one, so index
// 4 reads "5".
TEST_F(SessionTest, ActiveIndexPastTheEndReadsAsNone) {
  open(1, 0);
  std::vector<std::unique_ptr<DocState>> docs = session_.take_documents();
  session_.restore_documents(std::move(docs), 3);
  EXPECT_EQ(session_.active_index(), 3u);
  EXPECT_EQ(session_.active(), nullptr);
  EXPECT_FALSE(session_.doc());
  EXPECT_FALSE(session_.resolve_page("1"));
  EXPECT_EQ(session_.page_label(4), "5");
}

struct CloseCase {
  const char* name;
  std::size_t open;
  std::size_t active;
  std::size_t close;
  const char* left;
  // Empty when no document remains.
  std::optional<std::size_t> active_after;
};
// In the rows that remove a document, the new active index is the closed index, capped at the last
// one left. Closing 1 of three while C is active moves C from 2 to 1; closing 2 while A is active
// gives 1, so B takes over from A. An out-of-range index leaves the list and the active index
// alone.
constexpr CloseCase k_close_cases[] = {
    {"middle while the third is active", 3, 2, 1, "AC", 1},
    {"first and active", 3, 0, 0, "BC", 0},
    {"first while the second is active", 3, 1, 0, "BC", 0},
    {"last and active", 3, 2, 2, "AB", 1},
    {"last while the first is active: the index moves", 3, 0, 2, "AB", 1},
    {"middle and active", 3, 1, 1, "AC", 1},
    {"the only document", 1, 0, 0, "", std::nullopt},
    {"out of range", 3, 1, 3, "ABC", 1},
};

TEST_F(SessionTest, ClosingPicksTheNextActiveDocument) {
  for (const CloseCase& c : k_close_cases) {
    SCOPED_TRACE(c.name);
    Session session(registry_, kit::recording_seams(calls_));
    calls_->discards.clear();
    // Reset after the constructor, which has itself asked for a cache. The rows share calls_, so
    // without this the counts would include earlier work.
    calls_->new_cache = 0;
    session.recovery_dir = "/tmp/recovery";
    for (std::size_t k = 0; k < c.open; ++k) session.add_document(DocState(kit::document(std::string(1, char('A' + k)))));
    session.set_active(c.active);
    // Has to come after the adds and set_active, as both can drop it.
    session.find = kit::some_find_context();
    const CompositionCache* cache = session.cache.get();

    session.close_document(c.close);

    std::string left;
    for (const auto& s : session.documents()) left += s->title();
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(session.active_index(), c.active_after);
    // The discard is requested once in each row, even for index 3 of three documents, where
    // nothing is removed.
    ASSERT_EQ(calls_->discards.size(), 1u);
    EXPECT_EQ(calls_->discards[0].index, c.close);
    EXPECT_EQ(calls_->discards[0].folder, std::filesystem::path("/tmp/recovery"));
    const bool removed = c.close < c.open;
    EXPECT_EQ(session.find == nullptr, removed);
    // The cache is replaced only when the last document goes; closing one of several keeps the
    // same object.
    const bool emptied = c.open == 1 && removed;
    EXPECT_EQ(session.cache.get() != cache, emptied);
    EXPECT_EQ(calls_->new_cache, emptied ? 1 : 0);
  }
}

/// Puts a data-merge preview on the state: the previewed value replaces the base, which is set aside.
std::pair<base::Shared<doc::Document>, std::uint64_t> preview(DocState& s) {
  base::Shared<doc::Document> base = s.doc;
  // Works on a copy, so the base value stays untouched and can be recognised later by identity.
  doc::Document shown = *base;
  shown.title = "Record 3";
  s.preview_base = base;
  s.merge_preview = 3;
  s.doc = base::Shared<doc::Document>(std::move(shown));
  // The preview gets its own revision, which is returned so that a test can require a higher one
  // after leaving.
  s.bump_revision();
  return {base, s.revision};
}

TEST_F(SessionTest, LeavingAMergePreviewRestoresItsBaseWithANewRevision) {
  // Three ways out of a preview: another document is activated, a new one is added and so becomes
  // active, or the previewed document itself is closed.
  enum class Leave { activate_other, add_document, close_it };
  for (Leave how : {Leave::activate_other, Leave::add_document, Leave::close_it}) {
    SCOPED_TRACE(static_cast<int>(how));
    Session session(registry_, kit::recording_seams(calls_));
    calls_->discards.clear();
    session.add_document(DocState(kit::document("A")));
    session.add_document(DocState(kit::document("B")));
    session.set_active(0);
    DocState& a = *session.state(0);
    const std::uint64_t uid = a.uid;
    // Set before the preview starts; it must still be there once the base is restored.
    a.selection = doc::Selection::of_items({doc::ItemId{7}});
    const auto [base, preview_revision] = preview(a);

    if (how == Leave::activate_other) session.set_active(1);
    if (how == Leave::add_document) session.add_document(DocState(kit::document("C")));
    if (how == Leave::close_it) {
      session.close_document(0);
      ASSERT_EQ(calls_->discards.size(), 1u);
      // By the time the discard is requested, the preview has already been taken off the state.
      EXPECT_FALSE(calls_->discards[0].preview_showing);
      continue;
    }
    // Looked up by uid, which does not depend on the document's place in the list.
    const DocState& after = *session.state(*session.index_of_uid(uid));
    EXPECT_TRUE(after.doc.same_object(base));
    // Going back to the base still counts as a change, so the number rises above the preview's
    // instead of returning to its old value.
    EXPECT_GT(after.revision, preview_revision);
    EXPECT_FALSE(after.merge_preview);
    EXPECT_FALSE(after.preview_base);
    EXPECT_EQ(after.selection, doc::Selection::of_items({doc::ItemId{7}}));
  }
}

// Removing A shifts B from index 1 to 0, but B stays the active document, so its preview, document
// value and revision must not change.
TEST_F(SessionTest, ClosingAnInactiveDocumentKeepsTheActivePreview) {
  open(2, 1);
  DocState& b = *session_.state(1);
  const auto [base, revision] = preview(b);
  session_.close_document(0);
  const DocState& still = *session_.active();
  EXPECT_EQ(still.merge_preview, 3u);
  EXPECT_EQ(still.revision, revision);
  EXPECT_FALSE(still.doc.same_object(base));
}

// Four pages named i, ii, 1 and 2 by two sections.
class PageNames : public SessionTest {
 protected:
  void SetUp() override {
    doc::Document d = kit::document("Book", 4);
    d.sections.clear();
    doc::Section roman;
    // Section starts are page indexes from zero: roman covers pages 0 and 1, arabic begins at page
    // 2, and each numbers from 1 again.
    roman.start = 0;
    roman.start_number = 1;
    roman.style = doc::NumberStyle::lower_roman;
    doc::Section arabic;
    arabic.start = 2;
    arabic.start_number = 1;
    d.sections = {roman, arabic};
    session_.add_document(DocState(std::move(d)));
  }
};

// The absolute preference ignores the sections, so the page at index 2 reads "3" instead of "1".
TEST_F(PageNames, LabelsFollowSectionsUnlessAbsolute) {
  const char* named[] = {"i", "ii", "1", "2"};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(session_.page_label(k), named[k]);
  session_.prefs.absolute_page_numbers = true;
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(session_.page_label(k), std::to_string(k + 1));
}

struct ResolveCase {
  const char* text;
  bool absolute;
  // A page index from zero, or nothing if the text names no page.
  std::optional<std::size_t> page;
};
// Names are tried before plain numbers, which count from one. With the labels i, ii, 1, 2, the
// text "1" is the name of index 2, "3" is no name and counts to index 2 as well, and "+1" counts
// straight to index 0. With absolute numbering the names are 1 to 4, so "1" gives index 0 and "ii"
// gives nothing.
const ResolveCase k_resolve_cases[] = {
    {"II", false, 1},   // a name, in other case
    {"ii", false, 1},
    {"1", false, 2},    // the name wins over the number
    {"2", false, 3},
    {"3", false, 2},    // no such name: the third page by number
    {"4", false, 3},
    {"+1", false, 0},   // "+n" counts pages whatever their names
    {"+4", false, 3},
    {"++2", false, 1},  // one further "+" is read
    {"+++2", false, std::nullopt},
    {"+0", false, std::nullopt},
    {"+5", false, std::nullopt},
    {"5", false, std::nullopt},
    {"0", false, std::nullopt},
    {"x", false, std::nullopt},
    {"", false, std::nullopt},
    {"+", false, std::nullopt},
    {"-1", false, std::nullopt},
    {"1.0", false, std::nullopt},
    {" ii\t", false, 1},                  // trimmed
    {"\xC2\xA0+2\xE2\x80\x83", false, 1},  // no-break and em spaces are white space too
    {"i i", false, std::nullopt},
    {"18446744073709551615", false, std::nullopt},  // 2^64 - 1: readable, no such page
    {"18446744073709551616", false, std::nullopt},  // 2^64: unreadable
    {"+18446744073709551616", false, std::nullopt},
    {"00000000000000000000000003", false, 2},       // leading zeros do not overflow
    {"1", true, 0},
    {"ii", true, std::nullopt},
    {"+2", true, 1},
    {"4", true, 3},
};

TEST_F(PageNames, ResolvesTypedPageNamesAndNumbers) {
  for (const ResolveCase& c : k_resolve_cases) {
    SCOPED_TRACE(c.text);
    // Set for each row because all rows share one session.
    session_.prefs.absolute_page_numbers = c.absolute;
    EXPECT_EQ(session_.resolve_page(c.text), c.page);
  }
}

// With no document a label is still the index plus one, but no typed text resolves, not even a
// "+n" count.
TEST_F(SessionTest, PagesWithoutADocument) {
  EXPECT_EQ(session_.page_label(0), "1");
  EXPECT_FALSE(session_.resolve_page("1"));
  EXPECT_FALSE(session_.resolve_page("+1"));
}

TEST(DefaultSession, RunsAloneOnTheProcessRegistryAndHonestDefaults) {
  Session session;
  // Compared by address: the default session uses the process-wide registry itself and not an
  // equal one.
  EXPECT_EQ(&session.registry(), &core_registry());
  EXPECT_EQ(session.commands().size(), core_registry().specs().size());
  EXPECT_EQ(session.tool->id(), "selection");
  ASSERT_TRUE(session.cache);
  // Without real seams, recovery and autoflow report an error rather than pretend to succeed,
  // whereas ending a composition succeeds because there is none to end.
  const auto saved = session.seams().save_recovery(session, "/tmp/recovery");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "crash recovery is not built in");
  doc::Document d = kit::document("A");
  const auto flowed = session.seams().autoflow(d, doc::StoryId{1}, 500, "Smart Text Reflow", true, nullptr);
  ASSERT_FALSE(flowed);
  EXPECT_EQ(flowed.error().text(), "text autoflow is not built in");
  EXPECT_TRUE(session.seams().end_composition(session));
  EXPECT_EQ(session.seams().create_tool("measure")->id(), "measure");
  // Added last because autoflow above still needed `d`, and the next check dereferences the active
  // document.
  session.add_document(DocState(std::move(d)));
  EXPECT_FALSE(session.seams().find_is_current(*kit::some_find_context(), *session.active()));
}

TEST_F(SessionTest, TheFontScopeClosesWithItsLastDocument) {
  std::vector<std::uint32_t> closed;
  // The callback captures `closed` by reference, so the vector is declared first and outlives the
  // scope.
  auto scope = std::make_shared<const FontScope>(7, [&](std::uint32_t n) { closed.push_back(n); });
  open(3, 0);
  session_.state(0)->font_scope = scope;
  session_.state(2)->font_scope = scope;
  // Drops the test's own share, leaving documents A and C as the only holders.
  scope.reset();
  session_.close_document(0);
  EXPECT_TRUE(closed.empty());
  // After A is gone, B sits at index 0 and C at 1, so this closes C, the last holder, and the
  // callback receives 7.
  session_.close_document(1);
  EXPECT_EQ(closed, std::vector<std::uint32_t>{7});
}

TEST(PrefsTest, Defaults) {
  const Prefs p;
  EXPECT_TRUE(p.typographers_quotes);
  EXPECT_EQ(p.polygon_sides, 6u);
  EXPECT_EQ(p.star_inset, 0.0);
  EXPECT_FALSE(p.absolute_page_numbers);
  EXPECT_TRUE(p.highlight_substituted_fonts);
  EXPECT_FALSE(p.cjk_features);
  EXPECT_TRUE(p.smart_text_reflow);
  EXPECT_EQ(p.recovery_minutes, 0.5);
  EXPECT_EQ(p.recent_files_max, 20u);
  // Stops the test here on a wrong size, before the entry at index 5 is read.
  ASSERT_EQ(p.autocorrect_list.size(), 12u);
  EXPECT_EQ(p.autocorrect_list.front(), (Autocorrection{"teh", "the"}));
  EXPECT_EQ(p.autocorrect_list[5], (Autocorrection{"occured", "occurred"}));
  EXPECT_EQ(p.autocorrect_list.back(), (Autocorrection{"alot", "a lot"}));
  EXPECT_EQ(p.default_units, (DefaultUnits{geom::Unit::picas, geom::Unit::picas, doc::RulerOrigin::spread, 1.0, 20.0}));
}

}  // namespace
}  // namespace vt::engine
