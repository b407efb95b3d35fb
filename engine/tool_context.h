#pragma once
// What a tool is given for one call: the active document, a copy of its selection and the view. The
// tool bridge builds one per call (Session::tool_context); there is no tool call without an active
// document.

#include <memory>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/seams.h"
#include "geom/units.h"

namespace vt::engine {

/// The view's snapping switches. The defaults are the engine's when it has no view to copy from.
struct SnapView {
  /// Screen pixels.
  double snap_zone = 4.0;
  bool snap_to_guides = true;
  bool snap_to_document_grid = true;
  bool guides = true;
  bool smart_guides = true;
  bool align_edges = true;
  bool align_centers = true;
  bool smart_dimensions = true;
  bool smart_spacing = true;
  bool guides_locked = false;

  /// Anything snaps at all.
  [[nodiscard]] bool any() const noexcept { return snap_to_guides || snap_to_document_grid || smart_guides; }
  friend bool operator==(const SnapView&, const SnapView&) = default;
};

struct ToolContext {
  /// Screen pixels per canvas point.
  double zoom = 1.0;
  doc::LayerId layer;
  base::Shared<doc::Document> document;
  doc::Selection selection;
  std::shared_ptr<CompositionCache> cache;
  /// Null until the tools library lays the document out.
  std::shared_ptr<const CanvasLayout> layout;
  SnapView snap;
  /// The view's display unit: the document's horizontal unit.
  geom::Unit unit = geom::Unit::points;
  /// The stroke, not the fill, is the paint colour tools act on.
  bool stroke = false;
};

}  // namespace vt::engine
