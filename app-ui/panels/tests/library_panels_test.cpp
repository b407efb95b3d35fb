// The Library, Book, Scripts and Data Merge panels: the book's ranges and names, the scripts' index
// arithmetic and file refusals, the record navigation, and each panel on the panel kit over a real
// session with scripted file dialogs (the library, book and data-merge commands are the stand-ins
// of fake_library.h; "script.run" is the engine's).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/kit/native_dialogs.h"
#include "app-ui/panels/datamerge.h"
#include "app-ui/panels/library.h"
#include "app-ui/panels/tests/fake_library.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/session.h"
#include "shell/tests/temp_env.h"
#include "ui/access.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;
namespace fs = std::filesystem;

// The length comes from the view, not from a terminator, so a zero byte inside the text is carried
// over. The refusal cases below depend on that.
std::vector<std::byte> bytes_of(std::string_view s) {
  std::vector<std::byte> out(s.size());
  std::memcpy(out.data(), s.data(), s.size());
  return out;
}

// [SECTION] Pure pieces

TEST(BookRules, RangesNamesAndTheStyleSource) {
  // Each case pairs the JSON that a book listing answers with the style source index and the row
  // ranges expected from it.
  struct Case {
    const char* listed;
    std::size_t source;
    std::vector<std::string> ranges;
  };
  // The last page is firstPage + pages - 1, so 25 with 12 pages gives 25–36. A missing, negative
  // or non-number firstPage reads as 1, and a missing or zero page count as one page. A style
  // source of -1 or 1.5 reads as 0. When "documents" is not an array, or the whole answer is not
  // an object, the book has no rows.
  for (
      const Case& c : {
          Case{
              R"({"styleSource": 1, "documents": [{"path": "/b/One.vellumtrove", "firstPage": 25, "pages": 12}, {"path": "/b/Two.vellumtrove"}]})",
              1,
              {"25\u201336", "1\u20131"}},
          Case{R"({"styleSource": -1, "documents": [{"firstPage": 3, "pages": 0}]})", 0, {"3\u20133"}},
          Case{R"({"styleSource": 1.5, "documents": [{"firstPage": -4, "pages": 1}]})", 0, {"1\u20131"}},
          Case{R"({"documents": [{"firstPage": "7", "pages": 2}]})", 0, {"1\u20132"}},
          Case{R"({"documents": {}})", 0, {}},
          Case{R"([])", 0, {}},
      }) {
    // The parse result is dereferenced unchecked, so every text in the table has to be valid JSON,
    // however odd its contents.
    const library::BookView v = library::book_view(*base::json::parse(c.listed));
    EXPECT_EQ(v.style_source, c.source) << c.listed;
    std::vector<std::string> ranges;
    for (const library::BookDoc& d : v.documents) ranges.push_back(library::page_range(d));
    EXPECT_EQ(ranges, c.ranges) << c.listed;
  }
  struct Stem {
    std::string path, stem;
  };
  // Only the last extension is cut, so "archive.tar.gz" keeps ".tar". A path that ends in a slash
  // has an empty stem, and a byte that is not UTF-8 comes out as U+FFFD, the three bytes EF BF BD.
  for (const Stem& s : {Stem{"/books/Chapter 1.vellumtrove", "Chapter 1"},
                        Stem{"page-numbers.txt", "page-numbers"}, Stem{"/books/", ""}, Stem{"", ""},
                        Stem{"/a/b\xff.idml", "b\xEF\xBF\xBD"}, Stem{"/a/archive.tar.gz", "archive.tar"}})
    EXPECT_EQ(library::file_stem(s.path), s.stem) << s.path;
}

// A new script is numbered one past the count of those present. Deleting moves the selection one
// up and stops at index 0, so 5 becomes 4 while 1 and 0 both give 0.
TEST(ScriptRules, NamesIndexesAndRefusals) {
  EXPECT_EQ(library::new_script_name(0), "Script 1");
  EXPECT_EQ(library::new_script_name(2), "Script 3");
  EXPECT_EQ(library::after_delete(0), 0u);
  EXPECT_EQ(library::after_delete(1), 0u);
  EXPECT_EQ(library::after_delete(5), 4u);
  EXPECT_EQ(library::k_max_script_bytes, 1048576u);
  // The limit is inclusive: 1048576 bytes pass and one more is refused.
  const std::string at_limit(library::k_max_script_bytes, 'a');
  EXPECT_EQ(library::script_text(bytes_of(at_limit)), at_limit) << "exactly 1 MiB is taken";
  EXPECT_EQ(library::script_text(bytes_of(at_limit + "a")).error(), "the file is larger than 1 MiB");
  // A stray byte, a two-byte sequence cut short and an embedded zero byte share one message. The
  // zero byte is valid UTF-8 but is still refused as not being text. The explicit length 3 is
  // needed because building the string from a plain literal would stop at the zero.
  for (const std::string& bad : {std::string("ok\xff"), std::string("\xc3"), std::string("a\0b", 3)})
    EXPECT_EQ(library::script_text(bytes_of(bad)).error(), "the file is not UTF-8 text");
  EXPECT_EQ(library::script_text(bytes_of("# caf\u00e9\n")), "# caf\u00e9\n");
}

