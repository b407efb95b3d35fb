#include "app-ui/dialogs/updates/window.h"

#include <imgui.h>

#include <algorithm>

#include "base/utf8.h"
#include "update/http.h"

namespace vt::app_ui::updates_ui {

bool release_page_openable(std::string_view url) {
  constexpr std::string_view https = "https://";
  if (url.size() >= https.size() && std::equal(https.begin(), https.end(), url.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
      }))
    return true;
  return update::http::is_loopback(url);
}

PromptClicks draw_prompt(ui::Context& ctx, std::string_view title, const std::optional<std::string>& text) {
  PromptClicks clicks;
  if (ctx.imgui_context() == nullptr) return clicks;
  const ui::ViewportInfo view = ctx.viewport();
  ImGui::SetNextWindowPos({view.inner_size.x * 0.5f, view.inner_size.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
  const std::string name = base::utf8::sanitize(title) + "###update-status";
  bool open = true;
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin(name.c_str(), &open, flags)) {
    if (text) {
      ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
      ImGui::TextUnformatted(base::utf8::sanitize(*text).c_str());
      ImGui::PopTextWrapPos();
    }
    clicks.ok = ImGui::Button("OK");
  }
  ImGui::End();
  clicks.closed = !open;
  return clicks;
}

}  // namespace vt::app_ui::updates_ui
