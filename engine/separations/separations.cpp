/*
 * Separates one spread into ink plates and answers questions about them. separate prints the
 * spread to a PDF in memory, has the plates function of a PlateSeams table rasterise it, and
 * returns a Sheet holding the plates, the sheet's origin on the spread and that same table. The
 * Sheet's image methods later call the table's composite, so it has to live as long as the Sheet.
 * InkTotals sums the ink of every pixel once and indexes the sums, and first_over turns a
 * percentage limit into such a sum, so limits can be compared as whole numbers.
 */
#include "engine/separations/separations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.h"
#include "color/settings.h"
#include "compose/cache.h"
#include "engine/cmd/export/pdf.h"
#include "prepress/composite.h"
#include "prepress/coverage.h"
#include "prepress/plates.h"

namespace vt::engine::separations {

namespace {

// The position in this list is the plate index that Sheet::ink returns, so the order must match
// that of the first four rasters.
constexpr std::array<std::string_view, 4> k_process{"cyan", "magenta", "yellow", "black"};

// Turns a NaN, infinite or negative bleed into 0, so that one bad setting cannot spoil the sheet's
// rectangle.
double bleed_amount(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

namespace {

prepress::Planes planes_of(const Plates& p) { return {p.rasters, p.width, p.height}; }

// The case for device formulas leaves the switch and shares the final return, which also gives a
// value outside the enum a text.
std::string conversion_text(const prepress::Conversion& c) {
  switch (c.kind) {
    case prepress::Conversion::Kind::output_intent: return fmt::format("output intent: {}", c.name);
    case prepress::Conversion::Kind::fallback: return c.name;
    case prepress::Conversion::Kind::device_formulas: break;
  }
  return "device formulas";
}

// Without an intent, or with one whose profile is empty, the options keep their defaults.
std::expected<Plates, std::string> render_plates(std::span<const std::uint8_t> pdf, float ppi,
                                                 const std::optional<color::OutputIntent>& intent) {
  prepress::PlateOptions options;
  if (intent && intent->icc && !intent->icc->empty()) {
    // The profile's bytes are copied into a vector that the options share ownership of, so they do
    // not depend on how long the intent lives.
    const auto* data = reinterpret_cast<const std::uint8_t*>(intent->icc->data());
    options.fallback = {prepress::FallbackProfile::Kind::icc,
                        std::make_shared<const std::vector<std::uint8_t>>(data, data + intent->icc->size())};
  }
  // Only an error of kind fallback leads to a second attempt, made with default options. Any other
  // error, or a failure of that second attempt, is returned as text.
  auto made = prepress::plates(pdf, 0, ppi, options);
  // A profile the conversion refuses falls back on the built-in condition.
  if (!made && made.error().kind == prepress::PlatesError::Kind::fallback) made = prepress::plates(pdf, 0, ppi, {});
  if (!made) return std::unexpected(made.error().text());
  Plates out;
  out.inks = std::move(made->inks);
  out.rasters = std::move(made->planes);
  out.width = made->width;
  out.height = made->height;
  // Takes the resolution the rasteriser reports, not the one asked for, because to_spread derives
  // the size of a pixel from it.
  out.ppi = made->dpi;
  out.unseparated = std::move(made->unseparated);
  out.conversion = conversion_text(made->conversion);
  out.cms = std::move(made->cms);
  return out;
}

}  // namespace

// The table is built on the first call, which the language makes thread-safe for a static local,
// and is then shared as const by all callers. Its functions translate between this namespace's
// types and those of prepress.
std::shared_ptr<const PlateSeams> plate_seams() {
  static const std::shared_ptr<const PlateSeams> seams = [] {
    auto s = std::make_shared<PlateSeams>();
    s->plates = render_plates;
    s->composite = [](const Plates& p) -> std::vector<std::uint8_t> {
      // Uses the conversion that came with the plates, and the FOGRA39 one when they carry none.
      const std::shared_ptr<const prepress::CmsConversion> conversion =
          p.cms ? p.cms : std::make_shared<const prepress::CmsConversion>(prepress::CmsConversion::fogra39());
      return prepress::composite(p.inks, planes_of(p), {}, *conversion);
    };
    s->stats = [](const Plates& p) {
      const prepress::Stats got = prepress::stats(planes_of(p), {});
      Stats out;
      for (const auto& i : got.inks) out.inks.push_back({i.max, i.mean, i.area});
      out.max_total = got.max_total;
      out.max_total_at = got.max_total_at;
      return out;
    };
    s->coverage_at = [](const Plates& p, std::uint32_t column, std::uint32_t row,
                        std::span<const bool> chosen) -> std::optional<Coverage> {
      auto c = prepress::coverage_at(planes_of(p), column, row, chosen);
      if (!c) return std::nullopt;
      return Coverage{std::move(c->inks), c->total};
    };
    s->above = [](const Plates& p, float limit) {
      const prepress::Above a = prepress::above(planes_of(p), {}, limit);
      Above out;
      out.flags.assign(a.over.begin(), a.over.end());
      out.count = a.pixels;
      return out;
    };
    // The local Above has flags but no dimensions, so width and height come from the plates. The
    // flags must therefore have been computed from those same plates, or they would be cut into
    // rows wrongly.
    s->regions = [](const Plates& p, const Above& a) {
      prepress::Above flags;
      flags.width = p.width;
      flags.height = p.height;
      flags.over.assign(a.flags.begin(), a.flags.end());
      std::vector<Region> out;
      for (const auto& r : flags.regions()) out.push_back({r.x, r.y, r.width, r.height, r.pixels});
      return out;
    };
    s->paint = [](const Above& a, std::span<std::uint8_t> rgb, std::uint32_t color) {
      prepress::Above flags;
      flags.over.assign(a.flags.begin(), a.flags.end());
      // The lowest byte of the colour is red: 0x112233 gives red 0x33, green 0x22 and blue 0x11.
      // Sheet::image unpacks its highlight in the same order.
      flags.paint(rgb, {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                        static_cast<std::uint8_t>(color >> 16)});
    };
    return s;
  }();
  return seams;
}

// NaN and both infinities give the minimum, since the test for a finite value comes first; even
// positive infinity does not reach the maximum.
float clamp_ppi(float ppi) {
  if (!std::isfinite(ppi) || ppi < k_min_ppi) return k_min_ppi;
  return std::min(ppi, k_max_ppi);
}

// The spread's rectangle with its bleed, in spread coordinates. Its top left corner becomes the
// Sheet's origin, so it must describe the same area as the printed page. The index must exist, as
// at throws otherwise. If outset_rect gives no rectangle, the bounds are grown here only when the
// spread has no outer pages, with inside taken as left and outside as right.
geom::Rect sheet_area(const doc::Document& doc, std::size_t spread) {
  const doc::Spread& s = *(*doc.spreads).at(spread);
  const auto& b = doc.settings.bleed;
  const doc::Margins amounts{bleed_amount(b[0]), bleed_amount(b[1]), bleed_amount(b[2]), bleed_amount(b[3])};
  if (const auto grown = s.outset_rect(amounts)) return *grown;
  geom::Rect r = s.bounds();
  if (!s.outer_page_indices()) {
    r.y0 -= amounts.top;
    r.y1 += amounts.bottom;
    r.x0 -= amounts.inside;
    r.x1 += amounts.outside;
  }
  return r;
}

std::expected<Sheet, EngineError> separate(const doc::Document& doc, compose::cache::Cache& cache, std::size_t spread,
                                           const Options& options, float ppi, std::shared_ptr<const PlateSeams> with) {
  // Checked first, because the lookups that follow index the spreads without a range check.
  if (spread >= doc.spreads->size()) return std::unexpected(EngineError::message(fmt::format("spread {} does not exist", spread)));
  vt::pdf::PdfOptions pdf;
  std::vector<std::uint32_t> pages;
  // Page numbers count through the whole document from 0: a spread of two pages whose first page
  // is 4 prints pages 4 and 5.
  const std::size_t first = doc.first_page_of_spread(spread);
  for (std::size_t i = 0; i < (*doc.spreads)[spread]->pages.size(); ++i)
    pages.push_back(static_cast<std::uint32_t>(first + i));
  pdf.pages = std::move(pages);
  // Spreads and bleed are both switched on to agree with sheet_area, which measures the whole
  // spread with its bleed.
  pdf.spreads = true;
  pdf.bleed = true;
  pdf.compress_images = options.compress_images;
  pdf.standard = options.standard;
  auto report = cmd::export_::pdf::print_pdf(doc, cache, pdf, options.flatten_ppi);
  if (!report) return std::unexpected(std::move(report.error()));
  const float resolution = clamp_ppi(ppi);
  std::optional<color::OutputIntent> intent;
  if (const auto cms = color::active()) {
    if (auto found = cms->output_intent()) intent = std::move(*found);
  }
  // A table without a plates function is replaced as a whole, so a test that sets only composite
  // would lose it. A fake has to supply plates as well.
  if (!with || !with->plates) with = plate_seams();
  auto plates = with->plates(report->pdf, resolution, intent);
  if (!plates) return std::unexpected(EngineError::message(fmt::format("separations: {}", plates.error())));
  const geom::Rect area = sheet_area(doc, spread);
  return Sheet{.plates = std::move(*plates),
               .spread = spread,
               .origin = {area.x0, area.y0},
               .warnings = std::move(report->warnings),
               .seams = std::move(with)};
}

// Process names are matched first and without regard to case, so "BLACK" gives 3, and an ink in
// the table that has a process name cannot be reached by that name. Other names go to the ink
// table's lookup.
std::optional<std::size_t> Sheet::ink(std::string_view name) const {
  for (std::size_t i = 0; i < k_process.size(); ++i)
    if (base::ascii_iequal(name, k_process[i])) return i;
  if (const auto id = plates.inks.lookup(name)) return *id;
  return std::nullopt;
}

// Lists the inks in table order; the flag is true for a spot ink and false for a process ink.
std::vector<std::pair<std::string, bool>> Sheet::inks() const {
  std::vector<std::pair<std::string, bool>> out;
  for (const prepress::Ink& ink : plates.inks.inks()) {
    if (const auto* p = std::get_if<prepress::Process>(&ink))
      out.emplace_back(std::string(prepress::process_name(*p)), false);
    else
      out.emplace_back(std::get<prepress::Spot>(ink).name, true);
  }
  return out;
}

namespace {

// Three bytes a pixel. A single plate is drawn as grey with more ink darker: a value of 51 becomes
// 204, and full ink becomes 0. No plate, or an index past the last raster, gives the composite of
// all plates.
std::vector<std::uint8_t> sheet_rgb(const Sheet& sheet, std::optional<std::size_t> plate) {
  const Plates& plates = sheet.plates;
  const std::size_t n = static_cast<std::size_t>(plates.width) * plates.height;
  std::vector<std::uint8_t> rgb;
  if (plate && *plate < plates.rasters.size()) {
    const auto& raster = plates.rasters[*plate];
    rgb.resize(n * 3);
    for (std::size_t i = 0; i < n && i < raster.size(); ++i)
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<std::uint8_t>(255 - raster[i]);
  } else {
    if (sheet.seams && sheet.seams->composite) rgb = sheet.seams->composite(plates);
    // Brings the buffer to exactly n pixels, white where composite gave nothing or too little,
    // since the callers index it without checking its size.
    rgb.resize(n * 3, 255);
  }
  return rgb;
}

// The weights add up to 256, so white stays 255 and a pixel that is already grey keeps its value.
// Pure red gives 77 × 255 / 256, cut to 76.
void to_grey(std::vector<std::uint8_t>& rgb) {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const unsigned grey = (77u * rgb[i] + 150u * rgb[i + 1] + 29u * rgb[i + 2]) / 256u;
    rgb[i] = rgb[i + 1] = rgb[i + 2] = static_cast<std::uint8_t>(grey);
  }
}

// Needs at least 3 × n bytes in rgb, which sheet_rgb provides.
std::vector<std::uint8_t> opaque(const std::vector<std::uint8_t>& rgb, std::size_t n) {
  std::vector<std::uint8_t> rgba(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Adds up all plates, spot inks included, in raster units where 255 is 100 %. Four full plates
// give 1020, which is 400 %.
std::vector<std::uint32_t> pixel_totals(const Plates& plates) {
  const std::size_t n = static_cast<std::size_t>(plates.width) * plates.height;
  std::vector<std::uint32_t> totals(n, 0);
  // A shorter plate adds only where it has values. Sums stay far below 2^32: 255 per plate.
  for (const auto& raster : plates.rasters) {
    const std::size_t m = std::min(n, raster.size());
    for (std::size_t i = 0; i < m; ++i) totals[i] += raster[i];
  }
  return totals;
}

}  // namespace

InkTotals InkTotals::of(const Plates& plates) {
  InkTotals out;
  out.width = plates.width;
  out.height = plates.height;
  out.totals = pixel_totals(plates);
  // An empty sheet has no largest element, so returning here keeps the next line from
  // dereferencing the end iterator.
  if (out.totals.empty()) return out;
  // One box for each total from 0 to the largest, so a largest total of 1020 makes 1021 boxes.
  // Each starts inverted, with x0 above x1, which marks a total that no pixel has.
  out.where.assign(std::size_t{*std::ranges::max_element(out.totals)} + 1,
                   Bounds{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(), 0, 0});
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const std::uint32_t* row = out.totals.data() + static_cast<std::size_t>(y) * out.width;
    for (std::uint32_t x = 0; x < out.width; ++x) {
      Bounds& b = out.where[row[x]];
      b.x0 = std::min(b.x0, x);
      b.x1 = std::max(b.x1, x + 1);
      b.y0 = std::min(b.y0, y);
      // Rows are visited from the top down, so the current row is always the lowest so far and no
      // maximum is needed. Like x1, this edge is exclusive.
      b.y1 = y + 1;
    }
  }
  return out;
}

// The box around all pixels whose total is at least from and below to, or nothing when there are
// none. It joins the stored boxes without visiting pixels, so it may also enclose pixels outside
// the range.
std::optional<InkTotals::Bounds> InkTotals::between(std::uint64_t from, std::uint64_t to) const {
  std::optional<Bounds> out;
  // The upper end is cut to the table's size, so a caller may pass the 2^32 that first_over
  // returns for no limit.
  for (std::uint64_t t = from; t < std::min<std::uint64_t>(to, where.size()); ++t) {
    const Bounds& b = where[t];
    if (b.x0 >= b.x1) continue;
    if (!out) {
      out = b;
      continue;
    }
    out->x0 = std::min(out->x0, b.x0);
    out->y0 = std::min(out->y0, b.y0);
    out->x1 = std::max(out->x1, b.x1);
    out->y1 = std::max(out->y1, b.y1);
  }
  return out;
}

// The smallest total whose percentage is above the limit. For a limit of 300, a total of 765 is
// exactly 300 % and not over, so the answer is 766. A negative limit counts as 0 and gives 1, so a
// pixel without ink is never over. The value 2^32 lies above every 32-bit total and means that
// none is over.
std::uint64_t first_over(float limit) {
  constexpr std::uint64_t none = std::uint64_t{1} << 32;
  if (!std::isfinite(limit)) return none;
  const float l = std::max(limit, 0.0f);
  const auto over = [l](std::uint64_t total) { return static_cast<float>(static_cast<double>(total) * 100.0 / 255.0) > l; };
  // total × 100 / 255 > l near total = l × 2.55; the float rounding moves it by a step at most.
  const double guess = std::floor(static_cast<double>(l) * 2.55);
  // Must come before the cast, because converting a double too large for the integer type is
  // undefined behaviour.
  if (guess >= static_cast<double>(none)) return none;
  auto t = static_cast<std::uint64_t>(guess);
  while (t > 0 && over(t - 1)) --t;
  while (t < none && !over(t)) ++t;
  return t;
}

// The limit is judged on the total of all plates even when a single plate is shown. A limit that
// is not finite gives the ordinary image, without the change to grey.
std::vector<std::uint8_t> Sheet::image(std::optional<std::size_t> plate, bool show_limit, float limit) const {
  const std::size_t n = static_cast<std::size_t>(plates.width) * plates.height;
  std::vector<std::uint8_t> rgb = sheet_rgb(*this, plate);
  if (show_limit && std::isfinite(limit)) {
    // Grey goes first; run after the loop, it would take the colour out of the highlight too.
    to_grey(rgb);
    const std::vector<std::uint32_t> totals = pixel_totals(plates);
    const std::uint64_t first = first_over(limit);
    for (std::size_t i = 0; i < n; ++i)
      if (totals[i] >= first)
        for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<std::uint8_t>(k_limit_highlight >> (8 * c));
  }
  return opaque(rgb, n);
}

// For a single plate the grey step changes nothing, as its three channels are already equal; it
// matters for the composite.
std::vector<std::uint8_t> Sheet::grey_image(std::optional<std::size_t> plate) const {
  std::vector<std::uint8_t> rgb = sheet_rgb(*this, plate);
  to_grey(rgb);
  return opaque(rgb, static_cast<std::size_t>(plates.width) * plates.height);
}

// Converts pixels to points, 72 to the inch: at 144 ppi with an origin of -9, column 100 lies at
// -9 + 50 = 41. The fmax keeps a resolution of zero or NaN from making the division fail.
std::array<double, 2> Sheet::to_spread(double column, double row) const {
  const double s = 72.0 / std::fmax(plates.ppi, std::numeric_limits<float>::min());
  return {origin[0] + s * column, origin[1] + s * row};
}

}  // namespace vt::engine::separations
