/*
 * Builds small ICC elements byte by byte with IccBuilder and checks what parse_curve,
 * parse_curves_at, parse_lut and LutDecoder make of them. The success tests look at sizes, curve
 * kinds and the order of stages, and run some decoded tables through a Pipeline to check the
 * numbers. The failure tests turn a result into a string and compare it with the exact error text,
 * so a change of wording, or of which check comes first, shows up here. The last tests read one
 * buffer through LutDecoder to check sharing and the limit on decoded bytes.
 */
#include "cms/profile_elements.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cms/tests/icc_builder.h"

namespace vt::cms {
namespace {

using testing::curv;
using testing::IccBuilder;
using testing::para;

// The debug form holds the kind and the quoted message, as in Invalid("curve too long"), so one
// string comparison covers both.
std::string error_of(const CmsError& e) { return e.debug(); }

// Folds success and failure into one string, which lets a table of cases mix "ok" rows with error
// rows.
template <class T>
std::string outcome(const CmsResult<T>& r) {
  return r ? std::string("ok") : error_of(r.error());
}

// The size is the number of bytes the element takes up: 12 for signature, reserved word and count,
// then 2 for each curv entry. An empty curv is the identity.
TEST(ParseCurve, KindsAndSizes) {
  auto identity = parse_curve(curv({}).span());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->curve, Curve::identity());
  EXPECT_EQ(identity->size, 12u);

  // A single entry is a gamma in 8.8 fixed point: 0x0233 is 563, and 563 / 256 = 2.19921875, which
  // a double holds exactly, so equality is fair.
  auto gamma = parse_curve(curv({0x0233}).span());
  ASSERT_TRUE(gamma);
  EXPECT_EQ(gamma->curve, Curve::gamma(2.19921875));
  EXPECT_EQ(gamma->size, 14u);

  // Two or more entries are samples scaled by 65535, not gammas; three of them take 12 + 3 * 2 =
  // 18 bytes.
  auto table = parse_curve(curv({0, 32768, 65535}).span());
  ASSERT_TRUE(table);
  EXPECT_EQ(table->curve, Curve::table({0.0f, 32768.0f / 65535.0f, 1.0f}));
  EXPECT_EQ(table->size, 18u);

  // para type 0 is the same gamma as a one-entry curv.
  auto p0 = parse_curve(para(0, {2.19921875}).span());
  ASSERT_TRUE(p0);
  EXPECT_EQ(p0->curve, gamma->curve);

  struct Case {
    unsigned type;
    std::size_t params;
    std::size_t size;
  };
  // A para element is 12 bytes plus 4 for each parameter, so type 3 with 5 parameters takes 12 +
  // 20 = 32.
  const Case sizes[] = {{0, 1, 16}, {1, 3, 24}, {2, 4, 28}, {3, 5, 32}, {4, 7, 40}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.type);
    std::vector<double> params(c.params, 0.5);
    auto r = parse_curve(para(c.type, params).span());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size, c.size);
    // Type 0 is left out because it becomes a plain gamma curve, as checked above.
    if (c.type > 0) {
      EXPECT_EQ(r->curve.kind(), CurveKind::parametric);
      EXPECT_EQ(r->curve.function_type(), c.type);
      // Parameters that the type does not have must read as zero, since all seven slots can be
      // seen through params().
      for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(r->curve.params()[k], k < c.params ? 0.5 : 0.0);
    }
    // One parameter short is truncated.
    params.pop_back();
    auto b = para(c.type, params);
    EXPECT_EQ(outcome(parse_curve(b.span())), "Truncated");
  }
}

