#include "cms/fit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cms/builtin.h"
#include "cms/tests/lcms_oracle.h"

namespace vt::cms::fit {
namespace {

using math::Vec3;

const std::filesystem::path k_fogra39_ti3 = "/usr/share/color/icc/FOGRA39L.ti3";

std::string read_text(const std::filesystem::path& path) {
  const auto bytes = testing::read_file(path);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

const Characterisation& fogra39_data() {
  static const Characterisation data = [] {
    auto d = read_ti3(read_text(k_fogra39_ti3));
    VT_CHECK(d.has_value(), "FOGRA39 characterisation data unreadable");
    return *d;
  }();
  return data;
}

bool report() {
  return std::getenv("VT_CMS_REPORT") != nullptr;
}

double de2000(const Vec3& a, const cmsCIELab& b) {
  const cmsCIELab x = {a[0], a[1], a[2]};
  return cmsCIE2000DeltaE(&x, &b, 1, 1, 1);
}

Vec3 lab_of(const cmsCIELab& l) {
  return {l.L, l.a, l.b};
}

struct Stats {
  double sum = 0, worst = 0;
  std::size_t n = 0;
  void add(double d) { sum += d, worst = std::max(worst, d), ++n; }
  [[nodiscard]] double mean() const { return n ? sum / static_cast<double>(n) : 0.0; }
};

std::array<float, 4> floats(const synth::Cmyk& c) {
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
          static_cast<float>(c[3])};
}

TEST(ReadTi3, ReadsTheFogra39Data) {
  const Characterisation& d = fogra39_data();
  ASSERT_EQ(d.patches.size(), 1617u);
  const Measurement& second = d.patches[1];  // 0 10 0 0: X 77.89 Y 77.75 Z 68.26, Lab 90.67 5.90 -3.86
  EXPECT_EQ(second.cmyk, (synth::Cmyk{0, 0.1, 0, 0}));
  EXPECT_NEAR(second.xyz[0], 0.7789, 1e-12);
  EXPECT_NEAR(second.lab[2], -3.86, 1e-12);
  EXPECT_NEAR(d.paper[1], 0.8762, 1e-12);
}

TEST(ReadTi3, RefusesMalformedData) {
  const std::string head =
      "CTI3\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z\n"
      "END_DATA_FORMAT\n";
  const std::string paper = "1 0 0 0 0 84.5 87.6 74.6\n";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {head + "NUMBER_OF_SETS 1\nBEGIN_DATA\n" + paper, "no complete data section"},
      {head + "NUMBER_OF_SETS 2\nBEGIN_DATA\n" + paper + "END_DATA\n", "2 sets declared, 1 found"},
      {head + "NUMBER_OF_SETS 1e9\n", "the number of sets is not a count up to 100000"},
      {head + "BEGIN_DATA\n" + paper + "2 10 0 0 0 80 80\nEND_DATA\n", "set 2 has 7 values for 8 fields"},
      {head + "BEGIN_DATA\n" + paper + "2 101 0 0 0 80 80 70\nEND_DATA\n", "set 2: ink outside 0..100"},
      {head + "BEGIN_DATA\n" + paper + "2 10 0 0 0 80 nan 70\nEND_DATA\n", "set 2: XYZ outside 0..200"},
      {head + "BEGIN_DATA\n2 10 0 0 0 80 80 70\nEND_DATA\n", "no unprinted paper"},
      {"BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y XYZ_X XYZ_Y "
       "XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n",
       "no CMYK_K column"},
  };
  for (const Case& c : cases) {
    const auto r = read_ti3(c.text);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().kind, CmsErrorKind::invalid);
    EXPECT_EQ(r.error().message, "characterisation data: " + c.message);
  }
  // Without LAB columns the Lab comes from XYZ; the paper is the mean of its patches.
  const auto ok = read_ti3(head + "BEGIN_DATA\n" + paper + "2 0 0 0 0 84.7 87.8 74.8\nEND_DATA\n");
  ASSERT_TRUE(ok) << ok.error().display();
  EXPECT_NEAR(ok->paper[0], 0.846, 1e-12);
  const Vec3 lab = math::xyz_to_lab({0.845, 0.876, 0.746}, d50_white);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(ok->patches[0].lab[i], lab[i]);
}

