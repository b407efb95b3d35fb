/*
 * Gives the session its tools. create maps an id to a new tool object, and fill_tool_seams
 * installs that function together with a cached canvas layout and the lookup of content grabbers.
 * The two JSON helpers produce the rectangle and spread values that tools put into command
 * parameters.
 */
#include "tools/create.h"

#include "base/json.h"

#include <mutex>

#include "tools/anchors/anchors.h"
#include "tools/frame/frame.h"
#include "tools/gradient/gradient.h"
#include "tools/layout.h"
#include "tools/nav/one_gesture.h"
#include "tools/nav/page.h"
#include "tools/nav/place_gun.h"
#include "tools/nav/view_tools.h"
#include "tools/pen/pen.h"
#include "tools/pencil/pencil.h"
#include "tools/select/select.h"
#include "tools/text/text.h"
#include "tools/xform/xform.h"

namespace vt::tools {
namespace {

/// The layout of the last document value asked for.
class LayoutCache {
 public:
  // The caller shares ownership of the layout, so it stays valid after the cache has moved on.
  // There is a single entry: asking for two documents in turn, or flipping parents, rebuilds the
  // layout each time.
  std::shared_ptr<const CanvasLayout> get(const base::Shared<doc::Document>& document, bool parents) {
    // Sessions on different threads may share one set of seams.
    const std::lock_guard lock(mutex_);
    if (!layout_ || !document_.same_object(document) || parents_ != parents) {
      // The layout is built under the lock, so other threads wait for it. If building throws, the
      // old entry is still whole, because the key changes only afterwards.
      layout_ = std::make_shared<const CanvasLayout>(CanvasLayout::make(*document, parents));
      document_ = document;
      parents_ = parents;
    }
    return layout_;
  }

 private:
  std::mutex mutex_;
  // Held, not observed: while it is shared here, an edit copies it rather than changing it in place.
  base::Shared<doc::Document> document_;
  // The initial value does not matter: an empty layout_ forces the first build.
  bool parents_ = false;
  std::shared_ptr<const CanvasLayout> layout_;
};

}  // namespace

// Each call makes a separate object, so no gesture state carries over from an earlier tool.
std::unique_ptr<engine::Tool> create(std::string_view id) {
  // These ids share one class, which works out shape and content from the id it is given.
  for (std::string_view drawing :
       {"rectangle", "ellipse", "polygon", "rectangleFrame", "ellipseFrame", "polygonFrame", "line"})
    if (id == drawing) return std::make_unique<frame::FrameTool>(id);
  if (id == "placeGun") return std::make_unique<nav::PlaceGun>();
  if (id == "type") return std::make_unique<text::TypeTool>();
  if (id == "verticalType") return std::make_unique<text::TypeTool>(text::TypeTool::vertical());
  // Both selection tools are one class; true makes it the direct one.
  if (id == "selection" || id == "directSelection") return std::make_unique<select::SelectionTool>(id == "directSelection");
  if (id == "pen") return std::make_unique<pen::PenTool>();
  if (id == "pencil") return std::make_unique<pencil::PencilTool>();
  if (id == "smooth") return std::make_unique<pencil::PathDragTool>(pencil::DragMode::smooth);
  if (id == "erase") return std::make_unique<pencil::PathDragTool>(pencil::DragMode::erase);
  if (id == "addAnchor") return std::make_unique<anchors::AnchorTool>(anchors::Mode::add);
  if (id == "scissors") return std::make_unique<anchors::AnchorTool>(anchors::Mode::scissors);
  if (id == "deleteAnchor") return std::make_unique<anchors::AnchorTool>(anchors::Mode::remove);
  if (id == "convertDirection") return std::make_unique<anchors::AnchorTool>(anchors::Mode::convert);
  for (std::string_view transform : {"rotate", "scale", "shear"})
    if (id == transform) return std::make_unique<xform::XformTool>(id);
  if (id == "eyedropper") return std::make_unique<xform::EyedropperTool>();
  if (id == "colorTheme") return std::make_unique<xform::ColorThemeTool>();
  if (id == "gradientSwatch") return std::make_unique<gradient::GradientTool>();
  if (id == "gradientFeather") return std::make_unique<gradient::GradientTool>(gradient::GradientTool::feather());
  if (id == "hand") return std::make_unique<nav::HandTool>();
  if (id == "zoom") return std::make_unique<nav::ZoomTool>();
  if (id == "page") return std::make_unique<nav::PageTool>();
  if (id == "gap") return std::make_unique<nav::GapTool>();
  // Collector and placer are also one class, told apart by the flag.
  if (id == "contentCollector") return std::make_unique<nav::ConveyorTool>(false);
  if (id == "contentPlacer") return std::make_unique<nav::ConveyorTool>(true);
  if (id == "typeOnPath") return std::make_unique<nav::PathTypeTool>();
  // Must stay last, as it takes whatever id no branch above has claimed.
  return engine::create(id);
}

base::json::Value rect_json(const geom::Rect& r) { return base::json::Value::array({r.x0, r.y0, r.x1, r.y1}); }

base::json::Value spread_json(doc::SpreadRef spread) {
  base::json::TreeOut out;
  write_json(out, spread);
  // Moves the finished tree out of the local writer.
  return std::move(out.result());
}

void fill_tool_seams(engine::Seams& seams) {
  seams.create_tool = [](std::string_view id) { return create(id); };
  // A cache with a mutex cannot be copied, so the lambda holds it through a shared pointer. Copies
  // of the seam then use the same entry.
  seams.canvas_layout = [cache = std::make_shared<LayoutCache>()](const base::Shared<doc::Document>& document,
                                                                 bool parents) { return cache->get(document, parents); };
  seams.content_grabbers = [](const engine::ToolContext& ctx, std::optional<geom::Point> at) {
    return select::grabber_points(ctx, at);
  };
}

}  // namespace vt::tools
