// The Pages panel's pure parts as tables (options and their JSON, the height split, parent rows,
// tile lines, labels, drops, the menu rules, Edit Page Size), the presets against the system's
// paper table, and the panel drawn over a real session: a drag reorders pages in one command and
// one undo step, a parent dropped on a page applies it, a click goes to the page, the footer's
// button inserts a page, and the Panel Options dialog writes the interface state.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/pages_panel_options.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/pages/menus.h"
#include "app-ui/panels/pages/options.h"
#include "app-ui/panels/pages/panel.h"
#include "app-ui/panels/pages/thumbs.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::pages {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

// [SECTION] Options

TEST(PagesOptions, KeysLabelsAndReading) {
  // Each key has to lead back to the value it came from, since the stored state keeps the key and
  // a one-way spelling would be refused on the next read.
  for (const IconSize v : k_icon_sizes) EXPECT_EQ(icon_size_from_key(key(v)), v) << key(v);
  for (const PanelResize v : k_resizes) EXPECT_EQ(resize_from_key(key(v)), v) << key(v);
  EXPECT_EQ(label(IconSize::extra_large), "Extra Large");
  EXPECT_EQ(label(PanelResize::pages_fixed), "Pages Fixed");
  EXPECT_FALSE(icon_size_from_key("Jumbo")) << "keys are case-sensitive";
  EXPECT_FALSE(resize_from_key("parentsfixed"));

  // The expected results for the table below. Only the fields a case sets are changed, so the
  // comparison also proves that fields absent from the text keep their defaults.
  Options jumbo;
  jumbo.page_size = IconSize::jumbo;
  Options small_no_thumbs;
  small_no_thumbs.page_size = IconSize::small;
  small_no_thumbs.page_thumbnails = false;
  Options large;
  large.page_size = IconSize::large;
  // Read as the program does: ui.json's reader keeps the value, the panel types it.
  const auto stored = [](const std::string& text) -> std::expected<Options, std::string> {
    // The text is wrapped as the value of "pagesPanel" in a whole preferences object. A failure
    // here and a failure in read_options both end as an error string, so a case need not say which
    // step refused it.
    auto read = state::read_preferences(R"({"pagesPanel": )" + text + "}");
    if (!read) return std::unexpected(read.error().message);
    return read_options(read->state.pages_panel.json.value());
  };
  // An empty `read` means that the text has to be refused.
  struct Case {
    const char* text;
    std::optional<Options> read;
  };
  // Objects ignore unknown keys, and of a repeated key the last one counts. Arrays fill the
  // options by position: two entries set the page size and its thumbnails and leave the rest at
  // default, seven are accepted and an eighth is refused. Values are not coerced, so 1 is no
  // boolean, and "pagesfixed" fails on its case alone.
  const Case cases[] = {
      {"{}", Options{}},
      {R"({"pageSize": "jumbo", "colour": 1})", jumbo},
      {R"(["small", false])", small_no_thumbs},
      {R"(["medium", true, "small", true, true, false, "parentsFixed"])", Options{}},
      {R"(["medium", true, "small", true, true, false, "parentsFixed", 1])", std::nullopt},
      {R"({"pageSize": "huge"})", std::nullopt},
      {R"({"pageThumbnails": 1})", std::nullopt},
      {R"({"resize": "pagesfixed"})", std::nullopt},
      {R"({"pageSize": "small", "pageSize": "large"})", large},
      {"5", std::nullopt},
  };
  for (const Case& c : cases) {
    // Success is compared before the value, so that an unexpected refusal prints its error text,
    // and the values are dereferenced only when both sides have one.
    const auto read = stored(c.text);
    EXPECT_EQ(read.has_value(), c.read.has_value()) << c.text << (read ? "" : " " + read.error());
    if (read && c.read) {
      EXPECT_EQ(*read, *c.read) << c.text;
    }
  }
  // Through the reader only a part of the message is looked for, while the direct call below pins
  // the whole text.
  EXPECT_NE(stored("5").error().find("invalid type: integer `5`, expected struct PanelOptions"), std::string::npos)
      << stored("5").error();
  EXPECT_EQ(read_options(Json(5)).error(), "invalid type: integer `5`, expected struct PanelOptions");
  // A stored value the panel cannot type leaves the file as read and the panel on its defaults.
  VellumtroveApp app(engine::command_registry(), engine::program_seams(), Services{});
  // "huge" is a valid JSON string, so it can be stored. It fails only when the panel gives it a
  // type, and current_options then returns the defaults instead of an error.
  app.state.pages_panel.json = state::StoredJson(Json{{"pageSize", "huge"}});
  EXPECT_EQ(current_options(app), Options{});
  // The object form round-trips.
  Options all{IconSize::large, false, IconSize::jumbo, false, false, true, PanelResize::proportional};
  // The values differ from the defaults, so a field lost on either side of the trip would come
  // back as its default and break the equality.
  EXPECT_EQ(read_options(options_json(all)), all);
  // Fields at their default are written too: the object has its seven entries even for an
  // untouched Options.
  EXPECT_EQ(options_json(Options{}).size(), 7u);
}

