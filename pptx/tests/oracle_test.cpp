// The presentation against the field's own reader: LibreOffice opens a package of a matrix of cases
// (rectangles, ellipses, rotated and mirrored groups, tinted and translucent fills, dashed strokes,
// parent-page items, a hidden layer, gradients and shadows), converting them to PDF, where
// `pdfinfo` must show one page per slide at the slide size and `mutool trace` the filled paths
// within half a point of our geometry, and to OpenDocument, where every shape we wrote must be
// there under its name, groups holding their members.

#include <gtest/gtest.h>

#include <numbers>
#include <regex>
#include <sstream>

#include "doc/parents.h"
#include "geom/shapes.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx {
namespace {

namespace fs = std::filesystem;
using kit::Json;

constexpr double k_rad = std::numbers::pi / 180;

doc::Item shape(doc::Document& d, doc::Shape kind, geom::PathData path, std::string swatch) {
  doc::Item i = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), kind, std::move(path));
  i.fill.make_mut().swatch = std::move(swatch);
  return i;
}

void add(doc::Document& d, std::size_t spread, doc::Item item) {
  ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item)));
}

doc::Item group_of(doc::Document& d, std::vector<doc::Item> members, geom::Affine xf) {
  doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  doc::Content::Group list;
  for (doc::Item& m : members) list.items.push_back(base::Shared<doc::Item>(std::move(m)));
  g.content.kind = std::move(list);
  g.xf = xf;
  return g;
}

/// A right triangle at (100, 400), 200 wide and 100 high, its right angle at the bottom left.
geom::PathData triangle() {
  return geom::PathData::from_bezpath(geom::BezPath({geom::PathEl::move_to({100, 400}), geom::PathEl::line_to({300, 500}),
                                                     geom::PathEl::line_to({100, 500}), geom::PathEl::close_path()}));
}

std::vector<geom::Affine> triangle_turns() {
  const geom::Affine turn = geom::Affine::rotate_about(40 * k_rad, {200, 450});
  const geom::Affine mirror{-1, 0, 0, 1, 400, 0};
  return {turn, geom::Affine::translate({250, 0}) * turn * mirror};
}

/// Eight pages, one case of the matrix each.
doc::Document matrix() {
  doc::Document d = deck::pages(8);
  d.swatches_mut().push_back(color::Swatch::color("Green", color::Color::rgb(0, 1, 0)));
  color::Swatch fade{"Fade", color::SwatchGradient{color::Gradient{
                                 color::GradientKind::linear,
                                 {color::GradientStop::make(0, color::Color::rgb(1, 0, 0)),
                                  color::GradientStop::make(1, color::Color::rgb(0, 0, 1))}}}};
  d.swatches_mut().push_back(std::move(fade));
  // 1. Rectangles: plain, tinted, translucent, rotated.
  add(d, 0, shape(d, doc::Shape::rectangle, geom::shapes::rectangle({50, 50, 250, 150}), "Red"));
  {
    doc::Item t = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({300, 50, 500, 150}), "Blue");
    t.fill.make_mut().tint = 0.4f;
    add(d, 0, std::move(t));
    doc::Item o = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({50, 200, 250, 300}), "Red");
    o.opacity = 0.5f;
    add(d, 0, std::move(o));
    doc::Item r = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({300, 200, 500, 300}), "Blue");
    r.xf = geom::Affine::rotate_about(25 * k_rad, {400, 250});
    add(d, 0, std::move(r));
    // Triangles, whose boxes tell a turn from its mirror image: turned, and mirrored then turned.
    for (const geom::Affine& xf : triangle_turns()) {
      doc::Item t = shape(d, doc::Shape::polygon, triangle(), "Green");
      t.xf = xf;
      add(d, 0, std::move(t));
    }
  }
  // 2. Ellipses, closed and open.
  add(d, 1, shape(d, doc::Shape::oval, geom::shapes::ellipse({50, 50, 250, 200}), "Red"));
  {
    doc::Item star = shape(d, doc::Shape::polygon, geom::shapes::star(5, {400, 400}, 120, 50, 0), "Blue");
    star.stroke.make_mut() = doc::Stroke{};
    add(d, 1, std::move(star));
  }
  // 3. and 4. A rotated group and a mirrored one.
  for (const std::size_t page : {2u, 3u}) {
    std::vector<doc::Item> members;
    members.push_back(shape(d, doc::Shape::rectangle, geom::shapes::rectangle({100, 100, 200, 150}), "Red"));
    members.push_back(shape(d, doc::Shape::oval, geom::shapes::ellipse({220, 100, 320, 180}), "Blue"));
    const geom::Affine xf = page == 2 ? geom::Affine::rotate_about(-30 * k_rad, {200, 150}) : geom::Affine{-1, 0, 0, 1, 500, 0};
    add(d, page, group_of(d, std::move(members), xf));
  }
  // 5. Dashed and dotted strokes with arrowheads.
  for (int k = 0; k < 3; ++k) {
    doc::Item l = shape(d, doc::Shape::graphic_line, geom::shapes::line({50, 100.0 + 80 * k}, {500, 100.0 + 80 * k}), "[None]");
    doc::Stroke& s = l.stroke.make_mut();
    s = doc::Stroke{};
    s.swatch = "Blue";
    s.weight = 4;
    if (k == 0) s.kind.kind = doc::StrokeType::Dashed{{12, 6}};
    if (k == 1) s.kind.kind = doc::StrokeType::Dotted{};
    s.end = doc::Arrowhead::triangle;
    add(d, 4, std::move(l));
  }
  // 6. Parent-page items under the page's own.
  if (d.parents->empty()) {
    const doc::SpreadId parent = doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(36), 12);
    std::vector<std::size_t> all(8);
    for (std::size_t i = 0; i < 8; ++i) all[i] = i;
    (void)doc::apply_parent(d, all, parent);
  }
  {
    doc::Item banner = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({0, 742, 612, 792}), "Blue");
    banner.name = "Footer";
    (void)d.insert_item(doc::SpreadRef::parent_spread(0), std::move(banner));
    for (std::size_t i = 0; i < 8; ++i) d.spread_mut(i).pages[0].show_parent_items = i == 5;
    add(d, 5, shape(d, doc::Shape::rectangle, geom::shapes::rectangle({100, 700, 200, 760}), "Red"));
  }
  // 7. A hidden layer beside a visible one.
  {
    doc::Layer hidden{doc::LayerId{d.alloc()}, "Hidden", {}, false, false, true, true, false};
    d.layers.push_back(hidden);
    doc::Item gone = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({50, 50, 550, 550}), "Red");
    gone.layer = hidden.id;
    add(d, 6, std::move(gone));
    add(d, 6, shape(d, doc::Shape::oval, geom::shapes::ellipse({200, 200, 300, 300}), "Blue"));
  }
  // 8. A gradient with a drop shadow and a soft edge.
  {
    doc::Item g = shape(d, doc::Shape::rectangle, geom::shapes::rectangle({100, 100, 500, 400}), "Fade");
    g.fill.make_mut().gradient_angle = 45;
    doc::Effects& fx = g.effects.make_mut();
    fx.drop_shadow.on = true;
    fx.feather = 4;
    add(d, 7, std::move(g));
  }
  return d;
}

