#include "ui/imgui_toolkit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "ui/ime.h"
#include "ui/mirror.h"
#include "ui/modal.h"
#include "ui/pass.h"
#include "ui/url_launch.h"

namespace vt::ui {

ImGuiToolkit::ImGuiToolkit(std::shared_ptr<Repaints> repaints, WindowPort& port)
    : repaints_(std::move(repaints)), port_(port) {
  context_.make_current();
  // Printable ASCII, the fallback mark and the ellipsis are always baked.
  for (char32_t c = 0x20; c < 0x7f; ++c) glyphs_.add(c);
  glyphs_.add(U'\uFFFD');
  glyphs_.add(U'\u2026');
  feeder_.install(ImGui::GetIO(), [this](std::string text) { output_.emplace_back(output::CopyText{std::move(text)}); });
}

void ImGuiToolkit::set_textures(TextureStore* store) {
  if (textures_ && textures_ != store) memory_.clear_temporary();
  textures_ = store;
}

void ImGuiToolkit::begin_frame(RawInput input, ViewportInfo facts) {
  raw_ = std::move(input);
  keyboard_zoom();
  // The host's facts are at zoom 1; the zoom makes every interface point larger.
  facts_ = facts;
  const float native = facts.pixels_per_point > 0.0f ? facts.pixels_per_point : 1.0f;
  facts_.pixels_per_point = native * zoom_;
  facts_.inner_size = {facts.inner_size.x / zoom_, facts.inner_size.y / zoom_};
  // So are the host's pointer positions; what the raw-input hook adds later is in interface points.
  if (zoom_ != 1.0f)
    for (InputEvent& e : raw_.events) {
      if (auto* m = std::get_if<event::PointerMoved>(&e)) m->pos = {m->pos.x / zoom_, m->pos.y / zoom_};
      if (auto* b = std::get_if<event::PointerButton>(&e)) b->pos = {b->pos.x / zoom_, b->pos.y / zoom_};
    }
  output_.clear();
  passes_.begin_frame();
  draw_data_ = nullptr;
  context_.set_display(facts_.inner_size, facts_.pixels_per_point);
  refresh_fonts();
}

void ImGuiToolkit::set_fonts(std::shared_ptr<const FontDefinitions> fonts, std::vector<FontSize> sizes) {
  fonts_ = std::move(fonts);
  font_sizes_ = std::move(sizes);
  fonts_dirty_ = true;
  if (repaints_) repaints_->repaint_after(std::chrono::milliseconds(0));
}

void ImGuiToolkit::want_glyphs(std::string_view text) {
  if (!glyphs_.add(text) || !fonts_) return;
  fonts_dirty_ = true;
  if (repaints_) repaints_->repaint_after(std::chrono::milliseconds(0));
}

void ImGuiToolkit::want_font_size(const FontSize& size) {
  if (!(size.points > 0.0f) || !std::isfinite(size.points)) return;
  if (std::ranges::find(font_sizes_, size) != font_sizes_.end()) return;
  const auto same_family = std::ranges::find(wanted_sizes_, size.family, &FontSize::family);
  if (same_family != wanted_sizes_.end()) {
    if (same_family->points == size.points) return;
    same_family->points = size.points;
  } else {
    wanted_sizes_.push_back(size);
  }
  if (!fonts_) return;
  fonts_dirty_ = true;
  if (repaints_) repaints_->repaint_after(std::chrono::milliseconds(0));
}

ImFont* ImGuiToolkit::font(std::string_view family, float points) const { return atlas_.nearest(family, points); }

void ImGuiToolkit::refresh_fonts() {
  const float ppp = facts_.pixels_per_point;
  if (!fonts_ || (!fonts_dirty_ && ppp == atlas_pixels_per_point_)) return;
  context_.make_current();
  ImGuiIO& io = ImGui::GetIO();
  std::vector<FontSize> sizes = font_sizes_;
  for (const FontSize& s : wanted_sizes_)
    if (std::ranges::find(sizes, s) == sizes.end()) sizes.push_back(s);
  atlas_figures_ = atlas_.build(*io.Fonts, *fonts_, sizes, glyphs_, ppp);
  ++atlas_builds_;
  atlas_pixels_per_point_ = ppp;
  baked_fonts_ = fonts_;
  fonts_dirty_ = false;
  // Baked at the pixel density, laid out in points.
  io.FontGlobalScale = 1.0f / ppp;
  io.FontDefault = font_sizes_.empty() ? nullptr : atlas_.nearest(font_sizes_.front().family, font_sizes_.front().points);
  if (atlas_built_) atlas_built_();
}

void ImGuiToolkit::keyboard_zoom() {
  if (!zoom_with_keyboard_) return;
  for (const InputEvent& e : raw_.events) {
    const auto* key = std::get_if<event::Key>(&e);
    if (!key || !key->pressed || !(key->modifiers.command || key->modifiers.ctrl)) continue;
    if (key->key == "Plus" || key->key == "Equals") set_zoom_factor(zoom_ + k_zoom_step);
    if (key->key == "Minus") set_zoom_factor(zoom_ - k_zoom_step);
    if (key->key == "0") set_zoom_factor(1.0f);
  }
}

void ImGuiToolkit::begin_pass(float delta_seconds) {
  context_.make_current();
  bool escape_closes_popup = false;
  if (passes_.index() == 0) {
    // Before anything reads the events: what the phase takes out never reaches a widget.
    phases_.run(*this);
    // After the phase: a field that takes Escape for its own list (the font menu) has it first.
    escape_closes_popup = take_escape_for_popup(*this, raw_.events);
    // Typed, composed and pasted text lands in fields the toolkit draws itself: its characters are
    // asked for here, so the next frame has their glyphs.
    for (const InputEvent& e : raw_.events) {
      if (const auto* t = std::get_if<event::Text>(&e)) want_glyphs(t->text);
      if (const auto* t = std::get_if<event::Ime>(&e)) want_glyphs(t->text);
      if (const auto* t = std::get_if<event::Paste>(&e)) want_glyphs(t->text);
    }
    feeder_.feed(ImGui::GetIO(), raw_.events);
    // Held-back input needs a frame of its own, without waiting for more input.
    if (feeder_.pending() > 0 && repaints_) repaints_->repaint_after(std::chrono::milliseconds(0));
  }
  mirror::map_pointer(*this, ImGui::GetIO());
  context_.new_frame(delta_seconds);
  cursor_icon_ = CursorIcon::arrow;
  in_pass_ = true;
  if (escape_closes_popup) close_top_popup(*this);
}

bool ImGuiToolkit::end_pass() {
  // Read before the pass ends: the pass's own output counts as absent after it.
  own_ime_ = ime::output(*this, k_main_viewport);
  record_pass_facts(*this);
  passes_.run_callbacks(*this, k_main_viewport);
  mirror::restore_pointer(*this, ImGui::GetIO());
  in_pass_ = false;
  if (passes_.will_discard()) {
    context_.discard();
    return passes_.next_pass();
  }
  draw_data_ = context_.render();
  // A window the toolkit hid this frame to measure it (a menu or dialog just opened), or a table
  // fitting its new columns, shows right only in the next one: ask for it rather than wait for more
  // input. Twice in a row at most, so that a window kept hidden cannot keep an idle loop drawing.
  // A popup opened after its window was begun this pass is first drawn in the next frame.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool opened_unshown = std::any_of(g.OpenPopupStack.begin(), g.OpenPopupStack.end(), [&](const ImGuiPopupData& p) {
    return p.OpenFrameCount == g.FrameCount && (!p.Window || p.Window->LastFrameActive != g.FrameCount);
  });
  if (opened_unshown && repaints_) repaints_->repaint_after(std::chrono::milliseconds(0));
  if (measuring_a_window()) {
    if (repaints_ && measuring_frames_ < k_max_measuring_frames) repaints_->repaint_after(std::chrono::milliseconds(0));
    ++measuring_frames_;
  } else {
    measuring_frames_ = 0;
  }
  return false;
}