TEST(PagesOptions, DialogFieldsWrittenBack) {
  // The booleans are all true because a missing one reads as false, so a flag lost between the two
  // calls would show.
  Options old{IconSize::large, true, IconSize::small, true, true, true, PanelResize::pages_fixed};
  EXPECT_EQ(options_from_fields(dialog_fields(old), old), old);
  // The second argument is the fallback for sizes and the resize mode only. Booleans and the
  // layout have none: "yes" turns page_thumbnails off and "PagesOnTop" turns pages_on_top off,
  // although both are true in `old`.
  const Options back = options_from_fields(Json{{"pageSize", "huge"},
                                                {"pageThumbnails", "yes"},
                                                {"parentSize", "jumbo"},
                                                {"parentThumbnails", true},
                                                {"layout", "PagesOnTop"},
                                                {"resize", "?"}},
                                           old);
  EXPECT_EQ(back.page_size, IconSize::large) << "an unknown size keeps the old one";
  EXPECT_FALSE(back.page_thumbnails) << "only JSON true is true";
  EXPECT_EQ(back.parent_size, IconSize::jumbo);
  EXPECT_TRUE(back.parent_thumbnails);
  EXPECT_FALSE(back.parents_vertical) << "missing is false";
  EXPECT_FALSE(back.pages_on_top) << "the layout differs only in case";
  EXPECT_EQ(back.resize, PanelResize::pages_fixed);
}

// [SECTION] Height split

TEST(PagesSplit, ModesBoundsAndUnboundedHeights) {
  // The first five fields are the arguments of height_split and the last three the expected
  // result, in which the two panes always add up to the total.
  struct Case {
    float available, content, row;
    PanelResize resize;
    std::optional<std::array<float, 2>> stored;
    float total, parents, pages;
  };
  const float inf = INFINITY;
  // The total is the available height less 28 for the footer and 9 for the splitter: 500 gives
  // 463. At 100 that would leave 63, yet 123 is expected, so a small panel gets a total larger
  // than its body. There the parents pane would want 130.5 but stops at 123 - 58 = 65. When the
  // panel grows by 100, parents_fixed gives the gain to the pages (263 to 363), pages_fixed gives
  // it to the parents (100 to 200), and proportional scales 100 by 463 / 363. The rows at 3999 and
  // 4000 pin the limit itself: 3962 just below it, 443 from it on.
  const Case cases[] = {
      // Never dragged: min(content, 130.5).
      {500, 300, 29, PanelResize::parents_fixed, std::nullopt, 463, 130.5f, 332.5f},
      {500, 58, 29, PanelResize::parents_fixed, std::nullopt, 463, 58, 405},
      // The three modes after the panel grew from a total of 363 to 463.
      {500, 300, 29, PanelResize::parents_fixed, std::array{100.0f, 363.0f}, 463, 100, 363},
      {500, 300, 29, PanelResize::pages_fixed, std::array{100.0f, 363.0f}, 463, 200, 263},
      {500, 300, 29, PanelResize::proportional, std::array{100.0f, 363.0f}, 463, 100.0f * 463 / 363, 463 - 100.0f * 463 / 363},
      // Never past the content, nor past T - 58; never below min(R, C, Pmax).
      {500, 150, 29, PanelResize::parents_fixed, std::array{400.0f, 463.0f}, 463, 150, 313},
      {500, 900, 29, PanelResize::parents_fixed, std::array{440.0f, 463.0f}, 463, 405, 58},
      {500, 900, 29, PanelResize::parents_fixed, std::array{1.0f, 463.0f}, 463, 29, 434},
      // Small and unbounded panels.
      {100, 300, 29, PanelResize::parents_fixed, std::nullopt, 123, 65, 58},
      {4000, 300, 29, PanelResize::parents_fixed, std::nullopt, 443, 130.5f, 312.5f},
      {3999, 300, 29, PanelResize::parents_fixed, std::nullopt, 3962, 130.5f, 3831.5f},
      {inf, 300, 29, PanelResize::parents_fixed, std::nullopt, 443, 130.5f, 312.5f},
      {NAN, 300, 29, PanelResize::parents_fixed, std::nullopt, 443, 130.5f, 312.5f},
      // A stored total of 0 divides by 1; a stored height that is not finite takes the least.
      {500, 900, 29, PanelResize::proportional, std::array{1.0f, 0.0f}, 463, 405, 58},
      {500, 900, 29, PanelResize::parents_fixed, std::array{NAN, 463.0f}, 463, 29, 434},
  };
  for (const Case& c : cases) {
    const Split s = height_split(c.available, c.content, c.row, c.resize, c.stored);
    // The trace names the inputs of the row under test, and has to stand before the checks to be
    // attached to their failures.
    SCOPED_TRACE(testing::Message() << c.available << " " << c.content << " " << int(c.resize));
    EXPECT_FLOAT_EQ(s.total, c.total);
    EXPECT_FLOAT_EQ(s.parents, c.parents);
    EXPECT_FLOAT_EQ(s.pages, c.pages);
  }
}

