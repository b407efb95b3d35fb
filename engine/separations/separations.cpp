#include "engine/separations/separations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "color/settings.h"
#include "compose/cache.h"
#include "engine/cmd/export/pdf.h"

namespace vt::engine::separations {

namespace {

bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

constexpr std::array<std::string_view, 4> k_process{"cyan", "magenta", "yellow", "black"};

double bleed_amount(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

std::shared_ptr<const PlateSeams> plate_seams() {
  static const std::shared_ptr<const PlateSeams> seams = [] {
    auto s = std::make_shared<PlateSeams>();
    s->plates = [](std::span<const std::uint8_t>, float,
                   const std::optional<color::OutputIntent>&) -> std::expected<Plates, std::string> {
      return std::unexpected(std::string("not built yet"));
    };
    return s;
  }();
  return seams;
}

float clamp_ppi(float ppi) {
  if (!std::isfinite(ppi) || ppi < k_min_ppi) return k_min_ppi;
  return std::min(ppi, k_max_ppi);
}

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
  if (spread >= doc.spreads->size()) return std::unexpected(EngineError::message(fmt::format("spread {} does not exist", spread)));
  vt::pdf::PdfOptions pdf;
  std::vector<std::uint32_t> pages;
  const std::size_t first = doc.first_page_of_spread(spread);
  for (std::size_t i = 0; i < (*doc.spreads)[spread]->pages.size(); ++i)
    pages.push_back(static_cast<std::uint32_t>(first + i));
  pdf.pages = std::move(pages);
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

std::optional<std::size_t> Sheet::ink(std::string_view name) const {
  for (std::size_t i = 0; i < k_process.size(); ++i)
    if (same_ascii(name, k_process[i])) return i;
  if (const auto id = plates.inks.lookup(name)) return *id;
  return std::nullopt;
}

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

std::vector<std::uint8_t> Sheet::image(std::optional<std::size_t> plate, bool show_limit, float limit) const {
  const std::size_t n = static_cast<std::size_t>(plates.width) * plates.height;
  std::vector<std::uint8_t> rgb;
  if (plate && *plate < plates.rasters.size()) {
    const auto& raster = plates.rasters[*plate];
    rgb.resize(n * 3);
    for (std::size_t i = 0; i < n && i < raster.size(); ++i)
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<std::uint8_t>(255 - raster[i]);
  } else {
    if (seams && seams->composite) rgb = seams->composite(plates);
    rgb.resize(n * 3, 255);
  }
  if (show_limit && std::isfinite(limit)) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned grey = (77u * rgb[3 * i] + 150u * rgb[3 * i + 1] + 29u * rgb[3 * i + 2]) / 256u;
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<std::uint8_t>(grey);
    }
    if (seams && seams->above && seams->paint) seams->paint(seams->above(plates, limit), rgb, k_limit_highlight);
  }
  std::vector<std::uint8_t> rgba(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

std::array<double, 2> Sheet::to_spread(double column, double row) const {
  const double s = 72.0 / std::fmax(plates.ppi, std::numeric_limits<float>::min());
  return {origin[0] + s * column, origin[1] + s * row};
}

}  // namespace vt::engine::separations