bool ImGuiToolkit::measuring_a_window() const {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Child windows outside their parent's clip are hidden every frame: only the top-level ones count.
  for (const ImGuiWindow* w : g.Windows)
    if (w->Active && w->Hidden && (w->Flags & ImGuiWindowFlags_ChildWindow) == 0) return true;
  // A table drawn for the first time lays its columns out at the widths its content had the frame
  // before, none: it is squeezed until it has fitted them in the frames after.
  for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
    const ImGuiTable* t = g.Tables.TryGetMapData(n);
    if (!t || t->LastFrameActive != g.FrameCount) continue;
    for (const ImGuiTableColumn& c : t->Columns)
      if (c.AutoFitQueue > 1) return true;
  }
  return false;
}

void ImGuiToolkit::end_frame() {
  for (const WindowCommand& command : queued_) port_.window_command(command);
  queued_.clear();
  for (const OutputCommand& command : output_) {
    if (const auto* launch = std::get_if<output::Launch>(&command)) {
      if (auto started = spawn_detached(launch->argv); !started) {
        base::log(base::LogLevel::warn, "vellumtrove::ui", started.error());
      }
    } else {
      port_.output(command);
    }
  }
  output_.clear();
}

ImeOutput ImGuiToolkit::ime() const {
  context_.make_current();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!ImGui::GetIO().WantTextInput && own_ime_) return *own_ime_;
  return {ImGui::GetIO().WantTextInput, {g.PlatformImePos.x, g.PlatformImePos.y}};
}

void ImGuiToolkit::on_end_pass(std::string name, EndPassCallback callback) {
  passes_.on_end(std::move(name), std::move(callback));
}

bool ImGuiToolkit::text_field_focused() const {
  context_.make_current();
  return ImGui::GetIO().WantTextInput;
}

void ImGuiToolkit::set_zoom_factor(float factor) {
  if (!std::isfinite(factor)) return;
  // Steps of a tenth: repeated zooming in and out comes back to where it started.
  zoom_ = std::clamp(std::round(factor * 10.0f) / 10.0f, k_min_zoom, k_max_zoom);
}

bool request_discard(Context& ctx, std::string_view reason) {
  auto* tk = dynamic_cast<ImGuiToolkit*>(&ctx);
  if (!tk || !tk->request_discard()) return false;
  base::log(base::LogLevel::debug, "vellumtrove::ui", std::string("pass discarded: ").append(reason));
  return true;
}

}  // namespace vt::ui
