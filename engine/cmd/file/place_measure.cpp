// Measuring a graphic for placing: pixel size, natural size, page and crop, from headers only.

#include <cmath>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "base/json.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/readers.h"
#include "images/eps.h"
#include "render/decode.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::file::place {
namespace json = base::json;

namespace {

constexpr std::string_view k_place = "file.place";

/// Rounded half away from zero, at least 1, within 32 bits (NaN gives 1).
std::uint32_t pixel_side(double v) {
  const double r = std::round(v);
  // The negated test also catches NaN, which fails every ordered comparison; 0.4 rounds to 0 and
  // ends here too.
  if (!(r >= 1)) return 1;
  // The limit is tested before the cast because converting a double beyond the 32-bit range is
  // undefined behaviour; 5e9 gives 4294967295.
  return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

}  // namespace

// The caller has three outcomes to tell apart: empty for bytes that are not EPS, an error for EPS
// without a usable box, else the box's size.
std::expected<std::optional<std::pair<double, double>>, EngineError> eps_box(ByteView bytes, std::string_view command) {
  if (!images::eps::is_eps(bytes)) return std::nullopt;
  const auto size = images::eps::eps_size(bytes);
  if (!size)
    return std::unexpected(
        bad(command, "the EPS has a missing or invalid bounding box (dimensions must be 0.001–20,000 points)"));
  return std::pair{size->width, size->height};
}

std::optional<std::array<std::uint32_t, 2>> pixel_size(const base::Shared<doc::Bytes>& bytes, std::uint32_t page) {
  if (render::is_pdf(*bytes)) {
    const auto size = render::pdf_page_size_shared(bytes, page);
    if (!size) return std::nullopt;
    return std::array{pixel_side(size->first), pixel_side(size->second)};
  }
  // Only a PDF has pages to choose from here, so another format asked for a 0-based page above 0
  // yields nothing.
  if (page > 0) return std::nullopt;
  const auto size = render::image_size(*bytes);
  // A header that claims no pixels describes nothing that can be drawn.
  if (!size || size->first == 0 || size->second == 0) return std::nullopt;
  return std::array{size->first, size->second};
}

std::optional<std::pair<double, double>> natural_size(const base::Shared<doc::Bytes>& bytes, std::uint32_t page) {
  if (render::is_pdf(*bytes)) {
    const auto size = render::pdf_page_size_shared(bytes, page);
    if (!size) return std::nullopt;
    // Keeps both sides above zero; fmax also picks 0.001 when a side is NaN.
    return std::pair{std::fmax(size->first, 0.001), std::fmax(size->second, 0.001)};
  }
  return render::natural_size(*bytes, page);
}

std::expected<Measured, EngineError> measure(const base::Shared<doc::Bytes>& bytes, const json::Value& params,
                                             const std::optional<std::pair<double, double>>& eps) {
  // 1.
  if (const json::Value* width = member(params, "width"); width && !width->is_null()) {
    // A null `width` counts as absent. The value is only checked, not stored: the result's width
    // comes from the graphic itself.
    if (!width->is_number() || !std::isfinite(width->get<double>()) || !(width->get<double>() > 0))
      return std::unexpected(bad(k_place, "`width` must be a finite number greater than zero"));
  }
  // 2.
  const bool pdf = render::is_pdf(*bytes);
  if (pdf) {
    // The size limit comes before the page count and page size are read.
    if (auto accepted = render::check_pdf_input_size(bytes->size()); !accepted)
      return std::unexpected(bad(k_place, accepted.error().text()));
  }
  Measured out;
  // 3.
  if (const json::Value* n = member(params, "pdfPage"); pdf && n && is_index(*n)) {
    // An unreadable count is taken as one page, so `pdfPage` 1 still goes on and pixel_size
    // decides whether that page can be read.
    const std::uint32_t count = render::pdf_page_count_shared(bytes).value_or(1);
    const std::uint64_t wanted = n->get<std::uint64_t>();
    if (wanted < 1 || wanted > count) return std::unexpected(bad(k_place, fmt::format("the PDF has {} page(s)", count)));
    // `pdfPage` is 1-based and `page` 0-based: 3 of 5 becomes 2. The range test above keeps 0 from
    // wrapping and the cast from losing bits.
    out.page = static_cast<std::uint32_t>(wanted - 1);
  }
  // 4.
  const auto pixels = pixel_size(bytes, out.page);
  if (!pixels) return std::unexpected(bad(k_place, out.page > 0 ? "can't read that PDF page" : "unsupported or corrupt image"));
  out.pixels = *pixels;
  // 5.
  if (eps) {
    std::tie(out.width, out.height) = *eps;
  } else if (const auto natural = natural_size(bytes, out.page)) {
    std::tie(out.width, out.height) = *natural;
  } else {
    // Without a natural size one pixel counts as one unit: 640 by 480 pixels measure 640 by 480.
    out.width = out.pixels[0];
    out.height = out.pixels[1];
  }
  // 6.
  if (const json::Value* crop = member(params, "pdfCrop"); pdf && crop && crop->is_string()) {
    const std::string& name = crop->get_ref<const std::string&>();
    // An unknown name is an error, whereas a `pdfCrop` that is not a string, or that comes with a
    // graphic other than a PDF, is ignored.
    const auto known = base::enum_from_name<doc::PdfCrop>(name);
    if (!known)
      return std::unexpected(bad(
          k_place, fmt::format("unknown pdfCrop `{}` (crop, art, trim, bleed, media, contentVisible, contentAll)", name)));
    out.crop = *known;
  }
  // 7.
  out.mime = std::string(render::image_mime(*bytes));
  return out;
}

}  // namespace vt::engine::cmd::file::place
