/*
 * Draws the update answer as one small ImGui window, laid out afresh on each call, and decides
 * which release page addresses may be opened. The size is worked out from the sanitised texts
 * first, then handed to ImGui before the window begins; the clicks go back to the caller, which
 * decides whether to go on drawing.
 */
#include "app-ui/dialogs/updates/window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/utf8.h"
#include "update/http.h"

namespace vt::app_ui::updates_ui {

bool release_page_openable(std::string_view url) {
  return base::ascii_istarts_with(url, "https://") || update::http::is_loopback(url);
}

PromptClicks draw_prompt(ui::Context& ctx, std::string_view title, const std::optional<std::string>& text) {
  PromptClicks clicks;
  if (ctx.imgui_context() == nullptr) return clicks;
  const ui::ViewportInfo view = ctx.viewport();
  ImGui::SetNextWindowPos({view.inner_size.x * 0.5f, view.inner_size.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
  const std::string shown_title = base::utf8::sanitize(title);
  // ImGui takes the window's identity from "###" onwards, so a changed title keeps the same
  // window.
  const std::string name = shown_title + "###update-status";
  const std::string sentence = text ? base::utf8::sanitize(*text) : std::string();
  // Measured before the window begins, so that it is its text's size in the frame the text
  // changes (a fitted window takes the size of the frame before) and its title is never cut.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float wrap = ImGui::GetFontSize() * 28.0f;
  const ImVec2 said = text ? ImGui::CalcTextSize(sentence.c_str(), nullptr, false, wrap) : ImVec2(0.0f, 0.0f);
  // The title bar also holds the close button, one font size wide. The window padding is taken off
  // because the content size set below excludes it.
  const float title_needs = ImGui::CalcTextSize(shown_title.c_str()).x + style.FramePadding.x * 2.0f +
                            ImGui::GetFontSize() + style.ItemInnerSpacing.x - style.WindowPadding.x * 2.0f;
  const float button = ImGui::CalcTextSize("OK").x + style.FramePadding.x * 2.0f;
  const float width = std::ceil(std::max({said.x, title_needs, button}));
  const float height = (text ? said.y + style.ItemSpacing.y : 0.0f) + ImGui::GetFrameHeight();
  ImGui::SetNextWindowContentSize({width, height});
  bool open = true;
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin(name.c_str(), &open, flags)) {
    if (text) {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
      ImGui::TextUnformatted(sentence.c_str());
      ImGui::PopTextWrapPos();
    }
    clicks.ok = ImGui::Button("OK");
  }
  // ImGui needs End even when Begin returned false.
  ImGui::End();
  clicks.closed = !open;
  return clicks;
}

}  // namespace vt::app_ui::updates_ui
