// "edit.pasteSvg" on arbitrary markup. A refusal leaves the document value as it was; a paste adds
// exactly the items it names, each finite and inside the placing range, and the document still
// passes its consistency check.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/paste_svg/paste_svg.h"
#include "engine/families.h"
#include "engine/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt;
  static engine::Session session{engine::command_registry()};
  if (!session.active()) session.add_document(engine::DocState(doc::page_kit::pages(1, doc::page_kit::k_single)));
  const base::Shared<doc::Document> before = session.active()->doc;
  const std::size_t items_before = before->spreads->front()->items.size();
  const std::string markup(reinterpret_cast<const char*>(data), size);
  const auto result = session.execute("edit.pasteSvg", base::json::Value{{"svg", markup}});
  if (!result) {
    VT_CHECK(session.active()->doc.same_object(before), "a refusal changes nothing");
    return 0;
  }
  const doc::Document& d = *session.active()->doc;
  const auto& ids = (*result)["ids"];
  VT_CHECK(d.spreads->front()->items.size() == items_before + ids.size(), "the answer names every item added");
  VT_CHECK(!d.non_finite_item(), "every pasted point is finite");
  for (const auto& id : ids) {
    const doc::Item* item = d.item(doc::ItemId{id.get<std::uint64_t>()});
    VT_CHECK(item != nullptr, "a named item exists");
    const geom::Rect b = item->bounds();
    const double reach = engine::cmd::paste_svg::k_max_extent * (1 + 1e-9);
    VT_CHECK(std::fabs(b.x0) <= reach && std::fabs(b.x1) <= reach && std::fabs(b.y0) <= reach && std::fabs(b.y1) <= reach,
             "pasted art lies inside the placing range");
    VT_CHECK(std::isfinite(item->stroke->weight), "a finite stroke weight");
  }
  VT_CHECK(d.check().has_value(), "the document stays consistent");
  // Start the next input from the same document, without an ever-growing undo history.
  (void)session.execute("edit.undo", base::json::Value::object());
  return 0;
}
