// The program on Xvfb: at two window sizes the Bookmarks and Articles panels opened from the Window
// menu show their empty hints, painted in the screenshot; Bookmarks' button clicked with xdotool
// makes a bookmark that the exported PDF's outline holds (qpdf), and Articles' does nothing
// without a selection.
// Page Transitions' kind and Liquid Layout's rule picked from their lists reach the engine, Liquid
// Layout's Auto-Fit changes the selected picture in one undo step, and the Tags panel tags a frame,
// loads and checks a DTD, and exports and imports XML through the engine's own family.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app-ui/panels/tests/display/window_menu.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Distinct colours in the rectangle `r` of the screenshot: more than one where text is painted.
std::size_t colours_in(const images::codec::Image& shot, const std::array<double, 4>& r) {
  std::vector<std::uint32_t> seen;
  const auto x0 = std::uint32_t(std::max(0.0, r[0])), y0 = std::uint32_t(std::max(0.0, r[1]));
  const auto x1 = std::min(shot.width, std::uint32_t(r[0] + r[2])), y1 = std::min(shot.height, std::uint32_t(r[1] + r[3]));
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* px = &shot.data[(std::size_t(y) * shot.width + x) * 4];
      const std::uint32_t c = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  return seen.size();
}

/// Opens the panel `id` from the Window menu at `path` unless its button shows, then checks its
/// empty hint lies in the window and is painted: the rectangle of its button `id`:new.
std::optional<std::array<double, 4>> open_empty(Program& p, std::string_view id, std::initializer_list<std::string_view> path,
                                                int w, int h) {
  if (!field(p.result("ui.inspect"), fmt::format("{}:new", id))) {
    EXPECT_TRUE(open_from_window_menu(p, path));
  }
  const std::optional<std::array<double, 4>> hint = stable_field(p, fmt::format("{}:empty", id), w, h);
  EXPECT_TRUE(hint) << "the panel did not open with its empty hint";
  if (!hint) return std::nullopt;
  EXPECT_LE((*hint)[0] + (*hint)[2], w);
  EXPECT_LE((*hint)[1] + (*hint)[3], h);
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("{}-{}.png", id, w)));
  EXPECT_TRUE(shot);
  if (shot) {
    EXPECT_GT(colours_in(*shot, *hint), 2u) << "the hint's text is painted";
  }
  return stable_field(p, fmt::format("{}:new", id), w, h);
}

/// The document's bookmarks once there are `count` of them; the last list seen.
Json bookmarks_when(Program& p, std::size_t count) {
  Json list;
  (void)eventually([&] {
    list = p.command("bookmark.list");
    return list.is_array() && list.size() == count;
  });
  return list;
}

TEST(InteractiveWindow, TheBookmarksPanelsButtonMakesABookmarkTheExportedOutlineHolds) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const std::optional<std::array<double, 4>> add = open_empty(p, "bookmarks", {"Interactive", "Bookmarks"}, w, h);
    ASSERT_TRUE(add);
    click_centre(p, *add);
    const Json marks = bookmarks_when(p, 1);
    ASSERT_EQ(marks.size(), 1u) << marks.dump();
    EXPECT_EQ(marks[0]["name"], "Bookmark 1");
    const Json shown = p.settled([](const Json& s) { return !field(s, "bookmarks:empty"); });
    EXPECT_FALSE(field(shown, "bookmarks:empty")) << "the list shows the bookmark in place of the hint";
    const std::filesystem::path pdf = p.tmp.path() / fmt::format("marks-{}.pdf", w);
    (void)p.command("file.exportPdf", Json{{"path", pdf.string()}});
    const Json read = Json::parse(run_text(fmt::format("qpdf --json=2 --json-key=outlines '{}' 2>/dev/null", pdf.string())),
                                  nullptr, false);
    ASSERT_TRUE(read.is_object() && read["outlines"].is_array()) << read.dump();
    ASSERT_EQ(read["outlines"].size(), 1u) << read.dump();
    EXPECT_EQ(read["outlines"][0]["title"], "Bookmark 1");
    EXPECT_EQ(read["outlines"][0]["destpageposfrom1"], marks[0]["page"].get<int>() + 1);
    // Empty again for the next size.
    (void)p.command("bookmark.delete", Json{{"index", 0}});
    ASSERT_EQ(bookmarks_when(p, 0).size(), 0u);
  }
}

