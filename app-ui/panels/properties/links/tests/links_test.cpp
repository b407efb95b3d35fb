// The Links, Info and Preflight panels: the link row's cells and tones, the half-second cache of
// the link rows on an injected clock, when updating asks first, and each panel on the panel kit over
// a real session, the engine's link commands and files in a temporary folder (the linked-story
// commands are the stand-ins of fake_links.h).

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include <fmt/format.h>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/panels/datamerge.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/links/links.h"
#include "app-ui/panels/properties/links/tests/fake_links.h"
#include "app-ui/commands/menus/update_links.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/session.h"
#include "geom/units.h"
#include "ui/access.h"

namespace vt::app_ui::panels::properties::links {
namespace {

using Json = base::json::Value;
using engine::cmd::preflight::Issue;

// Dereferences the parse result unchecked, so it is meant for valid literals.
Json parsed(const char* text) { return *base::json::parse(text); }

// Compares whole labels of the accessibility nodes, so part of a longer text does not match.
bool shown(kit::PanelKit& k, std::string_view label) {
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == label) return true;
  return false;
}

// take_runs empties the kit's log, so runs with other ids are dropped along with it. Ask for one
// id per action, and read an empty result as "nothing since the last call".
std::vector<kit::Ran> runs_of(kit::PanelKit& k, std::string_view id) {
  std::vector<kit::Ran> out;
  for (kit::Ran& r : k.take_runs())
    if (r.id == id) out.push_back(std::move(r));
  return out;
}

// [SECTION] Pure rules

TEST(LinkCells, StatusTextAndTone) {
  struct Case {
    const char* status;
    const char* text;
    Tone tone;
  };
  // The last case pins the exact comparison: "Missing" with a capital is not a known status and
  // reads as OK.
  for (const Case& c : {Case{"missing", "\u26a0 Missing", Tone::red}, Case{"modified", "\u25b2 Modified", Tone::amber},
                        Case{"embedded", "Embedded", Tone::secondary}, Case{"tooLarge", "Too large to check", Tone::amber},
                        Case{"ok", "OK", Tone::secondary}, Case{"checking", "checking\u2026", Tone::secondary},
                        Case{"Missing", "OK", Tone::secondary}}) {
    const LinkCells cells = link_cells(Json{{"status", c.status}, {"name", "a.png"}});
    EXPECT_EQ(cells.status, c.text) << c.status;
    EXPECT_EQ(cells.status_tone, c.tone) << c.status;
  }
  const LinkCells refused = link_cells(parsed(R"({"status": "missing", "refused": "outside the folder", "path": "/x/a.png"})"));
  EXPECT_EQ(refused.refused, "outside the folder");
  EXPECT_EQ(refused.path, "/x/a.png");
  EXPECT_EQ(fixed_colour(Tone::red), (ui::Premul{229, 75, 75, 255}));
  EXPECT_EQ(fixed_colour(Tone::amber), (ui::Premul{232, 179, 44, 255}));
  EXPECT_EQ(fixed_colour(Tone::orange), (ui::Premul{230, 160, 40, 255}));
  // No colour here means that the panel takes the theme's muted text.
  EXPECT_EQ(fixed_colour(Tone::secondary), std::nullopt);
}

TEST(LinkCells, PageAndResolutionAmberBelow150) {
  struct Case {
    const char* uses;
    const char* page;
    Tone tone;
  };
  // The second case separates display from judgement: 149.9 is shown rounded to 150 but stays
  // amber, while exactly 150 does not. In the sixth case the page is a number and the resolution a
  // string, so neither is used and "PB" stands alone.
  for (const Case& c : {Case{R"([{"page": "2", "ppi": 96.4}, {"page": "3"}, {"page": "4"}])", "2 \u00b7 96 ppi (+2)", Tone::amber},
                        Case{R"([{"page": "2", "ppi": 149.9}])", "2 \u00b7 150 ppi", Tone::amber},
                        Case{R"([{"page": "2", "ppi": 150}])", "2 \u00b7 150 ppi", Tone::secondary},
                        Case{R"([{"page": "A-1", "ppi": 300.6}])", "A-1 \u00b7 301 ppi", Tone::secondary},
                        Case{R"([{"ppi": 72}, {"page": "1"}])", "PB \u00b7 72 ppi (+1)", Tone::amber},
                        Case{R"([{"page": 5, "ppi": "72"}])", "PB", Tone::secondary},
                        Case{R"([{"page": "7"}])", "7", Tone::secondary}}) {
    const LinkCells cells = link_cells(Json{{"uses", parsed(c.uses)}});
    EXPECT_EQ(cells.page, c.page) << c.uses;
    EXPECT_EQ(cells.page_tone, c.tone) << c.uses;
    EXPECT_FALSE(cells.unused);
  }
  // An empty list, a missing member and an object in place of an array all count as unused.
  for (const char* none : {R"({"uses": []})", R"({})", R"({"uses": {"page": "1"}})"}) {
    const LinkCells cells = link_cells(parsed(none));
    EXPECT_TRUE(cells.unused) << none;
    EXPECT_EQ(cells.page, "unused") << none;
  }
}

TEST(LinkRows, KeysAndTargets) {
  // The first pair shows that asset wins over story. A negative, fractional or quoted asset is
  // unusable: with a story present its key is taken, otherwise the key is 0, as it is for a row
  // that is not an object.
  for (const auto& [row, key] : std::vector<std::pair<const char*, std::uint64_t>>{
           {R"({"asset": 7, "story": 9})", 7}, {R"({"story": 9})", 9}, {R"({"asset": -1, "story": 9})", 9},
           {R"({"asset": 2.5})", 0}, {R"({"asset": "7"})", 0}, {R"([])", 0}})
    EXPECT_EQ(row_key(parsed(row)), key) << row;
  const Json rows = parsed(R"([{"asset": 3}, {"story": 8}])");
  EXPECT_EQ(target_of(rows, 8), (Json{{"story", 8}}));
  EXPECT_EQ(target_of(rows, 3), (Json{{"asset", 3}}));
  EXPECT_EQ(target_of(rows, 99), (Json{{"asset", 99}})) << "a key whose row went still acts as an asset";
}

TEST(LinkCache, HalfASecondPerDocumentVersion) {
  // Document 4 at revision 10, read at second 1.0. Each case below changes the uid, the revision
  // or the time.
  const LinkCache kept{4, 10, 1.0, std::make_shared<const Json>(Json::array())};
  struct Case {
    std::uint64_t uid, revision;
    double now;
    bool reused;
  };
  // 1.49 is 0.49 s old and reused; 1.5 is exactly at the limit and is not. A new revision or
  // another document forces a read even after 0.01 s.
  for (const Case& c : {Case{4, 10, 1.0, true}, Case{4, 10, 1.49, true}, Case{4, 10, 1.51, false},
                        Case{4, 10, 1.5, false}, Case{4, 11, 1.01, false}, Case{5, 10, 1.01, false}})
    EXPECT_EQ(reusable(kept, c.uid, c.revision, c.now), c.reused) << c.uid << " " << c.revision << " " << c.now;
  EXPECT_FALSE(reusable(LinkCache{4, 10, 1.0, nullptr}, 4, 10, 1.0)) << "nothing read yet";
}

TEST(UpdateLinks, WhoLosesLayoutEdits) {
  // Only stories 1 and 2 are both modified and edited. The others each miss a condition: not
  // edited, or a status of ok, missing or tooLarge, or an asset instead of a story.
  const Json rows = parsed(R"([
    {"story": 1, "name": "a.txt", "status": "modified", "edited": true},
    {"story": 2, "name": "b.txt", "status": "modified", "edited": true},
    {"story": 3, "name": "c.txt", "status": "modified", "edited": false},
    {"story": 4, "name": "d.txt", "status": "ok", "edited": true},
    {"story": 5, "name": "e.txt", "status": "missing", "edited": true},
    {"story": 6, "name": "f.txt", "status": "tooLarge", "edited": true},
    {"asset": 9, "name": "g.png", "status": "modified"}])");
  using Names = std::vector<std::string>;
  struct Case {
    const char* target;
    Names names;
  };
  // A target without a usable id covers the whole list, so {"story": -1} names both files like {}.
  // With "asset": 9 beside it, the target is that graphic, which has no layout edits to lose.
  for (const Case& c : {Case{R"({})", {"a.txt", "b.txt"}}, Case{R"({"story": 2})", {"b.txt"}},
                        Case{R"({"story": 3})", {}}, Case{R"({"story": 4})", {}}, Case{R"({"story": 6})", {}},
                        Case{R"({"asset": 9})", {}}, Case{R"({"story": -1})", {"a.txt", "b.txt"}},
                        Case{R"({"story": -1, "asset": 9})", {}}})
    EXPECT_EQ(replaced_edits(rows, parsed(c.target)), c.names) << c.target;
  // Rows that are not an array give no names instead of failing.
  EXPECT_TRUE(replaced_edits(Json(nullptr), Json::object()).empty());
}

