// The two plate passes of the CMYK blending path against `mutool draw -c cmyk` of the same scene
// written as a PDF whose page group blends in DeviceCMYK: multiply, screen, opacity and a
// knockout group, in device CMYK colours (Debian's MuPDF draws without ICC profiles).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "color/settings.h"
#include "render/blendspace.h"
#include "pdfread/tests/pdf_builder.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The pixel size is the point size times the scale, 60 * 2 by 40 * 2. Both renderings and the PAM
// check rely on it, so these constants change together.
constexpr double kW = 60, kH = 40, kScale = 2;  // points; pixels per point
constexpr std::uint32_t kPw = 120, kPh = 80;

struct Box {
  double x0, y0, x1, y1;
  std::array<double, 4> cmyk;
  color::BlendMode blend = color::BlendMode::normal;
  double opacity = 1;
};

// The scene: a cyan field, magenta multiplied over it, yellow screened across both, black at half
// opacity, and an isolated knockout group of two overlapping boxes at 0.6 whose second replaces
// the first where they meet.
const Box kBoxes[] = {
    {0, 0, 40, 30, {0.6, 0, 0, 0}},
    {20, 5, 50, 35, {0, 0.8, 0, 0.1}, color::BlendMode::multiply},
    {10, 20, 58, 38, {0, 0.2, 0.9, 0}, color::BlendMode::screen},
    {4, 2, 14, 38, {0, 0, 0, 1}, color::BlendMode::normal, 0.5},
};
// The two boxes meet at x 40 to 48, y 8 to 16. Blending there instead of replacing would show up
// as a difference well inside the edges.
const Box kKnockout[] = {
    {30, 2, 48, 16, {0.9, 0.3, 0, 0}, color::BlendMode::normal, 0.6},
    {40, 8, 56, 24, {0, 0.5, 0.5, 0.2}, color::BlendMode::normal, 0.6},
};

// Modes other than multiply and screen are written as Normal, so a box with a new mode needs a
// case here to match the document scene.
std::string pdf_name(color::BlendMode m) { return m == color::BlendMode::multiply ? "Multiply" : m == color::BlendMode::screen ? "Screen" : "Normal"; }

// Painting operators of a box in PDF space (y up).
std::string paint(const Box& b, std::size_t index) {
  std::ostringstream s;
  // PDF rectangles start at the lower left corner, so y is flipped with the page height: the first
  // box, y 0 to 30 on a page 40 high, becomes "0 10 40 30 re". The q and Q pair keeps its graphics
  // state and colour from the next box.
  s << "q /G" << index << " gs " << b.cmyk[0] << ' ' << b.cmyk[1] << ' ' << b.cmyk[2] << ' ' << b.cmyk[3] << " k "
    << b.x0 << ' ' << kH - b.y1 << ' ' << b.x1 - b.x0 << ' ' << b.y1 - b.y0 << " re f Q\n";
  return s.str();
}

std::string ext_gstate(const Box& b) {
  std::ostringstream s;
  s << "<< /Type /ExtGState /BM /" << pdf_name(b.blend) << " /ca " << b.opacity << " /CA " << b.opacity << " >>";
  return s.str();
}

