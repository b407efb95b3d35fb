#pragma once
// One whole frame of the program on a toolkit with no window (logic, then the passes the toolkit
// asks for), and a window port that drops what it is sent.

#include "app-ui/app/app.h"
#include "ui/imgui_toolkit.h"

namespace vt::app_ui::bench {

struct NoPort final : ui::WindowPort {
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

inline void headless_frame(VellumtroveApp& app, ui::ImGuiToolkit& tk, const ui::ViewportInfo& facts) {
  tk.begin_frame(ui::RawInput{}, facts);
  app.raw_input_hook(tk, tk.raw());
  app.logic(tk);
  do {
    tk.begin_pass(1.0f / 60.0f);
    ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, tk.viewport().inner_size}};
    app.ui(root);
  } while (tk.end_pass());
  tk.end_frame();
}

}  // namespace vt::app_ui::bench