TEST(PreflightRules, CountsSummaryAndMarkers) {
  kit::PanelKit k;
  const auto issue = [](std::string_view severity) { return Issue{severity, "overset", "Text", std::nullopt, std::nullopt}; };
  struct Case {
    std::vector<Issue> issues;
    Counts counts;
    const char* summary;
  };
  // "Error" with a capital lands among the warnings, hence 1 and 2 in the last case. The expected
  // "1 errors" shows that the label does not change for a count of one.
  for (const Case& c : {Case{{}, {0, 0}, "No errors"},
                        Case{{issue("warning"), issue("warning")}, {0, 2}, "0 errors, 2 warnings"},
                        Case{{issue("error"), issue("warning"), issue("Error")}, {1, 2}, "1 errors, 2 warnings"}}) {
    EXPECT_EQ(count(c.issues), c.counts) << c.summary;
    EXPECT_EQ(summary(k.app, c.issues), c.summary);
  }
  EXPECT_EQ(finding_label(issue("error")), "\u26d4  Text");
  EXPECT_EQ(finding_label(issue("Error")), "\u26a0  Text");
  // Pins the limit on which the amber cases above depend.
  EXPECT_EQ(k_min_ppi, 150.0);
}

// [SECTION] The Links panel on the kit, over the engine's link commands and real files