// The inversions are searched on the grid model in 64-bit floats; it must interpolate exactly as the
// profile's table does, or the inverse tables would invert another function.
TEST(GridModel, InterpolatesAsTheProfileTable) {
  const auto prior = synth::CmykModel::coated(synth::CmykParams{}.dot_gain);
  const GridModel model = fit_grid(fogra39_data(), 5, 0.02, prior);
  auto table = model.table();
  ASSERT_TRUE(table);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.05, 1.05);
  double worst = 0;
  for (int i = 0; i < 2000; ++i) {
    const synth::Cmyk ink = {u(rng), u(rng), u(rng), u(rng)};
    const auto device = floats(ink);
    std::array<float, 3> encoded{};
    table->interp(device, encoded);
    const Vec3 lab = model.lab(ink);
    const Vec3 decoded = {encoded[0] * 100.390625, encoded[1] * 65535.0 / 256.0 - 128.0,
                          encoded[2] * 65535.0 / 256.0 - 128.0};
    for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(decoded[c] - lab[c]));
  }
  EXPECT_LE(worst, 2e-3);
}

TEST(FittedFogra39, IsTheBuiltInMember) {
  EXPECT_TRUE(builtin::fogra39_is_fitted());
  const Profile& p = builtin::profile(Builtin::coated_fogra39);
  EXPECT_EQ(p.description, "Coated FOGRA39 (fitted, plait-cms)");
  EXPECT_NE(p.copyright.find("CC0-1.0"), std::string::npos);
  EXPECT_EQ(p.color_space.kind, ColorSpaceKind::cmyk);
  EXPECT_EQ(p.pcs, Pcs::lab);
  // Paper white is the measured paper.
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(p.white_point[c], fogra39_data().paper[c], 1.0 / 65536.0);
  // The table layout: one shared forward table, shared perceptual inversions, a separate clipping one.
  ASSERT_TRUE(p.a2b[0] && p.b2a[0] && p.b2a[1] && p.b2a[2]);
  EXPECT_EQ(p.a2b[0], p.a2b[1]);
  EXPECT_EQ(p.a2b[0], p.a2b[2]);
  EXPECT_EQ(p.b2a[0], p.b2a[2]);
  EXPECT_NE(p.b2a[0], p.b2a[1]);
  EXPECT_EQ(p.b2a[1]->stages[1].clut->grid(), (std::vector<std::uint32_t>{33, 33, 33}));
  // The synthetic member is unaffected.
  EXPECT_EQ(builtin::profile(Builtin::coated_cmyk).description, builtin::description(Builtin::coated_cmyk));
}

// Every measurement through our own reading of the profile and through the reference engine's, in
// absolute colorimetry, against the Lab the data gives.
TEST(FittedFogra39, ReproducesTheMeasurements) {
  const Profile& p = builtin::profile(Builtin::coated_fogra39);
  auto stages = p.device_to_pcs(Intent::relative_colorimetric);
  ASSERT_TRUE(stages);
  auto a2b = Pipeline::create(4, stages->stages);
  ASSERT_TRUE(a2b);
  auto lcms = testing::lcms_open(*p.to_bytes());
  ASSERT_TRUE(lcms) << "refused by the reference engine";
  const testing::LcmsToLab reference(lcms.get(), p.color_space, INTENT_ABSOLUTE_COLORIMETRIC);
  ASSERT_TRUE(reference.ok());
  Stats ours, theirs;
  for (const Measurement& m : fogra39_data().patches) {
    const auto device = floats(m.cmyk);
    const cmsCIELab measured = {m.lab[0], m.lab[1], m.lab[2]};
    // Media-relative to absolute: XYZ scaled from the D50 white to the paper.
    const cmsCIELab relative = testing::our_lab(*a2b, stages->pcs, device);
    cmsCIEXYZ xyz;
    cmsLab2XYZ(nullptr, &xyz, &relative);
    const Vec3 absolute =
        math::xyz_to_lab({xyz.X * p.white_point[0] / d50_white[0], xyz.Y * p.white_point[1] / d50_white[1],
                          xyz.Z * p.white_point[2] / d50_white[2]},
                         d50_white);
    ours.add(de2000(absolute, measured));
    theirs.add(de2000(lab_of(reference(device)), measured));
  }
  if (report())
    std::printf(
        "FOGRA39 measurements (%zu): ours mean %.3f max %.3f, reference engine mean %.3f max %.3f ΔE2000\n",
        ours.n, ours.mean(), ours.worst, theirs.mean(), theirs.worst);
  EXPECT_EQ(ours.n, 1617u);
  EXPECT_LE(ours.mean(), 1.0);
  EXPECT_LE(ours.worst, 3.0);
  EXPECT_LE(theirs.mean(), 1.0);
  EXPECT_LE(theirs.worst, 3.0);
}