TEST(ParseCurve, Errors) {
  struct Case {
    const char* name;
    IccBuilder bytes;
    std::string error;
  };
  IccBuilder long_curve;
  // The count is 1,048,577 with no entries behind it. The expected error is about the length, so
  // the count has to be judged before the missing data is noticed.
  long_curve.sig("curv").u32(0).u32(0x100001);
  IccBuilder short_table;
  // Declares three entries and supplies two.
  short_table.sig("curv").u32(0).u32(3).u16(1).u16(2);
  IccBuilder odd_sig;
  // A signature that is not printable text. The byte 0xFF becomes U+FFFD, the quote and the
  // newline are escaped in the message, and the debug form then escapes the message again, hence
  // the doubled backslashes in the expected string.
  odd_sig.u8(0xFF).u8('"').u8('\n').u8('x').zeros(12);
  const Case cases[] = {
      {"three bytes", IccBuilder{}.sig("cur").zeros(0), "Truncated"},
      {"curv header cut", curv({}).zeros(0), "ok"},
      {"curv count past the limit", long_curve, "Invalid(\"curve too long\")"},
      {"curv gamma cut", IccBuilder{}.sig("curv").u32(0).u32(1).u8(2), "Truncated"},
      {"curv table cut", short_table, "Truncated"},
      {"para header cut", IccBuilder{}.sig("para").u32(0).u8(0), "Truncated"},
      {"para type 5", para(5, {1, 1, 1, 1, 1, 1, 1}), "Unsupported(\"parametric curve type 5\")"},
      {"another type", IccBuilder{}.sig("sf32").zeros(12), "Unsupported(\"curve type \\\"sf32\\\"\")"},
      {"special characters", odd_sig, "Unsupported(\"curve type \\\"\uFFFD\\\\\\\"\\\\nx\\\"\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = c.bytes.bytes;
    // Cut here so that the input is exactly three bytes, one less than a signature needs, whatever
    // the builder wrote for the short name.
    if (std::string(c.name) == "three bytes") bytes.resize(3);
    EXPECT_EQ(outcome(parse_curve(bytes)), c.error);
  }
  // A curv element cut anywhere inside its header is truncated.
  auto full = curv({}).bytes;
  // Covers lengths 0 to 11; the element is complete only at 12 bytes.
  for (std::size_t n = 0; n < full.size(); ++n)
    EXPECT_EQ(outcome(parse_curve(std::span(full).first(n))), "Truncated") << n;
}

TEST(ParseCurvesAt, AdvancesByAlignedSizes) {
  IccBuilder tag;
  tag.zeros(8);
  tag.append(curv({0x0100}).span()).align4();  // 14 bytes, padded to 16
  tag.append(para(1, {2.0, 1.0, 0.0}).span());
  tag.append(curv({}).span());
  // The curves start at 8, 24 and 48: the first is 14 bytes rounded up to 16, and the second is 12
  // + 3 * 4 = 24, already aligned. Without the rounding the second would be read from byte 22.
  auto curves = parse_curves_at(tag.span(), 8, 3);
  ASSERT_TRUE(curves) << error_of(curves.error());
  ASSERT_EQ(curves->size(), 3u);
  EXPECT_EQ((*curves)[0], Curve::gamma(1.0));
  EXPECT_EQ((*curves)[1].kind(), CurveKind::parametric);
  EXPECT_EQ((*curves)[2], Curve::identity());
  // The third curve ends at byte 60, which is the end of the tag, so a fourth has nothing to read.
  // A start beyond the end fails in the same way, and a count of zero succeeds.
  EXPECT_EQ(outcome(parse_curves_at(tag.span(), 8, 4)), "Truncated");
  EXPECT_EQ(outcome(parse_curves_at(tag.span(), tag.size() + 1, 1)), "Truncated");
  EXPECT_EQ(outcome(parse_curves_at(tag.span(), 8, 0)), "ok");
}

// A lut16 element: i inputs, o outputs, g grid points, the matrix, identity tables of `entries`
// entries, and CLUT samples from `sample(point, k)`.
IccBuilder lut16(unsigned i, unsigned o, unsigned g, const std::array<double, 9>& m, unsigned entries,
                 const std::function<unsigned(std::size_t, std::size_t)>& sample) {
  IccBuilder b;
  b.sig("mft2").u32(0).u8(i).u8(o).u8(g).u8(0);
  for (double v : m) b.s15f16(v);
  b.u16(entries).u16(entries);
  // Each input table is a straight ramp from 0 to 65535, so two entries give 0 and 65535. The
  // division needs at least two entries.
  for (unsigned t = 0; t < i; ++t)
    for (unsigned e = 0; e < entries; ++e) b.u16(e * 65535 / (entries - 1));
  // The number of cells is g to the power i, and each cell holds o samples in a row.
  std::size_t points = 1;
  for (unsigned t = 0; t < i; ++t) points *= g;
  for (std::size_t p = 0; p < points; ++p)
    for (std::size_t k = 0; k < o; ++k) b.u16(sample(p, k));
  for (unsigned t = 0; t < o; ++t)
    for (unsigned e = 0; e < entries; ++e) b.u16(e * 65535 / (entries - 1));
  return b;
}

constexpr std::array<double, 9> identity_m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Exchanges the first two channels. The matrix is symmetric, so the result does not depend on
// whether it is read by rows or by columns.
constexpr std::array<double, 9> swap_m = {0, 1, 0, 1, 0, 0, 0, 0, 1};

// A pipeline that cannot be built is recorded as a failure, and an empty one is returned so that
// the caller can go on without dereferencing an error.
Pipeline pipeline_of(const Lut& lut) {
  auto p = Pipeline::create(lut.inputs, lut.stages);
  EXPECT_TRUE(p);
  return p ? *p : Pipeline{};
}

TEST(ParseLut, Lut16EvaluatesAndAppliesItsMatrixOnlyFromThePcs) {
  // Grid 2 per input, each output equal to its input: corners hold their own coordinates.
  auto corner = [](std::size_t p, std::size_t k) { return (p >> (2 - k) & 1) ? 65535u : 0u; };
  // The first input varies slowest: cell 4 is binary 100, so only its output 0 is 65535. With the
  // matrix left out, the whole element therefore returns its input.
  const auto bytes = lut16(3, 3, 2, swap_m, 2, corner);
  auto b2a = parse_lut(bytes.span(), false);
  auto a2b = parse_lut(bytes.span(), true);
  ASSERT_TRUE(b2a && a2b);
  EXPECT_EQ(b2a->kind, LutKind::lut16);
  // Matrix, input curves, CLUT and output curves; in the other direction the matrix stage is
  // missing and three remain.
  ASSERT_EQ(b2a->stages.size(), 4u);
  EXPECT_EQ(b2a->stages[0].kind, StageKind::matrix);
  ASSERT_EQ(a2b->stages.size(), 3u);
  EXPECT_EQ(a2b->stages[0].kind, StageKind::curves);
  std::array<float, 16> out{};
  // The swap turns 0.2 and 0.7 into 0.7 and 0.2. Read as AToB below, the same bytes leave 0.2 in
  // place.
  ASSERT_TRUE(pipeline_of(*b2a).eval(std::vector<float>{0.2f, 0.7f, 0.4f}, out));
  EXPECT_NEAR(out[0], 0.7f, 1e-6f);
  EXPECT_NEAR(out[1], 0.2f, 1e-6f);
  ASSERT_TRUE(pipeline_of(*a2b).eval(std::vector<float>{0.2f, 0.7f, 0.4f}, out));
  EXPECT_NEAR(out[0], 0.2f, 1e-6f);
  // An identity matrix adds no stage in either direction.
  auto plain = parse_lut(lut16(3, 3, 2, identity_m, 2, corner).span(), false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->stages.size(), 3u);
}

TEST(ParseLut, Lut8AtTheSizeLimits) {
  // 15 inputs of 2 grid points (32,768 cells) times 15 outputs is accepted.
  IccBuilder b;
  b.sig("mft1").u32(0).u8(15).u8(15).u8(2).u8(0);
  for (double v : identity_m) b.s15f16(v);
  // An lut8 stores no table sizes, since its tables have 256 one-byte entries each. That makes
  // 3,840 bytes of input tables, 491,520 samples and 3,840 bytes of output tables.
  b.zeros(15 * 256 + 32768 * 15 + 15 * 256);
  auto lut = parse_lut(b.span(), true);
  ASSERT_TRUE(lut) << error_of(lut.error());
  EXPECT_EQ(lut->kind, LutKind::lut8);
  EXPECT_EQ(lut->inputs, 15u);
  // Stage 0 holds the input curves because the matrix adds no stage here, which puts the CLUT at
  // index 1.
  EXPECT_EQ(lut->stages[1].clut->grid().size(), 15u);
  // One byte short is truncated.
  b.bytes.pop_back();
  EXPECT_EQ(outcome(parse_lut(b.span(), true)), "Truncated");
}

TEST(ParseLut, MftErrors) {
  // Writes the 48 bytes both types share, up to the end of the matrix. An mft2 case must add its
  // two table sizes itself.
  auto header = [](const char* type, unsigned i, unsigned o, unsigned g) {
    IccBuilder b;
    b.sig(type).u32(0).u8(i).u8(o).u8(g).u8(0);
    for (double v : identity_m) b.s15f16(v);
    return b;
  };
  struct Case {
    const char* name;
    IccBuilder bytes;
    std::string error;
  };
  // Most rows break one thing only. The row with 255 points and 3 inputs asks for 255^3 * 2 =
  // 33,162,750 samples and supplies none, so it also shows that the size limit is applied before
  // the samples are looked for.
  const Case cases[] = {
      {"16 inputs", header("mft2", 16, 3, 2).u16(2).u16(2), "Invalid(\"bad lut dimensions\")"},
      {"0 outputs", header("mft2", 3, 0, 2).u16(2).u16(2), "Invalid(\"bad lut dimensions\")"},
      {"0 grid points", header("mft1", 3, 3, 0), "Invalid(\"bad lut dimensions\")"},
      {"table size 1", header("mft2", 3, 3, 2).u16(1).u16(2), "Invalid(\"bad lut16 table size\")"},
      {"table size 4097", header("mft2", 3, 3, 2).u16(2).u16(4097), "Invalid(\"bad lut16 table size\")"},
      {"table sizes cut", header("mft2", 3, 3, 2).u16(2), "Truncated"},
      {"matrix cut", IccBuilder{}.sig("mft2").u32(0).u8(3).u8(3).u8(2).u8(0).zeros(20), "Truncated"},
      {"dimensions cut", IccBuilder{}.sig("mft1").u32(0).u8(3), "Truncated"},
      {"input tables cut", header("mft1", 3, 3, 2).zeros(700), "Truncated"},
      // 255^15 × 15 overflows: refused before any sample is read.
      {"grid overflow", header("mft1", 15, 15, 255).zeros(15 * 256), "Invalid(\"CLUT too large\")"},
      {"grid past the limit", header("mft1", 3, 2, 255).zeros(3 * 256), "Invalid(\"CLUT too large\")"},
      {"another type", IccBuilder{}.sig("mAB?").zeros(40), "Unsupported(\"LUT type \\\"mAB?\\\"\")"},
      {"no type", IccBuilder{}.u8('m').u8('f'), "Truncated"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(parse_lut(c.bytes.span(), true)), c.error) << c.name;
}

// A lutAtoB or lutBtoA element with the elements that are given (absent when empty).
struct AbParts {
  // Each vector holds one curve for each channel at its place in the chain. Nothing here checks
  // the number of curves, so a test must match it to the channels.
  std::vector<IccBuilder> b, m, a;
  // Nine coefficients followed by three offsets that are added after the multiplication.
  std::optional<std::array<double, 12>> matrix;
  std::optional<IccBuilder> clut;
};

IccBuilder lut_ab(const char* type, unsigned i, unsigned o, const AbParts& parts) {
  IccBuilder t;
  // The 20 zero bytes are five offset slots at bytes 12 to 31. A slot that stays zero means that
  // the element is absent.
  t.sig(type).u32(0).u8(i).u8(o).u16(0).zeros(20);
  // Aligns first and then records the position, so the offset points at the element and not at the
  // padding before it. The first element placed lands at byte 32.
  auto place = [&](std::size_t slot, auto&& write) {
    t.align4();
    t.put32(12 + 4 * slot, static_cast<std::uint32_t>(t.size()));
    write();
  };
  // The padding after each curve is needed because the parser steps from one curve to the next by
  // aligned sizes.
  auto curves = [&](const std::vector<IccBuilder>& cs) {
    for (const auto& c : cs) t.append(c.span()).align4();
  };
  // Slots 0 to 4 are B curves, matrix, M curves, CLUT and A curves. Their order in the file is
  // free, since the parser finds each one by its offset.
  if (!parts.b.empty()) place(0, [&] { curves(parts.b); });
  if (parts.matrix) place(1, [&] { for (double v : *parts.matrix) t.s15f16(v); });
  if (!parts.m.empty()) place(2, [&] { curves(parts.m); });
  // The CLUT last, so that a cut CLUT reaches the end of the tag.
  if (!parts.a.empty()) place(4, [&] { curves(parts.a); });
  if (parts.clut) place(3, [&] { t.append(parts.clut->span()); });
  return t;
}

// A CLUT element of `grid` points per input and `o` outputs at the given precision, each output
// equal to the input of the same number (a linear table).
IccBuilder clut_element(std::vector<unsigned> grid, unsigned o, unsigned precision) {
  IccBuilder c;
  // The grid field is always 16 bytes long, with zeros for the inputs that do not exist. The
  // precision byte is therefore at offset 16 and the samples start at 20.
  for (std::size_t d = 0; d < 16; ++d) c.u8(d < grid.size() ? grid[d] : 0);
  c.u8(precision).zeros(3);
  std::size_t points = 1;
  for (auto g : grid) points *= g;
  for (std::size_t p = 0; p < points; ++p) {
    std::vector<unsigned> index(grid.size());
    std::size_t rest = p;
    // Splits the cell number into one index for each input, the last input varying fastest. With a
    // 3, 3, 3 grid, cell 5 gives 0, 1, 2. The decrement inside the condition lets the unsigned
    // counter reach 0 and stop.
    for (std::size_t d = grid.size(); d-- > 0;) index[d] = rest % grid[d], rest /= grid[d];
    for (std::size_t k = 0; k < o; ++k) {
      // Outputs without an input of the same number are 0, and so are inputs with a single point,
      // for which the division would be by zero. Index 1 of 3 points gives 0.5.
      const double v = k < grid.size() && grid[k] > 1 ? double(index[k]) / (grid[k] - 1) : 0.0;
      if (precision == 1) c.u8(static_cast<unsigned>(std::lround(v * 255)));
      else c.u16(static_cast<unsigned>(std::lround(v * 65535)));
    }
  }
  return c;
}

std::vector<IccBuilder> gammas(std::size_t n, double g) {
  return std::vector<IccBuilder>(n, para(0, {g}));
}

TEST(ParseLut, LutAtoBChainsItsElements) {
  AbParts parts;
  parts.a = gammas(3, 2.0);
  parts.clut = clut_element({3, 3, 3}, 3, 2);
  parts.m = {curv({}), curv({}), curv({})};
  parts.matrix = std::array<double, 12>{0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0.1, 0.1, 0.1};
  parts.b = gammas(3, 1.0);
  auto lut = parse_lut(lut_ab("mAB ", 3, 3, parts).span(), true);
  ASSERT_TRUE(lut) << error_of(lut.error());
  EXPECT_EQ(lut->kind, LutKind::lut_ab);
  // The order is A curves, CLUT, M curves, matrix, B curves. The M curves are identities here and
  // still count as a stage.
  std::vector<StageKind> kinds;
  for (const auto& s : lut->stages) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<StageKind>{StageKind::curves, StageKind::clut, StageKind::curves, StageKind::matrix,
                                           StageKind::curves}));
  std::array<float, 16> out{};
  // The A curves square the input, the linear table keeps it, and the matrix halves it and adds
  // 0.1: 0.2 becomes 0.04 and then 0.12.
  ASSERT_TRUE(pipeline_of(*lut).eval(std::vector<float>{0.2f, 0.6f, 0.9f}, out));
  EXPECT_NEAR(out[0], 0.5f * 0.04f + 0.1f, 1e-4f);
  EXPECT_NEAR(out[1], 0.5f * 0.36f + 0.1f, 1e-4f);
  EXPECT_NEAR(out[2], 0.5f * 0.81f + 0.1f, 1e-4f);
}

