// Desktop panel windows on SDL (viewports.h).
#include "shell/platform/viewports.h"

namespace vt::shell::platform {

std::vector<AttributeChange> attribute_changes(const std::optional<ViewportAttributes>& last,
                                               const ViewportAttributes& next) {
  std::vector<AttributeChange> out;
  const bool all = !last;
  if (all || last->title != next.title) out.emplace_back(attribute::Title{next.title});
  if (all || last->resizable != next.resizable) out.emplace_back(attribute::Resizable{next.resizable});
  if (all || last->on_top != next.on_top) out.emplace_back(attribute::OnTop{next.on_top});
  const bool min_changed = all || last->min_size != next.min_size;
  const bool max_changed = all || last->max_size != next.max_size;
  const bool min_falls =
      !all && (next.min_size.x < last->min_size.x || next.min_size.y < last->min_size.y);
  if (min_falls) {
    out.emplace_back(attribute::MinSize{next.min_size});
    if (max_changed) out.emplace_back(attribute::MaxSize{next.max_size});
  } else {
    if (max_changed) out.emplace_back(attribute::MaxSize{next.max_size});
    if (min_changed) out.emplace_back(attribute::MinSize{next.min_size});
  }
  if (all || last->size != next.size) out.emplace_back(attribute::Size{next.size});
  if (all || last->position != next.position) out.emplace_back(attribute::Position{next.position});
  return out;
}

namespace {

std::optional<ui::Vec2> pointer_pos(const ui::InputEvent& e) {
  if (const auto* m = std::get_if<ui::event::PointerMoved>(&e)) return m->pos;
  if (const auto* b = std::get_if<ui::event::PointerButton>(&e)) return b->pos;
  return std::nullopt;
}

void move_to(ui::InputEvent& e, ui::Vec2 p) {
  if (auto* m = std::get_if<ui::event::PointerMoved>(&e)) m->pos = p;
  if (auto* b = std::get_if<ui::event::PointerButton>(&e)) b->pos = p;
}

}  // namespace

std::vector<Routed> PointerCapture::route(std::string_view from, const ui::InputEvent& event, const Origin& origin) {
  const auto* button = std::get_if<ui::event::PointerButton>(&event);
  const bool pointer = button || std::holds_alternative<ui::event::PointerMoved>(event) ||
                       std::holds_alternative<ui::event::PointerGone>(event);
  if (!pointer) return {Routed{std::string(from), event}};

  if (!owner_) {
    if (button && button->pressed && button->button < 8) {
      owner_ = std::string(from);
      buttons_ = static_cast<std::uint8_t>(1u << button->button);
    }
    return {Routed{std::string(from), event}};
  }

  std::vector<Routed> out;
  if (*owner_ != from && told_gone_.insert(std::string(from)).second)
    out.push_back(Routed{std::string(from), ui::event::PointerGone{}});
  // The owner keeps the pointer while the button is held, even when it leaves the window.
  if (std::holds_alternative<ui::event::PointerGone>(event)) return out;

  ui::InputEvent moved = event;
  if (*owner_ != from) {
    const std::optional<ui::Vec2> at = pointer_pos(event);
    const std::optional<ui::Vec2> a = origin(from);
    const std::optional<ui::Vec2> b = origin(*owner_);
    // Without both positions the event cannot be placed in the owner's window.
    if (!at || !a || !b) return out;
    move_to(moved, {at->x + a->x - b->x, at->y + a->y - b->y});
  }
  out.push_back(Routed{*owner_, std::move(moved)});

  if (button && button->button < 8) {
    const auto bit = static_cast<std::uint8_t>(1u << button->button);
    buttons_ = button->pressed ? static_cast<std::uint8_t>(buttons_ | bit) : static_cast<std::uint8_t>(buttons_ & ~bit);
    if (buttons_ == 0) {
      owner_.reset();
      told_gone_.clear();
    }
  }
  return out;
}

void PointerCapture::forget(std::string_view viewport) {
  if (owner_ && *owner_ == viewport) {
    owner_.reset();
    buttons_ = 0;
    told_gone_.clear();
  }
  told_gone_.erase(std::string(viewport));
}

}  // namespace vt::shell::platform