// Measured colours back to ink through the clipping inversion, and forward again through the fitted
// table: colours inside the gamut return to themselves, and no ink exceeds the limit. Patches with a
// solid ink lie on the gamut's surface, where black generated from the grey component alone cannot
// always follow; they are held to the ink limit only.
TEST(FittedFogra39, InversionRoundTripsUnderTheInkLimit) {
  const Profile& p = builtin::profile(Builtin::coated_fogra39);
  auto to_device = Pipeline::create(3, p.pcs_to_device(Intent::relative_colorimetric)->stages);
  auto to_pcs = Pipeline::create(4, p.device_to_pcs(Intent::relative_colorimetric)->stages);
  ASSERT_TRUE(to_device && to_pcs);
  const double limit = fogra39_params().total_ink;
  Stats trip;
  double worst_ink = 0;
  for (const Measurement& m : fogra39_data().patches) {
    if (m.cmyk[0] + m.cmyk[1] + m.cmyk[2] + m.cmyk[3] > limit) continue;
    const bool inside = std::ranges::all_of(m.cmyk, [](double v) { return v <= 0.85; });
    const cmsCIELab start = testing::our_lab(*to_pcs, Pcs::lab, floats(m.cmyk));
    const std::array<float, 3> in = {static_cast<float>(start.L), static_cast<float>(start.a),
                                     static_cast<float>(start.b)};
    std::array<float, 16> ink{};
    to_device->run(in.data(), ink.data());
    worst_ink = std::max(worst_ink, static_cast<double>(ink[0] + ink[1] + ink[2] + ink[3]));
    if (inside) trip.add(de2000(lab_of(testing::our_lab(*to_pcs, Pcs::lab, std::span(ink).first(4))), start));
  }
  if (report())
    std::printf("FOGRA39 round trip (%zu): mean %.3f max %.3f ΔE2000, ink at most %.4f\n", trip.n,
                trip.mean(), trip.worst, worst_ink);
  EXPECT_GT(trip.n, 800u);
  EXPECT_LE(trip.mean(), 0.5);
  EXPECT_LE(trip.worst, 3.0);
  EXPECT_LE(worst_ink, limit + 1e-3);
  // Paper white sits on a node of both inversions and takes no ink there.
  for (const auto& lut : {p.b2a[0], p.b2a[1]}) {
    const std::size_t white = ((32 * 33 + 16) * 33 + 16) * 4;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(lut->stages[1].clut->samples()[white + k], 0.0f);
  }
}

// An independent profile builder (Argyll's colprof, default quality) fitted to the same file: both
// forward tables read by the reference engine, compared over inks under the limit.
TEST(FittedFogra39, AgreesWithAnIndependentBuilder) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vt_cms_colprof_{}", ::getpid());
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(k_fogra39_ti3, dir / "fogra39.ti3",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string command = fmt::format(
      "cd '{}' && colprof -qm -bn -D 'FOGRA39 reference' fogra39 > colprof.log 2>&1", dir.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << "colprof failed; see " << (dir / "colprof.log");
  const auto theirs_bytes = testing::read_file(dir / "fogra39.icc");
  std::filesystem::remove_all(dir);
  auto theirs = testing::lcms_open(theirs_bytes);
  ASSERT_TRUE(theirs);
  const Profile& p = builtin::profile(Builtin::coated_fogra39);
  auto ours = testing::lcms_open(*p.to_bytes());
  ASSERT_TRUE(ours);
  const testing::LcmsToLab ours_lab(ours.get(), p.color_space, INTENT_RELATIVE_COLORIMETRIC);
  const testing::LcmsToLab theirs_lab(theirs.get(), p.color_space, INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_TRUE(ours_lab.ok() && theirs_lab.ok());
  std::mt19937 rng(39);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double limit = fogra39_params().total_ink;
  Stats agree;
  while (agree.n < 2000) {
    const synth::Cmyk ink = {u(rng), u(rng), u(rng), u(rng)};
    if (ink[0] + ink[1] + ink[2] + ink[3] > limit) continue;
    const auto device = floats(ink);
    agree.add(de2000(lab_of(ours_lab(device)), theirs_lab(device)));
  }
  if (report()) std::printf("against colprof: mean %.3f max %.3f ΔE2000\n", agree.mean(), agree.worst);
  EXPECT_LE(agree.mean(), 1.5);
}

}  // namespace
}  // namespace vt::cms::fit
