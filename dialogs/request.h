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

/// What a file dialog asks for: one existing file, several, one folder, or a place to save.
enum class Kind : std::uint8_t { open, open_many, folder, save };

/// "open", "openMany", "folder" or "save".
[[nodiscard]] std::string_view kind_name(Kind kind);

struct FileDialog {
  std::vector<Filter> filters;
  /// Shown over the dialog where given; the tool's own title otherwise.
  std::optional<std::string> title;
  std::optional<std::string> directory;
  /// The suggested name of a save dialog.
  std::optional<std::string> file_name;
  Kind kind = Kind::open;
  FileDialog& filter(std::string name, std::vector<std::string> extensions) {
    filters.push_back({std::move(name), std::move(extensions)});
    return *this;
  }
  friend bool operator==(const FileDialog&, const FileDialog&) = default;
};

/// The buttons of a message box; the custom kinds show `Message::labels` (one: OK; two: OK and
/// Cancel; three: yes, no and cancel).
enum class Buttons : std::uint8_t { ok, ok_cancel, yes_no, yes_no_cancel, ok_custom, ok_cancel_custom, yes_no_cancel_custom };
enum class Level : std::uint8_t { info, warning, error };

struct Message {
  std::string title;
  std::string description;
  Buttons buttons = Buttons::ok;
  Level level = Level::info;
  /// The custom kinds' captions; for the others, captions shown in place of the English ones (an
  /// interface in another language gives its own), the English one where a label is missing.
  std::vector<std::string> labels = {};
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
enum class Button : std::uint8_t { ok, cancel, yes, no, custom };
struct Pressed {
  Button button = Button::ok;
  /// The caption of a custom button; empty for the others.
  std::string label = {};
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
  /// Whether its save dialog itself asks before a chosen file that exists is replaced; where it
  /// does not, the program asks.
  [[nodiscard]] virtual bool asks_before_replacing() const { return false; }
};

[[nodiscard]] inline bool saves(const FileDialog& d) { return d.kind == Kind::save; }

/// The patterns of a save dialog's filter: each extension without its leading dots, in lower
/// case, empty ones and repeats dropped, in order.
[[nodiscard]] std::vector<std::string> save_patterns(const Filter& filter);

}  // namespace vt::dialogs