// Records count from 1. Navigation is clamped at both ends, so a step past an end gives back the
// record already shown.
TEST(DataMergeRules, NavigationStaysWithinTheRecords) {
  using datamerge::Nav;
  struct Case {
    Nav nav;
    std::uint32_t current, count, picked;
  };
  // Previous from 1 stays 1 and next from 5 of 5 stays 5. With a count of 0, last still gives 1,
  // so the result is never record 0.
  for (const Case& c : {Case{Nav::first, 3, 5, 1}, Case{Nav::previous, 1, 5, 1}, Case{Nav::previous, 2, 5, 1},
                        Case{Nav::previous, 4, 5, 3}, Case{Nav::next, 4, 5, 5}, Case{Nav::next, 5, 5, 5},
                        Case{Nav::last, 1, 5, 5}, Case{Nav::next, 1, 1, 1}, Case{Nav::last, 1, 0, 1}})
    EXPECT_EQ(datamerge::navigate(c.nav, c.current, c.count), c.picked) << int(c.nav) << " " << c.current;
  // Without a preview the current record is 1. A stored number is clamped into 1 to count: 9 of 5
  // reads as 5, and 0 as 1.
  EXPECT_EQ(datamerge::current_record(std::nullopt, 5), 1u);
  EXPECT_EQ(datamerge::current_record(9, 5), 5u) << "beyond the count shows the count";
  EXPECT_EQ(datamerge::current_record(0, 5), 1u);
  // Zero in the limit field stands for no limit and is sent as null, not as the number 0.
  EXPECT_EQ(datamerge::limit_params(0), (Json{{"limit", nullptr}}));
  EXPECT_EQ(datamerge::limit_params(7), (Json{{"limit", 7}}));
  // The count never drops below 1: no source and a source without rows both count as one record.
  doc::Document d;
  EXPECT_EQ(datamerge::record_count(d), 1u);
  d.data_merge.sources.emplace_back();
  EXPECT_EQ(datamerge::record_count(d), 1u) << "a source without rows";
  // Four rows without any cells still make four records, since rows are counted and their contents
  // are not looked at.
  d.data_merge.sources.front().rows = std::vector<std::vector<std::string>>(4);
  EXPECT_EQ(datamerge::record_count(d), 4u);
}

TEST(DataMergeRules, FieldsAndChoicesReadLeniently) {
  // Each element gives a row even when it is unreadable: the bare 7 becomes an unnamed text field
  // with 0 uses. A name that is not a string reads as empty, a null kind as "text", and a negative
  // or fractional use count as 0.
  const auto fields = datamerge::fields_of(*base::json::parse(
      R"([{"name": "a", "kind": "image", "uses": 2}, {"name": 3, "kind": null, "uses": -1}, 7, {"uses": 1.5}])"));
  EXPECT_EQ(fields, (std::vector<datamerge::Field>{
                        {"a", "image", 2}, {"", "text", 0}, {"", "text", 0}, {"", "text", 0}}));
  // An answer that is not an array gives no fields instead of an error.
  EXPECT_TRUE(datamerge::fields_of(Json::object()).empty());
  // Each choice holds the stored value first and the text shown for it second.
  const std::array<datamerge::Choice, 2> c{{{"single", "Single record"}, {"multiple", "Multiple records"}}};
  EXPECT_EQ(datamerge::choice_text("multiple", c, "en"), "Multiple records");
  EXPECT_EQ(datamerge::choice_text("several", c, "en"), "several") << "an unknown value shows as stored";
}

// [SECTION] Flows on the panel kit

std::optional<ui::access::Node> node(kit::PanelKit& k, std::string_view label) {
  // The first node with the label wins, which matters for labels that repeat in each row. The node
  // is returned by value, as it was when asked, so call again after a step to see a changed state.
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == label) return n;
  return std::nullopt;
}

/// The kit over the registry `commands` gives, with scripted dialogs answered by the panel's frame,
/// and `show` drawn with the frame's file questions shown and their answers taken.
template <const engine::Registry& (*commands)()>
struct PanelsOn : ::testing::Test {
  // The order of these members matters. The environment needs the directory's path, and the kit is
  // built last, when HOME already points into the temporary directory. They are destroyed in the
  // reverse order.
  shell::testing::TempDir tmp;
  shell::testing::ScopedEnv env{{"HOME", (tmp.path() / "home").string()}};
  kit::PanelKit k{commands()};
  // The record is shared with the dialog host that SetUp hands to the app, so a test can still
  // queue answers and read the questions after the host has been moved away.
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();

