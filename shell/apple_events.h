#pragma once
// The system's requests to open documents and to quit, through an inbox that holds them in arrival
// order until the interface takes them on a frame's first pass.
//
// On Linux nothing of the system delivers such events: documents come on the command line, and a
// quit from the desktop arrives as the window's close request (SDL's quit event, SIGTERM). The
// registration is kept so that the frame and the end of the run treat the inbox as the other
// platforms do; only tests fill it.

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app-ui/app/app.h"
#include "ui/toolkit.h"

namespace vt::shell::apple_events {

struct Open {
  std::vector<std::string> paths;
  friend bool operator==(const Open&, const Open&) = default;
};
struct Quit {
  friend bool operator==(const Quit&, const Quit&) = default;
};
using Event = std::variant<Open, Quit>;

/// Filled by the system's handlers, emptied on the interface thread; safe from any thread.
class Inbox {
 public:
  /// Appends the event and, once connected, wakes the interface so that it is seen without other
  /// input.
  void deliver(Event event);
  /// Every waiting event, in arrival order.
  [[nodiscard]] std::vector<Event> take();
  void connect(ui::Repainter wake);

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  ui::Repainter wake_;
};

class AppleEvents {
 public:
  /// Registers with the system before the window opens, so that what it asks at launch waits in the
  /// inbox until the first frame.
  [[nodiscard]] static AppleEvents install();
  /// From now on each event requests a repaint; the handle the shell keeps.
  [[nodiscard]] std::shared_ptr<Inbox> connect(ui::Context& ctx);
  /// After the event loop: takes every event and gives the open events' paths in order (quit events
  /// are dropped).
  [[nodiscard]] std::vector<std::string> queued();
  [[nodiscard]] const std::shared_ptr<Inbox>& inbox() const noexcept { return inbox_; }

 private:
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
};

/// Each frame's first pass: a quit event asks the window to close, as the Quit command does (the
/// quit sequence runs as for any close); the open events' paths go, in order, to the object's
/// documents to open later and are returned, for a relaunch to reopen them.
std::vector<std::string> poll(Inbox& inbox, app_ui::VellumtroveApp& app);

}  // namespace vt::shell::apple_events
