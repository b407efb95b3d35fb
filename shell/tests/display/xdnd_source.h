#pragma once
// A drag source of the X drag-and-drop protocol for display tests: it carries file URIs over a
// window and lets them go, as a file manager would.

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace vt::shell::testing {

class XdndSource {
 public:
  /// Connects to the test's display; `connected()` tells whether that worked.
  explicit XdndSource(std::vector<std::string> paths);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  [[nodiscard]] bool connected() const { return display_ != nullptr; }
  /// Enters `target` (a window that announces `XdndAware`) and moves over it through `points`
  /// (root coordinates); true when the target answered the last position by accepting.
  bool hover(Window target, const std::vector<std::pair<int, int>>& points);
  /// Lets go over the target entered last and hands the URIs over when asked; true when the
  /// target said it finished, within `limit`.
  bool drop(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  /// Leaves the target without a drop.
  void leave();
  /// How often the target asked for the data.
  [[nodiscard]] int requests() const { return requests_; }

 private:
  void send(Atom type, long l1, long l2, long l3, long l4);
  /// Serves selection requests and waits for a client message of `type`, up to `limit`.
  bool await(Atom type, std::chrono::milliseconds limit, long* first_flags);

  std::vector<std::string> paths_;
  Display* display_ = nullptr;
  Window source_ = 0;
  Window target_ = 0;
  long version_ = 5;
  int requests_ = 0;
  Atom aware_{}, enter_{}, position_{}, status_{}, drop_{}, finished_{}, leave_{}, selection_{}, copy_{}, uri_list_{};
};

}  // namespace vt::shell::testing