// [SECTION] Parent rows, tiles and labels

doc::Spread spread_of(std::vector<std::array<double, 3>> pages) {
  // Only the position and size of each page are filled in; everything else in the spread stays as
  // default-constructed.
  doc::Spread s;
  for (const auto& [x, w, h] : pages) {
    doc::Page p;
    p.x = x;
    p.width = w;
    p.height = h;
    s.pages.push_back(p);
  }
  return s;
}

TEST(PagesParentRows, BoxesFromBoundsOrEqualBoxes) {
  // Both pages are 400 high, so x and width are divided by 400: 300 / 400 = 0.75 for each width
  // and for the second page's x, and 600 / 400 = 1.5 for the whole row. The aspect of 0.5 must not
  // show up here, as it serves only the fallback.
  const ParentRow two = ParentRow::make(0, spread_of({{0, 300, 400}, {300, 300, 400}}), 0.5);
  EXPECT_EQ(two.pages, (std::vector<std::array<double, 2>>{{0, 0.75}, {0.75, 0.75}}));
  EXPECT_DOUBLE_EQ(two.width, 1.5);
  // Zero height, no pages and an infinite page fall back to equal boxes of the default aspect.
  for (const doc::Spread& s : {spread_of({{0, 300, 0}, {300, 300, 0}}), spread_of({}), spread_of({{0, INFINITY, 10}})}) {
    const ParentRow r = ParentRow::make(2, s, 0.5);
    // A spread without pages still gets one box, so a row always has something to draw.
    const std::size_t n = std::max<std::size_t>(s.pages.size(), 1);
    ASSERT_EQ(r.pages.size(), n);
    // Box i starts at 0.5 × i and is 0.5 wide, so two pages fill 0 to 1 without a gap. The index
    // given to make() survives the fallback, as the check after the width shows.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(r.pages[i], (std::array{0.5 * double(i), 0.5}));
    EXPECT_DOUBLE_EQ(r.width, 0.5 * double(n));
    EXPECT_EQ(r.parent->index, 2u);
  }
  const ParentRow none = ParentRow::none(0.75);
  EXPECT_EQ(none.label, "[None]");
  EXPECT_FALSE(none.parent);
  EXPECT_FALSE(none.prefix);
}

