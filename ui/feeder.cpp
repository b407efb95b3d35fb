#include "ui/feeder.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/events.h"

namespace vt::ui {
namespace {

struct KeyMapping {
  ImGuiKey key;
  std::string_view name;
};
constexpr KeyMapping k_key_map[] = {
    {ImGuiKey_Tab, "Tab"},         {ImGuiKey_LeftArrow, "ArrowLeft"}, {ImGuiKey_RightArrow, "ArrowRight"},
    {ImGuiKey_UpArrow, "ArrowUp"}, {ImGuiKey_DownArrow, "ArrowDown"}, {ImGuiKey_PageUp, "PageUp"},
    {ImGuiKey_PageDown, "PageDown"}, {ImGuiKey_Home, "Home"},         {ImGuiKey_End, "End"},
    {ImGuiKey_Insert, "Insert"},   {ImGuiKey_Delete, "Delete"},       {ImGuiKey_Backspace, "Backspace"},
    {ImGuiKey_Space, "Space"},     {ImGuiKey_Enter, "Enter"},         {ImGuiKey_Escape, "Escape"},
    {ImGuiKey_A, "A"},             {ImGuiKey_C, "C"},                 {ImGuiKey_V, "V"},
    {ImGuiKey_X, "X"},             {ImGuiKey_Y, "Y"},                 {ImGuiKey_Z, "Z"},
};

const char* read_clipboard(void* user) { return static_cast<Feeder*>(user)->paste_text().c_str(); }

/// The key events behind a copy, cut or paste event: skipped, as that event stands for them.
bool is_clipboard_key(const event::Key& k) {
  const bool command = k.modifiers.command || k.modifiers.ctrl;
  if (command && (k.key == "C" || k.key == "X" || k.key == "V")) return true;
  return k.modifiers.shift && k.key == "Insert";
}

}  // namespace

void Feeder::install(ImGuiIO& io, std::function<void(std::string)> on_copy) {
  on_copy_ = std::move(on_copy);
  for (const KeyMapping& m : k_key_map) io.KeyMap[m.key] = static_cast<int>(*key_index(m.name));
  io.KeyMap[ImGuiKey_KeyPadEnter] = -1;
  io.ClipboardUserData = this;
  io.GetClipboardTextFn = read_clipboard;
  io.SetClipboardTextFn = [](void* user, const char* text) {
    auto* self = static_cast<Feeder*>(user);
    if (self->on_copy_) self->on_copy_(text ? std::string(text) : std::string());
  };
  mouse_changed_.assign(IM_ARRAYSIZE(io.MouseDown), false);
  key_changed_.assign(key_names().size(), false);
}

bool Feeder::set_mouse(ImGuiIO& io, int button, bool down) {
  if (button < 0 || button >= 3) return true;
  if (io.MouseDown[button] == down) return true;
  if (mouse_changed_[static_cast<std::size_t>(button)]) return false;
  mouse_changed_[static_cast<std::size_t>(button)] = true;
  io.MouseDown[button] = down;
  return true;
}

bool Feeder::set_key(ImGuiIO& io, std::size_t index, bool down) {
  if (io.KeysDown[index] == down) return true;
  if (key_changed_[index]) return false;
  key_changed_[index] = true;
  io.KeysDown[index] = down;
  return true;
}

bool Feeder::tap(ImGuiIO& io, std::string_view key) {
  const std::size_t index = *key_index(key);
  if (io.KeysDown[index] || key_changed_[index]) {
    // Held or changed already: a held key is let go first, and the tap gets a frame of its own.
    set_key(io, index, false);
    return false;
  }
  set_key(io, index, true);
  release_next_.push_back(index);
  force_ctrl_ = true;
  return true;
}

namespace {
// The toolkit floors the pointer's position at the start of every frame: a position between whole
// points compared unfloored would never be where the pointer is, and its press would wait forever.
bool same_pixel(ImVec2 at, Vec2 p) { return std::floor(at.x) == std::floor(p.x) && std::floor(at.y) == std::floor(p.y); }
}  // namespace

bool Feeder::apply(ImGuiIO& io, const InputEvent& event) {
  if (const auto* e = std::get_if<event::PointerMoved>(&event)) {
    moved_ = moved_ || !same_pixel(io.MousePos, e->pos);
    io.MousePos = {e->pos.x, e->pos.y};
    return true;
  }
  if (const auto* e = std::get_if<event::PointerButton>(&event)) {
    // A press where the pointer has just arrived waits a frame: the toolkit decides which of
    // overlapping widgets is hovered from the frame before, so the press finds the right one.
    if (hold_moved_ && e->pressed && e->button < 3 && !io.MouseDown[e->button] &&
        (moved_ || !same_pixel(io.MousePos, e->pos))) {
      io.MousePos = {e->pos.x, e->pos.y};
      moved_ = true;
      return false;
    }
    if (!set_mouse(io, e->button, e->pressed)) return false;
    io.MousePos = {e->pos.x, e->pos.y};
    modifiers_ = e->modifiers;
    return true;
  }
  if (const auto* e = std::get_if<event::Key>(&event)) {
    if (is_clipboard_key(*e)) return true;
    const auto index = key_index(e->key);
    if (index && !set_key(io, *index, e->pressed)) return false;
    modifiers_ = e->modifiers;
    return true;
  }
  if (const auto* e = std::get_if<event::Text>(&event)) {
    io.AddInputCharactersUTF8(e->text.c_str());
    return true;
  }
  if (const auto* e = std::get_if<event::Ime>(&event)) {
    if (e->phase == event::Ime::Phase::commit) io.AddInputCharactersUTF8(e->text.c_str());
    return true;
  }
  if (const auto* e = std::get_if<event::Scroll>(&event)) {
    float per_line = k_points_per_line;
    if (e->unit == WheelUnit::line) per_line = 1.0f;
    if (e->unit == WheelUnit::page) per_line = k_points_per_line / std::fmax(io.DisplaySize.y, 1.0f);
    io.MouseWheel += e->delta.y / per_line;
    io.MouseWheelH += e->delta.x / per_line;
    modifiers_ = e->modifiers;
    return true;
  }
  if (std::holds_alternative<event::Copy>(event)) return tap(io, "C");
  if (std::holds_alternative<event::Cut>(event)) return tap(io, "X");
  if (const auto* e = std::get_if<event::Paste>(&event)) {
    // A second paste in the frame would change the text the first one reads.
    if (!paste_.empty() && paste_ != e->text) return false;
    if (!tap(io, "V")) return false;
    paste_ = e->text;
    return true;
  }
  if (const auto* e = std::get_if<event::Focus>(&event)) {
    io.AddFocusEvent(e->focused);
    return true;
  }
  if (std::holds_alternative<event::PointerGone>(event)) {
    moved_ = true;
    io.MousePos = {-FLT_MAX, -FLT_MAX};
    return true;
  }
  return true;  // screenshots are the application's, not the toolkit's
}

void Feeder::feed(ImGuiIO& io, std::span<const InputEvent> events) {
  std::fill(mouse_changed_.begin(), mouse_changed_.end(), false);
  std::fill(key_changed_.begin(), key_changed_.end(), false);
  for (const std::size_t index : release_next_) set_key(io, index, false);
  release_next_.clear();
  force_ctrl_ = false;
  moved_ = false;
  paste_.clear();

  std::vector<InputEvent> queue = std::move(carried_);
  carried_.clear();
  queue.insert(queue.end(), events.begin(), events.end());
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (!apply(io, queue[i])) {
      carried_.assign(std::make_move_iterator(queue.begin() + static_cast<std::ptrdiff_t>(i)),
                      std::make_move_iterator(queue.end()));
      break;
    }
  }
  io.KeyCtrl = modifiers_.ctrl || modifiers_.command || force_ctrl_;
  io.KeyShift = modifiers_.shift && !force_ctrl_;
  io.KeyAlt = modifiers_.alt && !force_ctrl_;
  io.KeySuper = false;
}

}  // namespace vt::ui
