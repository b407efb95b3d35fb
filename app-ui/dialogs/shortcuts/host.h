#pragma once
// The host of the Keyboard Shortcuts dialog: keeps the dialog's state while it is open, opens it as
// the dialog host's "keyboardShortcuts", draws it each frame in a draggable modal window, carries
// out what it asks of the application (a file to import, an exported set or a summary to save,
// import choices to remember), feeds import files into its review, and closes it storing or
// discarding the edited sets.
//
// The host is moved out of the application object for the length of each operation and back at its
// end: an operation reached from inside another (a file delivered during the frame, a picked file)
// finds no host, and a host put back meanwhile is dropped in favour of the outer one.
//
// Tests may script the dialog's requests: the host reports them one a frame in place of the
// dialog's own.

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/dialogs/shortcuts/owner.h"
#include "app-ui/dialogs/shortcuts/state.h"
#include "ui/toolkit.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::shortcuts_dialog {

/// The dialog's texts in the interface language, through the application's translation.
class VtText final : public keymap::ui::Text {
 public:
  using Translate = std::function<std::string(std::string_view language, std::string_view english)>;
  /// With a context, texts handed to the toolkit are put in display order and shaped there.
  VtText(std::string language, Translate tr, ui::Context* ctx = nullptr)
      : language_(std::move(language)), tr_(std::move(tr)), ctx_(ctx) {}
  [[nodiscard]] std::string ui(std::string_view english) const override;
  [[nodiscard]] std::string plural(std::uint64_t n, std::string_view one, std::string_view other) const override;
  [[nodiscard]] std::string command(const keymap::Bindable& entry) const override;
  [[nodiscard]] std::string segment(std::string_view english) const override { return ui(english); }
  [[nodiscard]] bool rtl() const override;
  [[nodiscard]] std::string language() const override { return language_; }
  [[nodiscard]] std::string visual(std::string_view text) const override;

 private:
  std::string language_;
  Translate tr_;
  ui::Context* ctx_ = nullptr;
};

class Host {
 public:
  /// A fresh dialog state and the application's options.
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  /// The dialog is recording a key press for a shortcut.
  [[nodiscard]] bool recording() const noexcept { return state.recording.has_value(); }

  keymap::ui::DialogState state;
  keymap::ui::Options options;
  /// Reported one a frame before the dialog's own requests (tests script the dialog's requests).
  std::deque<keymap::ui::Outcome> scripted;
  /// The modifiers held after the last frame's events, for the recording's clipboard events.
  ui::Modifiers held{};
  /// Where the last pass drew the dialog's tagged controls, and their labels, for scripts that click them.
  struct Shown {
    std::string tag;
    ui::Rect rect;
    std::string label;
  };
  std::vector<Shown> shown;
};

/// The options the application gives the dialog: the keyboard view offered, the one foreign
/// format "printed", the catalogue's listed commands.
[[nodiscard]] keymap::ui::Options options();

/// The dialog's body from the content area's size.
[[nodiscard]] ui::Vec2 body_size(ui::Vec2 content) noexcept;
/// `save_file`'s name: ":" as "_", then `safe_title` ("/", "\", control characters and a leading
/// "." as "_"), so that the name is one file in the folder it is proposed in.
[[nodiscard]] std::string file_name(std::string_view name);

/// The active set's overrides into the keymap and the interface state's copy.
void load_active_set(AppCore& app);
/// Opens the dialog, on that command's row when one is given, cancelling any open dialog first.
void open(ShortcutsDialogOwner& app, const std::optional<keymap::CommandRef>& command);
/// One frame of the dialog; called by the dialog host while its open dialog is "keyboardShortcuts".
void show(ShortcutsDialogOwner& app, ui::Context& ctx);
/// The frame's raw input into the open dialog's recording, which takes its key, text and clipboard
/// events while it records; nothing without a recording.
void record_input(ShortcutsDialogOwner& app, ui::Context& ctx, ui::RawInput& raw);
/// The dialog host's OK (`store`) or Cancel; "the shortcut set could not be saved" when the
/// dialog stays open.
std::expected<void, std::string> close(ShortcutsDialogOwner& app, bool store);
/// An import text into the dialog: the program's own JSON file, else the "Show Set" text to review.
void review(AppCore& app, Host& host, std::string_view text);
/// Delivered bytes into the open dialog's review; false without an open dialog.
bool deliver(ShortcutsDialogOwner& app, std::span<const std::byte> bytes);
/// Saves a text file the dialog produced, through the host's writer at the path the save dialog
/// answered (or the download service's name), reporting on the status line.
void save_file(AppCore& app, std::string_view name, std::string contents);
/// Asks for a shortcut file: the host's picker, else the native open dialog.
void request_import(ShortcutsDialogOwner& app);
/// Carries out one request of the dialog.
void carry_out(ShortcutsDialogOwner& app, const keymap::ui::Outcome& outcome);

/// Runs `fn` with the dialog's environment over the application (the state begun first); with the
/// context of the pass that draws it, its texts reach the toolkit shaped.
void with_env(AppCore& app, Host& host, const std::function<void(keymap::ui::Env&)>& fn,
              ui::Context* ctx = nullptr);

}  // namespace vt::app_ui::shortcuts_dialog
