// Spread geometry as the writer gives it: the spread's origin and extent, guides with their
// reference origin and page index, layout grids, and whole documents (facing pages, a chain of nine
// masters, guides, margins and columns) that open in the program's own IDML import with the same
// page sizes, positions, margins, columns and guides, and that the package checker finds clean.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/attrs.h"
#include "indd/document.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::spread::Guide;
using model::spread::Page;
using model::spread::Spread;
namespace fs = std::filesystem;

// The bounds start at (0, 0) in the page's own space, so tx and ty are where its top left corner
// lands in the spread. Tests that turn a page change the other transform fields afterwards.
Page page(std::uint32_t uid, double tx, double ty, double width = 612, double height = 792) {
  Page p;
  p.uid = uid;
  p.bounds = {0, 0, width, height};
  p.transform.tx = tx;
  p.transform.ty = ty;
  return p;
}

// The location is in the spread's space, not the page's: y for a horizontal guide, x for a
// vertical one. An `on` that matches no page uid makes a pasteboard guide.
Guide guide(std::uint32_t uid, std::uint32_t on, double location, bool horizontal) {
  Guide g;
  g.uid = uid;
  g.page = on;
  g.location = location;
  g.horizontal = horizontal;
  return g;
}

// Gives the callback an open element to write into and cuts off the declaration by its known
// length. Newlines and tabs stay, so expected strings check the indentation too.
std::string body(const std::function<void(vt::idml::xml::Xml&)>& write) {
  vt::idml::xml::Xml x;
  x.start("P");
  write(x);
  x.end();
  return x.finish().substr(vt::idml::xml::k_declaration.size());
}