std::string scene_pdf() {
  std::vector<Box> all(std::begin(kBoxes), std::end(kBoxes));
  all.insert(all.end(), std::begin(kKnockout), std::end(kKnockout));
  std::string gs;
  // States are numbered over both lists, page boxes first, so paint must be given the same index:
  // the four page boxes use G0 to G3 and the knockout boxes G4 and G5.
  for (std::size_t i = 0; i < all.size(); ++i) gs += "/G" + std::to_string(i) + " " + ext_gstate(all[i]) + " ";
  std::string page_content, group_content;
  for (std::size_t i = 0; i < std::size(kBoxes); ++i) page_content += paint(all[i], i);
  for (std::size_t i = std::size(kBoxes); i < all.size(); ++i) group_content += paint(all[i], i);
  // The group is painted last, as scene_doc also appends it after the page's boxes.
  page_content += "/Fk Do\n";
  std::ostringstream size;
  size << "[0 0 " << kW << ' ' << kH << "]";
  // The references inside count the objects from 1 in this order: catalog, page tree, page, page
  // content, group form. Inserting or moving one means renumbering them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + size.str() +
          " /Group << /S /Transparency /CS /DeviceCMYK >> /Contents 4 0 R /Resources << /ExtGState << " + gs +
          ">> /XObject << /Fk 5 0 R >> >> >>",
      "<< /Length " + std::to_string(page_content.size()) + " >>\nstream\n" + page_content + "endstream",
      "<< /Type /XObject /Subtype /Form /BBox " + size.str() +
          " /Group << /S /Transparency /CS /DeviceCMYK /I true /K true >> /Resources << /ExtGState << " + gs +
          ">> >> /Length " + std::to_string(group_content.size()) + " >>\nstream\n" + group_content + "endstream",
  };
  test_pdf::Builder b;
  for (const std::string& o : objects) b.add(o);
  return b.build(1);
}

doc::Document scene_doc() {
  doc::Document d = document({});
  // The swatch list is copied, extended with one ink per box, and put back as a whole further
  // down; the items refer to the inks by name.
  auto sw = *d.swatches;
  std::vector<doc::Item> items;
  std::uint64_t id = 1;
  auto item = [&](const Box& b) {
    const std::string name = "Ink " + std::to_string(id);
    sw.push_back(color::Swatch::color(name, color::Color::cmyk(float(b.cmyk[0]), float(b.cmyk[1]), float(b.cmyk[2]),
                                                                float(b.cmyk[3]))));
    doc::Item it = rect_item(id++, {b.x0, b.y0, b.x1, b.y1}, name);
    // The PDF boxes are filled and not stroked, so the items must not carry a stroke either.
    it.stroke.make_mut().swatch = "[None]";
    it.blend = b.blend;
    it.opacity = float(b.opacity);
    return it;
  };
  for (const Box& b : kBoxes) items.push_back(item(b));
  std::vector<doc::Item> members;
  for (const Box& b : kKnockout) members.push_back(item(b));
  doc::Item group = group_item(100, std::move(members));
  group.knockout = true;
  items.push_back(std::move(group));
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(std::move(sw)));
  d.spreads.make_mut().emplace_back(spread(1, {page(0, kW, kH)}, std::move(items)));
  return d;
}

// A PAM of four channels (mutool's CMYK output).
std::optional<std::vector<std::uint8_t>> read_pam(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string word;
  std::uint32_t w = 0, h = 0, depth = 0;
  if (!(in >> word) || word != "P7") return std::nullopt;
  // Header words are read one at a time, so fields not needed here, and their values, are passed
  // over.
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> w;
    else if (word == "HEIGHT") in >> h;
    else if (word == "DEPTH") in >> depth;
  }
  // Reading ENDHDR leaves its newline in the stream; unless it is taken here, all samples would
  // shift by one byte.
  in.get();
  if (w != kPw || h != kPh || depth != 4) return std::nullopt;
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  if (!in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()))) return std::nullopt;
  return px;
}

// Within this many pixels of a box edge, coverage may be shared differently.
bool near_edge(std::uint32_t x, std::uint32_t y) {
  // An edge at 20 points lies at pixel 40, so the columns with centres 38.5 to 41.5 are left out.
  // The test is against the edge's whole line, not just the box's side, so full rows and columns
  // drop out.
  const auto near = [](double v, double edge) { return std::abs(v - edge * kScale) < 2; };
  auto test_box = [&](const Box& b) {
    return near(x + 0.5, b.x0) || near(x + 0.5, b.x1) || near(y + 0.5, b.y0) || near(y + 0.5, b.y1);
  };
  return std::any_of(std::begin(kBoxes), std::end(kBoxes), test_box) ||
         std::any_of(std::begin(kKnockout), std::end(kKnockout), test_box);
}