TEST(InteractiveWindow, TheArticlesPanelShowsItsHintAndNeedsASelectionForANewArticle) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const std::optional<std::array<double, 4>> add = open_empty(p, "articles", {"Articles"}, w, h);
    ASSERT_TRUE(add);
    (void)p.request("command", Json{{"id", "nothing.here"}, {"params", Json::object()}});
    const Json before = p.settled([](const Json& s) { return s["status"] != ""; });
    click_centre(p, *add);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Json after = p.settled([&](const Json& s) { return s["status"] == before["status"]; });
    EXPECT_EQ(after["status"], before["status"]) << "nothing selected: the button runs nothing";
  }
}

/// The field `id` once shown and still inside a `w` × `h` window.
std::optional<std::array<double, 4>> shown_in(Program& p, const std::string& id, int w, int h) {
  const std::optional<std::array<double, 4>> at = stable_field(p, id, w, h);
  EXPECT_TRUE(at) << id << ": " << p.result("ui.inspect")["panelFields"].dump();
  return at;
}

/// Clicks the combo box `salt`, then its entry `index`; false when either is not shown.
bool pick(Program& p, const std::string& salt, int index, int w, int h) {
  const auto box = shown_in(p, salt, w, h);
  if (!box) return false;
  click_centre(p, *box);
  const auto entry = shown_in(p, fmt::format("{}:{}", salt, index), w, h);
  if (!entry) return false;
  (void)p.screenshot(fmt::format("{}-open-{}.png", salt, w));
  click_centre(p, *entry);
  return true;
}

/// Each page's transition style in the PDF at `path` as pypdf (Debian's python3-pypdf) reads it,
/// "" for none.
std::string transition_styles(const std::filesystem::path& path) {
  return run_text(fmt::format(
      "/usr/bin/python3 -c 'import sys, pypdf\n"
      "print(\",\".join(str(p[\"/Trans\"][\"/S\"]) if \"/Trans\" in p else \"\" for p in pypdf.PdfReader(sys.argv[1]).pages))' "
      "'{}' 2>&1",
      path.string()));
}

// The pick reaches the engine, which gives the spread in view the transition the exported file
// carries on that spread's page.
TEST(InteractiveWindow, TheTransitionsPanelSendsThePickedKindForTheSpreadInView) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    if (!field(p.result("ui.inspect"), "transition_kind")) {
      ASSERT_TRUE(open_from_window_menu(p, {"Interactive", "Page Transitions"}));
    }
    const auto before = read_png(p.screenshot(fmt::format("transitions-{}.png", w)));
    const auto box = shown_in(p, "transition_kind", w, h);
    ASSERT_TRUE(box && before);
    EXPECT_GT(colours_in(*before, *box), 2u) << "the closed box is painted";
    (void)p.request("command", Json{{"id", "nothing.here"}, {"params", Json::object()}});
    ASSERT_TRUE(pick(p, "transition_kind", 6, w, h));  // "Fade"
    Json set;
    (void)eventually([&] {
      set = p.command("page.transitions");
      return set.is_array() && set.size() == 1;
    });
    ASSERT_TRUE(set.is_array() && set.size() == 1) << set.dump();
    EXPECT_EQ(set[0]["kind"], "fade");
    EXPECT_FALSE(field(p.result("ui.inspect"), "transition_kind:6")) << "the list closed on the pick";
    const std::filesystem::path pdf = p.tmp.path() / fmt::format("transition-{}.pdf", w);
    (void)p.command("file.exportPdf", Json{{"path", pdf.string()}});
    // One page fades, the first of the spread in view; no other page has a transition.
    std::string styles = transition_styles(pdf);
    if (!styles.empty() && styles.back() == '\n') styles.pop_back();
    std::vector<std::string> shown;
    for (std::size_t at = 0;;) {
      const std::size_t comma = styles.find(',', at);
      shown.push_back(styles.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "/Fade"), 1) << styles;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), ""), std::ptrdiff_t(shown.size()) - 1) << styles;
    // None again for the next size.
    (void)p.command("page.transition", Json{{"all", true}});
  }
}

