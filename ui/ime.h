#pragma once
// Input-method bookkeeping per native window. Each floating window is drawn in its own pass inside
// the main window's frame; the docking surface calls `begin_window` first and `finish_window` last
// in each such pass, so that an input-method output recorded for a window ends up in that window
// and never leaks into another's pass. A record is stamped with the pass that made it: one left
// from an earlier pass counts as absent.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/imgui_toolkit.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::ui::ime {

struct Recorded {
  std::optional<ImeOutput> output;
  /// The window's cumulative pass number when the record was made (pass_number.h).
  std::uint64_t pass = 0;
  friend bool operator==(const Recorded&, const Recorded&) = default;
};

/// Where the window's record lives in the temporary memory.
[[nodiscard]] MemoryId window_key(std::string_view viewport);

/// Starts the window's record for this pass, without an output, replacing any older one.
void begin_window(Context& ctx, std::string_view viewport = k_main_viewport);
/// Removes the window's record and, when it holds an output and the window has none yet in this
/// pass, makes it the window's output; an output already set in the pass wins.
void finish_window(Context& ctx, std::string_view viewport = k_main_viewport);
/// A copy of the record made in this pass; nothing for none or one from an earlier pass.
[[nodiscard]] std::optional<Recorded> current(Context& ctx, std::string_view viewport = k_main_viewport);

/// The window's own input-method output for the pass (where its composition is shown); a later
/// call in the same pass replaces it.
void set_output(Context& ctx, std::string_view viewport, ImeOutput output);
/// The output set for the window in this pass, if any.
[[nodiscard]] std::optional<ImeOutput> output(Context& ctx, std::string_view viewport);

}  // namespace vt::ui::ime
