#pragma once
// The desktop's own file and message dialogs through the `zenity` tool (or `kdialog` where zenity
// is missing): each request runs the tool on a short-lived "plait-dialogs" thread, attached to the
// main window, and its exit status and output become the request's answer. The interface thread
// only polls.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/reply.h"
#include "dialogs/request.h"
#include "update/process.h"

namespace vt::dialogs {

enum class Tool : std::uint8_t { zenity, kdialog };

/// The first of zenity and kdialog found as an executable on `path` (a PATH value), with its full
/// path; none when neither is there.
struct FoundTool {
  Tool tool;
  std::string program;
};
[[nodiscard]] std::optional<FoundTool> find_tool(std::string_view path);

/// What a tool's answer may hold: more output than this is refused, never cut (a cut path would
/// name another file).
inline constexpr std::size_t k_max_answer = std::size_t{1} << 20;

/// The window check's failure: there is no window to attach the dialog to.
inline constexpr std::string_view k_no_window = "no SDL window or window handle";
inline constexpr std::string_view k_not_main_thread = "dialogs show from the main thread only";

/// The captions of a message box's buttons in the order first, second, third: OK (and Cancel),
/// or yes, no (and cancel); custom kinds take `Message::labels`, the usual caption where one is
/// missing.
[[nodiscard]] std::vector<std::string> button_captions(const Message& message);
/// The answer for the button at `index` (0 first; past the last, the last) of the message box.
[[nodiscard]] answer::Pressed button_at(const Message& message, std::size_t index);

/// The locale variable to set for the tool when this process's character type is not UTF-8 (a C
/// or POSIX locale): zenity refuses every non-ASCII argument there ("This option is not
/// available"). `get` reads a variable of this process.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> tool_locale(
    const std::function<const char*(const char*)>& get);

/// The tool's arguments for `request` (after the program), attached to `window` when given.
[[nodiscard]] std::vector<std::string> arguments(Tool tool, const Request& request, std::optional<std::uint64_t> window);

/// How the tool ended, made into the request's answer.
[[nodiscard]] Answer answer_of(Tool tool, const Request& request, const update::process::Outcome& outcome);

class ToolHost final : public DialogHost {
 public:
  struct Options {
    FoundTool tool;
    /// The main window's X11 id; none: every request fails with `k_no_window`.
    std::optional<std::uint64_t> window;
    /// Asked for a frame from the worker once each answer is in.
    std::function<void()> wake;
  };
  /// Made on the interface thread, which is then the only one `present` shows from.
  explicit ToolHost(Options options);
  /// Ends the tools still on screen and waits for their threads.
  ~ToolHost() override;
  ToolHost(const ToolHost&) = delete;
  ToolHost& operator=(const ToolHost&) = delete;

  void present(std::uint64_t ticket, const Request& request) override;
  std::vector<std::pair<std::uint64_t, Answer>> poll() override;
  /// The tool's dialog is the main window's transient: the window manager keeps it in front.
  void raise() override {}
  /// KDE's save dialog asks about a file that exists by itself; zenity is not asked to, so that
  /// the program's own question is the one and only.
  [[nodiscard]] bool asks_before_replacing() const override { return options_.tool.tool == Tool::kdialog; }

 private:
  Options options_;
  Wake wake_;
  std::thread::id interface_thread_;
  std::vector<std::pair<std::uint64_t, Receiver>> open_;
  std::vector<std::pair<std::uint64_t, Answer>> failed_;
  struct Worker {
    std::uint64_t ticket;
    std::thread thread;
  };
  std::vector<Worker> workers_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace vt::dialogs
