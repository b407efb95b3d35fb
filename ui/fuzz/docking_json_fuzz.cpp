// The docking JSON readers on arbitrary bytes: a layout, a location and an action. Whatever reads
// is writable, its text reads back to the same value with the same window ids, and writing that
// again gives the same text; the layout is validated on the way, as its users do. The value tree
// is parsed far deeper than the text reader allows, so the reader's own depth limit is what holds.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "base/fault.h"
#include "base/json.h"
#include "ui/docking/json.h"

namespace {

namespace json = vt::base::json;
namespace docking = vt::ui::docking;

/// Copy and equality are for layouts that passed `validate` (they fault deeper than it allows), so
/// a layout it refuses is compared by its text alone.
void round_trip(docking::Layout layout) {
  const auto valid = layout.validate();
  const auto text = docking::layout_text(layout);
  VT_CHECK(text.has_value(), "a layout that was read is writable");
  const auto again = docking::read_layout(*text);
  VT_CHECK(again.has_value(), "a written layout reads back");
  VT_CHECK(again->floating.size() == layout.floating.size(), "every window reads back");
  for (std::size_t i = 0; i < layout.floating.size(); ++i)
    VT_CHECK(again->floating[i].id == layout.floating[i].id, "window ids read back exactly");
  VT_CHECK(docking::layout_text(*again).value() == *text, "a layout read back writes the same text");
  if (!valid) return;
  // The older window form does not carry a monitor.
  for (docking::Floating& f : layout.floating)
    if (std::holds_alternative<docking::Tabs>(f.root.kind) && !f.native && !f.minimized) {
      f.monitor.reset();
      f.monitor_size.reset();
    }
  VT_CHECK(*again == layout, "a written layout reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto layout = docking::read_layout(text)) round_trip(std::move(*layout));
  if (const auto tree = json::parse(text, {.max_depth = 4096})) {
    docking::Layout layout;
    if (read_json(*tree, layout)) round_trip(std::move(layout));
  }
  if (auto location = docking::read_location(text)) {
    const auto written = docking::location_text(*location);
    VT_CHECK(written.has_value(), "a location that was read is writable");
    VT_CHECK(docking::read_location(*written).value() == *location, "a location reads back equal");
  }
  if (auto action = docking::read_action(text)) {
    const auto written = docking::action_text(*action);
    VT_CHECK(written.has_value(), "an action that was read is writable");
    VT_CHECK(docking::read_action(*written).value() == *action, "an action reads back equal");
  }
  return 0;
}