/// A fresh folder under /tmp, removed with the object.
class Folder {
 public:
  Folder() {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // string and not a literal.
    std::string pattern = "/tmp/vt-links-panel-XXXXXX";
    path_ = std::filesystem::path(::mkdtemp(pattern.data()));
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  // Not copyable, because the destructor of a copy would delete the folder while the first object
  // still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  /// Writes the file, its time set `age` seconds back (settled, so its verdict is kept).
  std::filesystem::path write(const std::string& name, std::string_view text, std::int64_t age = 3600) const {
    const std::filesystem::path at = path_ / name;
    // Lets a test write into folders that do not exist yet, such as "moved/art/photo.svg".
    std::filesystem::create_directories(at.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The times have to be set after that, or the late write would replace them with the current
    // time.
    std::ofstream(at, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(now).count() - age;
    // Access time first, then modification time, both in whole seconds.
    const timespec times[2] = {{t, 0}, {t, 0}};
    // An EXPECT, because the ASSERT macros return without a value and would not compile in a
    // function that returns a path.
    EXPECT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
    return at;
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string svg(int w, int h, std::string_view fill = "red") {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}"><rect width="{}" height="{}" fill="{}"/></svg>)",
                     w, h, w, h, fill);
}

// Starts each test with two links in one document: an SVG graphic and a text file placed with its
// link kept. Both are already compared, so their rows can read OK at the first timed read.
struct LinksPanel : ::testing::Test {
  kit::PanelKit k{kit::links::registry()};
  Folder f;
  std::filesystem::path photo_path, copy_path;
  std::uint64_t photo = 0, story = 0;
  void SetUp() override {
    // The answer is a process-wide static, and an earlier test may have filled it.
    kit::links::story_links() = Json::array();
    k.open_swatch_document();
    photo_path = f.write("photo.svg", svg(300, 200));
    // The ids used in later expectations are taken from the answers of the commands, not assumed.
    const engine::CmdResult placed =
        k.app.session.execute("file.place", Json{{"path", photo_path.string()}, {"x", 10}, {"y", 10}, {"width", 100}});
    ASSERT_TRUE(placed) << placed.error().text();
    photo = (*placed)["asset"].get<std::uint64_t>();
    copy_path = f.write("copy.txt", "First version");
    const engine::CmdResult text = k.app.session.execute(
        "file.place", Json{{"path", copy_path.string()}, {"rect", {200, 200, 400, 400}}, {"link", true}});
    ASSERT_TRUE(text) << text.error().text();
    story = (*text)["story"].get<std::uint64_t>();
    // Captures the fixture and draws the real panel on each step until a test sets another body.
    k.body([this](ui::Area& a) { links_panel(k.app, a); });
    k.step(1);
    // The first step hands both files to the worker. Waiting here keeps a "checking" row out of
    // the tests that do not ask for one.
    settle();
    k.step(1);
    (void)k.take_runs();
  }
  // The fixture's clock counts milliseconds, so at(10.49) stores 10490. Time moves the cache along
  // only when a test sets it.
  void at(double seconds) { *k.fixture.now = seconds * 1000.0; }
  /// Waits for the link worker to finish what the panel handed it.
  void settle() { engine::cmd::links::wait_idle(engine::cmd::links::caches_of(k.app.session)); }
};

TEST_F(LinksPanel, ReadsAtMostTwiceASecondAndSeesFilesChangeWithoutAnEdit) {
  // Taken at the start and compared near the end, to show that no linked file was read on this
  // thread in between.
  const std::uint64_t here = engine::cmd::links::file_reads_here();
  at(10.0);
  k.step(1);
  // The counter runs on across tests, so the checks below use differences from this value.
  const std::uint64_t first = link_reads();
  EXPECT_EQ(k.find_all("OK").size(), 2u) << "the worker compared both files";
  at(10.49);
  // Three frames at 0.49 s after the read are all served from the cache.
  k.step(3);
  EXPECT_EQ(link_reads(), first) << "within half a second the rows stand";
  at(10.51);
  // 0.51 s after the read the rows are stale. The later times also advance by 0.51 s, so each of
  // those steps brings one new read.
  k.step(1);
  EXPECT_EQ(link_reads(), first + 1);
  // `rm`: missing at the next read, decided by a stat call.
  std::filesystem::remove(photo_path);
  at(11.02);
  k.step(1);
  EXPECT_TRUE(shown(k, "\u26a0 Missing"));
  // `touch` after a rewrite of the same length: checking, then modified once the worker compared.
  copy_path = f.write("copy.txt", "Other version", 1800);
  at(11.53);
  k.step(1);
  EXPECT_TRUE(shown(k, "checking\u2026"));
  // The worker has its result now, but the panel shows it at the next read, so the clock moves on
  // as well.
  settle();
  at(12.04);
  k.step(1);
  EXPECT_TRUE(shown(k, "\u25b2 Modified"));
  EXPECT_FALSE(shown(k, "checking\u2026"));
  EXPECT_EQ(engine::cmd::links::file_reads_here(), here) << "the interface thread never reads a linked file";
  // An edit is a new revision: read again at once.
  const std::uint64_t before = link_reads();
  (void)k.rectangle({10, 10, 50, 50});
  // The clock still stands at 12.04, so the age alone would allow reuse; the changed revision is
  // what forces this read.
  k.step(1);
  EXPECT_EQ(link_reads(), before + 1);
  // Several askers in one frame share one read.
  at(20.0);
  // Replaces the panel with three direct calls. The rows from 12.04 are stale at 20.0, so the
  // first call reads and stores, and the other two find its entry.
  k.body([this](ui::Area& a) {
    for (int i = 0; i < 3; ++i) (void)link_rows(k.app, a.context);
  });
  const std::uint64_t asked = link_reads();
  k.step(1);
  EXPECT_EQ(link_reads(), asked + 1);
}

TEST_F(LinksPanel, TheGridAndTheActionsOnTheSelectedLink) {
  // The story edited in the layout, and its file changed (another length: modified unread).
  doc::TextSel caret;
  // Puts the caret into the linked story so that the insertion below counts as a layout edit of
  // it.
  caret.story = doc::StoryId{story};
  k.app.session.active()->selection.text = caret;
  ASSERT_TRUE(k.app.session.execute("text.insert", Json{{"text", "Edited. "}}));
  // The new text is longer than the old one, so Modified is expected without waiting for the
  // worker.
  copy_path = f.write("copy.txt", "Second version, longer");
  at(30.0);
  k.step(2);
  EXPECT_TRUE(shown(k, "\u25b2 Modified"));
  EXPECT_TRUE(shown(k, "OK"));
  EXPECT_TRUE(shown(k, "Choose a link."));
  // The panel shows the hint in place of the four buttons until a row is clicked.
  EXPECT_FALSE(k.find("Go To")) << "no action row without a selection";
  ASSERT_TRUE(k.click("photo.svg"));
  // Draws a frame with the new selection, so that the action row is there to be clicked.
  k.step(1);
  ASSERT_TRUE(k.click("Go To"));
  const std::vector<kit::Ran> went = runs_of(k, "links.goTo");
  ASSERT_EQ(went.size(), 1u);
  // The click on the grid row came back as an asset target through row_key and target_of.
  EXPECT_EQ(went[0].params, (Json{{"asset", photo}}));
  ASSERT_TRUE(went[0].outcome) << went[0].outcome.error();
  EXPECT_EQ(k.app.session.active()->selection.items.size(), 1u) << "the graphic's frame is selected";
  // A graphic never asks, even with an edited text file in the document; it is up to date.
  ASSERT_TRUE(k.click("Update"));
  // The question concerns layout edits of a story, and the target here is a graphic.
  EXPECT_FALSE(k.app.dialog);
  EXPECT_EQ(runs_of(k, "links.update").at(0).outcome, (Json{{"updated", 0}}));
  ASSERT_TRUE(k.click("Embed"));
  EXPECT_TRUE(runs_of(k, "links.embed").at(0).outcome);
  // The clock moves a full second past the last read before the changed status is expected.
  at(31.0);
  k.step(1);
  EXPECT_TRUE(shown(k, "Embedded"));
  // The text file: Update asks before the layout edits go.
  ASSERT_TRUE(k.click("copy.txt"));
  k.step(1);
  EXPECT_FALSE(k.find("Embed"));
  ASSERT_TRUE(k.click("Update"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "updateLink");
  // Names just the file whose edits would be lost, in the form the question shows it.
  EXPECT_EQ(k.app.dialog->fields["files"], "copy.txt");
  EXPECT_TRUE(runs_of(k, "links.update").empty()) << "nothing updated before OK";
  // OK updates, and the first warning reaches the status line.
  Dialog d = *k.app.dialog;
  k.app.dialog.reset();
  const dialogs::Outcome ok = dialogs::confirm_dialog(k.app, std::move(d));
  ASSERT_TRUE(ok) << ok.error();
  // The confirmed run keeps the story as its target instead of updating the whole document.
  EXPECT_EQ(runs_of(k, "links.update").at(0).params, (Json{{"story", story}}));
  EXPECT_EQ(k.app.state.status,
            fmt::format("copy.txt: edits made to story {} in the layout were replaced by the file's text", story));
  // The inserted "Edited. " is gone: the story holds exactly what the file holds.
  EXPECT_EQ(k.app.session.active()->doc->story(doc::StoryId{story})->text(), "Second version, longer");
  EXPECT_FALSE(k.app.dialog);
  // Unlink cuts the story's link: it leaves the list.
  ASSERT_TRUE(k.click("Unlink"));
  // Unlink is the embed command with a story target, so the run is found under that id.
  EXPECT_EQ(runs_of(k, "links.embed").at(0).params, (Json{{"story", story}}));
  at(32.0);
  k.step(1);
  EXPECT_FALSE(shown(k, "copy.txt"));
}

// Builds a document of 2,000 placed graphics and checks by the published labels how many rows the
// grid really laid out.
TEST_F(LinksPanel, OnlyTheRowsInViewAreLaidOut) {
  doc::NewDocument spec;
  spec.pages = 1;
  doc::Document d = doc::make_document(spec);
  for (int i = 0; i < 2000; ++i) {
    doc::Asset a;
    // Asset and item ids are drawn from the same document counter, so they do not repeat.
    a.id = doc::AssetId{d.alloc()};
    a.name = fmt::format("image-{}.png", i);
    a.mime = "image/svg+xml";
    // All assets link to the one real file of the fixture; their names alone tell the rows apart.
    a.link = photo_path.string();
    a.bytes = base::Shared<doc::Bytes>(doc::Bytes{'x'});
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    doc::Graphic g;
    // Copies the id while the asset is still whole; the asset itself is moved into the document
    // further down.
    g.asset = a.id;
    g.size = {10, 10};
    it.content.kind = g;
    d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
    d.spread_mut(0).items.emplace_back(std::move(it));
  }
  // The items were pushed straight into the spread, so the index of items is dropped before the
  // document is used.
  d.forget_item_index();
  k.app.session.add_document(engine::DocState(std::move(d)));
  at(40.0);
  k.step(2);
  std::size_t names = 0;
  // Counts the published names that belong to the generated assets; rows skipped by the clipper
  // publish none.
  for (const std::string& n : k.names()) names += n.starts_with("image-") ? 1 : 0;
  EXPECT_TRUE(shown(k, "image-0.png"));
  EXPECT_FALSE(shown(k, "image-1999.png"));
  // The lower bound shows that the grid was drawn at all, the upper one that it was clipped.
  EXPECT_GT(names, 5u);
  EXPECT_LT(names, 100u) << "an 800 × 600 window shows a few dozen rows of 2,000";
}

TEST_F(LinksPanel, AStatusWithoutWarningsStaysAsTheRunnerLeftIt) {
  // A marker text, so that an update which has nothing to report can be seen to leave the line
  // alone.
  k.app.status("before");
  const Outcome none = run_update_links(k.app, Json{{"asset", photo}});
  ASSERT_TRUE(none) << none.error();
  // The file matches its link, so the command succeeds without updating anything.
  EXPECT_EQ(*none, (Json{{"updated", 0}}));
  EXPECT_EQ(k.app.state.status, "before");
  // Without "target" the question's OK updates everything.
  ASSERT_TRUE(dialogs::confirm_dialog(k.app, Dialog{"updateLink", Json::object()}));
  // The log still holds the run for the graphic from above, since nothing has taken it yet. That
  // is why the last entry is read and not the first.
  EXPECT_EQ(runs_of(k, "links.update").back().params, Json::object());
}

TEST_F(LinksPanel, RelinkToFolderRunsWithThePickedFilesFolder) {
  // Breaks the link first, so that relinking has a missing file to find in the new folder.
  std::filesystem::remove(photo_path);
  const std::filesystem::path moved = f.write("moved/art/photo.svg", svg(300, 200));
  ASSERT_TRUE(relink_folder(k.app, moved.string()));
  // The command gets the folder of the picked file, not the file itself.
  EXPECT_EQ(runs_of(k, "links.relinkFolder").at(0).params, (Json{{"dir", moved.parent_path().string()}}));
  EXPECT_EQ(k.app.state.status, "Relinked 1");
  EXPECT_EQ(relink_folder(k.app, "photo.png"), Json(nullptr));
  // The line with the first run's parameters already emptied the log, so this shows that the bare
  // name added nothing.
  EXPECT_TRUE(runs_of(k, "links.relinkFolder").empty()) << "no folder, nothing run";
  at(50.0);
  // The first read after relinking may find the new file uncompared. The worker then finishes, and
  // the step at 51.0 is past the cache limit and shows the verdict.
  k.step(1);
  settle();
  at(51.0);
  k.step(1);
  EXPECT_EQ(k.find_all("OK").size(), 2u);
}

TEST_F(LinksPanel, LinkedStoriesAndAnEmptyList) {
  // The second entry has no "outOfDate" at all, which counts as up to date.
  kit::links::story_links() = parsed(R"([{"story": 12, "parent": 4, "outOfDate": true}, {"story": 13, "parent": 4}])");
  doc::NewDocument spec;
  spec.pages = 1;
  // The new, empty document becomes the active one, so the two files placed by the fixture are not
  // listed.
  k.app.session.add_document(engine::DocState(doc::make_document(spec)));
  at(30.0);
  k.step(2);
  EXPECT_TRUE(shown(k, "Linked Stories"));
  EXPECT_TRUE(shown(k, "Story 13 \u2190 story 4"));
  // The linked stories come from their own command and are shown even when the list of graphics is
  // empty.
  EXPECT_TRUE(shown(k, "No placed graphics."));
  EXPECT_FALSE(k.find("Relink to Folder\u2026")) << "no folder row without links";
  ASSERT_EQ(k.find_all("Update").size(), 1u) << "only the out-of-date story has Update";
  ASSERT_TRUE(k.click("Update"));
  // The id goes back as the number it came as, taken from the row whose button was clicked.
  EXPECT_EQ(runs_of(k, "story.updateLink").at(0).params, (Json{{"story", 12}}));
}

TEST(LinksBuilt, TheButtonsRunTheEngineCommands) {
  kit::PanelKit k;  // the program's registry
  k.open_swatch_document();
  k.body([&](ui::Area& a) { links_panel(k.app, a); });
  k.step(2);
  EXPECT_FALSE(shown(k, "not built yet"));
  EXPECT_TRUE(shown(k, "No placed graphics."));
  update_links(k.app, Json::object());
  // Checks merely that the message is not the one for an absent command; what the update itself
  // reports is left open.
  EXPECT_NE(k.app.state.status, "`links.update` is not built yet");
  const Outcome went = run_link_command(k.app, "links.goTo", Json{{"asset", 1}});
  ASSERT_FALSE(went);
  // The refusal has to come from the engine's own checks, which shows that the real command ran:
  // no graphic is placed, so asset 1 cannot be visited.
  EXPECT_EQ(went.error(), "invalid parameters for `links.goTo`: the graphic isn't placed");
}

TEST(DataMergeBuilt, TheMergeButtonRunsTheMerge) {
  kit::PanelKit k;  // the program's registry
  k.open_swatch_document();
  k.body([&](ui::Area& a) { datamerge::show(k.app, a); });
  k.step(2);
  EXPECT_FALSE(shown(k, "not built yet"));
  EXPECT_TRUE(shown(k, "Choose Select Data Source… to list the fields of a file."));
  for (const auto& [label, enabled] : {std::pair{"Select Data Source…", true}, std::pair{"Create Merged Document…", true}}) {
    SCOPED_TRACE(label);
    // Without this flag a missing button would pass, because the check on its enabled state would
    // simply not run.
    bool found = false;
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == label) {
        found = true;
        EXPECT_EQ(n.enabled, std::optional<bool>(enabled));
      }
    EXPECT_TRUE(found);
  }
  (void)k.take_runs();
  (void)k.click(std::string_view("Create Merged Document…"));
  // Gives the click two frames to take effect before the log is read.
  k.step(2);
  const auto ran = k.take_runs();
  // Exactly one run: a click must not trigger the merge twice.
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].id, "data.merge");
  // Without a source the engine's refusal reaches the status line.
  EXPECT_NE(k.app.state.status.find("select a data source or pass csv or rows"), std::string::npos)
      << k.app.state.status;
}

// [SECTION] Info and Preflight on the kit

TEST(InfoPanel, SelectionNumbersOrDocumentCountsAndTheRenderTime) {
  kit::PanelKit k;
  k.open_swatch_document();
  // The two rectangles span x from 10 to 300 and y from 20 to 90 together, which gives the
  // position 10, 20 and the size 290 by 70 expected below.
  const doc::ItemId a = k.rectangle({10, 20, 110, 70});
  const doc::ItemId b = k.rectangle({200, 20, 300, 90});
  k.select({a, b});
  // Has more decimals than the panel shows, so the expected "12.3" also checks the formatting.
  k.app.render_ms = 12.345;
  k.body([&](ui::Area& area) { info_panel(k.app, area); });
  k.step(2);
  // Expected values are formatted in the document's unit, so the test does not depend on which
  // unit that is.
  const geom::Unit u = units(k.app);
  const auto m = [&](double p) { return geom::format_measure(p, u); };
  const std::vector<std::string> lines = info_lines(k.app);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "X: " + m(10) + "   Y: " + m(20));
  EXPECT_EQ(lines[1], "W: " + m(290) + "   H: " + m(70));
  EXPECT_TRUE(lines[2].starts_with("Fill: ")) << lines[2];
  EXPECT_TRUE(shown(k, lines[0]));
  EXPECT_TRUE(shown(k, "Render 12.3 ms"));
  k.select({});
  const doc::Document& d = *k.app.session.active()->doc;
  // With nothing selected, one line of document counts replaces the three lines of numbers.
  EXPECT_EQ(info_lines(k.app), (std::vector<std::string>{fmt::format("{} pages \u00b7 {} stories \u00b7 {} items", d.page_count(),
                                                                     d.stories->size(), d.all_items().size())}));
  EXPECT_EQ(d.page_count(), 1u) << "a one-page document reads 1 pages";
}