TEST(ParseLut, LutBtoAChainsItsElementsWhateverTheTag) {
  AbParts parts;
  parts.b = gammas(3, 1.0);
  parts.matrix = std::array<double, 12>{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  parts.m = gammas(3, 1.0);
  parts.clut = clut_element({2, 2, 2}, 4, 1);
  parts.a = gammas(4, 2.0);
  // Stored in an AToB tag, an "mBA " element is still read B curves first.
  auto lut = parse_lut(lut_ab("mBA ", 3, 4, parts).span(), true);
  ASSERT_TRUE(lut) << error_of(lut.error());
  std::vector<StageKind> kinds;
  for (const auto& s : lut->stages) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<StageKind>{StageKind::curves, StageKind::matrix, StageKind::curves, StageKind::clut,
                                           StageKind::curves}));
  std::array<float, 16> out{};
  // The matrix doubles the first channel before the table, so 0.3 becomes 0.6 and the A curve
  // squares it to 0.36. The fourth output has no matching input and stays at 0.
  ASSERT_TRUE(pipeline_of(*lut).eval(std::vector<float>{0.3f, 0.5f, 0.2f}, out));
  EXPECT_NEAR(out[0], 0.36f, 1e-4f);
  EXPECT_NEAR(out[1], 0.25f, 1e-4f);
  EXPECT_NEAR(out[3], 0.0f, 1e-6f);
}