TEST(PagesParentRows, TileLines) {
  // Tiles of max(width × (R − 5) + 16, 44) + 6 in the width less 4: at R = 29 a width 1 tile takes
  // 50, width 2 takes 70.
  std::vector<ParentRow> rows(3, ParentRow::none(1.0));
  // At width 1 the formula gives 1 × 24 + 16 = 40, so the floor of 44 applies, and with the gap of
  // 6 each tile takes 50. The last tile's gap counts as well: one point less and the third tile
  // wraps.
  EXPECT_EQ(tile_lines(rows, 29, 154), 1u) << "3 × 50 = 150 fits in 150";
  EXPECT_EQ(tile_lines(rows, 29, 153), 2u);
  EXPECT_EQ(tile_lines(rows, 29, 10), 3u) << "a tile wider than the line still takes a line of its own";
  EXPECT_EQ(tile_lines({}, 29, 100), 1u);
  // Now 2 × 24 + 16 = 64 is above the floor, while a width of 0.1 gives 18.4 and is raised to 44.
  // tile_width leaves out the gap of 6, which only the wrapping adds.
  rows[0].width = 2.0;
  EXPECT_FLOAT_EQ(tile_width(rows[0], 29), 64);
  EXPECT_FLOAT_EQ(tile_width(ParentRow::none(0.1), 29), 44);
  // Of 142 points 138 are usable: 70 + 50 fits, a further 50 does not, so there are two lines of
  // 46 each. In the vertical layout every row takes 29 and nothing wraps.
  EXPECT_FLOAT_EQ(parents_content(rows, 29, false, 142), 2 * 46.0f);
  EXPECT_FLOAT_EQ(parents_content(rows, 29, true, 142), 3 * 29.0f);
}

TEST(PagesLabels, CombinedWhenAPageIsNarrowerThanItsLabel) {
  // A fixed advance of 6 points a character: "10" is 12 wide and needs a page of 18.
  const auto measure = [](std::string_view s) { return 6.0f * float(s.size()); };
  const std::vector<std::string> labels{"10", "11"};
  // Label widths are passed in as numbers, so the rule can be tested without a font.
  const std::vector<float> label_widths{measure(labels[0]), measure(labels[1])};
  // The comparison is strict: a page of exactly 12 + 6 = 18 still has room for its own label, and
  // 17.9 does not. One narrow page is enough to combine the labels of the whole spread.
  EXPECT_FALSE(combined_label(std::vector<float>{18, 18}, label_widths));
  EXPECT_TRUE(combined_label(std::vector<float>{18, 17.9f}, label_widths));
  EXPECT_TRUE(combined_label(std::vector<float>{40}, std::vector<float>{1})) << "one page: one label";
  EXPECT_EQ(spread_label(labels), "10\u201311");
  EXPECT_EQ(spread_label(std::vector<std::string>{"iv"}), "iv");
}

// [SECTION] Drops and menus

