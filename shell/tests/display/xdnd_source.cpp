// The drag source of display tests (xdnd_source.h).
#include "shell/tests/display/xdnd_source.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <thread>

namespace vt::shell::testing {

namespace {

/// A file path as a URI of a text/uri-list, its bytes outside the unreserved set escaped.
std::string file_uri(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

XdndSource::XdndSource(std::vector<std::string> paths) : paths_(std::move(paths)), display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  const auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
  aware_ = atom("XdndAware");
  enter_ = atom("XdndEnter");
  position_ = atom("XdndPosition");
  status_ = atom("XdndStatus");
  drop_ = atom("XdndDrop");
  finished_ = atom("XdndFinished");
  leave_ = atom("XdndLeave");
  selection_ = atom("XdndSelection");
  copy_ = atom("XdndActionCopy");
  uri_list_ = atom("text/uri-list");
  // Never mapped: it only owns the selection and receives the target's answers.
  source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display_, source_, PropertyChangeMask);
  XSync(display_, False);
}

XdndSource::~XdndSource() {
  if (!display_) return;
  XDestroyWindow(display_, source_);
  XCloseDisplay(display_);
}

void XdndSource::send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = display_;
  e.xclient.window = target_;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(source_);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(display_, target_, False, NoEventMask, &e);
  XFlush(display_);
}

bool XdndSource::await(Atom type, std::chrono::milliseconds limit, long* first_flags) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    while (XPending(display_) > 0) {
      XEvent e{};
      XNextEvent(display_, &e);
      if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = r.requestor;
        answer.xselection.selection = r.selection;
        answer.xselection.target = r.target;
        answer.xselection.time = r.time;
        answer.xselection.property = None;
        if (r.selection == selection_ && r.target == uri_list_ && r.property != None) {
          std::string list;
          for (const std::string& p : paths_) list += file_uri(p) + "\r\n";
          XChangeProperty(display_, r.requestor, r.property, uri_list_, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
          answer.xselection.property = r.property;
          ++requests_;
        }
        XSendEvent(display_, r.requestor, False, NoEventMask, &answer);
        XFlush(display_);
      } else if (e.type == ClientMessage && e.xclient.message_type == type) {
        if (first_flags) *first_flags = e.xclient.data.l[1];
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool XdndSource::hover(Window target, const std::vector<std::pair<int, int>>& points) {
  if (!display_ || points.empty()) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, target, aware_, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success ||
      count == 0) {
    if (data) XFree(data);
    return false;
  }
  version_ = std::min<long>(5, long(*reinterpret_cast<Atom*>(data)));
  XFree(data);
  target_ = target;
  XSetSelectionOwner(display_, selection_, source_, CurrentTime);
  send(enter_, version_ << 24, long(uri_list_), 0, 0);
  bool accepted = false;
  for (const auto& [x, y] : points) {
    send(position_, 0, long(x) << 16 | long(y & 0xffff), CurrentTime, long(copy_));
    long flags = 0;
    accepted = await(status_, std::chrono::milliseconds(2000), &flags) && (flags & 1) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return accepted;
}

bool XdndSource::drop(std::chrono::milliseconds limit) {
  if (!display_ || target_ == 0) return false;
  send(drop_, 0, CurrentTime, 0, 0);
  const bool finished = await(finished_, limit, nullptr);
  target_ = 0;
  return finished;
}

void XdndSource::leave() {
  if (!display_ || target_ == 0) return;
  send(leave_, 0, 0, 0, 0);
  target_ = 0;
}

}  // namespace vt::shell::testing
