/*
 * Reads typed values out of a JSON parameter object and turns them into a page index or a refusal
 * text. Each typed reader goes through `member`, so an absent value and one of the wrong kind both
 * come back empty. `page_index` asks `member` itself first, because it must tell those two cases
 * apart.
 */
#include "app-ui/kit/control/params.h"

#include <limits>

#include <fmt/format.h>

#include "render/renderer.h"

namespace vt::app_ui::control {

// [SECTION] Parameters

namespace param {

const Json* member(const Json& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(std::string(key));
  return it == params.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& params, std::string_view key) {
  const Json* m = member(params, key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

std::optional<double> number(const Json& params, std::string_view key) {
  const Json* m = member(params, key);
  if (!m || !m->is_number()) return std::nullopt;
  return m->get<double>();
}

std::optional<bool> flag(const Json& params, std::string_view key) {
  const Json* m = member(params, key);
  if (!m || !m->is_boolean()) return std::nullopt;
  return m->get<bool>();
}

std::optional<std::uint64_t> index(const Json& params, std::string_view key) {
  const Json* m = member(params, key);
  if (!m) return std::nullopt;
  if (m->is_number_unsigned()) return m->get<std::uint64_t>();
  // The sign is tested before the cast, since -1 would otherwise turn into the largest 64-bit
  // index.
  if (m->is_number_integer() && m->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(m->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace param

// `width` must not be 0, as it divides the pixel limit. At width 8192 the quotient is 4096, so
// height 4097 is refused whatever the side limit is.
std::optional<std::string> render_refusal(std::size_t page, double scale, std::uint64_t width, std::uint64_t height) {
  // Sides are at least 1; the product is compared without overflowing.
  if (width > render::kMaxSide || height > render::kMaxSide || height > k_max_render_pixels / width)
    return fmt::format("page {} at scale {} would be {}×{} pixels: too large to render", page, scale, width, height);
  return std::nullopt;
}

std::expected<std::size_t, std::string> page_index(const Json& params, std::size_t fallback, std::size_t page_count) {
  std::size_t index = fallback;
  // A "page" that is present but unusable is refused, and never replaced by the fallback.
  if (param::member(params, "page")) {
    const std::optional<std::uint64_t> asked = param::index(params, "page");
    if (!asked || *asked > std::numeric_limits<std::size_t>::max())
      return std::unexpected(std::string("`page` must be a nonnegative integer representable as a page index"));
    index = static_cast<std::size_t>(*asked);
  }
  // The fallback passes through this check too, so a document of 0 pages refuses every index.
  if (index >= page_count)
    return std::unexpected(
        fmt::format("no page {} (the document has {} pages, indices are 0-based)", index, page_count));
  return index;
}

}  // namespace vt::app_ui::control