TEST(PagesDrops, CommandTable) {
  // `page` is read only for a page drag and `parent` only for a parent drag. A parent drag without
  // an id stands for "[None]".
  const PageDrag page3{PageDrag::Kind::page, 3, {}};
  const PageDrag none{PageDrag::Kind::parent, 0, std::nullopt};
  const PageDrag parent{PageDrag::Kind::parent, 0, doc::SpreadId{42}};
  // The first number is the spread's index, the second its page count. The count decides whether
  // Alt can duplicate.
  const DraggedSpread alone{2, 1}, pair{2, 2};
  struct Case {
    PageDrag drag;
    std::size_t target;
    bool alt;
    std::optional<DraggedSpread> from;
    std::optional<Command> want;
  };
  // A page dropped on itself does nothing, unless Alt is held and its spread has one page: then
  // the spread is duplicated there. Alt falls back to a plain move when the spread has two pages
  // or is not known. A parent drag ignores Alt, and "[None]" becomes an explicit null parent, not
  // an absent key.
  const Case cases[] = {
      {page3, 3, false, alone, std::nullopt},
      {page3, 5, false, alone, Command{"layout.pages.move", Json{{"from", 3}, {"to", 5}}}},
      {page3, 5, true, alone, Command{"layout.pages.duplicateSpread", Json{{"spread", 2}, {"to", 5}}}},
      {page3, 5, true, pair, Command{"layout.pages.move", Json{{"from", 3}, {"to", 5}}}},
      {page3, 3, true, alone, Command{"layout.pages.duplicateSpread", Json{{"spread", 2}, {"to", 3}}}},
      {page3, 5, true, std::nullopt, Command{"layout.pages.move", Json{{"from", 3}, {"to", 5}}}},
      {none, 1, false, std::nullopt, Command{"layout.pages.applyParent", Json{{"pages", {1}}, {"parent", nullptr}}}},
      {parent, 1, true, std::nullopt, Command{"layout.pages.applyParent", Json{{"pages", {1}}, {"parent", 42}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_on_page(c.drag, c.target, c.alt, c.from), c.want) << c.target << c.alt;
  // The New Page button duplicates without Alt and also takes a spread of two pages, unlike a drop
  // on a page. It needs to know the spread, so without one nothing runs.
  EXPECT_EQ(drop_on_new_page(page3, pair), (Command{"layout.pages.duplicateSpread", Json{{"spread", 2}, {"atEnd", true}}}));
  EXPECT_EQ(drop_on_new_page(parent, pair), std::nullopt);
  EXPECT_EQ(drop_on_new_page(page3, std::nullopt), std::nullopt);
}

TEST(PagesMenus, ConditionalEntriesAndPageIndexes) {
  // Each flag follows one argument: raising the second from 1 to 2 turns on only the first flag,
  // and raising the first from 0 to 1 only the second.
  EXPECT_EQ(page_menu_shown(0, 1), (PageMenuShown{false, false}));
  EXPECT_EQ(page_menu_shown(0, 2), (PageMenuShown{true, false}));
  EXPECT_EQ(page_menu_shown(1, 1), (PageMenuShown{false, true}));
  // The page sent is one above the index given (4 becomes 5) and the spread one below (2 becomes
  // 1). The drop commands above send page indexes unchanged, so the two kinds of number must not
  // be mixed.
  EXPECT_EQ(add_to_previous(4, 2), (Command{"layout.pages.toSpread", Json{{"page", 5}, {"spread", 1}}}));
}

// The result refers into what page_size_presets() returns, so that storage has to outlive the
// call.
const PageSizePreset& preset(std::string_view name) {
  for (const PageSizePreset& p : page_size_presets())
    if (p.name == name) return p;
  // An unknown name ends the calling test with an exception instead of comparing against some
  // other preset.
  throw std::runtime_error("no preset");
}

TEST(PagesMenus, EditPageSizeKeepsTheOrientation) {
  EXPECT_EQ(page_size_presets().size(), 14u);
  // The last two arguments are the page's present size and only decide the orientation. 842 × 595
  // is wider than high, so the preset's sides are swapped; index 2 is sent as page 3.
  EXPECT_EQ(page_size_command(preset("A4"), 2, 842, 595),
            (Command{"layout.pageSize", Json{{"pages", {3}}, {"width", 841.89}, {"height", 595.276}}}));
  EXPECT_EQ(page_size_command(preset("A4"), 0, 595, 842),
            (Command{"layout.pageSize", Json{{"pages", {1}}, {"width", 595.276}, {"height", 841.89}}}));
  EXPECT_EQ(page_size_command(preset("Letter"), 0, 500, 500),
            (Command{"layout.pageSize", Json{{"pages", {1}}, {"width", 612}, {"height", 792}}}))
      << "a square page counts as upright";
}

TEST(PagesMenus, PresetsMatchThePaperTable) {
  // Pairs of a preset's name and the name paperconf knows the paper by.
  const std::pair<std::string_view, const char*> papers[] = {
      {"A0", "a0"}, {"A1", "a1"}, {"A2", "a2"}, {"A3", "a3"},   {"A4", "a4"},        {"A5", "a5"},
      {"A6", "a6"}, {"B5", "b5"}, {"Letter", "letter"}, {"Legal", "legal"}, {"Tabloid", "tabloid"}};
  for (const auto& [name, paper] : papers) {
    // pclose is the deleter, so the pipe is closed even when an assertion below returns early.
    // popen starts a shell and can succeed without the tool being installed; the count of numbers
    // read is what catches that.
    std::unique_ptr<FILE, int (*)(FILE*)> out(popen(fmt::format("paperconf -p {} -s", paper).c_str(), "r"), pclose);
    ASSERT_TRUE(out);
    double w = 0, h = 0;
    ASSERT_EQ(std::fscanf(out.get(), "%lf %lf", &w, &h), 2) << "paperconf (libpaper-utils) answers for " << paper;
    // The printed sizes are rounded decimals, hence a tolerance and not equality.
    EXPECT_NEAR(preset(name).width, w, 0.01) << name;
    EXPECT_NEAR(preset(name).height, h, 0.01) << name;
  }
}

// [SECTION] The panel over a real session

/// Letter, four single-page spreads, the current page 0; the panel in a 300 × 560 area.
struct Panel {
  // Members are built in this order: `app` refers into `f` and so has to follow it.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  ui::FakeTextures store;
  Thumbs thumbs{page_renderer()};
  std::vector<std::size_t> went;

  Panel() {
    app.state.language = "en";
    // Both seams are replaced: the current page is fixed, and page changes are only recorded in
    // `went`. The second lambda holds `this`, so a Panel must stay where it was built.
    app.seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(0); };
    app.seams.go_to_page = [this](VellumtroveApp&, std::size_t page) { went.push_back(page); };
    // These are EXPECT checks because the ASSERT macros return from the function, which a
    // constructor does not allow. A failed setup therefore does not stop the test.
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"pages", 4}, {"facingPages", false}}));
    EXPECT_TRUE(app.run("layout.parents.new", Json{{"prefix", "B"}}));
    h.tk.set_textures(&store);
  }
  // The thumbnails are released while the texture store and the toolkit still exist, since the
  // destructor's body runs before any member is destroyed.
  ~Panel() { thumbs.release_all(); }
  const doc::Document& doc() const { return *app.session.active()->doc; }
  // Ids in document order, spread by spread, so a move shows as a changed sequence.
  std::vector<std::uint64_t> page_ids() const {
    std::vector<std::uint64_t> out;
    for (const auto& s : *doc().spreads)
      for (const doc::Page& p : s->pages) out.push_back(p.id.value);
    return out;
  }
  // The child window and the area have the same origin and size, so the points the tests aim at
  // are the ones the panel draws to.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ImGui::BeginChild("pages", {300, 560});
      ui::Area area{h.tk, {{0, 0}, {300, 560}}};
      show(app, area, thumbs);
      ImGui::EndChild();
    });
  }
  // Looks up the rectangle the panel published for `id` while drawing. It is empty when that id
  // was not drawn, and out of date once a command changes the layout, which is why the tests draw
  // a frame before asking again.
  std::optional<ui::Rect> shown(std::string_view id) {
    if (const auto* list = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& s : *list)
        if (s.id == id) return s.rect;
    return std::nullopt;
  }
  static ui::Vec2 middle(const ui::Rect& r) { return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}; }
  // The pointer hovers, presses, then moves in eight equal steps, a frame each: over 80 points it
  // advances 10 at a time. The eighth step lands exactly on `to`, so the target is already under
  // the pointer when the button is released. The frame after that draws the result of the drop.
  void drag(ui::Vec2 from, ui::Vec2 to) {
    frame({move_to(from)});
    frame({press(from)});
    for (int step = 1; step <= 8; ++step)
      frame({move_to({from.x + (to.x - from.x) * step / 8.0f, from.y + (to.y - from.y) * step / 8.0f})});
    frame({release(to)});
    frame();
  }
  // Press and release come in separate frames at the same point, so the panel sees a click and no
  // movement.
  void click(ui::Vec2 p) {
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
};

