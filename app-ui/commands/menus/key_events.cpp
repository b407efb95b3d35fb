/*
 * Translates a frame's UI events into the keymap dispatcher's event types, has the dispatcher
 * match them, and removes the claimed events from the caller's list. dispatch drives this:
 * input_of turns the list into dispatcher events one for one through event_of, so a position names
 * the same event on both sides. No state is kept here; the caller hands in the dispatcher and the
 * held modifiers.
 */
#include "app-ui/commands/menus/key_events.h"

#include <utility>

#include "base/utf8.h"
#include "keymap/keymap.h"

namespace vt::app_ui::keys {
namespace {

namespace tk = keymap::toolkit;

/// The one character of a text, or none.
std::optional<char32_t> single_char(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const base::utf8::Decoded d = base::utf8::decode(text, 0);
  // The decoded length must cover the whole text: "ab" decodes one byte of two and gives none,
  // while a two-byte "é" decodes two of two and passes.
  if (d.length != text.size()) return std::nullopt;
  return d.code_point;
}

}  // namespace

keymap::toolkit::Modifiers modifiers_of(const ui::Modifiers& m) noexcept {
  return tk::Modifiers{m.alt, m.ctrl, m.shift, false, m.command};
}

keymap::toolkit::Event event_of(const ui::InputEvent& event) {
  if (const auto* k = std::get_if<ui::event::Key>(&event)) {
    tk::KeyEvent e;
    e.key = k->key;
    e.physical = k->physical;
    e.shifted = k->shifted;
    e.latin = single_char(k->latin);
    e.pressed = k->pressed;
    e.repeat = k->repeat;
    e.mods = modifiers_of(k->modifiers);
    return e;
  }
  if (const auto* t = std::get_if<ui::event::Text>(&event)) return tk::Text{t->text};
  if (std::holds_alternative<ui::event::Copy>(event)) return tk::Copy{};
  if (std::holds_alternative<ui::event::Cut>(event)) return tk::Cut{};
  if (const auto* p = std::get_if<ui::event::Paste>(&event)) return tk::Paste{p->text};
  if (const auto* f = std::get_if<ui::event::Focus>(&event)) return tk::Focus{f->focused};
  return tk::Other{};
}

ui::Modifiers held_after(const std::vector<ui::InputEvent>& events, ui::Modifiers before) noexcept {
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (const ui::Modifiers* m = modifiers_in(*it)) return *m;
  return before;
}

keymap::toolkit::Input input_of(const std::vector<ui::InputEvent>& events, double time_s, ui::Modifiers held) {
  tk::Input input;
  input.events.reserve(events.size());
  for (const ui::InputEvent& e : events) {
    // Kinds the dispatcher does not read are added as Other, not skipped, because dispatch pairs
    // frame.stays with events by index.
    input.events.push_back(event_of(e));
    if (const auto* k = std::get_if<ui::event::Key>(&e); k && k->latin_layout) input.latin_layout = k->latin_layout;
  }
  input.time = time_s;
  input.held = modifiers_of(held);
  return input;
}

std::vector<keymap::Hit> dispatch(keymap::Dispatcher& dispatcher, std::vector<ui::InputEvent>& events, double time_s,
                                  ui::Modifiers held, const keymap::Keymap& keymap,
                                  const keymap::ActiveScopes& active, const keymap::HitFilter& filter) {
  keymap::Dispatcher::Frame frame = dispatcher.dispatch(input_of(events, time_s, held), keymap, active, filter);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // With stays of {yes, no, yes}, event 2 moves into slot 1, kept ends at 2 and the erase below
    // cuts the leftover tail.
    if (!frame.stays[i]) continue;
    // A string moved onto itself comes out empty: an event in its place stays untouched.
    if (kept != i) events[kept] = std::move(events[i]);
    ++kept;
  }
  events.erase(events.begin() + std::ptrdiff_t(kept), events.end());
  // hits is a member of a local, so a plain return would copy it.
  return std::move(frame.hits);
}

}  // namespace vt::app_ui::keys
