#include "shell/apple_events.h"

namespace vt::shell::apple_events {
namespace {

std::vector<std::string> open_paths(const std::vector<Event>& events) {
  std::vector<std::string> paths;
  for (const Event& e : events)
    if (const auto* open = std::get_if<Open>(&e)) paths.insert(paths.end(), open->paths.begin(), open->paths.end());
  return paths;
}

}  // namespace

void Inbox::deliver(Event event) {
  ui::Repainter wake;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    wake = wake_;
  }
  wake.request_repaint();
}

std::vector<Event> Inbox::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

void Inbox::connect(ui::Repainter wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

AppleEvents AppleEvents::install() { return AppleEvents{}; }

std::shared_ptr<Inbox> AppleEvents::connect(ui::Context& ctx) {
  inbox_->connect(ctx.repainter());
  return inbox_;
}

std::vector<std::string> AppleEvents::queued() { return open_paths(inbox_->take()); }

std::vector<std::string> poll(Inbox& inbox, app_ui::VellumtroveApp& app) {
  // 1.
  const std::vector<Event> events = inbox.take();
  // 2. Through the quit request, whose close comes in the next `logic`, where the quit sequence may
  // still withdraw it: a close sent from the layout would end the window at the end of this frame.
  for (const Event& e : events)
    if (std::holds_alternative<Quit>(e)) app.request_quit();
  // 3.
  std::vector<std::string> paths = open_paths(events);
  // 4.
  if (!paths.empty()) app.open_documents_later(paths);
  return paths;
}

}  // namespace vt::shell::apple_events