  void SetUp() override {
    kit::library::reset();
    // The kit's wake callback lives in the dialogs object that is about to be replaced. It is
    // moved out first and put into the new object, which would otherwise lack it.
    std::function<void()> wake = std::move(k.app.dialogs.wake);
    k.app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    k.app.dialogs.wake = std::move(wake);
  }
  // Installs the frame body and runs the first two frames. The commands of those frames are
  // dropped, so what a test collects later comes from its own actions.
  void draw(void (*show)(AppCore&, ui::Area&)) {
    // This body runs on every later frame too, so it captures the function pointer by value. The
    // panel is drawn before the dialogs are shown and the answers taken, so a question raised
    // while drawing is shown in the same frame. The toolkit pointer is set only while the body
    // runs, because it refers to the frame's own area.
    k.body([this, show](ui::Area& area) {
      k.app.toolkit = &area.context;
      show(k.app, area);
      k.app.show_file_dialogs();
      k.app.take_dialog_answers();
      k.app.toolkit = nullptr;
    });
    // Tests that change the state afterwards need a further step before the panel shows it.
    k.step(2);
    (void)k.take_runs();
  }
  /// The commands run but the panels' queries.
  std::vector<kit::Ran> runs() {
    // The panels run list queries of their own while drawing. Leaving them out lets a test expect
    // exactly one command for one click. Use k.take_runs() directly when the queries themselves
    // matter.
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (r.id != "library.list" && r.id != "book.list" && r.id != "data.fields") out.push_back(std::move(r));
    return out;
  }
  /// Clicks `button` with `path` as the file dialog's answer; the commands it ran.
  std::vector<kit::Ran> answered(std::string_view button, std::string path) {
    // The answer is queued before the click so that it is there when the dialog is shown. The four
    // frames after the click leave room for the question, its answer and the command that follows.
    answer(std::move(path));
    EXPECT_TRUE(k.click(button));
    k.step(4);
    return runs();
  }
  // Answers wait in a list, so queue one for each dialog a test expects. A dialog without an
  // answer stays open.
  void answer(std::string path) { host->answers.push_back(native::answer::Paths{{std::move(path)}}); }
  // Questions are numbered from 0 in the order shown over the whole test. An index past the end or
  // a question that is not a file dialog throws. The reference points into the list, so do not
  // keep it across a click that shows another dialog.
  const native::FileDialog& shown(std::size_t i) const {
    return std::get<native::FileDialog>(host->shown.at(i));
  }
  /// Clicks `button` with `path` as the file dialog's answer; the one command it ran.
  std::optional<kit::Ran> asked(std::string_view button, std::string path) {
    // Works as answered() does, but more or fewer than one command fails the test and gives
    // nothing back. Callers check the result before they read it.
    answer(std::move(path));
    EXPECT_TRUE(k.click(button));
    k.step(4);
    std::vector<kit::Ran> r = runs();
    EXPECT_EQ(r.size(), 1u) << button;
    if (r.size() != 1) return std::nullopt;
    return r[0];
  }
  // Needs an active document, so open one before calling this.
  std::size_t undo_depth() { return k.app.session.active()->history.undo.size(); }
  // Binary mode keeps line ends and odd bytes as given. The temporary stream closes at the end of
  // its statement, so the contents are on disk before the path is returned. An existing file of
  // that name is replaced.
  fs::path write(const std::string& name, std::string_view content) {
    const fs::path p = tmp.path() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
};

/// Over the stand-ins.
using Panels = PanelsOn<kit::library::registry>;

// [SECTION] Scripts

using ScriptsPanel = Panels;

TEST_F(ScriptsPanel, AnEmptyListShowsTheHintAndDisablesRunAndDelete) {
  // The app starts with two default scripts, so they are cleared before the first frame.
  k.app.state.scripts.clear();
  draw(library::scripts);
  ASSERT_TRUE(node(k, "No scripts. Add one below."));
  EXPECT_EQ(node(k, "Run")->enabled, false);
  EXPECT_EQ(node(k, "Delete")->enabled, false);
  EXPECT_EQ(node(k, "New")->enabled, true);
  EXPECT_FALSE(node(k, "Script text")) << "no editor without a selected script";
  // The kit still finds and clicks a disabled button. What shows that it is disabled is that no
  // command follows.
  ASSERT_TRUE(k.click("Run"));
  EXPECT_TRUE(runs().empty());
}

TEST_F(ScriptsPanel, NewDeleteAndTheSelection) {
  ASSERT_EQ(k.app.state.scripts.size(), 2u) << "the two default scripts";
  draw(library::scripts);
  ASSERT_TRUE(k.click("New"));
  k.step(2);
  ASSERT_EQ(k.app.state.scripts.size(), 3u);
  // Two scripts were there, so the new one is number 3. It goes to the end of the list and becomes
  // the selected one.
  EXPECT_EQ(k.app.state.scripts[2][0], "Script 3");
  EXPECT_EQ(k.app.state.scripts[2][1], library::k_new_script_text);
  EXPECT_EQ(node(k, "Script 3")->selected, true);
  EXPECT_EQ(node(k, "Number the pages")->selected, false);
  ASSERT_TRUE(k.click("Number the pages"));
  k.step(2);
  EXPECT_EQ(node(k, "Number the pages")->selected, true);
  // The first deleted: index 0 stays selected, now the second default script.
  ASSERT_TRUE(k.click("Delete"));
  k.step(2);
  ASSERT_EQ(k.app.state.scripts.size(), 2u);
  EXPECT_EQ(k.app.state.scripts[0][0], "Two-column grid");
  EXPECT_EQ(node(k, "Two-column grid")->selected, true);
  // Two scripts are left and index 0 is selected. Each click deletes the first one, until the list
  // is empty and the hint replaces the editor.
  ASSERT_TRUE(k.click("Delete"));
  k.step(2);
  ASSERT_TRUE(k.click("Delete"));
  k.step(2);
  EXPECT_TRUE(k.app.state.scripts.empty());
  EXPECT_TRUE(node(k, "No scripts. Add one below."));
  EXPECT_FALSE(node(k, "Script text"));
}

TEST_F(ScriptsPanel, RunShowsTheStepCountAndMakesOneUndoStep) {
  k.open_swatch_document();
  // Each script is a name followed by its text. The comment line in "Boxes" is not counted, so its
  // three lines make two steps. "Broken" names an unknown command, so it fails when run.
  k.app.state.scripts = {{"Boxes",
                          "# two frames\nframe.create {\"spread\": 0, \"rect\": [10, 10, 50, 50]}\n"
                          "frame.create {\"spread\": 0, \"rect\": [60, 10, 90, 50]}\n"},
                         {"Broken", "no.such.command {}\n"}};
  draw(library::scripts);
  const std::size_t depth = undo_depth();
  // Nothing has been clicked yet, so Run acts on the first script, which is selected from the
  // start.
  ASSERT_TRUE(k.click("Run"));
  std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "script.run");
  // The whole text is sent, not the name or the index. The name appears only in the status line.
  EXPECT_EQ(r[0].params, (Json{{"text", k.app.state.scripts[0][1]}}));
  ASSERT_TRUE(r[0].outcome) << r[0].outcome.error();
  EXPECT_EQ(k.app.state.status, "Boxes: 2 step(s) done");
  EXPECT_EQ(k.app.session.active()->doc->spreads->front()->items.size(), 2u);
  // A double-click selects and runs; its failure reads the script's name and the error.
  ASSERT_TRUE(k.double_click("Broken"));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_FALSE(r[0].outcome);
  EXPECT_EQ(k.app.state.status, "Broken: " + r[0].outcome.error());
  EXPECT_EQ(undo_depth(), depth + 1) << "the two frames are one step; the failed script leaves none";
  EXPECT_EQ(k.app.session.active()->doc->spreads->front()->items.size(), 2u);
}

