#pragma once
// A main-window object on the Null toolkit with a real session, whose registry holds stand-ins of
// the commands the frame runs ("color.loadProfile", "file.recovery.save", "file.open",
// "edit.commitPreview"), an edit ("t.retitle" {title}), and a clock the test sets.

#include <memory>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "ui/null_toolkit.h"

namespace vt::app_ui::kit {

/// What the stand-in commands saw; one per process, reset by each `AppFixture`.
struct CommandLog {
  std::vector<std::string> loaded_profiles;
  int recovery_saves = 0;
  bool recovery_fails = false;
  std::vector<std::string> opened;
  int commits = 0;
};
CommandLog& command_log();

/// The stand-in registry: a profile path containing "missing" fails to load with
/// "{path}: no such profile".
const engine::Registry& registry();

/// Adds an untitled document, dirty or clean, and makes it active; returns its index.
std::size_t add_document(engine::Session& session, bool dirty);

struct AppFixture {
  /// `adjust` changes the seams (the clock reads `now`) before the object is made.
  explicit AppFixture(const std::function<void(AppSeams&)>& adjust = {});
  /// One frame with this input; `hidden` runs `logic` alone.
  void frame(ui::RawInput input = {}, bool hidden = false) { run_frame(*app, tk, std::move(input), hidden); }
  /// Frames until the object is ready (two).
  void start() {
    frame();
    frame();
  }

  /// The clock in milliseconds.
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  ui::NullToolkit tk;
  std::unique_ptr<VellumtroveApp> app;
};

}  // namespace vt::app_ui::kit
