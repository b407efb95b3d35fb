#pragma once
// "data.merge": a new document from the active one used as a template, one record per copy of its
// pages or several records tiled on one page. Every record after the first copies the items of a
// pristine copy of the template, never of the growing output, and the pages are inserted at once,
// so the work grows with the records merged.

#include <cstddef>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"

namespace vt::engine {
struct CompositionCache;
struct Seams;
}  // namespace vt::engine

namespace vt::engine::cmd::datamerge {

[[nodiscard]] CmdResult merge_cmd(Session& session, const base::json::Value& params);

/// The stories of the document whose composition is overset, each composed once through the cache.
[[nodiscard]] std::size_t overset_count(const Seams& seams, CompositionCache& cache, const doc::Document& document);

}  // namespace vt::engine::cmd::datamerge