TEST_F(ScriptsPanel, LoadAppendsTheFileAndRefusesLargeOrBinaryFiles) {
  // The app reads files through this replaceable service. The error text carries the path, and the
  // panel puts "Scripts: " before it, as the missing file below shows.
  k.app.services.read_file =
      [](const std::string& path) -> std::expected<std::vector<std::byte>, std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(path + ": cannot be read");
    const std::string s((std::istreambuf_iterator<char>(in)), {});
    return bytes_of(s);
  };
  draw(library::scripts);
  const fs::path good = write("page-numbers.txt", "text.insert {\"text\": \"1\"}\n");
  EXPECT_TRUE(answered("Load…", good.string()).empty()) << "loading runs no command";
  ASSERT_EQ(shown(0).filters.size(), 1u);
  EXPECT_EQ(shown(0).filters[0].name, "Script");
  ASSERT_EQ(k.app.state.scripts.size(), 3u);
  // The script takes its name from the file without the extension, is appended after the two
  // defaults and becomes selected.
  EXPECT_EQ(k.app.state.scripts[2][0], "page-numbers");
  EXPECT_EQ(k.app.state.scripts[2][1], "text.insert {\"text\": \"1\"}\n");
  EXPECT_EQ(node(k, "page-numbers")->selected, true);
  struct Bad {
    std::string name, content, status;
  };
  // The first file is one byte over the limit. The second opens with 0x89, which cannot start a
  // UTF-8 character, so it is refused for its content and not for its size.
  for (const Bad& b : {Bad{"big.txt", std::string(library::k_max_script_bytes + 1, '#'),
                           "Scripts: the file is larger than 1 MiB"},
                       Bad{"bin.vtscript", "\x89PNG\r\n\x1a\n\xff", "Scripts: the file is not UTF-8 text"}}) {
    (void)answered("Load…", write(b.name, b.content).string());
    EXPECT_EQ(k.app.state.status, b.status);
    EXPECT_EQ(k.app.state.scripts.size(), 3u) << "nothing stored";
  }
  (void)answered("Load…", (tmp.path() / "gone.txt").string());
  EXPECT_EQ(k.app.state.status, "Scripts: " + (tmp.path() / "gone.txt").string() + ": cannot be read");
  // With no reader set, the file question is still asked and answered, and the failure shows only
  // in the status line.
  k.app.services.read_file = nullptr;
  (void)answered("Load…", good.string());
  EXPECT_EQ(k.app.state.status, "Scripts: no file access");
  EXPECT_EQ(k.app.state.scripts.size(), 3u);
}

// No answer is queued here, so the first question is still open at the second click. The panel
// then brings that dialog to the front instead of asking again.
TEST_F(ScriptsPanel, ASecondClickRaisesTheOpenQuestion) {
  draw(library::scripts);
  ASSERT_TRUE(k.click("Load…"));
  k.step(2);
  ASSERT_TRUE(k.click("Load…"));
  k.step(2);
  EXPECT_EQ(host->shown.size(), 1u);
  EXPECT_EQ(host->raises, 1u);
}

// [SECTION] Library

using LibraryPanel = Panels;

TEST_F(LibraryPanel, WithoutALibraryTheConveyorAndTheOpenButtonsShow) {
  draw(library::show);
  EXPECT_TRUE(node(k, "Conveyor (0)"));
  EXPECT_TRUE(node(k, "Collect objects with the Content Collector (B); place them with the Content Placer."));
  EXPECT_TRUE(node(k, "New Library…"));
  EXPECT_TRUE(node(k, "No library open."));
  EXPECT_FALSE(node(k, "Add Selection"));
  // The conveyor belongs to the session and not to a library, so it shows without one. The first
  // text of each entry is the name that is listed, and the count in the heading follows the number
  // of entries.
  k.app.session.conveyor = {{"Frame", "{}"}, {"Logo", "{}"}, {"Caption", "{}"}};
  k.step(2);
  EXPECT_TRUE(node(k, "Conveyor (3)"));
  EXPECT_TRUE(node(k, "Frame, Logo, Caption"));
  ASSERT_TRUE(k.click("Clear"));
  const std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "conveyor.clear");
  EXPECT_TRUE(k.app.session.conveyor.empty());
}

TEST_F(LibraryPanel, FileQuestionsRunTheirCommandsWithThePath) {
  draw(library::show);
  // The command runs and fails. It still counts as the one command run, so its parameters can be
  // checked along with the status text.
  const auto opened = asked("Open…", "/libs/missing.vtlib");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->id, "library.open");
  EXPECT_EQ(opened->params, (Json{{"path", "/libs/missing.vtlib"}}));
  EXPECT_EQ(k.app.state.status, "Library: /libs/missing.vtlib: no such file");
  ASSERT_EQ(shown(0).filters.size(), 1u);
  EXPECT_EQ(shown(0).filters[0].name, "Object Library");
  const auto made = asked("New Library…", "/libs/Parts.vtlib");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->id, "library.new");
  EXPECT_EQ(made->params, (Json{{"path", "/libs/Parts.vtlib"}}));
  // Index 1 because the Open dialog before it was question 0. A new file gets a suggested name.
  EXPECT_EQ(shown(1).file_name, "Library.vtlib");
  EXPECT_EQ(kit::library::held().library, "/libs/Parts.vtlib");
  k.step(2);
  EXPECT_TRUE(node(k, "The library is empty. Select objects and Add Selection."));
}

TEST_F(LibraryPanel, AddPlaceAndDelete) {
  k.open_swatch_document();
  kit::library::held().library = "/libs/Parts.vtlib";
  draw(library::show);
  EXPECT_EQ(node(k, "Add Selection")->enabled, false) << "nothing selected";
  (void)k.rectangle({10, 10, 40, 40});
  k.step(2);
  (void)k.take_runs();
  // The rectangle just made is the selection, which is what enables the button. The commands that
  // made it were dropped above, so the next runs() holds only library.add.
  ASSERT_EQ(node(k, "Add Selection")->enabled, true);
  ASSERT_TRUE(k.click("Add Selection"));
  std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "library.add");
  // No parameters are sent: the command takes the objects from the session's selection.
  EXPECT_EQ(r[0].params, Json::object());
  k.step(2);
  ASSERT_TRUE(node(k, "Item 1"));
  const std::size_t depth = undo_depth();
  ASSERT_TRUE(k.click("Place"));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "library.place");
  EXPECT_EQ(r[0].params, (Json{{"index", 0}}));
  EXPECT_EQ(undo_depth(), depth + 1);
  k.step(2);
  ASSERT_TRUE(k.click("Delete"));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "library.remove");
  EXPECT_EQ(r[0].params, (Json{{"index", 0}}));
  EXPECT_TRUE(kit::library::held().items.empty());
  // A failed place reads "Library: …".
  kit::library::held().items = {"Ghost"};
  // The item was put into the state by hand with no objects behind it, so the row is drawn but
  // placing it fails.
  k.step(2);
  ASSERT_TRUE(k.click("Place"));
  EXPECT_EQ(k.app.state.status, "Library: the item's objects are gone");
}

