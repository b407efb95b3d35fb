/*
 * Tests the export of spreads, pages, guides and items, first on single XML elements and parts,
 * then on whole packages. The builders drawn, rich and framed make the documents, the last two
 * starting from drawn. Round-trip tests export a document, import the bytes again and hand both
 * documents to the expect_same helpers, which descend from spreads to pages, items and group
 * members. The import numbers objects anew, so those helpers match objects by position or
 * presence, not by id. Some tests also run command-line tools, such as unzip and grep on a saved
 * package.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "idml/export/entry.h"
#include "idml/export/graphics.h"
#include "idml/export/items.h"
#include "idml/export/spreads.h"
#include "idml/import/entry.h"
#include "idml/package_basics.h"
#include "idml/tests/export_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"
#include "render/renderer.h"

namespace vt::idml::exporter {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_tools::run_command;
using test_tools::shell_quote;

// Takes a fresh id from the document and puts the item on the first layer, so the document must
// have at least one. The item isn't in any list yet: the caller finishes it and pushes it onto a
// spread, a parent or a group.
doc::Item shape(doc::Document& d, doc::Shape kind, geom::PathData path, const geom::Affine& xf) {
  doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, kind, std::move(path));
  it.xf = xf;
  return it;
}

// Goes through make_mut twice, for the list of spreads and for the spread in it, since both are
// held shared. The index isn't checked, so spread i must exist.
doc::Spread& spread_of(doc::Document& d, std::size_t i) { return d.spreads.make_mut()[i].make_mut(); }

/// Three facing pages (a right page, then a spread of two), a second layer and a section, with an
/// item of every shape the import reads on the first two spreads and a parent item overridden on
/// the first page.
doc::Document drawn(bool text_frames = false) {
  doc::NewDocument setup;
  setup.pages = 3;
  setup.primary_text_frame = text_frames;
  doc::Document d = doc::make_document(setup);
  doc::Layer notes;
  notes.id = doc::LayerId{d.alloc()};
  notes.name = "Notes";
  d.layers.push_back(notes);
  doc::Section s;
  // The two numbers differ, so that mixing up where the section starts with the number it counts
  // from would show in the round trip.
  s.start = 1;
  s.start_number = 7;
  d.sections.push_back(s);
  const double turn = std::numbers::pi / 6;
  {
    // Uneven margins, uneven columns and guides of every kind on the left page of the second spread.
    doc::Page& page = spread_of(d, 1).pages[0];
    page.margins = {20, 30, 40, 50};
    page.columns.count = 3;
    const geom::Rect box = page.margin_rect();
    std::vector<double> edges = page.columns.edges(box.x1 - box.x0);
    // The second and third edges both move by 20, so the distance between them stays the same. The
    // stretch before them grows by 20 and the one after them shrinks by 20, which equal columns
    // couldn't express, so the edges are stored as explicit positions.
    edges[1] += 20;
    edges[2] += 20;
    page.columns.positions = edges;
    // The two guides are opposites in orientation, both flags, layer and the last flag, so each of
    // these fields is carried through the round trip in both states.
    page.guides = {doc::Guide{doc::Orientation::vertical, 100.5, false, true, std::nullopt, false},
                   doc::Guide{doc::Orientation::horizontal, 300, true, false, notes.id, true}};
  }
  {
    doc::Item rect = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 120, 80}),
                           geom::Affine::translate({100, 100}) * geom::Affine::rotate(turn));
    rect.fill.make_mut() = doc::Fill::of_swatch("[Black]");
    rect.fill.make_mut().tint = 0.5f;
    rect.stroke.make_mut() = doc::Stroke{};
    rect.stroke.make_mut().weight = 2.5;
    rect.corners.make_mut() = geom::CornerOptions::uniform(geom::CornerShape::rounded, 9);
    // One corner departs from the uniform rounding of 9, so an export that wrote a single shape
    // and size for all four corners would fail the comparison.
    rect.corners.make_mut().corners[2] = {geom::CornerShape::bevel, 4};
    rect.name = "Box";
    rect.opacity = 0.5f;
    rect.blend = color::BlendMode::multiply;
    rect.effects.make_mut().drop_shadow.on = true;
    rect.effects.make_mut().drop_shadow.angle = 45;
    rect.effects.make_mut().drop_shadow.distance = 5;
    rect.effects.make_mut().feather = 3;
    rect.effects.make_mut().feather_options.corners = doc::FeatherCorners::rounded;
    // The matrix maps the axes to (1, 0.2) and (0.3, 1), which aren't at right angles, so this
    // item needs a shear and not just a rotation or a scale. It is also the item that is locked
    // and lies on the second layer.
    doc::Item oval = shape(d, doc::Shape::oval, geom::shapes::ellipse({0, 0, 50, 30}),
                           geom::Affine{1, 0.2, 0.3, 1, 300, 400});
    oval.layer = notes.id;
    oval.locked = true;
    oval.fill.make_mut() = doc::Fill::of_swatch("[Paper]");
    spread_of(d, 0).items.push_back(base::Shared<doc::Item>(std::move(rect)));
    spread_of(d, 0).items.push_back(base::Shared<doc::Item>(std::move(oval)));
  }
  {
    // Groups three deep, each member with a transform of its own.
    doc::Item line = shape(d, doc::Shape::graphic_line, geom::shapes::line({0, 0}, {40, 10}), geom::Affine::translate({5, 5}));
    line.stroke.make_mut() = doc::Stroke{};
    doc::Item triangle = shape(d, doc::Shape::polygon, geom::shapes::polygon(3, {20, 20}, 20, 0),
                               geom::Affine::scale_non_uniform(2, 1));
    triangle.hidden = true;
    // Two subpaths in one item: an ellipse from 20 to 40 inside a rectangle from 0 to 60. This
    // makes expect_same_path go through more than one subpath.
    geom::PathData compound = geom::shapes::rectangle({0, 0, 60, 60});
    compound.subpaths.push_back(geom::shapes::ellipse({20, 20, 40, 40}).subpaths[0]);
    doc::Item holed = shape(d, doc::Shape::polygon, compound, geom::Affine::translate({-30, 12}));
    holed.fill.make_mut() = doc::Fill::of_swatch("[Black]");
    holed.fill.make_mut().gradient_vector = doc::GradientVector{0, 0, 10, 10};
    // The members move into the group's content, so they are reached through the group and not
    // through the spread's own list. Their transforms are kept as given; nothing is recomputed for
    // the group's own transform.
    auto group_of = [&](std::vector<doc::Item> members, const geom::Affine& xf) {
      doc::Item g = shape(d, doc::Shape::group, {}, xf);
      doc::Content::Group content;
      for (doc::Item& m : members) content.items.push_back(base::Shared<doc::Item>(std::move(m)));
      g.content.kind = doc::Block<doc::Content::Group>(std::move(content));
      g.fill.make_mut() = doc::Fill::none();
      g.stroke.make_mut() = doc::Stroke::none();
      return g;
    };
    // Built from the inside out. The line ends up inside inner, middle and outer, so its place on
    // the spread combines four transforms: its own and one for each group. Each level is compared
    // by itself in expect_same_item, so a transform lost at any depth shows.
    doc::Item inner = group_of({std::move(line), std::move(triangle)}, geom::Affine::translate({10, 0}));
    doc::Item middle = group_of({std::move(inner), std::move(holed)}, geom::Affine::rotate(-turn));
    doc::Item outer = group_of({std::move(middle)}, geom::Affine::translate({700, 200}));
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(outer)));
  }
  {
    // A parent item, overridden on the first page.
    doc::Item on_parent = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 30, 30}),
                                geom::Affine::translate({40, 40}));
    on_parent.stroke.make_mut() = doc::Stroke{};
    const doc::ItemId parent_id = on_parent.id;
    // An override takes three records that must agree: the parent keeps the original, the copy on
    // the spread names it in extras.overrides, and the page lists its id in overridden. The copy
    // needs a new id because it starts as an exact duplicate, and two items would otherwise share
    // one.
    d.parents.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(on_parent));
    doc::Item overriding = on_parent;
    overriding.id = doc::ItemId{d.alloc()};
    overriding.extras.make_mut().overrides = parent_id;
    spread_of(d, 0).pages[0].overridden.push_back(parent_id);
    spread_of(d, 0).items.push_back(base::Shared<doc::Item>(std::move(overriding)));
  }
  return d;
}

doc::Page page_at(double x, double width, double height, doc::PageSide side) {
  doc::Page p;
  p.x = x;
  p.width = width;
  p.height = height;
  p.side = side;
  return p;
}

TEST(IdmlExportSpreads, OriginByFacingPagesAndSides) {
  using S = doc::PageSide;
  struct Case {
    std::string name;
    std::vector<doc::Page> pages;
    bool facing;
    geom::Point origin;
  };
  // With facing pages the origin lies on the spine: the right edge of the last left page or,
  // without one, the left edge of the right page. In the other cases it is the middle of the
  // width. Vertically it is half the height. For left pages 300 and 200 wide, x is 300 + 200 =
  // 500, and y is 500 / 2 = 250.
  const std::vector<Case> cases = {
      {"left and right", {page_at(0, 612, 792, S::left), page_at(612, 612, 792, S::right)}, true, {612, 396}},
      {"a single right-hand first page", {page_at(0, 612, 792, S::right)}, true, {0, 396}},
      {"left pages only: the last one's right edge", {page_at(0, 300, 400, S::left), page_at(300, 200, 500, S::left)}, true, {500, 250}},
      {"facing without sides: the centre", {page_at(0, 600, 100, S::single)}, true, {300, 50}},
      {"not facing: the centre", {page_at(0, 600, 100, S::right)}, false, {300, 50}},
      {"no pages", {}, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Spread s;
    s.pages = c.pages;
    const geom::Point o = spread_origin(s, c.facing);
    // Exact comparison is fine here: these whole numbers and their halves have no rounding error
    // in a double.
    EXPECT_EQ(o.x, c.origin.x);
    EXPECT_EQ(o.y, c.origin.y);
  }
}

TEST(IdmlExportSpreads, SpreadAndPageElements) {
  doc::NewDocument setup;
  setup.pages = 3;
  doc::Document d = doc::make_document(setup);
  doc::Spread& two = spread_of(d, 1);
  ASSERT_EQ(two.pages.size(), 2u);
  // A count of zero must still be written as one column, which the ColumnCount check below relies
  // on.
  two.pages[0].columns.count = 0;
  // An id is written as u and its value in hexadecimal, so these two must come out as u2a and u2b,
  // separated by a space.
  two.pages[1].overridden = {doc::ItemId{0x2a}, doc::ItemId{0x2b}};
  // The first guide has both flags off and the second has both on, so FitToPage is expected to be
  // true for one and false for the other.
  two.pages[1].guides = {doc::Guide{doc::Orientation::vertical, 700, false, false, std::nullopt, false},
                         doc::Guide{doc::Orientation::horizontal, 50, true, true, d.layers.front().id, true}};
  doc::Item moved = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), geom::Affine::translate({100, 100}));
  two.items.push_back(base::Shared<doc::Item>(std::move(moved)));
  const ExportOptions options;
  Ex ex(d, options);
  const xml::El e = spread_common(ex, two, false, 1);
  // The names are compared as a list, so this fixes the order of the attributes as well as their
  // presence.
  EXPECT_EQ(attr_names(e), (std::vector<std::string>{"Self", "ShowMasterItems", "PageCount", "BindingLocation",
                                                      "AllowPageShuffle", "ItemTransform"}));
  EXPECT_EQ(attr(e, "BindingLocation"), "1");
  EXPECT_EQ(attr(e, "ItemTransform"), "1 0 0 1 0 0");
  std::vector<const xml::El*> pages;
  for (const xml::El& p : e.find_all("Page")) pages.push_back(&p);
  ASSERT_EQ(pages.size(), 2u);
  const xml::El &left = *pages[0], &right = *pages[1];
  EXPECT_EQ(attr_names(left), (std::vector<std::string>{"Self", "Name", "AppliedMaster", "LayoutRule", "OverrideList",
                                                         "GeometricBounds", "ItemTransform"}));
  EXPECT_EQ(attr(left, "Name"), "2");
  EXPECT_EQ(attr(left, "OverrideList"), "");
  EXPECT_EQ(attr(left, "GeometricBounds"), "0 0 792 612");
  // A page's offset is its own corner less the spread's origin, here (612, 396). The left page
  // gives 0 - 612 = -612 and the right page 612 - 612 = 0; both give 0 - 396 = -396 vertically.
  EXPECT_EQ(attr(left, "ItemTransform"), "1 0 0 1 -612 -396");
  EXPECT_EQ(attr(right, "ItemTransform"), "1 0 0 1 0 -396");
  EXPECT_EQ(attr(right, "OverrideList"), "u2a u2b");
  EXPECT_EQ(attr(left, "AppliedMaster"), uid(two.pages[0].parent->value));
  EXPECT_EQ(attr(*left.find("MarginPreference"), "ColumnCount"), "1");
  // The guides' ids count the page's children before them, so the first after the margins is g1.
  std::vector<const xml::El*> guides;
  for (const xml::El& g : right.find_all("Guide")) guides.push_back(&g);
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(attr(*guides[0], "Self"), uid(two.pages[1].id.value) + "g1");
  EXPECT_EQ(attr(*guides[1], "Self"), uid(two.pages[1].id.value) + "g2");
  EXPECT_EQ(attr(*guides[0], "Location"), "700");
  EXPECT_EQ(attr(*guides[0], "FitToPage"), "true");
  EXPECT_EQ(attr(*guides[0], "PageIndex"), "2");
  EXPECT_EQ(attr(*guides[1], "GuideType"), "Liquid");
  EXPECT_EQ(attr(*guides[1], "ItemLayer"), uid(d.layers.front().id.value));
  EXPECT_EQ(attr(*guides[1], "FitToPage"), "false");
  // With the ruler starting at each page, a guide's location is counted from the page's left edge.
  // The right page begins at 612, so the guide at 700 is written as 700 - 612 = 88. The exporter
  // is made after the setting changes.
  d.settings.ruler_origin = doc::RulerOrigin::page;
  Ex by_page(d, options);
  const xml::El again = spread_common(by_page, two, false, 1);
  std::vector<const xml::El*> pages_again;
  for (const xml::El& p : again.find_all("Page")) pages_again.push_back(&p);
  EXPECT_EQ(attr(*pages_again[1]->find("Guide"), "Location"), "88");
  // The item at (100, 100) moves onto the origin at (612, 396).
  const xml::El* rect = again.find("Rectangle");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(attr(*rect, "ItemTransform"), "1 0 0 1 -512 -296");
  // A parent spread names itself and never writes the binding or a rotation.
  const doc::Spread& parent = *(*d.parents)[0];
  // One step of view rotation is a quarter turn: the matrix 1 0 0 1 becomes 0 1 -1 0, and the
  // offset stays zero.
  two.pages[0].view_rotation = 1;
  EXPECT_EQ(attr(spread_common(ex, two, false, 1), "ItemTransform"), "0 1 -1 0 0 0");
  const xml::El p = spread_common(ex, parent, true, 0);
  EXPECT_EQ(attr_names(p), (std::vector<std::string>{"Self", "Name", "NamePrefix", "BaseName", "ShowMasterItems",
                                                      "PageCount", "ItemTransform"}));
  EXPECT_EQ(attr(p, "Name"), parent.parent->label());
  EXPECT_EQ(attr(*p.find("Page"), "Name"), parent.parent->prefix);
  EXPECT_EQ(attr(*p.find("Page"), "AppliedMaster"), "n");
}

// Exports with the default options, which embed images. If the export fails, the test is marked
// failed and the caller runs on with an empty package.
Bytes exported(const doc::Document& d) {
  auto bytes = export_idml_with(d, {});
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

/// `drawn` with a story threaded through a frame on every page, a graphic frame embedding a PNG
/// and one linking a PDF.
doc::Document rich() {
  doc::Document d = drawn(true);
  for (const auto& [name, mime, link] : {std::tuple{"a b#1.png", "image/png", std::optional<std::string>{}},
                                         {"p.pdf", "application/pdf", std::optional<std::string>{"/tmp/p 2.pdf"}}}) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = name;
    a.mime = mime;
    a.link = link;
    // Both files get the same five bytes. They needn't be a real PNG or PDF, since no test draws
    // this document.
    a.bytes = base::Shared<doc::Bytes>(doc::Bytes{1, 2, 3, 4, 5});
    const doc::AssetId id = d.assets.make_mut().insert(std::move(a));
    doc::Item frame = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 100, 100}), geom::Affine::translate({50, 500}));
    doc::Graphic g;
    g.asset = id;
    g.size = {200, 100};
    frame.content.kind = doc::Block<doc::Graphic>(std::move(g));
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(frame)));
  }
  return d;
}

using IdmlExportChecked = ExportFolder;

TEST_F(IdmlExportChecked, EveryReferenceOfPagesItemsAndThreadsResolves) {
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed);
    const doc::Document d = rich();
    ExportOptions options;
    options.embed_images = embed;
    auto bytes = export_idml_with(d, options);
    ASSERT_TRUE(bytes) << bytes.error();
    const std::string path = save(*bytes, embed ? "embedded.idml" : "linked.idml");
    const test_tools::ToolRun checked = run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + shell_quote(path));
    ASSERT_EQ(checked.status, 0) << checked.out;
    const auto report = base::json::parse(checked.out);
    // The report is dereferenced from here on, so the test stops with the checker's output if that
    // output isn't JSON.
    ASSERT_TRUE(report) << checked.out;
    // Every reference (styles, stories, threads, layers, parents, overrides, swatches, stroke
    // styles, sections) resolves.
    for (const auto& p : (*report)["problems"]) ADD_FAILURE() << p.get<std::string>();
    // The spreads hold what was written: the page items' own Selfs are among the package's.
    std::size_t items = 0;
    for (const auto& spread : *d.spreads)
      for (const auto& item : spread->items) item->walk([&](const doc::Item&) { ++items; });
    // Strictly more, because spreads and pages carry Selfs of their own besides those of the
    // items.
    EXPECT_GT((*report)["selfs"].get<std::int64_t>(), static_cast<std::int64_t>(items));
    // An asset with a link is written by the link's path and one without by its name. A space
    // becomes %20 and a # becomes %23, so "a b#1.png" turns into a%20b%231.png. The expected text
    // is the same for both settings, since embedding doesn't change the URI.
    const test_tools::ToolRun uri = run_command("unzip -p " + shell_quote(path) + " 'Spreads/*' | grep -o 'LinkResourceURI=\"[^\"]*\"'");
    EXPECT_EQ(uri.out, "LinkResourceURI=\"file:a%20b%231.png\"\nLinkResourceURI=\"file:/tmp/p%202.pdf\"\n");
    // The PNG has no link, so its bytes go into the package either way; the option decides only
    // about the PDF. That makes two with embedding and one without. grep -c counts lines, not
    // matches, so this holds only while each element starts on a line of its own.
    const test_tools::ToolRun contents = run_command("unzip -p " + shell_quote(path) + " 'Spreads/*' | grep -c '<Contents>'");
    EXPECT_EQ(contents.out, embed ? "2\n" : "1\n");
  }
}

// The document holds the asset once, but each of the two frames writes its own base64 copy. 30,000
// bytes become 40,000 characters, so two copies alone take 80,000, which makes the spread the
// largest part of the package.
TEST(IdmlExportSizes, EveryCopyOfAnEmbeddedImageCountsAgainstThePartLimit) {
  doc::Document d = drawn();
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "shared.png";
  a.mime = "image/png";
  a.bytes = base::Shared<doc::Bytes>(doc::Bytes(30000, 0x5a));
  const doc::AssetId id = d.assets.make_mut().insert(std::move(a));
  for (const double x : {50.0, 300.0}) {
    doc::Item frame = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 100, 100}), geom::Affine::translate({x, 500}));
    doc::Graphic g;
    g.asset = id;
    g.size = {100, 100};
    frame.content.kind = doc::Block<doc::Graphic>(std::move(g));
    spread_of(d, 0).items.push_back(base::Shared<doc::Item>(std::move(frame)));
  }
  const ExportOptions options;
  Ex ex(d, options);
  const std::vector<Part> parts = build(ex);
  const std::string encoded = base64_encode(*d.assets->at(id)->bytes);
  const auto spread = std::ranges::find(parts, spread_entry((*d.spreads)[0]->id), &Part::name);
  ASSERT_NE(spread, parts.end());
  std::size_t copies = 0;
  // The encoded text repeats itself, yet restarting at at + 1 doesn't count a copy twice: inside a
  // copy fewer characters are left than a full match needs.
  for (std::size_t at = spread->text.find(encoded); at != std::string::npos; at = spread->text.find(encoded, at + 1)) ++copies;
  EXPECT_EQ(copies, 2u);
  ASSERT_GT(spread->text.size(), 2 * encoded.size());
  // The part is refused one byte below its size and written at it.
  std::size_t largest = 0;
  for (const Part& p : parts) largest = std::max(largest, p.text.size());
  // The limit below is set from the largest part. If that weren't the spread, the error would name
  // another part and the copies wouldn't be what is being measured.
  ASSERT_EQ(largest, spread->text.size());
  PackSettings settings;
  settings.limits.part = largest - 1;
  const auto refused = pack(parts, settings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("IDML export: {} would be {} bytes, more than the {}-byte part limit; export with "
                                         "images linked instead",
                                         spread->name, largest, largest - 1));
  settings.limits.part = largest;
  EXPECT_TRUE(pack(parts, settings));
}

// The tolerance is an absolute 1e-9 for each coefficient, the offsets included. The index printed
// on failure tells which of the six differs.
void expect_near(const geom::Affine& a, const geom::Affine& b) {
  const std::array<double, 6> x{a.a, a.b, a.c, a.d, a.e, a.f}, y{b.a, b.b, b.c, b.d, b.e, b.f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(x[i], y[i], 1e-9) << i;
}

// ASSERT leaves only this helper, not the test that called it. The counts are checked first so
// that the indexing below stays in range; on a mismatch the failure is recorded and the caller
// goes on with its next comparison.
void expect_same_path(const geom::PathData& a, const geom::PathData& b) {
  ASSERT_EQ(a.subpaths.size(), b.subpaths.size());
  for (std::size_t s = 0; s < a.subpaths.size(); ++s) {
    const auto &x = a.subpaths[s], &y = b.subpaths[s];
    EXPECT_EQ(x.closed, y.closed);
    ASSERT_EQ(x.anchors.size(), y.anchors.size());
    for (std::size_t i = 0; i < x.anchors.size(); ++i)
      for (const auto& [p, q] : {std::pair{x.anchors[i].point, y.anchors[i].point},
                                 {x.anchors[i].in_handle, y.anchors[i].in_handle},
                                 {x.anchors[i].out_handle, y.anchors[i].out_handle}}) {
        EXPECT_NEAR(p.x, q.x, 1e-9);
        EXPECT_NEAR(p.y, q.y, 1e-9);
      }
  }
}

/// Outlines are written as numbers to ±1e-9, as item paths are.
void expect_same_wrap(const doc::TextWrap& a, const doc::TextWrap& b) {
  EXPECT_EQ(b.mode, a.mode);
  EXPECT_EQ(b.offsets, a.offsets);
  EXPECT_EQ(b.invert, a.invert);
  EXPECT_EQ(b.side, a.side);
  EXPECT_EQ(b.contour, a.contour);
  // Either both wraps have an outline or neither has, which must hold before both are
  // dereferenced.
  ASSERT_EQ(b.path.has_value(), a.path.has_value());
  if (a.path) expect_same_path(*a.path, *b.path);
}

/// The item as the import gives it back: a compound path is a polygon in IDML, and ids, layer ids
/// and group members are compared apart.
void expect_same_item(const doc::Document& d, const doc::Item& a, const doc::Document& back, const doc::Item& b) {
  // The trace nests with each level of grouping, so a failure in a member also names the groups
  // around it, by their ids in the original document.
  SCOPED_TRACE(fmt::format("item {}", a.id.value));
  EXPECT_EQ(b.shape, a.shape == doc::Shape::path ? doc::Shape::polygon : a.shape);
  expect_near(a.xf, b.xf);
  expect_same_path(a.path, b.path);
  EXPECT_EQ(std::string_view(b.name), std::string_view(a.name));
  // Layers are matched by their position because their ids change on import. An id that isn't
  // found gives the number of layers, one past the last index.
  const auto layer_index = [](const doc::Document& of, doc::LayerId id) {
    return std::ranges::find(of.layers, id, &doc::Layer::id) - of.layers.begin();
  };
  EXPECT_EQ(layer_index(back, b.layer), layer_index(d, a.layer));
  EXPECT_EQ(b.hidden, a.hidden);
  EXPECT_EQ(b.locked, a.locked);
  EXPECT_EQ(b.nonprinting, a.nonprinting);
  EXPECT_EQ(b.opacity, a.opacity);
  EXPECT_EQ(b.blend, a.blend);
  EXPECT_EQ(*b.object_style, *a.object_style);
  EXPECT_EQ(*b.corners, *a.corners);
  // Only the presence of an override is compared, since the parent item it names has a different
  // id in each document.
  EXPECT_EQ(b.extras->overrides.has_value(), a.extras->overrides.has_value());
  // A group's own fill and stroke are left out of the comparison; its members are compared in full
  // by the recursion at the end.
  if (a.shape != doc::Shape::group) {
    EXPECT_EQ(b.fill->swatch, a.fill->swatch);
    EXPECT_EQ(b.fill->tint, a.fill->tint);
    EXPECT_EQ(b.fill->overprint, a.fill->overprint);
    ASSERT_EQ(b.fill->gradient_vector.has_value(), a.fill->gradient_vector.has_value());
    if (a.fill->gradient_vector) {
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*b.fill->gradient_vector)[i], (*a.fill->gradient_vector)[i], 1e-9);
    }
    EXPECT_EQ(b.stroke->is_none(), a.stroke->is_none());
    // Where both items have no stroke, its swatch, weight and alignment aren't compared, so those
    // may differ without failing.
    if (!a.stroke->is_none()) {
      EXPECT_EQ(b.stroke->swatch, a.stroke->swatch);
      EXPECT_EQ(b.stroke->weight, a.stroke->weight);
      EXPECT_EQ(b.stroke->align, a.stroke->align);
    }
  }
  const doc::Effects &x = *a.effects, &y = *b.effects;
  EXPECT_EQ(y.drop_shadow.on, x.drop_shadow.on);
  // For a shadow that is off only the switch is compared. The angle is allowed a wider error than
  // the distance, 1e-6 against 1e-9.
  if (x.drop_shadow.on) {
    EXPECT_NEAR(y.drop_shadow.distance, x.drop_shadow.distance, 1e-9);
    EXPECT_NEAR(y.drop_shadow.angle, x.drop_shadow.angle, 1e-6);
    EXPECT_EQ(y.drop_shadow.opacity, x.drop_shadow.opacity);
  }
  EXPECT_EQ(y.feather, x.feather);
  EXPECT_EQ(y.feather_options, x.feather_options);
  expect_same_wrap(*a.wrap, *b.wrap);
  ASSERT_EQ(b.is_text_frame(), a.is_text_frame());
  if (const doc::TextFrame* x = a.text_frame()) {
    // Here x and y are the two text frames and hide the effects of the same names; the same
    // happens with the graphics further down.
    const doc::TextFrame* y = b.text_frame();
    EXPECT_EQ(y->options, x->options);
    // The frame keeps its place in its story's thread.
    const doc::Story *s = d.story(x->story), *t = back.story(y->story);
    ASSERT_TRUE(s && t);
    EXPECT_EQ(t->frames.size(), s->frames.size());
    // The ids of the frames differ between the documents, so the place in the thread is compared
    // as an index. A frame missing from its story's list gives the length of that list.
    EXPECT_EQ(std::ranges::find(t->frames, b.id) - t->frames.begin(), std::ranges::find(s->frames, a.id) - s->frames.begin());
  }
  ASSERT_EQ(b.graphic() != nullptr, a.graphic() != nullptr);
  if (const doc::Graphic* x = a.graphic()) {
    const doc::Graphic* y = b.graphic();
    EXPECT_EQ(y->size, x->size);
    expect_near(x->xf, y->xf);
    EXPECT_EQ(y->auto_fit, x->auto_fit);
    EXPECT_EQ(y->fit_align, x->fit_align);
    EXPECT_EQ(y->crop, x->crop);
    // The picture has a wrap of its own besides that of the frame, which was compared above.
    expect_same_wrap(x->wrap, y->wrap);
    EXPECT_EQ(y->fill.swatch, x->fill.swatch);
    ASSERT_EQ(y->clip.has_value(), x->clip.has_value());
    if (x->clip) {
      // The first star opens the optional and the second the shared clipping path inside it.
      const doc::ClippingPath &c = **x->clip, &e = **y->clip;
      EXPECT_EQ(e.kind, c.kind);
      expect_same_path(c.path, e.path);
      EXPECT_EQ(e.invert, c.invert);
      EXPECT_EQ(e.restrict_to_frame, c.restrict_to_frame);
      EXPECT_EQ(e.inset, c.inset);
      EXPECT_EQ(e.threshold, c.threshold);
      EXPECT_EQ(e.tolerance, c.tolerance);
      EXPECT_EQ(e.source_index, c.source_index);
    }
    // Each asset is looked up in its own document, because the ids don't carry over, and the two
    // are then compared by what they hold, down to every byte.
    const doc::Asset &p = *d.assets->at(x->asset), &q = *back.assets->at(y->asset);
    EXPECT_EQ(q.name, p.name);
    EXPECT_EQ(q.mime, p.mime);
    EXPECT_EQ(q.link, p.link);
    EXPECT_EQ(q.page, p.page);
    EXPECT_EQ(q.pdf_crop, p.pdf_crop);
    EXPECT_TRUE(*q.bytes == *p.bytes);
  }
  ASSERT_EQ(b.children().size(), a.children().size());
  // Members pair up by index, so their order within the group is compared as well. The assertion
  // above keeps both lists in range.
  for (std::size_t i = 0; i < a.children().size(); ++i) expect_same_item(d, *a.children()[i], back, *b.children()[i]);
}

void expect_same_pages(const doc::Spread& a, const doc::Spread& b) {
  ASSERT_EQ(b.pages.size(), a.pages.size());
  for (std::size_t k = 0; k < a.pages.size(); ++k) {
    SCOPED_TRACE(fmt::format("page {}", k));
    const doc::Page &p = a.pages[k], &q = b.pages[k];
    EXPECT_EQ(q.width, p.width);
    EXPECT_EQ(q.height, p.height);
    // A page's x is written relative to the spread's origin, so going there and back can round.
    // Width and height involve no such shift and must match exactly.
    EXPECT_NEAR(q.x, p.x, 1e-9);
    EXPECT_EQ(q.side, p.side);
    EXPECT_EQ(q.margins, p.margins);
    EXPECT_EQ(q.columns, p.columns);
    EXPECT_EQ(q.guides.size(), p.guides.size());
    // The number of guides is expected, not asserted, so the test goes on after a mismatch. The
    // shorter list bounds the loop, and the guides both pages have are still compared.
    for (std::size_t g = 0; g < std::min(p.guides.size(), q.guides.size()); ++g) {
      EXPECT_EQ(q.guides[g].orientation, p.guides[g].orientation);
      EXPECT_NEAR(q.guides[g].position, p.guides[g].position, 1e-9);
      EXPECT_EQ(q.guides[g].spread, p.guides[g].spread);
      EXPECT_EQ(q.guides[g].locked, p.guides[g].locked);
      EXPECT_EQ(q.guides[g].liquid, p.guides[g].liquid);
      EXPECT_EQ(q.guides[g].layer.has_value(), p.guides[g].layer.has_value());
    }
    EXPECT_EQ(q.liquid, p.liquid);
    EXPECT_EQ(q.show_parent_items, p.show_parent_items);
    // The parent and the overridden items are held as ids, which the import renews, so only their
    // presence or number can be compared here. The same goes for a guide's layer above.
    EXPECT_EQ(q.parent.has_value(), p.parent.has_value());
    EXPECT_EQ(q.overridden.size(), p.overridden.size());
  }
}

void expect_same_spreads(const doc::Document& d, const doc::Document& back) {
  // Pointers to the two lists let parents and ordinary spreads share one loop. Parents go first,
  // and the spread number in the trace starts again at 0 for the second list.
  for (const auto& [ours, theirs] : {std::pair{&*d.parents, &*back.parents}, {&*d.spreads, &*back.spreads}}) {
    ASSERT_EQ(theirs->size(), ours->size());
    for (std::size_t s = 0; s < ours->size(); ++s) {
      SCOPED_TRACE(fmt::format("spread {}", s));
      const doc::Spread &a = *(*ours)[s], &b = *(*theirs)[s];
      expect_same_pages(a, b);
      EXPECT_EQ(b.parent.has_value(), a.parent.has_value());
      if (a.parent) {
        EXPECT_EQ(b.parent->prefix, a.parent->prefix);
        EXPECT_EQ(b.parent->name, a.parent->name);
      }
      ASSERT_EQ(b.items.size(), a.items.size());
      for (std::size_t i = 0; i < a.items.size(); ++i) expect_same_item(d, *a.items[i], back, *b.items[i]);
    }
  }
}

/// Every page of `d` and of `back` draws the same pixels, and draws something.
void expect_same_pixels(const doc::Document& d, const doc::Document& back) {
  render::Renderer renderer;
  // Each document gets a cache of its own. Ids belong to one document, so the same id can mean
  // different objects in the two, and a layout composed for one mustn't be used for the other.
  compose::cache::Cache ours{compose::cache_seams()}, theirs{compose::cache_seams()};
  ASSERT_EQ(back.page_count(), d.page_count());
  for (std::size_t page = 0; page < d.page_count(); ++page) {
    const auto a = renderer.render_page(d, ours, page, false, {}, 0.5);
    const auto b = renderer.render_page(back, theirs, page, false, {}, 0.5);
    ASSERT_TRUE(a && b) << page;
    EXPECT_TRUE(a->pixels == b->pixels) << "page " << page;
    // Two blank pages would match without proving anything, so at least one byte must differ from
    // 0xff. Checking the first image is enough, as the second has just been compared with it.
    EXPECT_GT(std::ranges::count_if(a->pixels, [](std::uint8_t v) { return v != 0xff; }), 0) << page;
  }
}

TEST(IdmlExportRoundTrip, PagesLayersSectionsAndItemsReadBack) {
  const doc::Document d = drawn();
  const Reimported r = reimported(exported(d));
  // The report is checked apart from the objects, so a message from the import fails the test even
  // where everything compared agrees.
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Document& back = r.document;
  ASSERT_EQ(back.layers.size(), d.layers.size());
  for (std::size_t i = 0; i < d.layers.size(); ++i) EXPECT_EQ(back.layers[i].name, d.layers[i].name);
  ASSERT_EQ(back.sections.size(), d.sections.size());
  for (std::size_t i = 0; i < d.sections.size(); ++i) {
    EXPECT_EQ(back.sections[i].start, d.sections[i].start);
    EXPECT_EQ(back.sections[i].start_number, d.sections[i].start_number);
  }
  expect_same_spreads(d, back);
  expect_same_pixels(d, back);
  // The import gives objects ids of its own, so the first package differs from the second in its
  // ids; from then on the round trip writes the same bytes.
  const Bytes second = exported(back);
  EXPECT_EQ(exported(reimported(second).document), second);
}

TEST(IdmlExportRoundTrip, KitPackagesReadBackWithTheirPagesLayersSectionsAndLists) {
  struct Case {
    std::string_view name;
    Bytes package;
    bool draws;
  };
  // The last field says whether pixels are compared. It is false where pages come out blank,
  // because expect_same_pixels requires some mark on each page.
  const Case cases[] = {
      {"pages", kit::pages_package({{300, 400}, {612, 792}, {200, 200}}, 9), false},
      {"threaded", kit::threaded_package(12), true},
      {"style sheet", kit::style_sheet_package(), true},
      {"table", kit::formatted_package(kit::table_paragraphs()), true},
      {"styled", kit::styled_package(), true},
      // Its pages render blank before the round trip too.
      {"large", kit::large_package(2, 2, 3, true, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = import::import_idml(c.package);
    ASSERT_TRUE(opened) << opened.error().text();
    // The reference is the document from the first import, not the package itself, so what that
    // import leaves out isn't noticed here. The test shows that export and a second import lose
    // nothing further.
    const doc::Document& d = *opened;
    const Reimported r = reimported(exported(d));
    const doc::Document& back = r.document;
    EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
    ASSERT_EQ(back.page_count(), d.page_count());
    ASSERT_EQ(back.layers.size(), d.layers.size());
    for (std::size_t i = 0; i < d.layers.size(); ++i) EXPECT_EQ(back.layers[i].name, d.layers[i].name);
    EXPECT_EQ(back.sections, d.sections);
    // The designmap's lists.
    EXPECT_EQ(back.conditions, d.conditions);
    EXPECT_EQ(*back.text_variables, *d.text_variables);
    EXPECT_EQ(*back.xref_formats, *d.xref_formats);
    EXPECT_EQ(back.styles->composite_fonts, d.styles->composite_fonts);
    EXPECT_EQ(back.styles->mojikumi_tables, d.styles->mojikumi_tables);
    ASSERT_EQ(back.stories->size(), d.stories->size());
    // Stories are paired by their place in the two maps, so the comparison needs the import to
    // keep their order. The assertion on the sizes keeps b from running past its end.
    for (auto a = d.stories->begin(), b = back.stories->begin(); a != d.stories->end(); ++a, ++b)
      EXPECT_EQ(b->second->text(), a->second->text());
    expect_same_spreads(d, back);
    if (c.draws) expect_same_pixels(d, back);
    const Bytes second = exported(back);
    EXPECT_EQ(exported(reimported(second).document), second);
  }
}

/// `drawn` with its story threaded through a frame on every page, those frames set to options
/// other than the defaults, type on an oval's outline, and a frame embedding a PNG fitted with a
/// crop and a wrap of its own, beside a shape with a contour wrap.
doc::Document framed() {
  doc::Document d = drawn(true);
  // Counts the text frames found in the loop below. The oval with type on its outline is added
  // after the loop, so it keeps its own options and isn't counted.
  std::uint32_t k = 0;
  for (auto& spread : d.spreads.make_mut())
    for (std::size_t i = 0; i < spread->items.size(); ++i)
      if (doc::TextFrame* frame = spread.make_mut().items[i].make_mut().content.text_frame_mut()) {
        doc::TextFrameOptions& o = frame->options;
        // The count goes up here, before the branches below test it. The first frame gets 2 + 0 =
        // 2 columns and takes the branch for k == 1, the second gets 3 columns and the branch for
        // 2, and the third gets 4 columns and the last branch.
        o.columns = 2 + k++;
        o.gutter = 9;
        o.inset = {4, 6, 8, 10};
        o.vertical_justification = doc::VerticalJustification::center;
        o.first_baseline = doc::FirstBaseline::leading;
        o.first_baseline_min = 3;
        o.ignore_wrap = true;
        o.column_rule = true;
        o.column_rule_weight = 0.5;
        o.column_rule_offset = 2;
        o.baseline_grid = doc::FrameBaselineGrid{10, 14, doc::FrameGridRelative::top_inset};
        // Each frame sets apart what the others leave at their defaults.
        if (k == 1) {
          o.columns_kind = doc::ColumnsKind::fixed_width;
          o.column_width = 80;
          o.balance_columns = true;
          o.column_rule_color = "[Registration]";
          o.column_rule_tint = 0.4f;
          o.column_rule_top_inset = 3;
          o.column_rule_bottom_inset = 7;
        } else if (k == 2) {
          o.columns_kind = doc::ColumnsKind::flexible_width;
          o.auto_size = doc::AutoSize::height_and_width;
          o.auto_size_ref = 2;
          o.auto_size_use_min_height = true;
          o.auto_size_min_height = 40;
          o.auto_size_use_min_width = true;
          o.auto_size_min_width = 60;
          o.auto_size_no_line_breaks = true;
          // Takes back the baseline grid set for all frames above, so the round trip covers a
          // frame with its own grid and one without.
          o.baseline_grid.reset();
        } else {
          // Replaces the centred justification set above, and the fixed first baseline below
          // replaces leading in the same way. The minimum of 3 stays.
          o.vertical_justification = doc::VerticalJustification::justify;
          o.vj_paragraph_spacing_limit = 6;
          o.first_baseline = doc::FirstBaseline::fixed;
        }
      }
  {
    doc::Item oval = shape(d, doc::Shape::oval, geom::shapes::ellipse({0, 0, 200, 120}), geom::Affine::translate({150, 300}));
    oval.stroke.make_mut() = doc::Stroke{};
    const doc::StoryId story_id{d.alloc()};
    doc::Story story = doc::Story::empty(story_id);
    // Story and frame have to name each other: the story lists the oval's id here, and the text
    // frame below holds the story's id. expect_same_item looks the frame up in that list.
    story.frames = {oval.id};
    d.stories.make_mut().insert_or_assign(story_id, base::Shared<doc::Story>(std::move(story)));
    doc::TextFrameOptions options;
    options.path = doc::PathType{.start = 5, .end = 300, .flip = true, .align = doc::PathAlign::center};
    oval.content.kind = doc::Block<doc::TextFrame>(doc::TextFrame{story_id, std::move(options)});
    spread_of(d, 0).items.push_back(base::Shared<doc::Item>(std::move(oval)));
  }
  {
    const doc::AssetId id = add_quartered_png(d);
    doc::Item frame = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 120, 90}), geom::Affine::translate({60, 480}));
    frame.fill.make_mut() = doc::Fill::none();
    frame.stroke.make_mut() = doc::Stroke{};
    doc::Graphic g;
    g.asset = id;
    g.size = {24, 16};
    g.auto_fit = doc::Fitting::fit_proportionally;
    g.fit_align = 0;
    g.crop = {2, 3, 4, 5};
    // The transform is computed from g itself, so the picture's size, crop and alignment are set
    // before this call. The box is the frame's own outline, 120 by 90.
    g.xf = *g.fitted({0, 0, 120, 90}, g.auto_fit);
    // The picture's wrap and the frame's wrap below get different modes and offsets, so that
    // mixing up the two would fail the comparison.
    g.wrap.mode = doc::WrapMode::bounding_box;
    g.wrap.offsets = {1, 2, 3, 4};
    // The ellipse runs from 1 to 23 and from 1 to 15, one unit inside the edges of the 24 by 16
    // picture. It is given at the picture's size, not at that of the 120 by 90 frame.
    doc::ClippingPath clip = doc::ClippingPath::make(doc::ClippingKind::user_modified_path, geom::shapes::ellipse({1, 1, 23, 15}));
    clip.inset = 0.5;
    clip.restrict_to_frame = true;
    g.clip = base::Shared<doc::ClippingPath>(std::move(clip));
    frame.content.kind = doc::Block<doc::Graphic>(std::move(g));
    frame.wrap.make_mut().mode = doc::WrapMode::contour;
    frame.wrap.make_mut().offsets = {6, 6, 6, 6};
    frame.wrap.make_mut().side = doc::WrapSide::largest_area;
    frame.wrap.make_mut().invert = true;
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(frame)));
    doc::Item walled = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 40, 40}), geom::Affine::translate({800, 500}));
    walled.fill.make_mut() = doc::Fill::of_swatch("[Black]");
    walled.wrap.make_mut().mode = doc::WrapMode::jump_object;
    walled.wrap.make_mut().offsets = {5, 0, 5, 0};
    // This wrap is given an outline that differs from the item's own rectangle, so
    // expect_same_wrap has a path to compare and the rectangle can't pass for it.
    walled.wrap.make_mut().path = geom::shapes::polygon(5, {20, 20}, 25, 0);
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(walled)));
  }
  return d;
}

TEST(IdmlExportRoundTrip, ThreadedFramesTypeOnAPathPicturesAndWrapsReadBack) {
  const doc::Document d = framed();
  // The story runs through a frame on each of the three pages.
  std::size_t threaded = 0;
  // Finds the longest thread. Three frames are needed to reach the three branches in framed, so
  // the assertion below stops the test if the setup no longer makes them; the oval's story has
  // just one.
  for (const auto& [id, story] : *d.stories) threaded = std::max(threaded, story->frames.size());
  ASSERT_EQ(threaded, 3u);
  const Reimported r = reimported(exported(d));
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Document& back = r.document;
  ASSERT_EQ(back.stories->size(), d.stories->size());
  expect_same_spreads(d, back);
  expect_same_pixels(d, back);
  const Bytes second = exported(back);
  EXPECT_EQ(exported(reimported(second).document), second);
}

TEST(IdmlExportRoundTrip, LinkedPicturesReadBackFromTheFilesTheyName) {
  // Linked files whose paths hold what a URI escapes, and a picture that names no file, which goes
  // into the package whatever the option says and keeps its name.
  doc::Document d = drawn();
  const Bytes png = quartered_png();
  // The transparent comparison lets the loader below look up a string_view without building a
  // string first.
  std::map<std::string, Bytes, std::less<>> files;
  double x = 40;
  // A link carries no name of its own: a linked picture is named by its file, as when placed.
  for (const auto& [name, link] : {std::pair<std::string, std::optional<std::string>>{"50% off #2.png", "/art/50% off #2.png"},
                                   {"plan b.png", "/art/Ünïcödé ß/plan b.png"},
                                   {"%41 already escaped.png", "/art/%41 already escaped.png"},
                                   {"50%25 off #3 %41 é.png", std::nullopt}}) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = name;
    a.mime = "image/png";
    a.link = link;
    // Each file its own bytes, so that a file read for another shows.
    Bytes bytes = png;
    // Adds 1, 2 and 3 zero bytes for the linked files and 4 for the last picture, as the map grows
    // by one with each link. The zeros follow the end of the PNG data, so the contents differ
    // while the picture stays the same.
    bytes.insert(bytes.end(), files.size() + 1, 0);
    if (link) files.emplace(*link, bytes);
    a.bytes = base::Shared<doc::Bytes>(bytes);
    const doc::AssetId id = d.assets.make_mut().insert(std::move(a));
    doc::Item frame = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 48, 32}), geom::Affine::translate({x, 600}));
    doc::Graphic g;
    g.asset = id;
    g.size = {24, 16};
    // Twice 24 by 16 is 48 by 32, so the picture exactly fills its frame.
    g.xf = geom::Affine::scale(2);
    frame.content.kind = doc::Block<doc::Graphic>(std::move(g));
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(frame)));
    x += 60;
  }
  ExportOptions options;
  options.embed_images = false;
  auto bytes = export_idml_with(d, options);
  ASSERT_TRUE(bytes) << bytes.error();
  std::vector<std::string> asked;
  // Serves the linked files from the map, so nothing is read from disk, and records each path the
  // import asks for. A path that isn't in the map gives no bytes.
  const Reimported r = reimported(*bytes, [&](std::string_view path) -> std::optional<base::Shared<doc::Bytes>> {
    asked.emplace_back(path);
    const auto file = files.find(path);
    if (file == files.end()) return std::nullopt;
    return base::Shared<doc::Bytes>(file->second);
  });
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  std::ranges::sort(asked);
  std::vector<std::string> linked;
  for (const auto& [path, file] : files) linked.push_back(path);
  // The map keeps its keys sorted, so sorting the requests makes the two lists comparable.
  // Equality also means that each file was asked for exactly once and that the picture without a
  // link asked for none.
  EXPECT_EQ(asked, linked);
  expect_same_spreads(d, r.document);
  expect_same_pixels(d, r.document);
}

using IdmlExportPictureRoundTrip = ExportFolder;

TEST_F(IdmlExportPictureRoundTrip, EmbeddedJpegPdfPagesEpsAndSvgReadBackWithTheirPageAndBox) {
  const std::filesystem::path jpeg = dir / "photo.jpg";
  // The JPEG is made by convert, so this test needs ImageMagick on the machine. 2>&1 adds its
  // error text to the output shown when the command fails.
  const test_tools::ToolRun made = run_command("convert -size 40x30 gradient:navy-orange " + shell_quote(jpeg.string()) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  std::ifstream in(jpeg, std::ios::binary);
  const Bytes photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that couldn't be opened would read as no bytes at all, so the test stops here before
  // using it as a picture.
  ASSERT_GT(photo.size(), 100u);
  const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 20\n0 0 1 setrgbcolor 0 0 30 20 rectfill\nshowpage\n%%EOF\n";
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100'><rect width='200' height='100'/></svg>";
  struct Case {
    const char* name;
    const char* mime;
    Bytes bytes;
    std::uint32_t page;
    doc::PdfCrop crop;
    std::array<double, 2> size;
  };
  // The same two-page PDF goes in twice: page 1 with the trim box, then page 0 with the media box,
  // counting from zero. The bytes are equal, so a mix-up shows in the name, page and box that
  // expect_same_item compares. Each size is the picture's own, such as the 30 by 20 of the EPS
  // bounding box, so no scaling is needed.
  const std::vector<Case> cases = {
      {"photo.jpg", "image/jpeg", photo, 0, doc::PdfCrop::crop, {40, 30}},
      {"second page.pdf", "application/pdf", kit::two_page_pdf(), 1, doc::PdfCrop::trim, {200, 100}},
      {"first page.pdf", "application/pdf", kit::two_page_pdf(), 0, doc::PdfCrop::media, {200, 100}},
      {"box.eps", "application/postscript", Bytes(eps.begin(), eps.end()), 0, doc::PdfCrop::crop, {30, 20}},
      {"wide.svg", "image/svg+xml", Bytes(svg.begin(), svg.end()), 0, doc::PdfCrop::crop, {200, 100}},
  };
  doc::Document d = drawn();
  double x = 40;
  for (const Case& c : cases) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = c.name;
    a.mime = c.mime;
    a.page = c.page;
    a.pdf_crop = c.crop;
    a.bytes = base::Shared<doc::Bytes>(c.bytes);
    const doc::AssetId id = d.assets.make_mut().insert(std::move(a));
    doc::Item frame = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, c.size[0], c.size[1]}),
                            geom::Affine::translate({x, 520}));
    doc::Graphic g;
    g.asset = id;
    g.size = c.size;
    frame.content.kind = doc::Block<doc::Graphic>(std::move(g));
    spread_of(d, 1).items.push_back(base::Shared<doc::Item>(std::move(frame)));
    // The steps are shorter than the widest frames: the PDF at 220 reaches 420, while the next one
    // starts at 400. The pixels therefore also depend on the order of the items being kept.
    x += 180;
  }
  const Reimported r = reimported(exported(d));
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  expect_same_spreads(d, r.document);
  expect_same_pixels(d, r.document);
}

TEST(IdmlExportRoundTrip, PreferencesReadBackWithThePagesTheyPlace) {
  // The ruler origin places the guides and facing pages place the pages on their spreads: the
  // import reads both from the preferences before it reads a spread.
  for (const bool facing : {true, false}) {
    // Two settings of facing pages times three ruler origins give six runs, each on a new
    // document.
    for (const doc::RulerOrigin origin : {doc::RulerOrigin::spread, doc::RulerOrigin::page, doc::RulerOrigin::spine}) {
      SCOPED_TRACE(fmt::format("facing {} origin {}", facing, static_cast<int>(origin)));
      doc::Document d = drawn();
      doc::DocSettings& s = d.settings;
      s.facing_pages = facing;
      // Without facing pages every page is a single one, however its spread is made up.
      if (!facing)
        for (auto* list : {&d.spreads, &d.parents})
          for (auto& spread : list->make_mut())
            for (doc::Page& page : spread.make_mut().pages) page.side = doc::PageSide::single;
      s.ruler_origin = origin;
      s.page_width = 500;
      s.page_height = 700;
      s.right_to_left_binding = true;
      s.primary_text_frame = true;
      // The four sides of the bleed, and those of the slug, are all different, so exchanging any
      // two of them would show.
      s.bleed = {9, 8, 7, 6};
      s.slug = {1, 2, 3, 4};
      s.intent = doc::Intent::web;
      s.horizontal_units = geom::Unit::millimeters;
      s.vertical_units = geom::Unit::inches;
      s.keyboard_increment = 0.25;
      // The new grid is built in full before it is assigned, so color still reads the document's
      // present value and stays unchanged.
      s.grid = {.horizontal = 36, .vertical = 18, .subdivisions = 3, .color = s.grid.color, .in_back = false};
      s.baseline_grid.start = 40;
      s.baseline_grid.increment = 14;
      s.baseline_grid.view_threshold = 0.5;
      s.baseline_grid.relative_to = doc::GridRelative::top_margin;
      s.pasteboard = {100, 50};
      s.advanced_type = {60, 30, 55, 20};
      s.blend_space = doc::BlendSpace::rgb;
      s.overprint_black = false;
      s.column_guides_locked = false;
      s.epub_split.kind = doc::EpubSplit::ExportTags{};
      // A reference into d, so the comparison at the end is with the very options that were
      // exported.
      doc::FootnoteOptions& notes = d.footnote_options.make_mut();
      notes.start_at = 4;
      notes.prefix = "[";
      notes.suffix = "]";
      notes.restart = doc::NoteRestart::section;
      notes.affix_in = doc::AffixIn::both;
      notes.separator = ". ";
      notes.space_between = 3;
      notes.space_before = 5;
      notes.span_columns = true;
      // The rule is switched off but still gets a full set of values; all of them must come back,
      // since the options are compared as a whole.
      notes.rule = {.on = false, .weight = 0.5, .color = "[Registration]", .tint = 0.5f, .width = 100, .offset = 2,
                    .left_indent = 6};
      const Reimported r = reimported(exported(d));
      EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
      const doc::DocSettings& b = r.document.settings;
      EXPECT_EQ(b.facing_pages, facing);
      EXPECT_EQ(b.ruler_origin, origin);
      EXPECT_EQ(b.page_width, s.page_width);
      EXPECT_EQ(b.page_height, s.page_height);
      EXPECT_EQ(b.right_to_left_binding, s.right_to_left_binding);
      EXPECT_EQ(b.primary_text_frame, s.primary_text_frame);
      EXPECT_EQ(b.bleed, s.bleed);
      EXPECT_EQ(b.slug, s.slug);
      EXPECT_EQ(b.intent, s.intent);
      EXPECT_EQ(b.horizontal_units, s.horizontal_units);
      EXPECT_EQ(b.vertical_units, s.vertical_units);
      EXPECT_EQ(b.keyboard_increment, s.keyboard_increment);
      EXPECT_EQ(b.grid, s.grid);
      EXPECT_EQ(b.baseline_grid, s.baseline_grid);
      EXPECT_EQ(b.pasteboard, s.pasteboard);
      EXPECT_EQ(b.advanced_type, s.advanced_type);
      EXPECT_EQ(b.blend_space, s.blend_space);
      EXPECT_EQ(b.overprint_black, s.overprint_black);
      EXPECT_EQ(b.column_guides_locked, s.column_guides_locked);
      EXPECT_EQ(b.epub_split, s.epub_split);
      EXPECT_EQ(*r.document.footnote_options, notes);
      expect_same_spreads(d, r.document);
    }
  }
}

}  // namespace
}  // namespace vt::idml::exporter
