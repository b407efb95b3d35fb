/*
 * Checks how colours over a set of inks become paints the PDF surface can draw. The tests hand
 * tints to solid and gradient through a PaintContext of ink set, conversion and colorant limit,
 * then unpack the returned variant to see which colour space was chosen and which bytes it
 * carries. Ink ids index the set: 0 to 3 are cyan, magenta, yellow and black, and the spots of the
 * fixture start at 4. The last test sends such paints through a real writer and compares what
 * mutool reads back, so the bytes checked earlier are also seen as written PDF colour.
 */
#include "prepress/flatten/write/paint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/write/write.h"
#include "prepress/flatten/write/tests/fixtures.h"

namespace vt::prepress::flatten::write {
namespace {

namespace surface = ::vt::pdf::surface;

using testing::NoConversion;
using testing::spots;

// Names every ink of the set at the same tint, process inks included, so a set built with spots(n)
// gives n + 4 colorants.
Tints all_inks(const InkSet& inks, float t) {
  Tints out;
  for (std::size_t i = 0; i < inks.inks().size(); ++i) out.tints.emplace_back(InkId(i), t);
  return out;
}

// Both std::get calls throw when the paint is a gradient or its colour is not a DeviceN, so a
// wrongly chosen space ends the test instead of reading a wrong value.
const surface::DeviceN& device_n(const WrittenPaint& p) { return std::get<surface::DeviceN>(std::get<surface::Color>(p.paint)); }

TEST(WriteError, Texts) {
  // The two SpotInks cases lie on either side of the name limit: three names are listed whole, a
  // fourth becomes an ellipsis. The number printed first is the error's own count, 39 or 40, not
  // the length of the name list.
  const std::vector<std::pair<WriteError, std::string>> cases{
      {{write_error::Color{Tints{{{4, 0.5f}}}}}, "color Tints([(InkId(4), 0.5)]) can't be written"},
      {{write_error::Color{Tints{{{4, 0.5f}, {0, 1.0f}}}}}, "color Tints([(InkId(4), 0.5), (InkId(0), 1)]) can't be written"},
      {{write_error::Color{All{0.25f}}}, "color All(0.25) can't be written"},
      {{write_error::Color{NoInk{}}}, "color NoInk can't be written"},
      {{write_error::DeviceN{9, 8}}, "a DeviceN space of 9 colorants; this output takes at most 8"},
      {{write_error::SpotInks{{"A", "B", "C"}, 39, 36}}, "a complex region paints 39 spot inks; at most 36 are separated, not A, B, C"},
      {{write_error::SpotInks{{"A", "B", "C", "D"}, 40, 36}},
       "a complex region paints 40 spot inks; at most 36 are separated, not A, B, C, …"},
      {{write_error::PageBox{}}, "the page box is empty or not finite"},
      {{write_error::Image{"smask size doesn't match the image"}}, "image: smask size doesn't match the image"},
      {{write_error::NotWritten{"a gradient that doesn't extend at both ends"}},
       "not written yet: a gradient that doesn't extend at both ends"},
      {{write_error::Region{"no plates"}}, "complex region: no plates"},
      {{write_error::Pdf{pdf::write::WriteError::internal("boom")}}, pdf::write::WriteError::internal("boom").text()},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
  // NaN compares false with everything, so a plain clamp would hand it on; it has to come out as 0
  // explicitly.
  EXPECT_EQ(normalized(std::nan("")), 0);
  EXPECT_EQ(normalized(-2), 0);
  EXPECT_EQ(normalized(0.25), 0.25);
  EXPECT_EQ(normalized(7), 1);
}

// The overprint flags stand in the order fill, stroke, non-zero mode. With the last one set,
// process inks at zero are dropped from the colour, so the written space names just the inks that
// mark.
TEST(SolidPaint, OverprintedProcessColoursNameOnlyTheirInks) {
  const InkSet inks;
  const NoConversion conv;
  const PaintContext ctx{inks, conv, k_max_colorants_pdf14};
  const Tints cyan{{{0, 0.3f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}};
  const auto one = solid(ctx, cyan, {true, true, true});
  ASSERT_TRUE(one);
  ASSERT_EQ(device_n(*one).space->colorants.size(), 1u);
  EXPECT_EQ(device_n(*one).space->colorants[0].name, "Cyan");
  // Tints become bytes by rounding: 0.3 × 255 = 76.5 gives 77.
  EXPECT_EQ(device_n(*one).values, std::vector<std::uint8_t>{77});
  // Without the non-zero mode every named process ink stays: four of them make DeviceCMYK.
  const auto four = solid(ctx, cyan, {true, true, false});
  EXPECT_EQ(std::get<surface::Color>(four->paint), surface::Color{surface::DeviceColor::cmyk(77, 0, 0, 0)});
  // Dropping every zero ink here would leave a space without colorants. The result is DeviceCMYK
  // at 0 0 0 0 with the non-zero mode kept, under which zero components leave what lies beneath
  // untouched.
  const auto zero = solid(ctx, Tints{{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}}, {true, false, true});
  ASSERT_TRUE(zero);
  EXPECT_EQ(std::get<surface::Color>(zero->paint), surface::Color{surface::DeviceColor::cmyk(0, 0, 0, 0)});
  EXPECT_TRUE(zero->overprint.fill);
  EXPECT_TRUE(zero->overprint.nonzero_mode);
  EXPECT_FALSE(zero->overprint.stroke);
  // Without overprint the colour knocks out: DeviceCMYK.
  const auto knock = solid(ctx, Tints{{{3, 1.0f}}}, {});
  EXPECT_EQ(std::get<surface::Color>(knock->paint), surface::Color{surface::DeviceColor::cmyk(0, 0, 0, 255)});
}

TEST(SolidPaint, SpotsRegistrationAndNothing) {
  // Two spots on top of the process inks: "Spot 0" is id 4 and "Spot 1" is id 5.
  const InkSet inks = spots(2);
  const NoConversion conv;
  const PaintContext ctx{inks, conv};
  const auto sep = solid(ctx, Tints{{{4, 0.5f}}}, {true, true, false});
  ASSERT_TRUE(sep);
  const auto& s = std::get<surface::Separation>(std::get<surface::Color>(sep->paint));
  EXPECT_EQ(s.ink, "Spot 0");
  EXPECT_EQ(s.tint, 128);
  // The alternate is the spot's CMYK at full strength, not scaled by the tint: magenta 0.5 gives
  // 128 although the tint is also 0.5. Scaling it here would apply the tint twice.
  EXPECT_EQ(s.alternate, surface::DeviceColor::cmyk(0, 128, 0, 0));
  // The spot is named before cyan, yet the colorants come out in ink id order, so the order of the
  // tints does not change the space.
  const auto dn = solid(ctx, Tints{{{5, 1.0f}, {0, 0.2f}}}, {});
  ASSERT_TRUE(dn);
  EXPECT_EQ(device_n(*dn).space->colorants[0].name, "Cyan");
  EXPECT_EQ(device_n(*dn).space->colorants[1].name, "Spot 1");
  // All and None are the reserved Separation names of PDF, so they need no entry in the ink set.
  const auto all = solid(ctx, All{1}, {});
  EXPECT_EQ(std::get<surface::Separation>(std::get<surface::Color>(all->paint)).ink, "All");
  const auto none = solid(ctx, NoInk{}, {});
  EXPECT_EQ(std::get<surface::Separation>(std::get<surface::Color>(none->paint)).ink, "None");
  // An ink outside the set cannot be written.
  const auto bad = solid(ctx, Tints{{{40, 1.0f}}}, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "color Tints([(InkId(40), 1)]) can't be written");
}

TEST(SolidPaint, ColorantLimitsOfTheOutputVersion) {
  const NoConversion conv;
  // Each limit is tested at its last accepted count and at the one after it: 8 and 9 for PDF 1.4,
  // 32 and 33 for the larger limit.
  for (const auto& [count, limit, ok] : std::vector<std::tuple<int, std::size_t, bool>>{
           {8, k_max_colorants_pdf14, true}, {9, k_max_colorants_pdf14, false}, {32, k_max_colorants, true},
           {33, k_max_colorants, false}}) {
    // The count includes the four process inks, so 9 colorants need a set of 5 spots.
    const InkSet inks = spots(count - 4);
    const PaintContext ctx{inks, conv, limit};
    const auto p = solid(ctx, all_inks(inks, 0.5f), {});
    EXPECT_EQ(bool(p), ok) << count;
    if (!p) {
      EXPECT_EQ(p.error(), (WriteError{write_error::DeviceN{std::size_t(count), limit}})) << count;
    }
    // The first stop has every ink at zero and still the same limit applies, because the stops
    // share one space over the inks they name.
    Gradient g{{{0, all_inks(inks, 0)}, {1, all_inks(inks, 1)}}, LinearShape{0, 0, 1, 0, {}}, {true, true}};
    const auto gp = gradient(ctx, g, {}, {});
    EXPECT_EQ(bool(gp), ok) << count;
  }
}

TEST(GradientPaint, StopsOverTheUnionOfTheirInks) {
  const InkSet inks = spots(1);
  const NoConversion conv;
  const PaintContext ctx{inks, conv};
  // A base that is not the identity shows whether the gradient's own matrix is corrected for it.
  const ::vt::geom::Affine base = ::vt::geom::Affine::scale(2);
  // Offsets outside the range, -0.5 and 1.5, have to be pulled to 0 and 1. The second stop names
  // cyan twice, which must merge into a single channel.
  Gradient g{{{-0.5f, Tints{{{4, 1.0f}}}}, {1.5f, Tints{{{0, 0.5f}, {0, 0.5f}}}}},
             RadialShape{1, 2, 3, 4, 5, 6, ::vt::geom::Affine::translate({10, 0})},
             {true, true}};
  const auto p = gradient(ctx, g, {}, base);
  ASSERT_TRUE(p);
  const auto& r = std::get<surface::RadialGradient>(p->paint);
  ASSERT_EQ(r.stops.size(), 2u);
  EXPECT_EQ(r.stops[0].offset, 0);
  EXPECT_EQ(r.stops[1].offset, 1);
  const auto& first = std::get<surface::DeviceN>(r.stops[0].color);
  const auto& second = std::get<surface::DeviceN>(r.stops[1].color);
  // The shared space is cyan, then Spot 0. An ink that a stop does not name is zero there, so the
  // first stop is 0 for cyan and 255 for the spot.
  EXPECT_EQ(first.values, (std::vector<std::uint8_t>{0, 255}));
  // Two tints of one ink combine as layers: 1 - 0.5 × 0.5 = 0.75, and 0.75 × 255 = 191.25 gives
  // 191.
  EXPECT_EQ(second.values, (std::vector<std::uint8_t>{191, 0}));  // 0.5 over 0.5
  EXPECT_EQ(r.focal_radius, 3);
  EXPECT_EQ(r.radius, 6);
  // Drawing under base multiplies by it again, so its inverse in front cancels it and the gradient
  // lands where its own matrix puts it.
  EXPECT_EQ(r.transform, base.inverse() * ::vt::geom::Affine::translate({10, 0}));
  // Overprinted process stops of fewer than four inks are DeviceN over those inks.
  Gradient cm{{{0, Tints{{{1, 0.2f}}}}, {1, Tints{{{2, 1.0f}}}}}, LinearShape{0, 0, 5, 0, {}}, {true, true}};
  const auto q = gradient(ctx, cm, {true, true, false}, {});
  ASSERT_TRUE(q);
  const auto& l = std::get<surface::LinearGradient>(q->paint);
  EXPECT_EQ(std::get<surface::DeviceN>(l.stops[0].color).values, (std::vector<std::uint8_t>{51, 0}));
  EXPECT_EQ(std::get<surface::DeviceN>(l.stops[0].color).space->colorants[1].name, "Yellow");
  // The same stops without overprint knock out, so they become DeviceCMYK with the unnamed inks at
  // zero.
  const auto plain = gradient(ctx, cm, {}, {});
  EXPECT_EQ(std::get<surface::LinearGradient>(plain->paint).stops[1].color,
            surface::Color{surface::DeviceColor::cmyk(0, 0, 255, 0)});
}

TEST(GradientPaint, RefusesWhatTheSurfaceCannotCarry) {
  const InkSet inks;
  const NoConversion conv;
  const PaintContext ctx{inks, conv};
  // Both ends extend here, so the All stop is the one reason left for the refusal; the next
  // gradient turns this round, with plain black stops and an open start.
  Gradient all{{{0, All{1}}, {1, Tints{{{3, 1.0f}}}}}, LinearShape{0, 0, 1, 0, {}}, {true, true}};
  EXPECT_EQ(gradient(ctx, all, {}, {}).error().text(), "not written yet: a gradient stop of the All or None colorant");
  Gradient open{{{0, Tints{{{3, 0.0f}}}}, {1, Tints{{{3, 1.0f}}}}}, LinearShape{0, 0, 1, 0, {}}, {false, true}};
  EXPECT_EQ(gradient(ctx, open, {}, {}).error().text(), "not written yet: a gradient that doesn't extend at both ends");
}

/// The paints filled as squares on one page, written, checked by qpdf and traced by mutool.
std::string written_trace(const std::vector<WrittenPaint>& paints) {
  auto writer = pdf::write::Writer::create({}, {});
  surface::Output output{writer};
  const auto index = writer.add_page({200, 200, {}, {}});
  if (!index) return "no page";
  {
    // The last argument is the page height, which the surface needs because its y runs down while
    // PDF's runs up. The block ends the surface's life before the writer is finished.
    auto page = surface::Surface::page(output, writer.page(*index), 200);
    double x = 0;
    for (const auto& p : paints) {
      // The push and the pop below hang on this one flag, so they stay paired. A paint without
      // overprint gets no push and is traced with op 0.
      const bool op = p.overprint.fill || p.overprint.stroke || p.overprint.nonzero_mode;
      if (op) page.push_overprint(p.overprint.fill, p.overprint.stroke, p.overprint.nonzero_mode ? 1 : 0);
      page.set_fill(p.paint);
      // Squares 20 wide at steps of 25 leave a gap of 5, so no paint covers its neighbour.
      page.draw_path(::vt::geom::rect_path({x, 0, x + 20, 20}));
      if (op) page.pop();
      x += 25;
    }
    // The page content has to be closed before the writer is finished, as the writer then turns
    // its pages into the file.
    std::move(page).finish();
  }
  auto bytes = std::move(writer).finish();
  if (!bytes) return "not written: " + bytes.error().text();
  // The process id keeps test processes that run side by side out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("vt_flatten_write_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "out.pdf", std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  std::string out;
  // qpdf exits non-zero on warnings too, so a file it merely warns about is reported as failed.
  // The report goes into the returned text, in front of the trace.
  if (std::system(("qpdf --check " + (dir / "out.pdf").string() + " > /dev/null 2>&1").c_str()) != 0) out = "qpdf --check failed\n";
  // The exit status is not looked at: a failed run leaves an empty trace, and the caller's
  // searches then find nothing.
  std::system(("mutool trace " + (dir / "out.pdf").string() + " > " + (dir / "trace.xml").string() + " 2>/dev/null").c_str());
  std::ifstream t(dir / "trace.xml");
  std::stringstream ss;
  ss << t.rdbuf();
  out += ss.str();
  std::filesystem::remove_all(dir);
  return out;
}

TEST(WrittenPaints, TheSurfaceWritesThemAsTheirInks) {
  const InkSet inks = spots(2);
  const NoConversion conv;
  const PaintContext ctx{inks, conv};
  std::vector<WrittenPaint> paints;
  paints.push_back(*solid(ctx, Tints{{{0, 0.3f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}}, {true, true, true}));
  paints.push_back(*solid(ctx, Tints{{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}}, {true, true, true}));
  paints.push_back(*solid(ctx, Tints{{{4, 0.5f}}}, {}));
  paints.push_back(*solid(ctx, Tints{{{5, 1.0f}, {0, 0.2f}}}, {}));
  paints.push_back(*gradient(ctx, Gradient{{{0, Tints{{{4, 1.0f}}}}, {1, Tints{{{5, 1.0f}}}}}, LinearShape{0, 0, 20, 0, {}}, {true, true}},
                             {}, {}));
  const std::string trace = written_trace(paints);
  // Failures come back as words inside the string, so they are searched for before the colours;
  // the whole trace is printed to show the cause.
  EXPECT_EQ(trace.find("qpdf --check failed"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("not written"), std::string::npos) << trace;
  // The overprinted cyan alone is a DeviceN of one colorant; the empty one DeviceCMYK under mode 1.
  for (const char* expected : {
           R"x(colorspace="DeviceN(1,DeviceCMYK,Cyan)" color=".302" ri="1" bp="1" op="1" opm="1")x",
           R"x(colorspace="DeviceCMYK" color="0 0 0 0" ri="1" bp="1" op="1" opm="1")x",
           R"x(colorspace="Separation(DeviceCMYK,Spot 0)" color=".502" ri="1" bp="1" op="0" opm="0")x",
           R"x(colorspace="DeviceN(2,DeviceCMYK,Cyan,Spot 1)" color=".2 1")x",
           R"x(colorspace="DeviceN(2,DeviceCMYK,Spot 0,Spot 1)" ri="1" bp="1" op="0" opm="0" type="linear" extend="1 1")x",
       })
    EXPECT_NE(trace.find(expected), std::string::npos) << expected << "\n" << trace;
}

}  // namespace
}  // namespace vt::prepress::flatten::write