TEST_F(LibraryPanel, AnItemsIndexGoesBackAsItCame) {
  kit::library::held().library = "/libs/Parts.vtlib";
  // This replaces the listing with rows whose index is a string, an object or absent. The panel
  // must treat the index as opaque and send it back unchanged, and an absent one goes back as
  // null.
  kit::library::held().listed =
      *base::json::parse(R"([{"index": "a-7", "name": 5}, {"index": {"k": [1]}}, {}])");
  draw(library::show);
  // The three buttons share one label, so they are clicked by position. The rectangles are found
  // once, since placing does not move the rows.
  const std::vector<ui::Rect> places = k.find_all("Place");
  ASSERT_EQ(places.size(), 3u) << "rows without a name still have their buttons";
  const std::vector<Json> sent{Json("a-7"), *base::json::parse(R"({"k": [1]})"), Json(nullptr)};
  for (std::size_t i = 0; i < 3; ++i) {
    k.click(kit::centre(places[i]));
    const std::vector<kit::Ran> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].params, (Json{{"index", sent[i]}}));
  }
}

// The same flows over the program's own library and conveyor rows, on a real library file.
using RealLibraryPanel = PanelsOn<kit::library::registry_with_real_library>;

TEST_F(RealLibraryPanel, NewAddPlaceDeleteAndTheConveyor) {
  k.open_swatch_document();
  draw(library::show);
  const fs::path file = tmp.path() / "Parts.vtlib";
  const auto made = asked("New Library…", file.string());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->id, "library.new");
  k.step(2);
  ASSERT_TRUE(node(k, "The library is empty. Select objects and Add Selection.")) << k.app.state.status;
  const doc::ItemId original = k.rectangle({10, 10, 40, 40});
  k.step(2);
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Add Selection"));
  ASSERT_EQ(runs().size(), 1u);
  k.step(2);
  ASSERT_TRUE(node(k, "rectangle")) << k.app.state.status;
  // Read straight after the add, which shows that the library is saved at once and not on closing.
  // The exact text fixes the layout: two-space indents, with the name first in each item.
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(text.starts_with("{\n  \"items\": [\n    {\n      \"name\": \"rectangle\",")) << text;
  const std::size_t depth = undo_depth();
  const std::size_t before = k.app.session.active()->doc->spreads->front()->items.size();
  ASSERT_TRUE(k.click("Place"));
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(undo_depth(), depth + 1);
  // Fetched after the placing and not before, because an edit may replace the document value and
  // leave an earlier reference pointing at the old one.
  const auto& items = k.app.session.active()->doc->spreads->front()->items;
  ASSERT_EQ(items.size(), before + 1);
  EXPECT_NE(items.back()->id, original) << "the copy has an id of its own";
  // Placing puts the copy exactly over the original, so the bounds match while the ids differ.
  EXPECT_EQ(items.back()->bounds(), k.app.session.active()->doc->item(original)->bounds());
  k.step(2);
  ASSERT_TRUE(k.click("Delete"));
  k.step(2);
  EXPECT_TRUE(node(k, "The library is empty. Select objects and Add Selection."));
  std::ifstream again(file);
  // Deleting the last item leaves a valid file with an empty list, and no line end after the
  // closing brace.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "{\n  \"items\": []\n}");
  // The conveyor collects through its row and the panel shows and clears it.
  ASSERT_TRUE(k.app.run("conveyor.collect", Json{{"ids", Json::array({original.value})}}));
  // The command ran outside the panel, so a step is needed before the new count is drawn.
  k.step(2);
  EXPECT_TRUE(node(k, "Conveyor (1)"));
  ASSERT_TRUE(k.click("Clear"));
  k.step(2);
  EXPECT_TRUE(node(k, "Conveyor (0)"));
}

// [SECTION] Book

using BookPanel = Panels;

TEST_F(BookPanel, RowsMarksAndRanges) {
  draw(library::book);
  EXPECT_TRUE(node(k, "No book open."));
  EXPECT_FALSE(node(k, "Update Numbering"));
  // The book is set while the panel is already showing. The next frames pick it up, without a
  // second draw().
  kit::library::held().book = "/b/Guide.vtbook";
  kit::library::held().style_source = 1;
  kit::library::held().documents = *base::json::parse(
      R"([{"path": "/b/Intro.vellumtrove", "pages": 12, "firstPage": 25}, {"path": "/b/Body.vellumtrove"}, {"path": "/b/"}])");
  k.step(2);
  EXPECT_TRUE(node(k, "25\u201336"));
  EXPECT_TRUE(node(k, "1\u20131"));
  // The filled diamond marks the style source and the hollow one the other rows. An entry is true
  // only when the mark is both filled and selected. With source 1, that is the second row alone.
  std::vector<bool> marks;
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == "\u25c6" || n.label == "\u25c7")
      marks.push_back(n.label == "\u25c6" && n.selected == true);
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));
  // The click lands on the first hollow mark, which is row 0 because row 1 carries the filled one.
  ASSERT_TRUE(k.click("\u25c7"));
  std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "book.styleSource");
  EXPECT_EQ(r[0].params, (Json{{"index", 0}}));
  // The row shows the file name without folder or extension, but clicking it opens the full path.
  ASSERT_TRUE(k.click("Intro"));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "file.open");
  EXPECT_EQ(r[0].params, (Json{{"path", "/b/Intro.vellumtrove"}}));
  // The third row's name is empty but still a click target.
  ASSERT_EQ(k.find_all("").size() >= 1, true);
  const std::vector<ui::Rect> removes = k.find_all("Remove");
  ASSERT_EQ(removes.size(), 3u);
  k.click(kit::centre(removes[2]));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "book.remove");
  EXPECT_EQ(r[0].params, (Json{{"index", 2}}));
}

