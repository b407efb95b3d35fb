/*
 * Turns one frame of toolkit events into command hits and decides which events stay for the
 * widgets. Two backward passes first pair key presses with the text and the clipboard events that
 * follow them; the layout learns from the typed text between those passes, because the second one
 * resolves chords through it. A forward pass then looks up presses in the keymap, double presses
 * before single ones, and marks the fate of each paired event before reaching it. The dispatcher
 * carries the layout, the last press and the right Alt state from one frame to the next.
 */
#include "keymap/toolkit.h"

#include <utility>

#include "base/utf8.h"
#include "keymap/keymap.h"

namespace vt::keymap {
namespace {

using toolkit::Event;
using toolkit::KeyEvent;

const KeyEvent* pressed_key(const Event& e) {
  const auto* k = std::get_if<KeyEvent>(&e);
  return k && k->pressed ? k : nullptr;
}

bool is_clipboard_event(const Event& e) {
  return std::holds_alternative<toolkit::Copy>(e) || std::holds_alternative<toolkit::Cut>(e) ||
         std::holds_alternative<toolkit::Paste>(e);
}

/// The one character of a text, or none.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Decoding once and comparing lengths avoids a count: "ab" decodes one byte out of two, so it
  // yields none.
  const base::utf8::Decoded d = base::utf8::decode(text, 0);
  if (d.length != text.size()) return std::nullopt;
  return d.code_point;
}

constexpr Mods mods_only(bool cmd, bool shift) { return Mods{cmd, false, false, shift}; }

/// Which clipboard event a press's chord claims.
enum class ClipSlot : std::uint8_t { None, Copy, Cut, Paste };
// Looser than is_clipboard_chord: further modifiers do not prevent a claim, so Cmd+Shift+V still
// claims Paste. The order matters for Insert: with both Shift and Cmd held, the Shift test comes
// first and gives Paste, not Copy.
ClipSlot claimed(Chord c) {
  if (c.mods.cmd && c.key == Key::C) return ClipSlot::Copy;
  if (c.mods.cmd && c.key == Key::X) return ClipSlot::Cut;
  if (c.mods.cmd && c.key == Key::V) return ClipSlot::Paste;
  if (c.key == Key::Insert && c.mods.shift) return ClipSlot::Paste;
  if (c.key == Key::Insert && (c.mods.cmd || c.mods.ctrl)) return ClipSlot::Copy;
  if (c.key == Key::Delete && c.mods.shift) return ClipSlot::Cut;
  return ClipSlot::None;
}

std::optional<Hit> hit_of(const Lookup& found, Chord chord, bool twice, bool primary) {
  if (const auto* one = std::get_if<lookup::One>(&found)) return Hit{one->command, {}, std::nullopt, Trigger(chord, twice), primary};
  if (const auto* many = std::get_if<lookup::Many>(&found)) {
    // front() needs at least one command, so an empty list counts as no hit.
    if (many->commands.empty()) return std::nullopt;
    return Hit{many->commands.front(), many->commands, std::nullopt, Trigger(chord, twice), primary};
  }
  return std::nullopt;
}

}  // namespace

KeyInput KeyInput::from_toolkit(const toolkit::KeyEvent& e, Platform platform) {
  KeyInput in;
  if (platform == Platform::Mac) {
    in.mods.cmd = e.mods.mac_cmd || e.mods.command;
    in.mods.ctrl = e.mods.ctrl;
  } else {
    // Control is the command modifier here.
    in.mods.cmd = e.mods.ctrl || e.mods.command;
  }
  in.mods.alt = e.mods.alt;
  in.mods.shift = e.mods.shift;
  // With Shift, the layout's shifted character is what the press makes ("?" on the slash key).
  if (e.mods.shift) {
    if (const std::optional<char32_t> c = single_char(e.shifted)) in.key = key::from_char(*c);
  }
  // Reached without Shift, or when the shifted text is not exactly one character or that character
  // maps to no key.
  if (!in.key) in.key = key::from_toolkit(e.key);
  in.physical = key::from_toolkit(e.physical);
  return in;
}

std::optional<KeyInput> key_input(const toolkit::Event& event, Platform platform) {
  const auto* k = std::get_if<KeyEvent>(&event);
  if (!k) return std::nullopt;
  KeyInput in = KeyInput::from_toolkit(*k, platform);
  if (in.physical) in.latin = k->latin;
  return in;
}

// The modifiers must match exactly: Cmd+C qualifies, Cmd+Shift+C does not and stays open to the
// keymap.
bool is_clipboard_chord(Chord c) noexcept {
  const Mods m = c.mods;
  if ((c.key == Key::C || c.key == Key::X || c.key == Key::V) && m == mods_only(true, false)) return true;
  if (c.key == Key::Insert && (m == mods_only(true, false) || m == mods_only(false, true))) return true;
  return c.key == Key::Delete && m == mods_only(false, true);
}