TEST(SpreadGeometry, OriginAndExtentOfThePages) {
  const double nan = std::nan("");
  Page rotated = page(3, 100, 50, 20, 10);
  rotated.transform.a = 0;
  rotated.transform.b = 1;
  rotated.transform.c = -1;
  rotated.transform.d = 0;
  // A page whose position is NaN must not spread the NaN into the result: the extent in the last
  // case is that of the good page alone.
  Page broken = page(4, nan, nan);
  const struct {
    std::vector<Page> pages;
    // The origin is where the first page's own (0, 0) corner lands, which need not be the extent's
    // corner: the turned page has its origin at x = 100 while its extent starts at 90. Without
    // pages the origin is (0, 0) and there is no extent.
    model::item::XY origin;
    std::optional<std::array<double, 4>> extent;
  } cases[] = {
      {{}, {0, 0}, std::nullopt},
      {{page(1, -612, -396), page(2, 0, -396)}, {-612, -396}, std::array<double, 4>{-612, -396, 612, 396}},
      // Corners (0,0) (20,0) (20,10) (0,10) turn to x = -y, y = x, then move by (100, 50).
      {{rotated}, {100, 50}, std::array<double, 4>{90, 50, 100, 70}},
      {{page(1, 0, 0, 100, 100), broken}, {0, 0}, std::array<double, 4>{0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    const model::item::XY o = spreads::spread_origin(c.pages);
    EXPECT_EQ(o.x, c.origin.x) << c.pages.size();
    EXPECT_EQ(o.y, c.origin.y) << c.pages.size();
    EXPECT_EQ(spreads::pages_extent(c.pages), c.extent) << c.pages.size();
  }
}

// A two-page spread moved by (1000, 2000): guides on each page, a pasteboard guide just inside the
// pages' slack and one just outside it, and the attributes each setting writes.
TEST(SpreadGeometry, GuidesBelongToTheirPagesWithTheirIndexAndLocation) {
  // The list's first entry is never written, so only layer 7 may be named.
  Document d;
  d.major = 16;
  d.layers.resize(2);
  d.layers[0].uid = 6;
  d.layers[0].first = true;
  d.layers[1].uid = 7;
  const Writer w(d, "a.indd");
  Spread s;
  // The spread's own move must not reach the guides' locations. The first guide is written as -300
  // - (-612) = 312, measured from the first page's corner, with no 1000 in it.
  s.transform.tx = 1000;
  s.transform.ty = 2000;
  s.pages = {page(0x10, -612, -396), page(0x11, 0, -396)};
  // No page has uid 0x99, so the last three are pasteboard guides. The pages end at x = 612 and
  // start at y = -396: 612.0000005 and -396.0000005 overshoot by half a millionth and are kept,
  // while 612.001 overshoots by a thousandth, so u23 is in neither expected text.
  s.guides = {guide(0x20, 0x10, -300, false), guide(0x21, 0x11, 100, true),
              guide(0x22, 0x99, 612.0000005, false), guide(0x23, 0x99, 612.001, false),
              guide(0x24, 0x99, -396.0000005, true)};
  // The threshold is a fraction here and a percentage in the output, so 0.05 becomes 5. The 0.1 on
  // the second guide writes no ViewThreshold.
  s.guides[0].view_threshold = 0.05;
  s.guides[0].color_code = 6;
  s.guides[0].layer = 0x7;
  s.guides[0].guide_type = 1;
  s.guides[0].fit_to_page = true;
  // This guide names layer 6, the list's first entry, so no ItemLayer is expected for it.
  s.guides[1].view_threshold = 0.1;
  s.guides[1].layer = 0x6;
  s.guides[1].guide_zone = 2.5;
  s.guides[1].locked = true;
  // The number in front decides whether the list is written: 1 gives "7 8", while the same list
  // behind a 0 on the last guide gives an empty attribute.
  s.guides[2].overridden = std::pair<std::int32_t, std::vector<std::uint32_t>>{1, {7, 8}};
  s.guides[2].guide_type = 3;
  s.guides[4].overridden = std::pair<std::int32_t, std::vector<std::uint32_t>>{0, {7, 8}};
  // Page indexes count outwards from the binding location and skip 0. With binding b, page i gets
  // i - b before it and i - b + 1 from it on: b = 1 gives -1 and 1, b = 2 gives -2 and -1. A
  // master with binding 1 is numbered 1 and 2, as if b were 0. Index 0 is left for pasteboard
  // guides.
  const struct {
    std::uint32_t binding;
    bool master;
    std::string first, second;
  } cases[] = {
      {1, false, "-1", "1"},
      {0, false, "1", "2"},
      {1, true, "1", "2"},
      {2, false, "-2", "-1"},
  };
  for (const auto& c : cases) {
    s.binding_location = c.binding;
    // Writing the first page's guides brings the pasteboard guides with them. The call for the
    // second page must give u21 alone, or they would be written twice.
    const std::string left = body([&](auto& x) {
      spreads::guides(w, x, s, spreads::guide_places(s), 0, c.master, spreads::RulerOrigin::spread);
    });
    EXPECT_EQ(
        left,
        fmt::format(
            "<P>\n\t<Guide Self=\"u20\" Orientation=\"Vertical\" Location=\"312\" FitToPage=\"true\" "
            "ViewThreshold=\"5\" ItemLayer=\"u7\" GuideType=\"Liquid\" Locked=\"false\" PageIndex=\"{0}\">\n"
            "\t\t<Properties>\n\t\t\t<GuideColor type=\"enumeration\">Cyan</GuideColor>\n\t\t</Properties>\n"
            "\t</Guide>\n"
            "\t<Guide Self=\"u22\" Orientation=\"Vertical\" Location=\"1224.0000005000002\" "
            "FitToPage=\"false\" "
            "Locked=\"false\" PageIndex=\"0\" OverriddenPageItemProps=\"7 8\" />\n"
            "\t<Guide Self=\"u24\" Orientation=\"Horizontal\" Location=\"-4.999999418942025e-07\" "
            "FitToPage=\"false\" "
            "Locked=\"false\" PageIndex=\"0\" OverriddenPageItemProps=\"\" />\n</P>",
            c.first))
        << c.binding;
    const std::string right = body([&](auto& x) {
      spreads::guides(w, x, s, spreads::guide_places(s), 1, c.master, spreads::RulerOrigin::spread);
    });
    EXPECT_EQ(
        right,
        fmt::format(
            "<P>\n\t<Guide Self=\"u21\" Orientation=\"Horizontal\" Location=\"496\" FitToPage=\"false\" "
            "Locked=\"true\" PageIndex=\"{}\" GuideZone=\"2.5\" OverriddenPageItemProps=\"\" />\n</P>",
            c.second))
        << c.binding;
  }
}

TEST(SpreadGeometry, TheRulerOriginDecidesWhereLocationsAreMeasuredFrom) {
  const Document d;
  const Writer w(d, "a.indd");
  Spread s;
  // The pages differ in top edge, -400 against -390, so that a horizontal guide tells page and
  // spread origins apart: 100 is 500 from the spread's origin and 490 from the second page's.
  s.pages = {page(0x10, -600, -400, 600, 800), page(0x11, 0, -390, 600, 780)};
  s.guides = {guide(0x20, 0x11, 100, false), guide(0x21, 0x11, 100, true), guide(0x22, 0x99, 100, false)};
  // Returns the Location of one guide out of the written text. The search starts at the guide's
  // Self so that another guide's Location is not picked up, and the 10 skips the attribute's name,
  // equals sign and opening quote. A guide that was not written gives "missing", which fails the
  // comparison plainly.
  auto location = [&](spreads::RulerOrigin origin, std::string_view self) {
    // The pasteboard guide is the first page's; the others are on the second.
    const std::size_t index = self == "u22" ? 0 : 1;
    const std::string text =
        body([&](auto& x) { spreads::guides(w, x, s, spreads::guide_places(s), index, false, origin); });
    const std::size_t at = text.find(fmt::format("Self=\"{}\"", self));
    if (at == std::string::npos) return std::string("missing");
    const std::size_t from = text.find("Location=\"", at) + 10;
    return text.substr(from, text.find('"', from) - from);
  };
  // The spine lies at x = 0, where the two pages meet, so a vertical guide at 100 is 100 from it
  // and 700 from the spread's left edge at -600. It moves only the x axis: u21 stays at 500. A
  // pasteboard guide has no page, so under the page origin it is measured from the spread.
  const struct {
    spreads::RulerOrigin origin;
    std::string_view self, location;
  } cases[] = {
      {spreads::RulerOrigin::spread, "u20", "700"}, {spreads::RulerOrigin::spread, "u21", "500"},
      {spreads::RulerOrigin::page, "u20", "100"},   {spreads::RulerOrigin::page, "u21", "490"},
      {spreads::RulerOrigin::page, "u22", "700"},   {spreads::RulerOrigin::spine, "u20", "100"},
      {spreads::RulerOrigin::spine, "u21", "500"},  {spreads::RulerOrigin::spine, "u22", "100"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(location(c.origin, c.self), c.location) << static_cast<int>(c.origin) << c.self;
  // The spine is only the two-page spread's.
  s.pages.push_back(page(0x12, 600, -400, 600, 800));
  // With a third page the spine no longer counts and the location is taken from the spread's
  // origin again: 100 - (-600) = 700.
  EXPECT_EQ(location(spreads::RulerOrigin::spine, "u20"), "700");
}

TEST(SpreadGeometry, LayoutGridAttributes) {
  Document d;
  d.major = 16;
  model::font::FontFamily family;
  family.uid = 0x30;
  family.name = "Kozuka Mincho Pr6N";
  // Fonts are found by uid. In the table 0x30 is this family, while 0x31 and 0 match no entry and
  // so write no AppliedFont.
  d.fonts[0x30] = family;
  const Writer w(d, "a.indd");
  model::spread::GridData g;
  g.font_style = "R";
  g.point_size = 13;
  g.character_aki = 0;
  g.line_aki = 9.5;
  // A scale of 1 is written as 100, and a scale of 0.5 leaves its attribute out. The three
  // alignment attributes come together or not at all: changing just the last number from 1 to 0
  // drops all of them.
  const struct {
    double horizontal, vertical;
    std::array<std::int32_t, 4> alignment;
    std::uint32_t family;
    std::string attributes, children;
  } cases[] = {
      {1,
       1,
       {3, 0, 3, 1},
       0x30,
       " HorizontalScale=\"100\" VerticalScale=\"100\" LineAlignment=\"LeftOrTopLineJustify\" "
       "GridAlignment=\"AlignEmCenter\" "
       "CharacterAlignment=\"AlignEmCenter\"",
       ">\n\t\t<Properties>\n\t\t\t<AppliedFont type=\"string\">Kozuka Mincho "
       "Pr6N</AppliedFont>\n\t\t</Properties>\n\t"
       "</GridDataInformation>"},
      {0.5, 1, {3, 0, 3, 0}, 0x31, " VerticalScale=\"100\"", " />"},
      {1, 0.5, {0, 0, 0, 0}, 0, " HorizontalScale=\"100\"", " />"},
  };
  for (const auto& c : cases) {
    g.horizontal_scale = c.horizontal;
    g.vertical_scale = c.vertical;
    g.alignment = c.alignment;
    g.font_family = c.family;
    EXPECT_EQ(
        body([&](auto& x) { grid_data(w, x, g); }),
        "<P>\n\t<GridDataInformation FontStyle=\"R\" PointSize=\"13\" CharacterAki=\"0\" LineAki=\"9.5\"" +
            c.attributes + c.children + "\n</P>")
        << c.horizontal << " " << c.vertical;
  }
}

// The list passed to category_off holds the ids that are switched on, so with an empty list each
// name here is off. Some names answer to one id, as FillColor does to 112947; others to several,
// as StrokeTint does to 112948, 112949 and 112950.
TEST(SpreadGeometry, ObjectStyleCategoriesAndFrameCategories) {
  const std::vector<std::uint32_t> none, fill{112947}, stroke{112948}, paint{112949}, other_paint{112950};
  const struct {
    std::string_view name;
    bool off_none, off_fill, off_stroke, off_paint, off_other_paint;
  } cases[] = {
      {"FillColor", true, false, true, true, true},       {"FillTint", true, false, true, true, true},
      {"OverprintFill", true, false, true, true, true},   {"StrokeColor", true, true, false, true, true},
      {"OverprintStroke", true, true, false, true, true}, {"GapColor", true, true, false, false, false},
      {"StrokeTint", true, true, false, false, false},    {"StrokeWeight", true, true, true, false, false},
      {"CornerRadius", true, true, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spreads::category_off(c.name, none), c.off_none) << c.name;
    EXPECT_EQ(spreads::category_off(c.name, fill), c.off_fill) << c.name;
    EXPECT_EQ(spreads::category_off(c.name, stroke), c.off_stroke) << c.name;
    EXPECT_EQ(spreads::category_off(c.name, paint), c.off_paint) << c.name;
    EXPECT_EQ(spreads::category_off(c.name, other_paint), c.off_other_paint) << c.name;
  }
  // Several settings can share a category, as the two auto-sizing names share 44489. A name that
  // belongs to none gives nullopt, not 0.
  const struct {
    std::string_view name;
    std::optional<std::uint32_t> category;
  } frames[] = {
      {"TextColumnCount", 112958},
      {"VerticalBalanceColumns", 112958},
      {"FirstBaselineOffset", 44488},
      {"FootnotesEnableOverrides", 44490},
      {"ColumnRuleStrokeWidth", 44491},
      {"AutoSizingType", 44489},
      {"UseNoLineBreaksForAutoSizing", 44489},
      {"InsetSpacing", std::nullopt},
      {"IgnoreWrapX", std::nullopt},
  };
  for (const auto& f : frames) EXPECT_EQ(spreads::frame_category(f.name), f.category) << f.name;
}

TEST(SpreadGeometry, FullTintsAndPlainRectangles) {
  namespace v = model::attrs::v;
  using model::attrs::Value;
  model::item::PageItem item;
  auto list = std::make_shared<model::attrs::Attrs>();
  // The value 100 counts as full whether it is stored as a double or as an integer, and 99 does
  // not. FillColor is refused because it is no tint, whatever the records hold.
  list->records = {{0x6E69, Value{v::F64{100}}}, {0x6E66, Value{v::U16{100}}}, {0x6E8A, Value{v::I32{99}}}};
  item.attrs = list;
  EXPECT_TRUE(spreads::full_tint(item, "FillTint"));
  EXPECT_TRUE(spreads::full_tint(item, "StrokeTint"));
  EXPECT_FALSE(spreads::full_tint(item, "GapTint"));
  EXPECT_FALSE(spreads::full_tint(item, "FillColor"));
  // The item shares this list, so swapping the records changes what full_tint reads without
  // touching the item. 100.0001 is not full, and the stroke tint, now without a record, is not
  // taken as full either.
  list->records = {{0x6E69, Value{v::U32{100}}}, {0x6E8A, Value{v::F64{100.0001}}}};
  EXPECT_TRUE(spreads::full_tint(item, "FillTint"));
  EXPECT_FALSE(spreads::full_tint(item, "GapTint"));
  EXPECT_FALSE(spreads::full_tint(item, "StrokeTint"));

  // Both handles sit on the anchor, which makes the edges beside the point straight.
  auto corner = [](double x, double y) { return model::item::PathPoint{{x, y}, {x, y}, {x, y}, 0}; };
  // One corner is off by 0.00009 and the path still counts as a rectangle; the skewed copy, off by
  // 0.0002, does not.
  const model::item::Path box{{corner(0, 0), corner(100, 0.00009), corner(100, 50), corner(0, 50)}, false};
  model::item::Path skewed = box;
  // The handles move with the anchor, so the edges stay straight and the slant is the only reason
  // for refusal.
  skewed.points[1].anchor.y = skewed.points[1].left.y = skewed.points[1].right.y = 0.0002;
  model::item::Path curved = box;
  // Here the anchors still form a rectangle, and only the pulled handle bends an edge.
  curved.points[2].left.x = 90;
  model::item::Path five = box;
  // The extra point lies on the left edge and leaves the outline unchanged, so this case shows
  // that the number of points counts as well.
  five.points.push_back(corner(0, 25));
  const struct {
    std::vector<model::item::Path> paths;
    bool plain;
  } cases[] = {{{box}, true},   {{skewed}, false},   {{curved}, false},
               {{five}, false}, {{box, box}, false}, {{}, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(spreads::plain_rectangle(cases[i].paths), cases[i].plain) << i;
}

TEST(SpreadGeometry, PrimaryTextFrameIsTheStorysFirstFrameDepthFirst) {
  auto frame = [](std::uint32_t uid, std::optional<std::uint32_t> story,
                  std::optional<std::uint32_t> previous) {
    model::item::PageItem item;
    item.uid = uid;
    item.kind = model::item::TextFrame{.prefs = {}, .story = story, .previous = previous, .next = {}};
    return item;
  };
  model::item::PageItem group;
  group.uid = 0x30;
  group.kind = model::item::Group{};
  // Frame 0x31 comes first but follows frame 0x40 in its story's thread, so it does not start the
  // story. 0x32 has no previous frame and does.
  group.children = {frame(0x31, 0x90, 0x40), frame(0x32, 0x90, std::nullopt)};
  Spread s;
  // Frame 0x21 also starts story 0x90 by its own data, but it stands after the group. The group's
  // children are searched at the group's place, so u32 wins over u21.
  s.items = {frame(0x20, 0x91, std::nullopt), group, frame(0x21, 0x90, std::nullopt)};
  // An unset reference gives "n", which is different from a reference to a story with no frame in
  // the spread: that gives nullopt.
  EXPECT_EQ(spreads::primary_text_frame(s), "n");
  const struct {
    std::uint32_t story;
    std::optional<std::string> frame;
  } cases[] = {{0x90, "u32"}, {0x91, "u20"}, {0x92, std::nullopt}, {0, std::nullopt}};
  for (const auto& c : cases) {
    s.primary_text_frame = c.story;
    EXPECT_EQ(spreads::primary_text_frame(s), c.frame) << c.story;
  }
  // The reference names the frame the part writes among the spread's items; none is none.
  Document d;
  d.major = 8;
  s.uid = 0x10;
  std::size_t counter = 0;
  const Writer w(d, "a.indd");
  // The loop above left the reference at 0, which matches no story, so the attribute is left out
  // altogether. Once it is reset further down, the same writer gives "n".
  EXPECT_EQ(spread(w, s, true, counter, {}).find("PrimaryTextFrame"), std::string::npos);
  s.primary_text_frame = 0x90;
  const std::string part = spread(w, s, true, counter, {});
  EXPECT_NE(part.find(" PrimaryTextFrame=\"u32\""), std::string::npos);
  EXPECT_NE(part.find("<TextFrame Self=\"u32\""), std::string::npos);
  s.primary_text_frame.reset();
  EXPECT_NE(spread(w, s, true, counter, {}).find(" PrimaryTextFrame=\"n\""), std::string::npos);
  // The writer is built again after major drops to 7. Under major 8 the unset reference was
  // written as "n"; under 7 the attribute must be absent.
  d.major = 7;
  const Writer old(d, "a.indd");
  EXPECT_EQ(spread(old, s, true, counter, {}).find("PrimaryTextFrame"), std::string::npos);
}

/// Facing letter pages in spreads of two, a first spread of one right-hand page, a chain of nine
/// masters each based on the one before, margins and columns, guides on pages and on the pasteboard.
Document layout(std::size_t spreads) {
  Document d;
  d.major = 16;
  for (std::uint32_t m = 0; m < 9; ++m) {
    Spread& s = d.master_spreads.emplace_back();
    // Each master takes its uid and the next two for its pages, in steps of four, so uid - 4 is
    // the master before. The last uid used is 0x72, well below the 0x1000 where the document's own
    // spreads begin.
    s.uid = 0x50 + m * 4;
    s.names = std::pair{std::string(1, static_cast<char>('A' + m)), fmt::format("Master{}", m)};
    s.pages = {page(s.uid + 1, -612, -396), page(s.uid + 2, 0, -396)};
    for (Page& p : s.pages) {
      if (m > 0) p.applied_master = s.uid - 4;
      // The step makes the left margin differ from master to master, so a page that inherits from
      // the wrong one is noticed. The last column edge shrinks with it: 612 - (36 + m) - 30 = 546
      // - m, and the columns still fill the space between the margins.
      const double step = m;
      p.margins =
          model::spread::Margins{.left = 36 + step, .top = 40, .right = 30, .bottom = 50, .own = true};
      p.columns = model::spread::Columns{
          .positions = {0, 250, 262.5, 546 - step}, .gutter = 12.5, .direction = {}, .own = true};
    }
  }
  std::uint32_t uid = 0x1000;
  for (std::size_t i = 0; i < spreads; ++i) {
    Spread& s = d.spreads.emplace_back();
    s.uid = uid++;
    s.binding_location = i == 0 ? 0 : 1;
    s.transform.ty = 1000.25 * static_cast<double>(i);
    // In the else branch a comma joins the uid step to the assignment, so both belong to it
    // without braces. The step must come before the guides take their uids, or they would repeat
    // those of the pages.
    if (i == 0)
      s.pages = {page(uid++, 0, -396)};
    else
      s.pages = {page(uid, -595.5, -421.125, 595.5, 842.25), page(uid + 1, 0, -421.125, 595.5, 842.25)},
      uid += 2;
    for (Page& p : s.pages) p.applied_master = d.master_spreads[i % 9].uid;
    // Only the first page of a spread gets margins and columns of its own. The second page of a
    // pair has none and must take its master's, so both ways are covered.
    s.pages.front().margins =
        model::spread::Margins{.left = 18, .top = 20.5, .right = 24, .bottom = 30, .own = true};
    s.pages.front().columns = model::spread::Columns{
        .positions = {0, 100, 110, 200, 210, 300}, .gutter = 10, .direction = {}, .own = true};
    // The guide at x = -700 is on no page and left of them all, since they start at -595.5 or at
    // 0. The one at y = 300 is on no page either but crosses them.
    s.guides = {guide(uid++, s.pages.back().uid, 123.375, true),
                guide(uid++, s.pages.front().uid, 17.5, false), guide(uid++, 0, -700, false),
                guide(uid++, 0, 300, true)};
  }
  return d;
}


// The import measures pages from the spread's origin; the model's pages, through their transforms,
// must come back with the same sizes and places, their own or their master's margins and columns,
// and the guides at the same spread positions.
TEST(SpreadGeometry, PagesComeBackFromTheImportAsTheModelHasThem) {
  // Twelve spreads are more than the nine masters, so the last three use masters 0 to 2 again.
  const Document d = layout(12);
  const std::vector<std::uint8_t> bytes = files::written(d, "Layout.indd");
  files::expect_checker_clean(bytes, "layout.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  constexpr double k_near = 1e-6;
  const auto& parents = *imported->parents;
  ASSERT_EQ(parents.size(), 9u);
  for (std::size_t m = 0; m < 9; ++m) {
    ASSERT_TRUE(parents[m]->parent);
    EXPECT_EQ(parents[m]->parent->prefix, std::string(1, static_cast<char>('A' + m)));
    if (m == 0)
      EXPECT_FALSE(parents[m]->parent->based_on);
    else
      EXPECT_EQ(parents[m]->parent->based_on, parents[m - 1]->id) << m;
    ASSERT_EQ(parents[m]->pages.size(), 2u);
    EXPECT_EQ(parents[m]->pages[1].columns.count, 2u);
  }
  const auto& spreads = *imported->spreads;
  ASSERT_EQ(spreads.size(), d.spreads.size());
  for (std::size_t i = 0; i < spreads.size(); ++i) {
    // Spreads and pages are matched by position, which is why the counts are asserted before
    // anything is indexed.
    const Spread& want = d.spreads[i];
    const doc::Spread& got = *spreads[i];
    ASSERT_EQ(got.pages.size(), want.pages.size()) << i;
    const model::item::XY origin = spreads::spread_origin(want.pages);
    std::vector<std::pair<double, bool>> guides;
    for (std::size_t k = 0; k < want.pages.size(); ++k) {
      const Page& p = want.pages[k];
      const doc::Page& q = got.pages[k];
      EXPECT_NEAR(q.width, p.bounds[2] - p.bounds[0], k_near) << i << "/" << k;
      EXPECT_NEAR(q.height, p.bounds[3] - p.bounds[1], k_near) << i << "/" << k;
      EXPECT_NEAR(q.x, p.transform.apply({p.bounds[0], p.bounds[1]}).x - origin.x, k_near) << i << "/" << k;
      EXPECT_EQ(q.parent, parents[i % 9]->id) << i << "/" << k;
      // The master's first page can stand for either side because layout gives both of its pages
      // the same margins.
      const auto& margins = p.margins ? *p.margins : *d.master_spreads[i % 9].pages[0].margins;
      EXPECT_NEAR(q.margins.top, margins.top, k_near);
      EXPECT_NEAR(q.margins.bottom, margins.bottom, k_near);
      // The format's left and right margins are the inside and outside ones on either side.
      EXPECT_NEAR(q.margins.inside, margins.left, k_near) << i << "/" << k;
      EXPECT_NEAR(q.margins.outside, margins.right, k_near) << i << "/" << k;
      // Six column positions make three columns on pages with their own; the four inherited from a
      // master make two.
      EXPECT_EQ(q.columns.count, p.columns ? 3u : 2u) << i << "/" << k;
      for (const doc::Guide& g : q.guides)
        guides.emplace_back(g.position, g.orientation == doc::Orientation::horizontal);
    }
    std::vector<std::pair<double, bool>> expected;
    // The pasteboard guide far left of the pages is dropped; the one across them is the first page's.
    for (const Guide& g : want.guides)
      if (g.location != -700)
        expected.emplace_back(g.location - (g.horizontal ? origin.y : origin.x), g.horizontal);
    // The import holds guides page by page, in another order than the model's list, so both sides
    // are sorted before they are compared in pairs. On a two-page spread the guide at y = 300 is
    // expected at 300 + 421.125 = 721.125.
    std::ranges::sort(guides);
    std::ranges::sort(expected);
    ASSERT_EQ(guides.size(), expected.size()) << i;
    for (std::size_t k = 0; k < guides.size(); ++k) {
      EXPECT_NEAR(guides[k].first, expected[k].first, k_near) << i;
      EXPECT_EQ(guides[k].second, expected[k].second) << i;
    }
  }
}

}  // namespace
}  // namespace vt::indd::idml
