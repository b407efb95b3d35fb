// The clipboard guard: copies that control-channel input causes never reach the system clipboard.

#include <algorithm>

#include "app-ui/app/app.h"

namespace vt::app_ui {
namespace {

/// The copies the guard keeps from the system clipboard; other output (opening a URL) stays.
bool is_clipboard_write(const ui::OutputCommand& c) {
  return std::holds_alternative<ui::output::CopyText>(c) || std::holds_alternative<ui::output::CopyImage>(c);
}

}  // namespace

void VellumtroveApp::install_clipboard_guard(ui::Context& ctx) {
  if (clipboard_guard_installed) return;
  clipboard_guard_installed = true;
  ctx.on_end_pass("control clipboard", [flag = clipboard_guard_flag](ui::Context& c, const ui::PassEnd&) {
    if (flag->load()) std::erase_if(c.output_commands(), is_clipboard_write);
  });
}

}  // namespace vt::app_ui