TEST(InteractiveWindow, TheLiquidPanelsAutoFitChangesTheSelectedPictureInOneStep) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  std::optional<std::uint64_t> picture;
  const Json inspected = p.command("document.inspect");
  for (const Json& spread : inspected["spreads"])
    for (const Json& item : spread["items"])
      if (!picture && item["kind"] == "<image>") picture = item["id"].get<std::uint64_t>();
  ASSERT_TRUE(picture) << "the sample has a picture";
  p.command("selection.set", Json{{"ids", Json::array({*picture})}});
  const int w = 1280, h = 800;
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(open_from_window_menu(p, {"Interactive", "Liquid Layout"}));
  const auto fit = shown_in(p, "check:Auto-Fit", w, h);
  ASSERT_TRUE(fit);
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.4", p.window, int((*fit)[0] + (*fit)[2] / 2),
                     int((*fit)[1] + (*fit)[3] / 2)));
  const auto on = read_png(p.screenshot("liquid-autofit-on.png"));
  const std::size_t steps = p.command("document.history")["undo"].size();
  click_centre(p, *fit);
  Json after;
  (void)eventually([&] { return (after = p.command("document.history"))["undo"].size() != steps; });
  EXPECT_EQ(after["undo"].size(), steps + 1) << "one step: " << after.dump();
  const auto off = read_png(p.screenshot("liquid-autofit-off.png"));
  ASSERT_TRUE(on && off);
  EXPECT_GT(pixels_changed_in(*on, *off, *fit), 10) << "the box repainted unchecked";
  p.command("edit.undo");
}

/// The bounds of the top-level items of spread 0 whose centre lies on its first page.
std::vector<std::array<double, 4>> first_page_items(Program& p) {
  const Json d = p.command("document.inspect");
  const Json& page = d["spreads"][0]["pages"][0]["bounds"];
  std::vector<std::array<double, 4>> out;
  for (const Json& item : d["spreads"][0]["items"]) {
    const Json& b = item["bounds"];
    const double cx = (b[0].get<double>() + b[2].get<double>()) / 2.0;
    if (cx >= page[0].get<double>() && cx < page[2].get<double>())
      out.push_back({b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()});
  }
  return out;
}

// A person picks the Scale rule in the Liquid Layout panel for the selection's page, then with the
// Page tool types a width half the page's into the control bar: the page's objects shrink with it,
// about the new page's centre.
TEST(InteractiveWindow, ThePanelsScaleRuleMakesThePagesObjectsFollowAResize) {
  Program p(R"({"language": "", "controlBar": true})");
  ASSERT_TRUE(started(p));
  const int w = 1280, h = 800;
  ASSERT_TRUE(p.resize(w, h));
  const Json d = p.command("document.inspect");
  const Json& page = d["spreads"][0]["pages"][0]["bounds"];
  const double width = page[2].get<double>() - page[0].get<double>();
  const double height = page[3].get<double>() - page[1].get<double>();
  const std::vector<std::array<double, 4>> before = first_page_items(p);
  ASSERT_FALSE(before.empty()) << "the sample has objects on its first page";
  std::optional<std::uint64_t> first;
  for (const Json& item : d["spreads"][0]["items"])
    if (!first && item["bounds"][0].get<double>() + item["bounds"][2].get<double>() < 2.0 * page[2].get<double>())
      first = item["id"].get<std::uint64_t>();
  ASSERT_TRUE(first);
  p.command("selection.set", Json{{"ids", Json::array({*first})}});
  ASSERT_TRUE(open_from_window_menu(p, {"Interactive", "Liquid Layout"}));
  const std::size_t steps = p.command("document.history")["undo"].size();
  ASSERT_TRUE(pick(p, "liquid_rule", 1, w, h));  // "Scale"
  Json history;
  (void)eventually([&] { return (history = p.command("document.history"))["undo"].size() != steps; });
  ASSERT_EQ(history["undo"].size(), steps + 1) << p.result("ui.inspect")["status"].dump();
  EXPECT_EQ(first_page_items(p), before) << "setting the rule moves nothing";
  p.command("selection.set", Json{{"ids", Json::array()}});
  p.command("tool.select", Json{{"tool", "page"}});
  const auto shown = [](const Json& i) { return field(i, "bar:cpw").has_value(); };
  const std::optional<std::array<double, 4>> wf = field(p.settled(shown), "bar:cpw");
  ASSERT_TRUE(wf) << "the bar's W is not in view";
  type_into(p, int((*wf)[0] + (*wf)[2] / 2), int((*wf)[1] + (*wf)[3] / 2), fmt::format("{}pt", width / 2));
  Json now;
  (void)eventually([&] {
    now = p.command("document.inspect");
    const Json& b = now["spreads"][0]["pages"][0]["bounds"];
    return std::abs(b[2].get<double>() - b[0].get<double>() - width / 2) < 1e-6;
  });
  const Json& resized = now["spreads"][0]["pages"][0]["bounds"];
  ASSERT_NEAR(resized[2].get<double>() - resized[0].get<double>(), width / 2, 1e-6)
      << p.result("ui.inspect")["status"].dump();
  const std::vector<std::array<double, 4>> after = first_page_items(p);
  ASSERT_EQ(after.size(), before.size());
  // Half the width and the same height: the smaller factor, a half, scales about the centres.
  constexpr double s = 0.5;
  const double ocx = page[0].get<double>() + width / 2, ocy = page[1].get<double>() + height / 2;
  const double ncx = (resized[0].get<double>() + resized[2].get<double>()) / 2;
  std::size_t scaled = 0;
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& b = before[k];
    const auto& a = after[k];
    if (b[2] - b[0] < 1e-9 || b[3] - b[1] < 1e-9) {
      EXPECT_EQ(a, b) << "a line without extent stays";
      continue;
    }
    ++scaled;
    EXPECT_NEAR(a[2] - a[0], (b[2] - b[0]) * s, 1e-6);
    EXPECT_NEAR(a[3] - a[1], (b[3] - b[1]) * s, 1e-6);
    EXPECT_NEAR((a[0] + a[2]) / 2, ncx + ((b[0] + b[2]) / 2 - ocx) * s, 1e-6);
    EXPECT_NEAR((a[1] + a[3]) / 2, ocy + ((b[1] + b[3]) / 2 - ocy) * s, 1e-6);
  }
  EXPECT_GT(scaled, 0u);
}

