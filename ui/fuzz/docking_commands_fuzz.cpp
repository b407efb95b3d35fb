// Docking commands from arbitrary bytes, carried out through a workspace on the typical layout:
// never a crash; a command that reads gives actions or a refusal; each action the workspace
// refuses leaves its layout JSON and its memories as they were, and one it takes leaves it valid.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "ui/bench/docking_layouts.h"
#include "ui/docking/command.h"
#include "ui/docking/json.h"
#include "ui/docking/workspace.h"

namespace docking = vt::ui::docking;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the writing direction, the lock and the float area; the rest is the command.
  const std::uint8_t knobs = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto command = docking::command::read_command(text);
  if (!command) return 0;
  static const docking::Layout k_typical = docking::bench::typical();
  docking::Workspace w{k_typical, {}, docking::k_workspace_version, (knobs & 2) != 0};
  const docking::FloatSpace space{{}, {}, {}, 0, 0, (knobs & 4) ? 200.0f : 1920.0f, 1080, (knobs & 8) != 0};
  const auto actions = command->to_actions(w.layout, (knobs & 1) != 0, space);
  if (!actions) return 0;
  const docking::PermissionFn host = [](std::string_view p) { return docking::model_permissions(p); };
  for (const docking::Action& a : *actions) {
    const auto before_text = docking::layout_text(w.layout);
    const auto before_closed = w.closed;
    if (w.apply(a, host)) {
      VT_CHECK(w.validate().has_value(), "a workspace the action changed is valid");
      continue;
    }
    VT_CHECK(docking::layout_text(w.layout) == before_text, "a refused action leaves the layout JSON");
    VT_CHECK(w.closed == before_closed, "a refused action leaves the memories");
  }
  return 0;
}