// Walking backwards gives each press the nearest non-empty text after it and before the next
// press. For press A, press B, text "b", B gets index 2 and A gets nothing. Of two texts after one
// press, the earlier is paired, since it is met last and overwrites the other.
std::vector<std::optional<std::size_t>> text_of_press(std::span<const Event> events) {
  std::vector<std::optional<std::size_t>> pairs(events.size());
  std::optional<std::size_t> text;
  for (std::size_t i = events.size(); i-- > 0;) {
    if (const auto* t = std::get_if<toolkit::Text>(&events[i]); t && !t->text.empty()) {
      text = i;
    } else if (pressed_key(events[i])) {
      pairs[i] = std::exchange(text, std::nullopt);
    }
  }
  return pairs;
}

ClipboardPairs clipboard_event_follows(std::span<const Event> events, const Layout& layout, Platform platform) {
  ClipboardPairs pairs(events.size());
  std::optional<std::size_t> copy, cut, paste;
  for (std::size_t i = events.size(); i-- > 0;) {
    const Event& e = events[i];
    if (std::holds_alternative<toolkit::Copy>(e)) copy = i;
    else if (std::holds_alternative<toolkit::Cut>(e)) cut = i;
    else if (std::holds_alternative<toolkit::Paste>(e)) paste = i;
    else if (pressed_key(e)) {
      const std::optional<Chord> chord = layout.resolve(*key_input(e, platform));
      if (!chord) continue;
      std::optional<std::size_t>* slot = nullptr;
      switch (claimed(*chord)) {
        case ClipSlot::Copy: slot = &copy; break;
        case ClipSlot::Cut: slot = &cut; break;
        case ClipSlot::Paste: slot = &paste; break;
        case ClipSlot::None: break;
      }
      // The exchange empties the slot, so one clipboard event is never paired with two presses;
      // the press closest before it wins.
      if (slot && *slot) pairs[i] = std::exchange(*slot, std::nullopt);
    }
  }
  return pairs;
}

void Dispatcher::report_latin(std::optional<bool> latin) {
  if (latin) layout_.set_latin(*latin);
}

// `texts` must come from text_of_press on the same events, since the indices are read as Text
// without a test.
void Dispatcher::learn(std::span<const Event> events, std::span<const std::optional<std::size_t>> texts,
                       Platform platform) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    // Updated before the skip below, so the state is current for the event itself; it outlives the
    // frame because the release may arrive in a later one.
    if (const auto* k = std::get_if<KeyEvent>(&e); k && k->physical == toolkit::k_right_alt) alt_graph_ = k->pressed;
    // After focus is lost the release may never be reported, and a stuck flag would stop all
    // learning.
    if (const auto* f = std::get_if<toolkit::Focus>(&e); f && !f->focused) alt_graph_ = false;
    if (alt_graph_) continue;
    const KeyEvent* k = pressed_key(e);
    if (!k || i >= texts.size() || !texts[i]) continue;
    const std::optional<Key> physical = key::from_toolkit(k->physical);
    if (!physical) continue;
    const auto& typed = std::get<toolkit::Text>(events[*texts[i]]).text;
    layout_.observe(*physical, KeyInput::from_toolkit(*k, platform).mods, std::string_view(typed));
  }
}

std::optional<Hit> Dispatcher::press(const KeyInput& input, const Keymap& keymap, const ActiveScopes& active,
                                     double now) {
  const std::vector<Chord> candidates = layout_.candidates(input);
  if (candidates.empty()) return std::nullopt;
  const Chord first = candidates.front();
  const auto same_focus = [&](const std::optional<std::string>& f) {
    return f.has_value() == active.focus.has_value() && (!f || *f == *active.focus);
  };
  // A press that completed a double cannot start another: of three quick presses, the second may
  // hit a double binding and the third counts as single again. If the second found no double
  // binding, the third can still pair with it. A clock that runs backwards gives a negative gap
  // and no double.
  const bool twice = last_ && last_->chord == first && !last_->doubled && same_focus(last_->focus) &&
                     now - last_->time >= 0.0 && now - last_->time < k_double_press_seconds;
  std::optional<Hit> doubled;
  if (twice) {
    for (const Chord c : candidates) {
      if ((doubled = hit_of(keymap.lookup(c, true, active), c, true, c == first))) break;
    }
  }
  // Stored after `twice` is computed, which needs the previous value, and even when nothing is
  // bound, so that a first press without a command can still begin a double.
  last_ = LastPress{active.focus ? std::optional<std::string>(std::string(*active.focus)) : std::nullopt, now, first,
                    doubled.has_value()};
  if (doubled) return doubled;
  for (const Chord c : candidates) {
    if (std::optional<Hit> hit = hit_of(keymap.lookup(c, false, active), c, false, c == first)) return hit;
  }
  return std::nullopt;
}