/// The document's pages as "document.inspect" lists them, spread by spread.
std::vector<Json> all_pages(Program& p) {
  std::vector<Json> out;
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& page : spread["pages"]) out.push_back(page);
  return out;
}

// Layout › Create Alternate Layout… opens the command's form; a width and a height typed into it
// and OK add a copy of every page at that size after the last.
TEST(InteractiveWindow, CreateAlternateLayoutFromTheLayoutMenuAddsResizedCopies) {
  Program p;
  ASSERT_TRUE(letter_in_points(p, 1280, 800)) << p.process.err();
  ASSERT_TRUE(p.command("layout.pages.insert", Json{{"count", 1}}).is_object());
  ASSERT_EQ(all_pages(p).size(), 2u);
  const Json r = open_from_menu(p, "Layout", "Create Alternate Layout\u2026");
  ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "cmd:layout.createAlternate");
  // Typed as a person types, field by field; the form's first field may hold the focus when it
  // opens, so the pictures are not compared (the pages made show what was read).
  for (const auto& [key, text] : {std::pair{"width", "300"}, std::pair{"height", "500"}}) {
    const auto at = stable_field(p, std::string("dialog:") + key, 1280, 800);
    ASSERT_TRUE(at) << key;
    click_centre(p, *at);
    xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'", p.window, text));
    const Json typed = p.settled([&](const Json& s) { return dialog_field(s, key) == text; });
    ASSERT_EQ(dialog_field(typed, key), text) << typed["dialog"].dump();
  }
  click_ok(p, r);
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];
  const std::vector<Json> pages = all_pages(p);
  ASSERT_EQ(pages.size(), 4u) << closed["status"];
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Json& b = pages[k]["bounds"];
    EXPECT_DOUBLE_EQ(b[2].get<double>() - b[0].get<double>(), k < 2 ? 612.0 : 300.0);
    EXPECT_DOUBLE_EQ(b[3].get<double>() - b[1].get<double>(), k < 2 ? 792.0 : 500.0);
  }
}

/// The status line once `done` holds for it; the last one seen.
std::string status_when(Program& p, const std::function<bool(const std::string&)>& done) {
  std::string status;
  (void)eventually([&] {
    status = p.result("ui.inspect")["status"].get<std::string>();
    return done(status);
  });
  return status;
}