TEST(InfoPanel, WithoutADocumentOnlyTheRenderLine) {
  kit::PanelKit k;
  // Without a document there is neither a selection nor anything to count, but the render line
  // still has its value.
  EXPECT_TRUE(info_lines(k.app).empty());
  EXPECT_EQ(render_line(k.app), "Render 0.0 ms");
}

TEST(PreflightPanel, AFindingSelectsItsItemAndShowsItsPage) {
  kit::PanelKit k;
  k.open_swatch_document();
  // 400 characters cannot fit a frame 40 wide and 14 high, so the check has to report it as
  // overset.
  const doc::ItemId frame = k.text_frame({20, 20, 60, 34}, std::string(400, 'x'));
  // Cleared so that the selection found at the end can come only from the click on the finding.
  k.select({});
  k.body([&](ui::Area& area) { preflight_panel(k.app, area); });
  k.step(2);
  // The same call as in the panel, with the same limit, so its findings match the rows on screen.
  const std::vector<Issue> issues = engine::cmd::preflight::check(k.app.session, k_min_ppi);
  const auto overset = std::ranges::find_if(issues, [](const Issue& i) { return i.kind == "overset"; });
  ASSERT_NE(overset, issues.end());
  EXPECT_TRUE(shown(k, summary(k.app, issues)));
  EXPECT_TRUE(summary(k.app, issues).starts_with("1 errors")) << summary(k.app, issues);
  (void)k.take_runs();
  k.app.canvas_rect = ui::Rect{{0, 0}, {800, 600}};
  k.app.view_mut()->fitted = true;
  ASSERT_FALSE(k.app.page_history());
  // The row publishes its full label, marker included, and is found by that text.
  ASSERT_TRUE(k.click(finding_label(*overset)));
  const std::vector<kit::Ran> set = runs_of(k, "selection.set");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].params, (Json{{"ids", Json::array({frame.value})}}));
  EXPECT_EQ(k.app.session.active()->selection.items, (std::vector<doc::ItemId>{frame}));
  ASSERT_TRUE(k.app.page_history()) << "the visit is recorded";
  // The history keeps the page's id, not its index, so it is compared with the id of page 0.
  EXPECT_EQ(k.app.page_history()->entries().back().page, k.app.session.active()->doc->page(0)->id.value);
  // A finding with a page and no item moves the view and keeps the selection; one with neither
  // does nothing.
  go_to_finding(k.app, Issue{"warning", "x", "m", std::nullopt, 0});
  go_to_finding(k.app, Issue{"warning", "x", "m", std::nullopt, std::nullopt});
  EXPECT_TRUE(runs_of(k, "selection.set").empty());
  // The frame is still selected after both calls, since neither finding names an item.
  EXPECT_EQ(k.app.session.active()->selection.items, (std::vector<doc::ItemId>{frame}));
}

TEST(PreflightPanel, WithoutADocumentTheDotIsGreen) {
  kit::PanelKit k;
  k.body([&](ui::Area& area) { preflight_panel(k.app, area); });
  k.step(2);
  // No document gives no findings, so the summary takes its branch for an empty list, and the
  // error count that colours the dot is 0.
  EXPECT_TRUE(shown(k, "No errors"));
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::links