/// Our shape names of a slide in order, groups and members alike.
std::vector<std::string> our_names(const std::string& shapes) {
  std::vector<std::string> out;
  static const std::regex name(R"re(<p:cNvPr id="\d+" name="([^"]*)")re");
  for (auto it = std::sregex_iterator(shapes.begin(), shapes.end(), name); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

void flatten(const Json& list, std::vector<std::string>& out) {
  for (const Json& s : list) {
    out.push_back(s["name"].get<std::string>());
    if (s.contains("members")) flatten(s["members"], out);
  }
}

/// The filled paths of a page of `mutool trace`, as (colour, box in the device space, from the top
/// left in points, which the paths' transforms map to), white ones left out.
std::vector<std::pair<std::string, geom::Rect>> filled(const std::string& trace) {
  std::vector<std::pair<std::string, geom::Rect>> out;
  static const std::regex fill(R"re(<fill_path [^>]*color="([^"]*)"[^>]*transform="([^"]*)">([\s\S]*?)</fill_path>)re");
  static const std::regex point(R"re(x="([-\d.]+)" y="([-\d.]+)")re");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), fill); it != std::sregex_iterator(); ++it) {
    if ((*it)[1] == "1 1 1") continue;
    std::istringstream m((*it)[2]);
    double a, b, c, d, e, f;
    m >> a >> b >> c >> d >> e >> f;
    std::optional<geom::Rect> box;
    const std::string body = (*it)[3];
    for (auto pt = std::sregex_iterator(body.begin(), body.end(), point); pt != std::sregex_iterator(); ++pt) {
      const double x = std::stod((*pt)[1]), y = std::stod((*pt)[2]);
      const geom::Point q{a * x + c * y + e, b * x + d * y + f};
      box = box ? geom::Rect{std::min(box->x0, q.x), std::min(box->y0, q.y), std::max(box->x1, q.x), std::max(box->y1, q.y)}
                : geom::Rect{q.x, q.y, q.x, q.y};
    }
    if (box) out.emplace_back((*it)[1], *box);
  }
  return out;
}

/// Within half a point on every side.
void expect_near(const geom::Rect& got, const geom::Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 0.5);
  EXPECT_NEAR(got.y0, want.y0, 0.5);
  EXPECT_NEAR(got.x1, want.x1, 0.5);
  EXPECT_NEAR(got.y1, want.y1, 0.5);
}