Dispatcher::Frame Dispatcher::dispatch(const toolkit::Input& input, const Keymap& keymap, const ActiveScopes& active,
                                       const HitFilter& filter) {
  const std::span<const Event> events = input.events;
  const Platform platform = keymap.platform();
  // 2.
  const auto texts = text_of_press(events);
  report_latin(input.latin_layout);
  learn(events, texts, platform);
  // Must follow learn: the chords here have to resolve as they do in the loop below, which uses
  // the same layout.
  const ClipboardPairs clipboard = clipboard_event_follows(events, layout_, platform);
  // None means no press has decided about the event, Stay leaves it to the widgets, Go removes it.
  // Pairs point forward, so the mark is set before the loop gets to the event.
  enum class Mark : std::uint8_t { None, Stay, Go };
  std::vector<Mark> marks(events.size(), Mark::None);
  std::vector<bool> drop_text(events.size(), false);
  // 3.
  const toolkit::Modifiers& held = input.held;
  const bool mac = platform == Platform::Mac;
  // Used for clipboard events without a press: cmd is set even if no key is held, as the event
  // itself stands for the command chord.
  const Mods clipboard_mods{true, mac && held.ctrl, held.alt, held.shift};
  const bool cmd_held = mac ? held.mac_cmd || held.command : held.ctrl || held.command;
  const auto accepted = [&](const std::optional<Hit>& hit) { return hit && (!filter || filter(*hit)); };

  Frame frame;
  frame.stays.assign(events.size(), true);
  // 4.
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    if (is_clipboard_event(e)) {
      if (marks[i] == Mark::Stay) continue;
      if (marks[i] == Mark::Go) {
        frame.stays[i] = false;
        continue;
      }
      // No press of this frame decided about it: the system's Edit menu, say.
      const bool copy = std::holds_alternative<toolkit::Copy>(e), cut = std::holds_alternative<toolkit::Cut>(e);
      Key k = copy ? Key::C : cut ? Key::X : Key::V;
      // Shift without the command modifier points to Shift+Delete or Shift+Insert. With Shift and
      // cmd both held, a Paste is looked up as Cmd+Shift+V instead.
      if (held.shift && !copy && !cmd_held) k = cut ? Key::Delete : Key::Insert;
      const bool letter = k != Key::Delete && k != Key::Insert;
      const Mods mods = letter ? clipboard_mods : Mods{false, mac && held.ctrl, held.alt, true};
      if (mods == (letter ? mods_only(true, false) : mods_only(false, true))) continue;  // the widgets' own
      KeyInput in;
      in.mods = mods;
      in.key = k;
      std::optional<Hit> hit = press(in, keymap, active, input.time);
      if (hit) {
        // Attached before the filter runs, so the filter sees the pasted text too.
        if (const auto* p = std::get_if<toolkit::Paste>(&e)) hit->text = p->text;
      }
      if (accepted(hit)) {
        frame.hits.push_back(std::move(*hit));
        frame.stays[i] = false;
      }
      continue;
    }
    const KeyEvent* k = pressed_key(e);
    if (!k) continue;
    const std::optional<std::size_t> produced = clipboard[i];
    // Repeats never reach press(), so holding a key neither runs a command again nor counts as a
    // double press.
    if (k->repeat) {
      if (produced) marks[*produced] = Mark::Stay;
      continue;
    }
    const KeyInput in = *key_input(e, platform);
    const std::optional<Chord> chord = layout_.resolve(in);
    if (!chord) continue;
    const bool clipboard_chord = is_clipboard_chord(*chord);
    // While typing, a press that makes text or is a plain clipboard chord belongs to the widget.
    // Otherwise only a clipboard chord whose event really arrived is left; Cmd+C without a Copy
    // event goes on to the keymap.
    const bool left = active.typing ? texts[i] || clipboard_chord : clipboard_chord && produced;
    if (left) {
      if (produced) marks[*produced] = Mark::Stay;
      continue;
    }
    std::optional<Hit> hit = press(in, keymap, active, input.time);
    if (hit && produced) {
      if (const auto* p = std::get_if<toolkit::Paste>(&events[*produced])) hit->text = p->text;
    }
    const bool taken = accepted(hit);
    // The clipboard event shares the fate of its press, so the widgets do not also paste what a
    // command has taken.
    if (produced) marks[*produced] = taken ? Mark::Go : Mark::Stay;
    if (!taken) continue;
    frame.hits.push_back(std::move(*hit));
    frame.stays[i] = false;
    // Without this, a command bound to "?" would run and the "?" would still reach the widgets as
    // text.
    if (texts[i] && !in.mods.cmd && !in.mods.ctrl) drop_text[*texts[i]] = true;
  }
  // 5.
  for (std::size_t i = 0; i < events.size(); ++i)
    if (drop_text[i]) frame.stays[i] = false;
  return frame;
}

std::vector<Hit> Dispatcher::dispatch_filtered(toolkit::Input& input, const Keymap& keymap, const ActiveScopes& active,
                                               const HitFilter& filter) {
  // Runs before any event is moved, since `stays` is indexed by the original positions.
  Frame frame = dispatch(input, keymap, active, filter);
  std::vector<Event> kept;
  kept.reserve(input.events.size());
  for (std::size_t i = 0; i < input.events.size(); ++i)
    if (frame.stays[i]) kept.push_back(std::move(input.events[i]));
  input.events = std::move(kept);
  // A member of a local is not moved implicitly on return; without std::move the hits would be
  // copied.
  return std::move(frame.hits);
}

}  // namespace vt::keymap
