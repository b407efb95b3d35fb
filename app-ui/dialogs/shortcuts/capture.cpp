/*
 * Turns the toolkit's queued input into key chords while a shortcut is being recorded. Key presses
 * become chords directly; copy, cut and paste events are translated back into the keys that stand
 * for them, unless a press earlier in the same batch already supplied the chord. Key and text
 * events are consumed, and unrelated events go back into the queue in order.
 */
#include "app-ui/dialogs/shortcuts/capture.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace vt::keymap::ui::capture {

namespace {

enum class Clip : std::uint8_t { none, copy, cut, paste };

Chord chord(Mods mods, Key key) { return Chord{mods, key}; }

}  // namespace

// The held modifiers serve the clipboard events; key events use their own.
std::vector<Chord> take(vt::ui::RawInput& raw, Platform platform, vt::ui::Modifiers held) {
  std::vector<vt::ui::InputEvent> events = std::exchange(raw.events, {});
  std::vector<vt::ui::InputEvent> kept;
  kept.reserve(events.size());
  std::vector<Chord> chords;
  Clip marker = Clip::none;
  const bool mac = platform == Platform::Mac;
  for (vt::ui::InputEvent& e : events) {
    std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, vt::ui::event::Key>) {
            const std::optional<Key> key = key::from_toolkit(ev.key);
            // Leaves only the visitor, so the loop goes on. Releases, repeats and unmapped keys
            // are dropped, not put back in the queue.
            if (!key || !ev.pressed || ev.repeat) return;
            // The facade's `command` is Command on a Mac and Control elsewhere.
            Mods m;
            m.cmd = mac ? ev.modifiers.command : (ev.modifiers.command || ev.modifiers.ctrl);
            m.ctrl = mac && ev.modifiers.ctrl;
            m.alt = ev.modifiers.alt;
            m.shift = ev.modifiers.shift;
            // Notes which clipboard event this press may also produce. Shift+Insert is tested
            // before Ctrl+Insert, so Ctrl+Shift+Insert counts as paste.
            if (m.cmd && *key == Key::C) marker = Clip::copy;
            else if (m.cmd && *key == Key::X) marker = Clip::cut;
            else if (m.cmd && *key == Key::V) marker = Clip::paste;
            else if (m.shift && *key == Key::Insert) marker = Clip::paste;
            else if ((m.cmd || m.ctrl) && *key == Key::Insert) marker = Clip::copy;
            else if (m.shift && *key == Key::Delete) marker = Clip::cut;
            chords.push_back(chord(m, *key));
          } else if constexpr (std::is_same_v<T, vt::ui::event::Copy> || std::is_same_v<T, vt::ui::event::Cut> ||
                               std::is_same_v<T, vt::ui::event::Paste>) {
            const bool command = mac ? held.command : (held.command || held.ctrl);
            Mods m;
            m.alt = held.alt;
            m.shift = held.shift;
            m.ctrl = mac && held.ctrl;
            Clip op = Clip::copy;
            Key key = Key::C;
            if constexpr (std::is_same_v<T, vt::ui::event::Paste>) {
              op = Clip::paste;
              // Shift held without the command key means Shift+Insert; Ctrl+Shift held off a Mac
              // gives V with cmd and shift.
              key = m.shift && !command ? Key::Insert : Key::V;
            } else if constexpr (std::is_same_v<T, vt::ui::event::Cut>) {
              op = Clip::cut;
              key = m.shift && !command ? Key::Delete : Key::X;
            }
            // Set from the chosen key rather than from held, so a Copy event with no modifier down
            // still yields cmd+C.
            m.cmd = !(key == Key::Insert || key == Key::Delete);
            // The press has already added its chord, so Ctrl+C followed by Copy gives one chord,
            // not two. Clearing the marker lets a second Copy count by itself.
            if (marker == op) {
              marker = Clip::none;
              return;
            }
            chords.push_back(chord(m, key));
          } else if constexpr (std::is_same_v<T, vt::ui::event::Text> || std::is_same_v<T, vt::ui::event::Ime>) {
            // Nothing is typed anywhere while recording.
          } else {
            kept.push_back(std::move(ev));
          }
        },
        e);
  }
  raw.events = std::move(kept);
  return chords;
}

}  // namespace vt::keymap::ui::capture
