#include "ui/layers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"

namespace vt::ui {

namespace {

struct Known {
  LayerId layer;
  /// The toolkit window showing it.
  ImGuiID window = 0;
};

/// Every layer ever opened, in drawing order: band by band, bottom of each band first.
struct Order {
  std::vector<Known> layers;
  /// A layer opened or moved in this pass: the windows are put in order when it ends.
  bool unsorted = false;
};

Order& order(Context& ctx) { return ctx.memory().temporary_or(MemoryId::of("layer-order"), Order{}); }

/// Where a layer of `band` enters: after the last layer of its band or of a lower one.
std::size_t band_end(const Order& o, Band band) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < o.layers.size(); ++i)
    if (o.layers[i].layer.band <= band) at = i + 1;
  return at;
}

std::vector<Known>::iterator find(Order& o, LayerId layer) {
  return std::find_if(o.layers.begin(), o.layers.end(), [&](const Known& k) { return k.layer == layer; });
}

/// Puts the toolkit's windows of the layers in drawing order: the background band beneath every
/// other window, the middle band over them, then the open popups (modal dialogs, menus, combo
/// lists), then the foreground and tooltip bands, each band in its order. Popups go over the
/// middle band's floating windows, which are raised every frame: a dialog under one would be
/// open but hidden, its buttons out of reach.
void restack(Order& o) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (auto it = o.layers.rbegin(); it != o.layers.rend(); ++it)
    if (it->layer.band == Band::background)
      if (ImGuiWindow* w = ImGui::FindWindowByID(it->window)) ImGui::BringWindowToDisplayBack(w);
  auto raise = [&](bool above_popups) {
    for (const Known& k : o.layers)
      if (k.layer.band != Band::background && (k.layer.band > Band::middle) == above_popups)
        if (ImGuiWindow* w = ImGui::FindWindowByID(k.window); w && w->Active) ImGui::BringWindowToDisplayFront(w);
  };
  raise(false);
  for (const ImGuiPopupData& popup : g.OpenPopupStack)
    if (popup.Window && popup.Window->Active) ImGui::BringWindowToDisplayFront(popup.Window);
  raise(true);
}

/// Restacks once, when the pass ends: the toolkit reads the windows' order only then, to draw
/// them and to find the hovered one next frame, so a restack at every layer would only repeat
/// itself, and cost the square of the layers a pass.
void restack_at_pass_end(Context& ctx, Order& o) {
  if (o.unsorted) return;
  o.unsorted = true;
  ctx.on_end_pass("layer-order", [](Context& c, const PassEnd&) {
    Order& now = order(c);
    if (!now.unsorted) return;
    now.unsorted = false;
    if (ImGui::GetCurrentContext()) restack(now);
  });
}

}  // namespace

LayerScope::LayerScope(Context& ctx, LayerId layer, Rect rect, bool interactive) {
  if (layer.id == 0 || !usable_rect(rect) || !in_pass(ctx)) return;
  // "##layer-<band>-<id in 8 hex digits>", written out by hand: formatting it cost as much as
  // opening the layer's window.
  char name[32] = "##layer-";
  char* at = name + 8;
  at = std::to_chars(at, name + sizeof name, unsigned(layer.band)).ptr;
  *at++ = '-';
  for (int shift = 28; shift >= 0; shift -= 4) *at++ = "0123456789abcdef"[(unsigned(layer.id) >> shift) & 0xFu];
  *at = '\0';
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                           ImGuiWindowFlags_NoMove;
  if (!interactive) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::SetNextWindowPos({rect.min.x, rect.min.y});
  ImGui::SetNextWindowSize({rect.width(), rect.height()});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  open_ = ImGui::Begin(name, nullptr, flags);
  ImGui::PopStyleVar(2);
  begun_ = true;

  stack_current_window(ctx, layer);
}

LayerScope::~LayerScope() {
  if (begun_) ImGui::End();
}

void stack_current_window(Context& ctx, LayerId layer) {
  if (layer.id == 0 || !in_pass(ctx)) return;
  Order& o = order(ctx);
  const ImGuiID window = ImGui::GetCurrentWindow()->ID;
  if (auto it = find(o, layer); it != o.layers.end()) {
    it->window = window;
  } else {
    const auto at = static_cast<std::ptrdiff_t>(band_end(o, layer.band));
    o.layers.insert(o.layers.begin() + at, Known{layer, window});
  }
  restack_at_pass_end(ctx, o);
}

void move_to_top(Context& ctx, LayerId layer) {
  Order& o = order(ctx);
  auto it = find(o, layer);
  Known k{layer, 0};
  if (it != o.layers.end()) {
    k = *it;
    o.layers.erase(it);
  }
  o.layers.insert(o.layers.begin() + static_cast<std::ptrdiff_t>(band_end(o, layer.band)), k);
  if (in_pass(ctx)) restack_at_pass_end(ctx, o);
}

void rename_layer(Context& ctx, LayerId from, LayerId to) {
  Order& o = order(ctx);
  const auto it = find(o, from);
  if (it == o.layers.end() || find(o, to) != o.layers.end() || from.band != to.band) return;
  // Its toolkit window goes with the old name; the new one is found when the layer opens.
  *it = Known{to, 0};
}

std::optional<std::size_t> display_index(Context& ctx, LayerId layer) {
  Order& o = order(ctx);
  const auto it = find(o, layer);
  if (it == o.layers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - o.layers.begin());
}

std::uint32_t layer_window(Context& ctx, LayerId layer) {
  Order& o = order(ctx);
  const auto it = find(o, layer);
  return it == o.layers.end() ? 0 : it->window;
}

std::optional<LayerId> layer_under_pointer(Context& ctx) {
  const ImGuiContext* g = ctx.imgui_context();
  if (!g || !g->HoveredWindow) return std::nullopt;
  const ImGuiWindow* root = g->HoveredWindow->RootWindow ? g->HoveredWindow->RootWindow : g->HoveredWindow;
  for (const Known& k : order(ctx).layers)
    if (k.window == root->ID) return k.layer;
  return std::nullopt;
}

}  // namespace vt::ui