TEST(ParseLut, LutAbErrors) {
  auto with = [](auto&& fill) {
    AbParts p;
    fill(p);
    return p;
  };
  auto cut_clut = clut_element({2, 2, 2}, 3, 2);
  // Keeps the 20 header bytes and 10 of the 48 sample bytes that 8 cells of 3 outputs at 16 bits
  // need.
  cut_clut.bytes.resize(30);
  struct Case {
    const char* name;
    IccBuilder bytes;
    std::string error;
  };
  const Case cases[] = {
      {"16 inputs", lut_ab("mAB ", 16, 3, {}), "Invalid(\"bad lutAB dimensions\")"},
      {"0 outputs", lut_ab("mBA ", 3, 0, {}), "Invalid(\"bad lutAB dimensions\")"},
      {"offsets cut", IccBuilder{}.sig("mAB ").u32(0).u8(3).u8(3).zeros(10), "Truncated"},
      {"CLUT without A", lut_ab("mAB ", 3, 3, with([](AbParts& p) {
                           p.clut = clut_element({2, 2, 2}, 3, 2);
                           p.b = gammas(3, 1);
                         })),
       "Invalid(\"lutAtoB with CLUT but no A curves\")"},
      {"AtoB no CLUT, 3 to 4", lut_ab("mAB ", 3, 4, with([](AbParts& p) { p.b = gammas(4, 1); })),
       "Invalid(\"lutAtoB without CLUT changes channel count\")"},
      {"AtoB without B", lut_ab("mAB ", 3, 3, {}), "Invalid(\"lutAtoB without B curves\")"},
      // The B offset is tested after the other elements are read.
      {"AtoB without B and a cut CLUT", lut_ab("mAB ", 3, 3, with([&](AbParts& p) {
                                          p.a = gammas(3, 1);
                                          p.clut = cut_clut;
                                        })),
       "Truncated"},
      {"BtoA without B", lut_ab("mBA ", 3, 3, {}), "Invalid(\"lutBtoA without B curves\")"},
      {"BtoA no CLUT, 3 to 4", lut_ab("mBA ", 3, 4, with([](AbParts& p) { p.b = gammas(3, 1); })),
       "Invalid(\"lutBtoA without CLUT changes channel count\")"},
      {"BtoA CLUT without A", lut_ab("mBA ", 3, 4, with([](AbParts& p) {
                                p.b = gammas(3, 1);
                                p.clut = clut_element({2, 2, 2}, 4, 2);
                              })),
       "Invalid(\"lutBtoA with CLUT but no A curves\")"},
      {"zero grid points", lut_ab("mAB ", 3, 3, with([](AbParts& p) {
                             p.a = gammas(3, 1);
                             p.clut = clut_element({2, 0, 2}, 3, 2);
                           })),
       "Invalid(\"zero grid points\")"},
      {"precision 3", lut_ab("mAB ", 3, 3, with([](AbParts& p) {
                        p.a = gammas(3, 1);
                        auto c = clut_element({2, 2, 2}, 3, 2);
                        // Overwrites only the precision byte, as clut_element itself would write
                        // 16-bit samples for any value other than 1.
                        c.bytes[16] = std::byte{3};
                        p.clut = c;
                      })),
       "Invalid(\"CLUT precision 3\")"},
      {"CLUT too large", lut_ab("mAB ", 15, 15, with([](AbParts& p) {
                           p.a = gammas(15, 1);
                           // Written by hand, with the header only: clut_element would try to
                           // produce a sample for every cell of a grid of 255^15.
                           IccBuilder c;
                           for (int d = 0; d < 16; ++d) c.u8(d < 15 ? 255 : 0);
                           c.u8(1).zeros(3);
                           p.clut = c;
                         })),
       "Invalid(\"CLUT too large\")"},
      {"cut CLUT samples", lut_ab("mAB ", 3, 3, with([&](AbParts& p) {
                             p.a = gammas(3, 1);
                             p.clut = cut_clut;
                             p.b = gammas(3, 1);
                           })),
       "Truncated"},
      {"matrix cut", [&] {
         auto b = lut_ab("mBA ", 3, 3, with([](AbParts& p) { p.b = gammas(3, 1); }));
         // Points the matrix slot at the last 8 bytes of the element, where 48 are needed.
         b.put32(16, static_cast<std::uint32_t>(b.size() - 8));
         return b;
       }(),
       "Truncated"},
      {"curve offset past the end", [&] {
         auto b = lut_ab("mBA ", 3, 3, with([](AbParts& p) { p.b = gammas(3, 1); }));
         // Adding 16 to this offset in 32 bits would wrap round to 0, so the bounds check must not
         // be done in that width.
         b.put32(12, 0xFFFFFFF0u);
         return b;
       }(),
       "Truncated"},
  };
  // The direction flag is false for the mAB rows too, as the element's own type decides the order
  // of its parts.
  for (const auto& c : cases) EXPECT_EQ(outcome(parse_lut(c.bytes.span(), false)), c.error) << c.name;
}

