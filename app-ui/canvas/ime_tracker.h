#pragma once
// The record the main-window object keeps for the canvas's input method (canvas/ime.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ime_context.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {

/// The viewport of the second document window, as the input-method bookkeeping names it.
inline constexpr std::string_view k_second_window_viewport = "vellumtrove_second_window";

/// The canvas's input-method bookkeeping (canvas/ime.h): the window's context tracker and the
/// viewports it holds a context for, and the running composition. Interface state, never saved.
struct ImeTracker {
  /// A delete-surrounding not yet carried out: counts before and after the caret, in bytes or in
  /// characters.
  struct PendingDelete {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    bool bytes = false;
    friend bool operator==(const PendingDelete&, const PendingDelete&) = default;
  };
  /// The text context a composition started in: its id and its second document-state value; a
  /// zero id for none.
  struct Stamp {
    ui::MemoryId id;
    std::uint64_t state = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  /// The canvas caret of one viewport this frame; no rectangle: no caret.
  struct Caret {
    std::string viewport;
    std::uint8_t pane = 0;
    std::optional<ui::Rect> rect;
  };

  /// The toolkit's tracker; tests put a fake in.
  std::shared_ptr<ui::ime::ContextTracker> tracker = std::make_shared<ui::ime::ContextTracker>();
  std::vector<std::string> open;
  /// The marked text of the running composition.
  std::optional<std::string> marked;
  Stamp stamp;
  std::optional<PendingDelete> pending;
  /// A composition was abandoned: the next observation asks the platform to reset.
  bool abandoned = false;
  /// Unset outside the frame between the canvas pass and the observation.
  std::optional<Caret> caret;
  /// The viewport of the last canvas pass: where edits are reported.
  std::string viewport = std::string(ui::k_main_viewport);
  /// Frames counted by their first passes, and the pass number of the last one counted.
  std::uint64_t frames = 0;
  std::optional<std::uint64_t> counted_pass;
  /// Forgets the viewport's composition.
  void end(std::string_view viewport) {
    std::erase_if(open, [&](const std::string& v) { return v == viewport; });
    if (tracker) tracker->forget(viewport);
  }
};

}  // namespace vt::app_ui
