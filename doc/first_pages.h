#pragma once
// `Document::first_pages` without a walk over every spread per call: a pass that asks for it once
// per story or frame would otherwise walk the spreads once each. Counted once for a spread list and
// shared while that very list is in use.

#include <cstdint>
#include <memory>
#include <vector>

namespace vt::doc {

struct Document;

/// The index of each document spread's first page, as `Document::first_pages` gives it. The few
/// lists last counted are held, so they stay shared: a change to one makes a new list, which is
/// counted again.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint64_t>> shared_first_pages(const Document& d);

}  // namespace vt::doc