TEST(PagesPanel, DragMovesAPageInOneUndoStep) {
  Panel p;
  p.frame();
  p.frame();
  const auto before = p.page_ids();
  const auto third = p.shown("page:2"), first = p.shown("page:0");
  ASSERT_TRUE(third && first);
  EXPECT_GT(third->min.y, first->max.y) << "spreads stand one under the other";
  EXPECT_GT(p.thumbs.entries(), 0u) << "visible pages asked for thumbnails";
  // Setting up the panel already logged commands, so the count is taken here and the checks
  // compare against it. Exactly one more means the drop ran once and not on every frame of the
  // drag.
  const std::size_t commands = p.app.session.command_log.size();
  p.drag(Panel::middle(*third), Panel::middle(*first));
  ASSERT_EQ(p.app.session.command_log.size(), commands + 1);
  EXPECT_EQ(p.app.session.command_log.back().id, "layout.pages.move");
  // Page 2 takes index 0 and the pages before it move down by one, while page 3 stays.
  EXPECT_EQ(p.page_ids(), (std::vector{before[2], before[0], before[1], before[3]}));
  EXPECT_TRUE(p.went.empty()) << "a drag is no click";
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.page_ids(), before);
  // A drag onto itself runs nothing.
  p.frame();
  const auto again = p.shown("page:1");
  // One point of movement ends over the same page. The log stands at the move plus the undo, which
  // is logged too.
  p.drag(Panel::middle(*again), {Panel::middle(*again).x + 1, Panel::middle(*again).y + 1});
  EXPECT_EQ(p.app.session.command_log.size(), commands + 2) << "only the undo ran since";
}

