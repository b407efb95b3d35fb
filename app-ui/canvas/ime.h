#pragma once
// Input-method composition on the canvas: keeps the platform's input method and the engine's text in
// step. Marked text goes to the current tool; a composition remembers the text context it started
// in and is abandoned, never applied to another text, when that context changes; a delete-surrounding
// waits for the commit that follows it in the frame so the two are one undo step; after each edit the
// window's context tracker learns whether the change was exactly the input method's own; and each
// frame the platform gets the caret rectangle and the text around the caret.
//
// The canvas input dispatch hands `ime_event` the frame's input-method events while the tool takes
// text and calls `finish_pending_ime_delete` after them; the canvas frame calls `ime_canvas_pass`
// after drawing and the main-window frame `ime_observe` at its end. The state lives in
// `VellumtroveApp::ime_tracker`, `discard_ime_text` and `canvas_ime_flags`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/canvas/ime_tracker.h"
#include "app-ui/canvas/transform.h"
#include "engine/tool.h"
#include "engine/tooling.h"
#include "ui/ime_context.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui
namespace vt::app_ui {
class CanvasCore;
}

namespace vt::app_ui::canvas::ime {

using PendingDelete = ImeTracker::PendingDelete;
using Stamp = ImeTracker::Stamp;

/// The stamp of a text context: the id of "vellumtrove-ime" with the first document-state value,
/// the story and the cell, and the second document-state value.
[[nodiscard]] Stamp context_stamp(const engine::ImeTextContext& context) noexcept;

/// The text and selection just before an edit made for the input method.
struct BeforeImage {
  ui::ime::Surrounding text;
  ui::ime::MutationStamp mutation = 0;
  engine::ImeTextContext context;
  Stamp stamp;
};

/// A selected byte range of marked text as the characters the tool counts: each end moved back to
/// a character boundary and kept inside the text, the start at most the end.
[[nodiscard]] engine::PreeditRange preedit_chars(std::string_view text,
                                                 const std::optional<std::pair<std::uint32_t, std::uint32_t>>& bytes);

/// One input-method event, then the engine's queued interface requests.
void ime_event(CanvasCore& app, ui::Context& ctx, const ui::event::Ime& event, const engine::ViewInfo& view);
/// Commits text, with the pending delete when there is one; the engine's error text on failure.
[[nodiscard]] std::optional<std::string> ime_commit(CanvasCore& app, ui::Context& ctx, std::string_view text,
                                                    const engine::ViewInfo& view);
/// Ends the composition keeping its marked text in the story as typed.
void keep_marked_text(CanvasCore& app);
/// Carries out a delete-surrounding no commit took up this frame.
void finish_pending_ime_delete(CanvasCore& app, ui::Context& ctx);
/// None without a text context.
[[nodiscard]] std::optional<BeforeImage> capture_ime_before(const AppCore& app);
/// Tells the context tracker whether the edit since `before` was exactly the input method's own.
void note_ime_change(CanvasCore& app, ui::Context& ctx, const std::optional<BeforeImage>& before,
                     const std::optional<engine::ImeMutation>& mutation, const std::optional<PendingDelete>& pending);
/// The engine's mutation turned `before` into `after` (shown as `after_text`) and nothing else:
/// the replaced range, the lengths, the new selection and the untouched text all agree.
[[nodiscard]] bool ime_change_is_exact(const BeforeImage& before, const engine::ImeTextContext& after,
                                       const ui::ime::Surrounding& after_text,
                                       const std::optional<engine::ImeMutation>& mutation, bool delete_pending);
/// The bytes outside the replaced range [start, end) of the text before, which became `inserted`
/// bytes, are the same in both slices wherever both cover them.
[[nodiscard]] bool ime_compare_kept(const ui::ime::Surrounding& before, const ui::ime::Surrounding& after,
                                    std::uint64_t start, std::uint64_t end, std::uint64_t inserted);

/// After the canvas of `pane` is drawn: records its caret rectangle for the input method.
void ime_canvas_pass(CanvasCore& app, ui::Context& ctx, const Xf& xf, std::uint8_t pane);
/// At the end of the frame: ends a composition the canvas lost, resets an abandoned one, and gives
/// the platform its output through the context tracker.
void ime_observe(CanvasCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::canvas::ime
