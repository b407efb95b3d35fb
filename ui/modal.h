#pragma once
// The facade's modal window: the toolkit's modal popup kept in step with its owner's record. The
// toolkit keeps its own stack of open popups; a dialog that the program closed or replaced
// elsewhere (a script, a confirm handler) must leave that stack too, or a stale modal would keep
// the input. A modal begun while another is being drawn opens inside that one's scope, so the
// outer one stays open beneath it.
//
// Escape belongs to the topmost popup: a combo list or menu open above the modal closes first, and
// only a frame without one lets the modal's owner see Escape.

#include <string>
#include <vector>

#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::ui {

class Modal {
 public:
  /// Keeps the toolkit's modal popup named `name` open exactly while `wanted`: opens it when wanted
  /// and not open (inside the popup being drawn, if any), closes it and whatever it opened when not
  /// wanted; then begins it with the toolkit's window flags `flags`. The caller sets the next
  /// window's position and size before.
  Modal(Context& ctx, std::string name, bool wanted, int flags = 0);
  ~Modal();
  Modal(const Modal&) = delete;
  Modal& operator=(const Modal&) = delete;
  /// Being drawn in this pass: the caller draws its content.
  explicit operator bool() const noexcept { return shown_; }

 private:
  bool shown_ = false;
};

/// Whether the toolkit's popup `name` is open at any level.
[[nodiscard]] bool modal_open(Context& ctx, const std::string& name);
/// The popups open above the popup `name` (combo lists, menus, nested modals); all open popups when
/// `name` is not open. Inside a modal the toolkit's "any popup open" is always true, so this is
/// how a modal asks whether something of its own is open over it.
[[nodiscard]] int popups_above(Context& ctx, const std::string& name);
/// The popups open above the one being drawn now (all open popups when none is being drawn): how a
/// view drawn inside a modal it does not own asks whether something of its own is open over it.
[[nodiscard]] int popups_above_current(Context& ctx);
/// Whether the popup open at the top of the toolkit's stack is a plain popup (not a modal).
[[nodiscard]] bool top_popup_is_plain(Context& ctx);
/// When Escape was pressed in this frame and a plain popup is at the top of the stack, closes it
/// and answers true: the key is spent.
bool close_top_popup_on_escape(Context& ctx);

/// Before the toolkit reads a frame's input: when the last pass left a plain popup at the top of the
/// stack, takes the frame's first Escape press out of `events` and answers true; the caller then
/// closes that popup with `close_top_popup` once the pass has begun. So one Escape closes one menu
/// or list, and neither the shortcuts, the canvas nor a dialog beneath sees it.
bool take_escape_for_popup(Context& ctx, std::vector<InputEvent>& events);
/// Closes the innermost open popup when it is a plain one, giving the focus back to the window
/// beneath it, and keeps its toolkit id under `escape_closed_key` in temporary memory.
void close_top_popup(Context& ctx);
/// Where the popup `close_top_popup` last closed stays (a `std::uint64_t` id) until its opener
/// removes it: a menu row whose submenu opens under a resting pointer keeps it closed till then.
[[nodiscard]] MemoryId escape_closed_key();

}  // namespace vt::ui
