// A placed graphic as "file.place" measures it: the first byte picks the page and crop asked for
// and the width of a new frame, the rest is the file. A measured graphic has pixel sides of at least
// 1 and a finite, positive natural size; a resolved crop box has a finite, positive size and a
// stored box the asset accepts; a placement that passes the geometry check has a finite frame.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "base/shared.h"
#include "engine/cmd/file/place.h"

namespace {

namespace place = vt::engine::cmd::file::place;
namespace json = vt::base::json;

constexpr std::array<std::string_view, 8> k_params = {
    "{}",
    R"({"pdfPage": 2})",
    R"({"pdfPage": 1, "pdfCrop": "trim"})",
    R"({"pdfCrop": "contentVisible"})",
    R"({"pdfCrop": "contentAll", "width": 50})",
    R"({"pdfCrop": "art", "pdfPage": 3})",
    R"({"pdfCrop": "media", "width": 1e300})",
    R"({"pdfCrop": "bleed", "width": 0.001})",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const json::Value params = *json::parse(k_params[data[0] % k_params.size()]);
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const auto eps = place::eps_box(bytes, "file.place");
  if (!eps) return 0;
  vt::doc::Asset asset;
  asset.bytes = vt::base::Shared<vt::doc::Bytes>(vt::doc::Bytes(bytes.begin(), bytes.end()));
  const auto measured = place::measure(asset.bytes, params, *eps);
  if (!measured) {
    VT_CHECK(!measured.error().text().empty(), "a refusal says why");
    return 0;
  }
  VT_CHECK(measured->pixels[0] >= 1 && measured->pixels[1] >= 1, "pixel sides of at least 1");
  VT_CHECK(std::isfinite(measured->width) && std::isfinite(measured->height) && measured->width > 0 &&
               measured->height > 0,
           "a finite, positive natural size");

  asset.page = measured->page;
  asset.pdf_crop = measured->crop;
  double w = measured->width, h = measured->height;
  if (const auto box = place::crop_pdf(asset)) {
    VT_CHECK(std::isfinite(box->first) && std::isfinite(box->second) && box->first > 0 && box->second > 0,
             "a finite, positive box");
    VT_CHECK(asset.pdf_box.has_value(), "the measured box is stored");
    std::tie(w, h) = *box;
  } else {
    VT_CHECK(!asset.pdf_box, "no box without a size");
  }
  const double frame_w = params.contains("width") ? params.at("width").get<double>() : std::fmin(measured->width, 367.2);
  const double s = frame_w / measured->width;
  const vt::geom::Rect frame{0, 0, s * w, s * h};
  if (place::validate_placement(frame, {s, 0, 0, s, 0, 0}, "file.place", w, h))
    VT_CHECK(std::isfinite(frame.x1) && std::isfinite(frame.y1), "an accepted frame is finite");
  return 0;
}