TEST(LutDecoder, SharesRepeatedEntriesAndBoundsOverlappingOnes) {
  // A profile-like buffer holding one lut8 of 3 inputs, 17 grid points and 3 outputs.
  IccBuilder profile;
  // Puts the table at a nonzero offset, so that offsets counted from the start of the buffer are
  // told apart from offsets within the element.
  profile.zeros(128);
  const std::size_t offset = profile.size();
  profile.sig("mft1").u32(0).u8(3).u8(3).u8(17).u8(0);
  for (double v : identity_m) profile.s15f16(v);
  profile.zeros(3 * 256 + 17 * 17 * 17 * 3 + 3 * 256);
  const std::size_t size = profile.size() - offset;

  LutDecoder decoder(profile.span());
  auto a = decoder.lut_at(offset, size, true);
  auto b = decoder.lut_at(offset, size, true);
  ASSERT_TRUE(a && b);
  // The same pointer comes back, so the second entry neither decodes the table again nor, as the
  // exact doubling below shows, adds to the bytes used.
  EXPECT_EQ(a->get(), b->get());
  const std::size_t once = decoder.used();
  EXPECT_GT(once, 17u * 17 * 17 * 3 * sizeof(float));
  // The other direction reads a lut8 differently and decodes again.
  ASSERT_TRUE(decoder.lut_at(offset, size, false));
  EXPECT_EQ(decoder.used(), 2 * once);

}