/// The first tagged element's text in "xml.structure" once `done` holds for it; the last one seen.
std::string structure_text_when(Program& p, const std::function<bool(const std::string&)>& done) {
  std::string seen;
  (void)eventually([&] {
    const Json s = p.command("xml.structure");
    if (s.is_object() && !s["elements"].empty() && s["elements"][0]["text"].is_string())
      seen = s["elements"][0]["text"].get<std::string>();
    return done(seen);
  });
  return seen;
}

// The Tags panel on the engine's own family: a frame tagged from its tag row, Export XML writing
// a file xmllint reads, Load DTD refusing a DTD the reader refuses (saying why) and then keeping
// one, Validate, and Import XML refusing text that is not well-formed (saying why, changing
// nothing) and then placing the file's text into the tagged frame.
TEST(InteractiveWindow, TheTagsPanelTagsAFrameAndExportsAndImportsXml) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / fmt::format("tags-window-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path exported = folder / "out.xml", bad_dtd = folder / "bad.dtd", dtd = folder / "good.dtd",
                 bad_xml = folder / "bad.xml", in_xml = folder / "in.xml";
  std::ofstream(bad_dtd) << "<!ENTITY x 'y'>";
  std::ofstream(dtd) << "<!ELEMENT Root (story*)><!ELEMENT story (#PCDATA)>";
  std::ofstream(bad_xml) << "<Root><story>x</b></Root>";
  std::ofstream(in_xml) << "<Root><story>  From the file  </story></Root>";
  Program p(R"({"language": ""})", answering_in_turn(folder / "zenity", {exported, bad_dtd, dtd, bad_xml, in_xml}));
  ASSERT_TRUE(started(p));
  constexpr int w = 1280, h = 800;
  ASSERT_TRUE(p.resize(w, h));
  std::uint64_t frame = 0;
  const Json inspected = p.command("document.inspect");
  for (const Json& spread : inspected["spreads"])
    for (const Json& item : spread["items"])
      if (frame == 0 && item.contains("story")) frame = item["id"].get<std::uint64_t>();
  ASSERT_NE(frame, 0u) << "the sample has a text frame";
  (void)p.command("selection.set", Json{{"ids", Json::array({frame})}});
  (void)p.command("xml.newTag", Json{{"name", "story"}});
  ASSERT_TRUE(open_from_window_menu(p, {"Utilities", "Tags"}));
  const auto click = [&](const std::string& id) {
    const std::optional<std::array<double, 4>> at = stable_field(p, id, w, h);
    ASSERT_TRUE(at) << id;
    click_centre(p, *at);
  };
  click("tag:story");
  const std::string before = structure_text_when(p, [](const std::string& t) { return !t.empty(); });
  ASSERT_FALSE(before.empty()) << "the tag row tagged the selected frame";
  (void)p.screenshot("tags-tagged.png");

  click("button:Export XML\u2026");
  (void)eventually([&] { return fs::exists(exported); });
  ASSERT_TRUE(fs::exists(exported));
  EXPECT_EQ(run_text(fmt::format("xmllint --noout '{}' 2>&1; echo $?", exported.string())), "0\n");
  std::ifstream in(exported);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(written.find("<story>"), std::string::npos) << written;

  click("button:Load DTD\u2026");
  EXPECT_NE(status_when(p, [](const std::string& s) { return s.find("no element declarations") != std::string::npos; })
                .find("no element declarations"),
            std::string::npos);
  EXPECT_EQ(p.command("xml.tags")["dtd"], false) << "a refused DTD changes nothing";
  click("button:Load DTD\u2026");
  (void)eventually([&] { return p.command("xml.tags")["dtd"] == true; });
  EXPECT_EQ(p.command("xml.tags")["dtd"], true);
  click("button:Validate");
  (void)p.screenshot("tags-validated.png");
  EXPECT_EQ(p.command("xml.validate")["valid"], true);

  click("button:Import XML\u2026");
  EXPECT_NE(status_when(p, [](const std::string& s) { return s.find("not well-formed XML") != std::string::npos; })
                .find("not well-formed XML"),
            std::string::npos);
  EXPECT_EQ(structure_text_when(p, [&](const std::string& t) { return t == before; }), before) << "text that is not well-formed changes nothing";
  click("button:Import XML\u2026");
  EXPECT_EQ(structure_text_when(p, [](const std::string& t) { return t == "From the file"; }), "From the file");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vt::app_ui