TEST_F(BookPanel, ButtonsAskOrRunAtOnce) {
  kit::library::held().book = "/b/Guide.vtbook";
  draw(library::book);
  // These two act on the open book and need no path, so they run with empty parameters and show no
  // dialog.
  for (const char* direct : {"Update Numbering", "Synchronize"}) {
    ASSERT_TRUE(k.click(direct));
    const std::vector<kit::Ran> r = runs();
    ASSERT_EQ(r.size(), 1u) << direct;
    // One side is made a std::string so that the characters are compared. Two plain literals would
    // compare their addresses.
    EXPECT_EQ(r[0].id, direct == std::string("Synchronize") ? "book.syncStyles" : "book.paginate");
    EXPECT_EQ(r[0].params, Json::object());
  }
  EXPECT_TRUE(host->shown.empty()) << "no dialog for the two";
  struct Case {
    const char* button;
    std::string path, id, suggested;
  };
  // An empty suggested name means the dialog's file name is not checked for that button. The rows
  // run in this order, which is why questions 0 and 3 below are Add Document and Open.
  for (const Case& c : {Case{"Add Document…", "/b/missing.vellumtrove", "book.add", ""},
                        Case{"Export PDF…", "/out/Guide.pdf", "book.exportPdf", "Book.pdf"},
                        Case{"New Book…", "/b/New.vtbook", "book.new", "Book.vtbook"},
                        Case{"Open…", "/b/Other.vtbook", "book.open", ""}}) {
    // The count before the click is also the index of the question that the click shows.
    const std::size_t before = host->shown.size();
    const auto ran = asked(c.button, c.path);
    ASSERT_TRUE(ran) << c.button;
    EXPECT_EQ(ran->id, c.id);
    EXPECT_EQ(ran->params, (Json{{"path", c.path}}));
    ASSERT_EQ(host->shown.size(), before + 1);
    if (!c.suggested.empty()) {
      EXPECT_EQ(shown(before).file_name, c.suggested);
    }
  }
  EXPECT_EQ(shown(0).filters.front().name, "Pellam Layout, IDML or INDD")
      << "Add Document asks for documents";
  EXPECT_EQ(shown(3).filters.front().name, "Book");
  // The failed add of the table above read "Book: …" until the later answers replaced it.
  (void)asked("Add Document…", "/b/missing2.vellumtrove");
  EXPECT_EQ(k.app.state.status, "Book: /b/missing2.vellumtrove: no such file");
}

// [SECTION] Data Merge

/// The data-merge panel's flows over `Base`'s registry; `header` names a text, an image and a QR
/// field as that registry's reader reads them.
template <class Base>
struct DataMergeOn : Base {
  std::string header = "name,photo@,code#";
  // The document is opened before the first frame, because without one the panel offers no
  // buttons. The members are reached through "this" because the base depends on the template
  // parameter.
  void open() {
    this->k.open_swatch_document();
    this->draw(datamerge::show);
  }
  /// A source of three records with a text, an image and a QR field, selected through the panel.
  void select_source() {
    const fs::path csv = this->write("people.csv", header + "\nAda,a.png,1\nBo,b.png,2\nCy,c.png,3\n");
    const auto ran = this->asked("Select Data Source…", csv.string());
    // A fatal check in a helper leaves only the helper, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->id, "data.source.select");
    EXPECT_EQ(ran->params, (Json{{"path", csv.string()}}));
    this->k.step(2);
  }
  // Expects the button to exist but not that it runs anything, since some clicks rightly give an
  // empty list.
  std::vector<kit::Ran> clicked(std::string_view name) {
    EXPECT_TRUE(this->k.click(name)) << name;
    this->k.step(2);
    return this->runs();
  }
};

struct DataMergePanel : DataMergeOn<Panels> {};

TEST_F(DataMergePanel, WithoutADocumentNothingRuns) {
  draw(datamerge::show);
  k.step(3);
  EXPECT_TRUE(node(k, "No data source"));
  EXPECT_FALSE(node(k, "Select Data Source…"));
  // The unfiltered list is read here, because runs() would hide a data.fields query. The read
  // counter also covers the first two frames, whose commands draw() has dropped.
  EXPECT_TRUE(k.take_runs().empty());
  EXPECT_EQ(kit::library::held().field_reads, 0u);
}

TEST_F(DataMergePanel, SourceFieldsAndPlaceholders) {
  open();
  EXPECT_TRUE(node(k, "No data source"));
  EXPECT_EQ(node(k, "Update")->enabled, false);
  EXPECT_EQ(node(k, "Remove")->enabled, false);
  EXPECT_TRUE(node(k, "Choose Select Data Source… to list the fields of a file."));
  select_source();
  EXPECT_TRUE(node(k, "people.csv"));
  EXPECT_FALSE(node(k, "Choose Select Data Source… to list the fields of a file.")) << "the fields stand there";
  EXPECT_EQ(node(k, "Update")->enabled, true);
  // The kind of a field decides its button: the one text field is inserted, while the image and QR
  // fields are bound to a frame.
  EXPECT_EQ(k.find_all("Insert field").size(), 1u);
  EXPECT_EQ(k.find_all("Bind to frame").size(), 2u);
  const std::size_t depth = undo_depth();
  std::vector<kit::Ran> r = clicked("Insert field");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.placeholder.add");
  EXPECT_EQ(r[0].params, (Json{{"field", "name"}, {"role", "text"}}));
  EXPECT_EQ(undo_depth(), depth + 1);
  // The bind buttons follow the order of the fields, so the second one belongs to "code" and not
  // to "photo".
  k.click(kit::centre(k.find_all("Bind to frame")[1]));
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].params, (Json{{"field", "code"}}));
  k.step(2);
  // The use counts have moved with the two commands: one each for "name" and "code", and still 0
  // for "photo".
  EXPECT_EQ(datamerge::shown_fields(k.harness.tk),
            (std::vector<datamerge::Field>{{"name", "text", 1}, {"photo", "image", 0}, {"code", "qr", 1}}));
  r = clicked("Remove");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.source.remove");
  EXPECT_TRUE(node(k, "No data source"));
}

