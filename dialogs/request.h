#pragma once
// What a native dialog asks and what it answers: plain values compared field by field, so that a
// question already pending can be recognised.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt::dialogs {

/// A file type offered by a file dialog: its name and its extensions, with or without dots.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
  /// The patterns of a save dialog: each extension without its leading dots, in lower case, empty
  /// ones and repeats dropped, in order.
  [[nodiscard]] std::vector<std::string> patterns() const;
  friend bool operator==(const Filter&, const Filter&) = default;
};

/// A file dialog; a suggested file name makes it a save dialog whatever its kind.
struct FileDialog {
  enum class Kind : std::uint8_t { open, open_many, folder, save };
  std::vector<Filter> filters;
  std::optional<std::string> title;
  std::optional<std::string> directory;
  std::optional<std::string> file_name;
  Kind kind = Kind::open;
  FileDialog& filter(std::string name, std::vector<std::string> extensions) {
    filters.push_back({std::move(name), std::move(extensions)});
    return *this;
  }
  [[nodiscard]] bool saves() const noexcept { return kind == Kind::save || file_name.has_value(); }
  friend bool operator==(const FileDialog&, const FileDialog&) = default;
};

/// The buttons of a message box. The custom kinds take their captions from `Message::labels`:
/// one (OK), two (OK, Cancel) or three (yes, no, cancel).
enum class Buttons : std::uint8_t { ok, ok_cancel, yes_no, yes_no_cancel, ok_custom, ok_cancel_custom, yes_no_cancel_custom };
enum class Level : std::uint8_t { info, warning, error };

struct Message {
  std::string title;
  std::string description;
  Buttons buttons = Buttons::ok;
  Level level = Level::info;
  std::vector<std::string> labels;
  friend bool operator==(const Message&, const Message&) = default;
};

using Request = std::variant<FileDialog, Message>;

namespace answer {
/// Dismissed, or confirmed without a usable path.
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
/// The chosen paths, as the dialog gave their bytes; one for a save dialog.
struct Paths {
  std::vector<std::string> paths;
  friend bool operator==(const Paths&, const Paths&) = default;
};
enum class Button : std::uint8_t { ok, cancel, yes, no, custom };
/// The button clicked in a message box; `label` is the caption of a custom one.
struct Pressed {
  Button button = Button::ok;
  std::string label;
  friend bool operator==(const Pressed&, const Pressed&) = default;
};
/// Why no dialog could be shown, or why it ended without an answer.
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace answer

using Answer = std::variant<answer::Cancelled, answer::Paths, answer::Pressed, answer::Failed>;

/// The text of an answer from a dialog whose worker ended without one.
inline constexpr std::string_view k_no_answer = "the dialog stopped without an answer";

/// Takes the request with this ticket on screen, and gives the answers that finished. Called on
/// the interface thread only.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  /// Shows the request; its answer comes back from `poll` under the same ticket.
  virtual void present(std::uint64_t ticket, const Request& request) = 0;
  /// The answers that finished since the last call, in the order they finished.
  virtual std::vector<std::pair<std::uint64_t, Answer>> poll() = 0;
  /// Brings the dialog on screen to the front.
  virtual void raise() = 0;
};

}  // namespace vt::dialogs
