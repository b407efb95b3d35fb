#include "engine/cmd/paths/paths.h"

namespace vt::engine::cmd::paths {

std::optional<std::pair<doc::SpreadRef, geom::Affine>> spread_xf(const doc::Document& document, doc::ItemId id) {
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc) return std::nullopt;
  const doc::Item* item = document.item_at(*loc);
  if (!item) return std::nullopt;
  return std::pair{loc->spread, document.parent_xf(*loc) * item->xf};
}

}  // namespace vt::engine::cmd::paths
