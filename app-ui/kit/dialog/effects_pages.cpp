/*
 * Keeps the effect pages in one fixed table and finds them by a linear search on the id. Menu
 * commands go through the same table once their prefix is removed.
 */
#include "app-ui/kit/dialog/effects_pages.h"

#include <array>

#include "base/translatable.h"

namespace vt::app_ui::effects_dialog {
namespace {

constexpr auto k_pages = std::to_array<Page>({
    {"transparency", TR_NOOP("Transparency")},
    {"dropShadow", TR_NOOP("Drop Shadow")},
    {"innerShadow", TR_NOOP("Inner Shadow")},
    {"outerGlow", TR_NOOP("Outer Glow")},
    {"innerGlow", TR_NOOP("Inner Glow")},
    {"bevel", TR_NOOP("Bevel and Emboss")},
    {"satin", TR_NOOP("Satin")},
    {"feather", TR_NOOP("Basic Feather")},
    {"directionalFeather", TR_NOOP("Directional Feather")},
    {"gradientFeather", TR_NOOP("Gradient Feather")},
});

}  // namespace

std::span<const Page> pages() noexcept { return k_pages; }

std::optional<Page> page(std::string_view id) noexcept {
  for (const Page& p : k_pages)
    if (p.id == id) return p;
  return std::nullopt;
}

std::optional<std::string_view> page_of_command(std::string_view command) noexcept {
  if (!command.starts_with("object.")) return std::nullopt;
  // 7 is the length of "object.".
  const std::string_view rest = command.substr(7);
  // "transparency" is in the table, yet "object.transparency" opens no page here.
  if (rest == "transparency" || !page(rest)) return std::nullopt;
  // Returns the table's id, not `rest`, which would dangle once the caller's command text is gone.
  return page(rest)->id;
}

}  // namespace vt::app_ui::effects_dialog