TEST(CmykOracle, PlatePassesMatchMupdfBlendingInDeviceCmyk) {
  color::ColorSettings device;
  // With the device space active, the inks are meant to reach the plates as given, which is what
  // mutool draws from the PDF's DeviceCMYK numbers.
  device.cmyk = color::k_device_cmyk_space;
  ASSERT_TRUE(color::set_active(device).has_value());
  const fs::path dir = fs::path(::testing::TempDir()) / "cmyk-oracle";
  fs::create_directories(dir);
  {
    std::ofstream(dir / "scene.pdf", std::ios::binary) << scene_pdf();
  }
  // PDF units are 1/72 inch, so 72 * 2 = 144 dpi gives two pixels per point. Error output is
  // merged into run.out for the failure message.
  const auto run = test_tools::run_command("mutool draw -q -c cmyk -r " + std::to_string(int(72 * kScale)) + " -o " +
                                           test_tools::shell_quote((dir / "scene.pam").string()) + " " +
                                           test_tools::shell_quote((dir / "scene.pdf").string()) + " 1 2>&1");
  ASSERT_EQ(run.status, 0) << "mutool (scripts/deps.d/render.list): " << run.out;
  const auto theirs = read_pam(dir / "scene.pam");
  ASSERT_TRUE(theirs) << "mutool wrote no " << kPw << "×" << kPh << " CMYK PAM";

  const doc::Document d = scene_doc();
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  renderer.set_threads(0);
  const RenderOptions options;
  DrawCx cx;
  cx.doc = &d;
  cx.cache = &cache;
  cx.options = &options;
  cx.visible = {0, 0, kW, kH};
  cx.pixel = 1 / kScale;
  const geom::Affine xf = geom::Affine::scale(kScale);
  // Each pass returns an RGBA image: the one drawn with 4 is read below as cyan, magenta and
  // yellow, the one drawn with 3 gives black in its first channel.
  const auto cmy = draw_cmyk_spread(renderer, cx, doc::SpreadRef::doc_spread(0), kPw, kPh, xf, 4);
  const auto k = draw_cmyk_spread(renderer, cx, doc::SpreadRef::doc_spread(0), kPw, kPh, xf, 3);
  ASSERT_TRUE(cmy && k);

  int worst = 0;
  std::size_t compared = 0;
  std::array<int, 4> worst_at{};
  for (std::uint32_t y = 0; y < kPh; ++y)
    for (std::uint32_t x = 0; x < kPw; ++x) {
      if (near_edge(x, y)) continue;
      const std::size_t i = (std::size_t{y} * kPw + x) * 4;
      ASSERT_EQ(cmy->rgba[i + 3], 255);  // the paper is under everything
      // The passes hold light and the PAM holds ink, so values are inverted: cyan 0.6 is ink 153,
      // stored as 102.
      const std::array<int, 4> ours{255 - cmy->rgba[i], 255 - cmy->rgba[i + 1], 255 - cmy->rgba[i + 2], 255 - k->rgba[i]};
      for (std::size_t c = 0; c < 4; ++c) {
        const int e = std::abs(ours[c] - (*theirs)[i + c]);
        if (e > worst) {
          worst = e;
          worst_at = {int(x), int(y), int(c), ours[c] - (*theirs)[i + c]};
        }
      }
      ++compared;
    }
  std::printf("plate passes against mutool: %zu pixels, worst %d levels (x %d, y %d, ink %d, ours - theirs %d)\n",
              compared, worst, worst_at[0], worst_at[1], worst_at[2], worst_at[3]);
  // More than 2400 of the 9600 pixels must count, so that the edge mask cannot empty the
  // comparison unnoticed.
  EXPECT_GT(compared, std::size_t{kPw} * kPh / 4);
  EXPECT_LE(worst, 3);
  // The colour settings are shared by the whole process, so the default is put back for later
  // tests.
  ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value());
}

}  // namespace
}  // namespace vt::render