TEST(PagesPanel, ParentDropClickAndNewPage) {
  Panel p;
  p.frame();
  p.frame();
  // Parent tiles are published under their spread's id, and the row without a parent as
  // "parent:none".
  const auto parent = p.shown(fmt::format("parent:{}", (*p.doc().parents).back()->id.value));
  const auto page1 = p.shown("page:1");
  ASSERT_TRUE(parent && page1);
  p.drag(Panel::middle(*parent), Panel::middle(*page1));
  EXPECT_EQ(p.app.session.command_log.back().id, "layout.pages.applyParent");
  EXPECT_EQ(p.doc().page(1)->parent, (*p.doc().parents).back()->id);
  // "[None]" clears it.
  p.frame();
  p.drag(Panel::middle(*p.shown("parent:none")), Panel::middle(*p.shown("page:1")));
  EXPECT_FALSE(p.doc().page(1)->parent);
  // A click goes to the page.
  p.frame();
  p.click(Panel::middle(*p.shown("page:3")));
  // `went` holds every page change since the panel was built, so this also shows that the two
  // drags before it did not count as clicks.
  EXPECT_EQ(p.went, std::vector<std::size_t>{3});
  // The plus button inserts one page after the current one.
  const std::size_t pages = p.doc().page_count();
  p.frame();
  p.click(Panel::middle(*p.shown("button:newPage")));
  EXPECT_EQ(p.doc().page_count(), pages + 1);
  EXPECT_EQ(p.app.session.command_log.back().id, "layout.pages.insert");
}

TEST(PagesPanel, RegistersItsBodyAndItsThreeLineMenuEntries) {
  // The table starts empty, so the checks after add_body show that this one call registers both
  // the body and the menu entries.
  dock::BodyTable table;
  EXPECT_FALSE(table.built("pages"));
  EXPECT_EQ(table.menu_of("pages"), nullptr);
  add_body(table);
  EXPECT_TRUE(table.built("pages"));
  EXPECT_NE(table.menu_of("pages"), nullptr);
  EXPECT_EQ(table.menu_of("layers"), nullptr) << "only the Pages panel has entries of its own";
  // set_menu refuses a name without a registered body and does not add it.
  EXPECT_FALSE(table.set_menu("no such panel", [](AppCore&, ui::Area&) {}));
}

TEST(PagesPanel, PanelOptionsConfirmWritesTheState) {
  Panel p;
  dialogs::pages_panel::open_options(p.app);
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->id, k_dialog_id);
  EXPECT_EQ(p.app.dialog->fields["layout"], "parentsOnTop");
  // The dialog is copied and then removed from the app, so the edits go into the copy, and the
  // later check shows that confirming leaves no dialog open.
  Dialog d = *p.app.dialog;
  p.app.dialog.reset();
  d.fields["pageSize"] = "jumbo";
  d.fields["layout"] = "pagesOnTop";
  ASSERT_TRUE(dialogs::confirm_dialog(p.app, d));
  EXPECT_FALSE(p.app.dialog);
  const Options now = current_options(p.app);
  EXPECT_EQ(now.page_size, IconSize::jumbo);
  EXPECT_TRUE(now.pages_on_top);
  // The last entry is still the one from the panel's setup, because the options are interface
  // state and not a document change. The test for an empty log comes first because back() needs an
  // entry.
  EXPECT_EQ(p.app.session.command_log.empty() ? "" : p.app.session.command_log.back().id, "layout.parents.new")
      << "no command ran";
  // The panel draws the pages on top from the next frame.
  p.frame();
  p.frame();
  EXPECT_LT(p.shown("page:0")->min.y, p.shown("parent:none")->min.y);
}

}  // namespace
}  // namespace vt::app_ui::panels::pages
