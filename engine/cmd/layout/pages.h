#pragma once
// Page and spread commands, document setup and page size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::layout::pages {

/// The largest page size and margin document setup takes: 216 in.
inline constexpr double k_max_size = 15552.0;
inline constexpr std::size_t k_max_pages = 9999;

struct Preset {
  std::string_view name;
  double width;
  double height;
};
/// The 20 page size presets, in points.
[[nodiscard]] std::span<const Preset> presets();
/// The preset of that name, ASCII case ignored.
[[nodiscard]] const Preset* find_preset(std::string_view name);

// [SECTION] Page and spread commands (pages.cpp)
[[nodiscard]] CmdResult insert(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult remove(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult move(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult duplicate_spread(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult apply_parent(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult to_spread(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult spread_shuffle(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult rotate_spread_view(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult select_page(Session& session, const base::json::Value& params);

// [SECTION] Document setup and page size (setup.cpp)
/// {"width", "height", "pages", "startPage", "facingPages", "binding", "intent", "bleed", "slug",
/// "margins" (the first page's, null without pages), "primaryTextFrame"}.
[[nodiscard]] base::json::Value document_setup(const doc::Document& document);
/// Gives the pages (numbered from 1; numbers without a page skipped) the size; the reference point
/// `anchor` (0 to 8, row by row from the top left) keeps its place, with the page's objects.
void resize_pages_from(doc::Document& document, std::span<const std::uint64_t> pages, std::optional<double> width,
                       std::optional<double> height, std::uint8_t anchor);
void resize_pages(doc::Document& document, std::span<const std::uint64_t> pages, std::optional<double> width,
                  std::optional<double> height);

[[nodiscard]] CmdResult setup(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult page_size(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult page_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::layout::pages