TEST_F(DataMergePanel, PreviewRecordByRecord) {
  open();
  select_source();
  // The record buttons work only while a preview is on.
  EXPECT_EQ(node(k, "Next")->enabled, false) << "no preview yet";
  std::vector<kit::Ran> r = clicked("Preview");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.preview");
  EXPECT_EQ(r[0].params, (Json{{"record", 1}}));
  struct Step {
    const char* button;
    std::optional<std::uint32_t> record;
  };
  // Starting from record 1 of 3, Previous stays at 1 and the third Next stays at 3, so neither
  // sends a command. An empty record in the table stands for that.
  for (const Step& s : {Step{"Previous", std::nullopt}, Step{"Next", 2}, Step{"Next", 3},
                        Step{"Next", std::nullopt}, Step{"First", 1}, Step{"Last", 3}}) {
    r = clicked(s.button);
    if (!s.record) {
      EXPECT_TRUE(r.empty()) << s.button << ": the record previewed already";
      continue;
    }
    ASSERT_EQ(r.size(), 1u) << s.button;
    EXPECT_EQ(r[0].params, (Json{{"record", *s.record}})) << s.button;
    EXPECT_EQ(k.app.session.active()->merge_preview, *s.record);
  }
  // The same button switches the preview off. It was at record 3, and switching it on again does
  // not return there.
  r = clicked("Preview");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.preview.stop");
  EXPECT_FALSE(k.app.session.active()->merge_preview);
  r = clicked("Preview");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].params, (Json{{"record", 1}})) << "switching on always previews record 1";
}

TEST_F(DataMergePanel, OptionsSendOneKey) {
  open();
  std::vector<kit::Ran> r = clicked("Center in frame");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].params, (Json{{"center", true}}));
  ASSERT_TRUE(k.enter("Limit", "5"));
  k.step(2);
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  // Only the option that changed is sent, so the others are not overwritten by what the panel
  // shows.
  EXPECT_EQ(r[0].params, (Json{{"limit", 5}}));
  ASSERT_TRUE(k.enter("Limit", "0"));
  k.step(2);
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].params, (Json{{"limit", nullptr}})) << "0 is no limit";
  EXPECT_FALSE(node(k, "Top")) << "single record per page";
  // The inset fields exist only with several records per page. The option is set by command, and
  // the runs are drained so that the next list holds the inset change alone.
  ASSERT_TRUE(k.app.run("data.options", Json{{"perPage", "multiple"}}));
  k.step(2);
  (void)runs();
  ASSERT_TRUE(k.enter("Top", "10"));
  k.step(2);
  r = runs();
  ASSERT_EQ(r.size(), 1u);
  // The four insets are stored as one value. Changing Top to 10 therefore sends the other three
  // along with the 36 they already have.
  EXPECT_EQ(r[0].params, (Json{{"insets", {10.0, 36.0, 36.0, 36.0}}})) << "all four insets";
  r = clicked("Create Merged Document…");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.merge");
  EXPECT_EQ(r[0].params, Json::object());
}

TEST_F(DataMergePanel, TheFieldsAreReadOncePerDocumentValue) {
  open();
  select_source();
  // The panel asks for the fields again only when the document value has changed, not on each
  // frame. The count taken here is the base for the checks below.
  const std::uint64_t reads = kit::library::held().field_reads;
  k.step(300);
  EXPECT_EQ(kit::library::held().field_reads, reads) << "300 frames, no change, no read";
  (void)clicked("Insert field");
  EXPECT_EQ(kit::library::held().field_reads, reads + 1);
  (void)clicked("Update");
  // Only an increase is required, so the check does not depend on how many reads one update makes.
  EXPECT_GT(kit::library::held().field_reads, reads + 1) << "Update reads again";
}

/// After any sequence of setup changes over `commands`, the rows drawn are the fields asked afresh;
/// `a` and `b` are the two files' texts.
void shown_rows_are_the_fresh_answer(const engine::Registry& commands, std::string_view a_text, std::string_view b_text) {
  kit::library::reset();
  shell::testing::TempDir tmp;
  kit::PanelKit k{commands};
  k.open_swatch_document();
  // The operations run commands directly and never open a dialog, so the body draws the panel
  // alone.
  k.body([&k](ui::Area& area) { datamerge::show(k.app, area); });
  const fs::path a = tmp.path() / "a.csv", b = tmp.path() / "b.csv";
  std::ofstream(a) << a_text;
  std::ofstream(b) << b_text;
  // The upper bound is exclusive, so the operations are 0 to 6. Number 6 has no case of its own
  // and reaches the default, which is a frame without any change.
  const auto ops = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 7));
  for (const int op : ops) {
    switch (op) {
      case 0:
        (void)k.app.run("data.source.select", Json{{"path", a.string()}});
        break;
      case 1:
        (void)k.app.run("data.source.select", Json{{"path", b.string()}});
        break;
      case 2:
        (void)k.app.run("data.source.remove", Json::object());
        break;
      // The field may be absent from the current file: "x" is only in the first and "q" and "p"
      // are only in the second. A failed command is part of the sequence, so the outcomes are
      // ignored.
      case 3:
        (void)k.app.run("data.placeholder.add",
                        Json{{"field", *rc::gen::element<std::string>("x", "q", "p")}});
        break;
      // Undo can bring back an earlier source or take a placeholder away, so rows kept from before
      // would be wrong here.
      case 4:
        (void)k.app.run("edit.undo", Json::object());
        break;
      // Record 2 lies beyond the first file, which has one row, and within the second, which has
      // two.
      case 5:
        (void)k.app.run("data.preview", Json{{"record", 2}});
        break;
      default:
        break;
    }
    // A single frame is drawn, so the rows must be right in the first frame after a change and not
    // one frame later.
    k.frame();
    const auto fresh = k.app.session.execute("data.fields", Json::object());
    // The query has to succeed in every state, even with no source selected.
    RC_ASSERT(fresh.has_value());
    RC_ASSERT(datamerge::shown_fields(k.harness.tk) == datamerge::fields_of(*fresh));
  }
}


RC_GTEST_PROP(DataMergeFields, TheShownRowsAreTheFreshAnswer, ()) {
  // The two files differ in their names, kinds and numbers of fields, so rows left over from the
  // other file cannot pass as the fresh answer.
  shown_rows_are_the_fresh_answer(kit::library::registry(), "x,y@\n1,2\n", "p#,q,r\n1,2,3\n4,5,6\n");
}

