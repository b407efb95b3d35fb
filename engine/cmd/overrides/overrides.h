#pragma once
// The overrides family: a document page takes editable copies of the parent items drawn behind it
// ("layout.overrideParentItems"), drops them so that the parent items show again
// ("layout.removeOverrides"), or cuts them loose as ordinary items ("layout.detachAll").
//
// A page's `overridden` list hides parent items on it; a copy carries the parent item's id in
// `overrides`. A copy belongs to the page under its centre, so a copy moved to another page stops
// counting as that page's.
//
// Each command works by the page: the parent items of its parent pages and the items of its own
// spread, never the whole document.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::overrides {

/// The 3 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// A parent item shown on a page, with the move that puts it where the page shows it.
struct ParentItem {
  doc::ItemId id;
  double dx = 0;
  double dy = 0;
};

/// "page" when it is an index, else the page of the first selected item, else 0; refused with
/// "no page {}" at or past the page count.
[[nodiscard]] std::expected<std::size_t, EngineError> page_param(std::string_view id, const Session& session,
                                                                 const base::json::Value& params);

/// The top-level items of the parent pages drawn behind the page, in drawing order (the most basic
/// parent first), each on its parent page by its centre when the parent spread has several pages.
/// None when the page shows no parent page (or does not exist).
[[nodiscard]] std::optional<std::vector<ParentItem>> parent_items(const doc::Document& document,
                                                                  std::size_t page);

/// The page's overridden copies: top-level items of its spread with an `overrides` link whose
/// centre lies on the page, in stacking order.
[[nodiscard]] std::vector<doc::ItemId> overriding(const doc::Document& document, std::size_t page);

}  // namespace vt::engine::cmd::overrides