TEST(LutDecoder, RefusesOverlappingEntriesPastItsBudget) {
  // One lut8 followed by padding. Entries for the same table at ever larger sizes each parse
  // (trailing bytes are ignored) and none can be shared, as in a crafted directory.
  IccBuilder profile;
  profile.sig("mft1").u32(0).u8(3).u8(3).u8(33).u8(0);
  for (double v : identity_m) profile.s15f16(v);
  // One decoded copy holds at least 33^3 * 3 = 107,811 samples, so a few thousand entries of this
  // small buffer would ask for far more memory than the buffer's own size.
  profile.zeros(3 * 256 + 33 * 33 * 33 * 3 + 3 * 256);
  const std::size_t table = profile.size();
  profile.zeros(4 * 4096);
  LutDecoder decoder(profile.span());
  std::optional<CmsError> refused;
  std::size_t accepted = 0;
  // The largest size asks for 4 * 4095 bytes of the 16,384 bytes of padding, so each entry lies
  // inside the buffer and a refusal cannot come from a bounds check.
  for (std::size_t extra = 0; extra < 4096 && !refused; ++extra) {
    auto r = decoder.lut_at(0, table + 4 * extra, true);
    if (r) ++accepted;
    else refused = r.error();
  }
  ASSERT_TRUE(refused);
  // The limit must still leave room for a fair number of separate tables.
  EXPECT_GT(accepted, 10u);
  EXPECT_EQ(refused->kind, CmsErrorKind::invalid);
  EXPECT_EQ(refused->message, fmt::format("lookup tables decode to more than {} bytes", decoder.budget()));
  // Holds after the refusal as well: the entry that did not fit must not be counted.
  EXPECT_LE(decoder.used(), decoder.budget());
}

}  // namespace
}  // namespace vt::cms