// The same over the program's own rows, whose reader marks kinds before the name.
RC_GTEST_PROP(DataMergeFields, TheShownRowsAreTheFreshAnswerOfTheRealRows, ()) {
  shown_rows_are_the_fresh_answer(kit::library::registry_with_real_data_merge(), "x,@y\n1,2\n",
                                  "#p,q,r\n1,2,3\n4,5,6\n");
}

// [SECTION] Data Merge on the program's rows

struct RealDataMergePanel : DataMergeOn<PanelsOn<kit::library::registry_with_real_data_merge>> {
  // The header belongs to a base class, so it is assigned in the body and not in an initializer
  // list.
  RealDataMergePanel() { header = "name,@photo,#code"; }
  /// A frame holding "Dear " with the caret after it; the frame's id.
  doc::ItemId caret_in_text() {
    // The frame and its text are made directly in the document and not by a command. Tests take
    // the undo depth after this call.
    doc::Document& d = k.app.session.active()->doc.make_mut();
    const doc::ItemId frame = doc::page_kit::put(d, 0, 10.0, 200.0);
    const doc::StoryId story = *doc::give_empty_story(d, frame);
    d.story_mut(story)->insert(0, "Dear ");
    // Offset 5 is the length of "Dear ", so an inserted placeholder lands after the space.
    k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 5));
    story_ = story;
    return frame;
  }
  // Names whichever document is active at the call. After a merge that is the merged one, not the
  // template.
  [[nodiscard]] const doc::Document& document() const { return *k.app.session.active()->doc; }
  // Asks the session directly, past the panel, to compare with the rows drawn. A failed query is
  // reported and gives an empty list.
  [[nodiscard]] std::vector<datamerge::Field> fresh() {
    const auto got = k.app.session.execute("data.fields", Json::object());
    EXPECT_TRUE(got.has_value());
    return got ? datamerge::fields_of(*got) : std::vector<datamerge::Field>{};
  }
  // Set by caret_in_text(), so a test calls that before it reads the story.
  doc::StoryId story_;
};

TEST_F(RealDataMergePanel, SelectInsertBindUpdateRemoveAndUndo) {
  open();
  const doc::ItemId frame = caret_in_text();
  select_source();
  EXPECT_TRUE(node(k, "people.csv"));
  EXPECT_EQ(k.find_all("Insert field").size(), 1u);
  EXPECT_EQ(k.find_all("Bind to frame").size(), 2u);
  const std::size_t depth = undo_depth();
  std::vector<kit::Ran> r = clicked("Insert field");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(undo_depth(), depth + 1);
  // The placeholder goes in at the caret as plain text in double angle brackets.
  EXPECT_EQ(document().story(story_)->text(), "Dear <<name>>");
  // The frame selected, the QR field binds it.
  k.app.session.active()->selection = doc::Selection::of_items({frame});
  k.click(kit::centre(k.find_all("Bind to frame")[1]));
  k.step(2);
  // Binding a QR field leaves the text alone and writes the placeholder into the frame's label.
  EXPECT_EQ(document().item(frame)->label, "<<code>>");
  EXPECT_EQ(datamerge::shown_fields(k.harness.tk),
            (std::vector<datamerge::Field>{{"name", "text", 1}, {"photo", "image", 0}, {"code", "qr", 1}}));
  EXPECT_EQ(datamerge::shown_fields(k.harness.tk), fresh());
  // Update reads the file as it now is; undo puts the earlier rows back.
  write("people.csv", header + "\nAda,a.png,1\n");
  (void)clicked("Update");
  // The file was overwritten at the same path, and the panel reads it again only when Update is
  // clicked.
  EXPECT_EQ(document().data_merge.sources.at(0).rows.size(), 1u);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  k.step(2);
  (void)runs();
  // The file on disk still has one row. The three rows come back because they are stored in the
  // document that undo restores.
  EXPECT_EQ(document().data_merge.sources.at(0).rows.size(), 3u);
  r = clicked("Remove");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.source.remove");
  EXPECT_TRUE(node(k, "No data source"));
  // Removing the source leaves both the inserted and the bound placeholder in the document.
  EXPECT_EQ(document().data_merge.placeholders.size(), 2u) << "placeholders stay";
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  k.step(2);
  EXPECT_TRUE(node(k, "people.csv"));
  EXPECT_EQ(datamerge::shown_fields(k.harness.tk), fresh());
}

TEST_F(RealDataMergePanel, PreviewThenCreateMergedDocument) {
  open();
  (void)caret_in_text();
  select_source();
  (void)clicked("Insert field");
  // Kept because the merge makes another document active, and the template can then be reached
  // only by its index.
  const std::size_t template_index = *k.app.session.active_index();
  const std::size_t depth = undo_depth();
  std::vector<kit::Ran> r = clicked("Preview");
  ASSERT_EQ(r.size(), 1u);
  // A preview writes the record's values into the story itself, replacing the placeholder text
  // while it lasts.
  EXPECT_EQ(document().story(story_)->text(), "Dear Ada");
  (void)clicked("Next");
  EXPECT_EQ(document().story(story_)->text(), "Dear Bo");
  EXPECT_EQ(undo_depth(), depth) << "previewing leaves no step";
  r = clicked("Create Merged Document…");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "data.merge");
  ASSERT_NE(*k.app.session.active_index(), template_index);
  const doc::Document& out = document();
  // Three records with one record per page make three pages, and the result holds filled text with
  // no placeholders left.
  EXPECT_EQ(out.page_count(), 3u);
  EXPECT_TRUE(out.data_merge.placeholders.empty());
  // The merged stories get ids that the test does not know, so their texts are gathered and
  // counted without regard to order.
  std::multiset<std::string> texts;
  for (const auto& [id, story] : *out.stories) texts.insert(story->text());
  EXPECT_EQ(texts.count("Dear Ada") + texts.count("Dear Bo") + texts.count("Dear Cy"), 3u);
  // The preview stood at "Dear Bo" when the merge started. The template has its placeholder back,
  // so the preview's text does not stay in it.
  EXPECT_EQ(k.app.session.state(template_index)->doc->story(story_)->text(), "Dear <<name>>")
      << "the merge ended the preview first";
}

}  // namespace
}  // namespace vt::app_ui::panels