TEST(Oracle, LibreOfficeOpensEveryMatrixPackageWithEveryShape) {
  if (kit::output_of("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (libreoffice-impress)";
  const doc::Document d = matrix();
  const auto out = kit::run(d);
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->slides, 8u);
  const Json verdict = kit::checked(out->bytes);
  ASSERT_TRUE(verdict.is_object());
  EXPECT_EQ(verdict["problems"], Json::array()) << verdict["problems"].dump();

  kit::Folder f;
  kit::save(f.path / "matrix.pptx", out->bytes);
  const std::string home = "HOME='" + (f.path / "home").string() + "' ";
  for (const char* to : {"pdf", "odp"})
    ASSERT_EQ(std::system((home + "timeout 180 soffice --headless --convert-to " + to + " --outdir '" + f.path.string() +
                           "' '" + (f.path / "matrix.pptx").string() + "' > '" + (f.path / "log").string() + "' 2>&1")
                              .c_str()),
              0);
  ASSERT_TRUE(fs::exists(f.path / "matrix.pdf")) << kit::output_of("cat '" + (f.path / "log").string() + "'");
  // One page per slide, each of the first page's size.
  const std::string info = kit::output_of("pdfinfo -f 1 -l 8 '" + (f.path / "matrix.pdf").string() + "'");
  EXPECT_NE(info.find("Pages:           8\n"), std::string::npos) << info;
  static const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
  int pages = 0;
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it, ++pages) {
    EXPECT_NEAR(std::stod((*it)[1]), 612, 0.5) << (*it)[0];
    EXPECT_NEAR(std::stod((*it)[2]), 792, 0.5) << (*it)[0];
  }
  EXPECT_EQ(pages, 8);
  // The first slide's fills where our geometry put them, within half a point.
  const auto fills = filled(kit::output_of("mutool trace '" + (f.path / "matrix.pdf").string() + "' 1 2>/dev/null"));
  std::vector<std::pair<std::string, geom::Rect>> want{
      {"1 0 0", {50, 50, 250, 150}},
      {".6 .6 1", {300, 50, 500, 150}},
      {"1 0 0", {50, 200, 250, 300}},
      {"0 0 1", geom::Affine::rotate_about(25 * k_rad, {400, 250}).transform_rect_bbox({300, 200, 500, 300})},
  };
  for (const geom::Affine& xf : triangle_turns())
    want.emplace_back("0 1 0", *triangle().to_bezpath().transformed(xf).bounding_box());
  ASSERT_EQ(fills.size(), want.size()) << kit::output_of("mutool trace '" + (f.path / "matrix.pdf").string() + "' 1");
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fills[i].first, want[i].first);
    expect_near(fills[i].second, want[i].second);
  }
  // The groups' rectangles, turned and mirrored with their groups.
  for (const auto& [page, xf] : {std::pair{3, geom::Affine::rotate_about(-30 * k_rad, {200, 150})},
                                 std::pair{4, geom::Affine{-1, 0, 0, 1, 500, 0}}}) {
    SCOPED_TRACE(page);
    const auto in_group = filled(kit::output_of("mutool trace '" + (f.path / "matrix.pdf").string() + "' " +
                                                std::to_string(page) + " 2>/dev/null"));
    ASSERT_FALSE(in_group.empty());
    EXPECT_EQ(in_group[0].first, "1 0 0");
    expect_near(in_group[0].second, xf.transform_rect_bbox({100, 100, 200, 150}));
  }
  // Every shape, by name, where we put it.
  const Json theirs = base::json::parse(kit::output_of("/usr/bin/python3 '" VT_PPTX_ODP_SHAPES "' '" +
                                                       (f.path / "matrix.odp").string() + "'"))
                          .value_or(Json(nullptr));
  ASSERT_TRUE(theirs.is_array() && theirs.size() == 8) << theirs.dump();
  for (int slide = 1; slide <= 8; ++slide) {
    std::vector<std::string> names;
    flatten(theirs[slide - 1], names);
    const std::vector<std::string> ours = our_names(kit::shapes(out->bytes, slide));
    EXPECT_FALSE(ours.empty()) << slide;
    EXPECT_EQ(names, ours) << "slide " << slide << ": " << theirs[slide - 1].dump();
  }
  // What LibreOffice drew there: the hidden layer's rectangle is not on slide 7, the parent's
  // footer is on slide 6 only.
  EXPECT_EQ(our_names(kit::shapes(out->bytes, 7)), (std::vector<std::string>{"Ellipse 2"}));
  EXPECT_EQ(our_names(kit::shapes(out->bytes, 6)), (std::vector<std::string>{"Footer", "Rectangle 3"}));
  EXPECT_EQ(our_names(kit::shapes(out->bytes, 3)), (std::vector<std::string>{"Group 2", "Rectangle 3", "Ellipse 4"}));
}

}  // namespace
}  // namespace vt::pptx
