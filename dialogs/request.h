#pragma once
// What a native dialog asks and what it answers, and the host that shows one request at a time:
// the main-window object's dialog queue (app-ui/kit/native_dialogs.h) asks them, this service
// shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt::dialogs {

struct Filter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const Filter&, const Filter&) = default;
};

/// A file dialog; a suggested file name makes it a save dialog.
struct FileDialog {
  std::vector<Filter> filters;
  std::optional<std::string> directory;
  std::optional<std::string> file_name;
  FileDialog& filter(std::string name, std::vector<std::string> extensions) {
    filters.push_back({std::move(name), std::move(extensions)});
    return *this;
  }
  friend bool operator==(const FileDialog&, const FileDialog&) = default;
};

enum class Buttons : std::uint8_t { ok, ok_cancel, yes_no, yes_no_cancel };
enum class Level : std::uint8_t { info, warning, error };

struct Message {
  std::string title;
  std::string description;
  Buttons buttons = Buttons::ok;
  Level level = Level::info;
  friend bool operator==(const Message&, const Message&) = default;
};

using Request = std::variant<FileDialog, Message>;

namespace answer {
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
/// The chosen paths; one for a save dialog.
struct Paths {
  std::vector<std::string> paths;
  friend bool operator==(const Paths&, const Paths&) = default;
};
enum class Button : std::uint8_t { ok, cancel, yes, no };
struct Pressed {
  Button button = Button::ok;
  friend bool operator==(const Pressed&, const Pressed&) = default;
};
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace answer

using Answer = std::variant<answer::Cancelled, answer::Paths, answer::Pressed, answer::Failed>;

/// The text of an answer from a dialog whose worker ended without one.
inline constexpr std::string_view k_no_answer = "the dialog stopped without an answer";

/// Takes the request with this ticket on screen, and gives the answers that finished.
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

/// A file dialog with a suggested name saves.
[[nodiscard]] inline bool saves(const FileDialog& d) { return d.file_name.has_value(); }

/// The patterns of a save dialog's filter: each extension without its leading dots, in lower
/// case, empty ones and repeats dropped, in order.
[[nodiscard]] std::vector<std::string> save_patterns(const Filter& filter);

}  // namespace vt::dialogs
