#pragma once
// The toolkit key dispatcher: one frame of the interface toolkit's input events in, the hits (key
// presses found in the keymap) out, and the events a hit consumed taken out of the frame so that no
// widget acts on the same key again. Presses pair with the text and the clipboard events they
// produced; a second press of a chord within 0.6 s in the same focus is a double press; the layout
// tracker learns from the frame's typed letters, except while the right Alt key (AltGr) is held.
//
// The events are a neutral record of ours, not the toolkit's types: the interface library adapts
// its events to them (app-ui/menus/key_events.h). A key event carries the toolkit's key names, so
// that `key::from_toolkit` reads them as it reads every toolkit key.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keymap/chord.h"
#include "keymap/command.h"
#include "keymap/layout.h"
#include "keymap/scope.h"

namespace vt::keymap {

class Keymap;

namespace toolkit {

/// The modifiers a toolkit reports.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  /// The Mac Command key.
  bool mac_cmd = false;
  /// The toolkit's command flag: Command on a Mac, Control elsewhere.
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

/// The physical name of the right Alt key, which types the third level (AltGr) on many layouts.
inline constexpr std::string_view k_right_alt = "AltRight";

struct KeyEvent {
  /// The logical key as the toolkit names it ("A", "Slash", "ArrowLeft"): what the layout in use
  /// makes of the press without Shift.
  std::string key;
  /// The key at this position on a US keyboard; `k_right_alt` for the right Alt key; empty when
  /// unknown.
  std::string physical{};
  /// The character the key types with Shift in the layout in use, when Shift is held and the
  /// platform layer knows it ("?" for Slash on US, for Minus on German).
  std::string shifted{};
  /// The character the key's position types in the Latin layout, when the platform reports it.
  std::optional<char32_t> latin{};
  bool pressed = true;
  bool repeat = false;
  Modifiers mods{};
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Copy {
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Cut {
  friend bool operator==(const Cut&, const Cut&) = default;
};
struct Paste {
  std::string text;
  friend bool operator==(const Paste&, const Paste&) = default;
};
/// The window gained or lost the keyboard focus.
struct Focus {
  bool focused = true;
  friend bool operator==(const Focus&, const Focus&) = default;
};
/// Every other kind of event (pointer, wheel, input method): passed through untouched.
struct Other {
  friend bool operator==(const Other&, const Other&) = default;
};
using Event = std::variant<KeyEvent, Text, Copy, Cut, Paste, Focus, Other>;

/// One frame of input as the dispatcher reads it.
struct Input {
  std::vector<Event> events;
  /// The frame's time in seconds; every event of the frame shares it.
  double time = 0.0;
  /// The modifiers held after the frame's events.
  Modifiers held{};
  /// The platform's report: whether the active layout types Latin letters.
  std::optional<bool> latin_layout{};
};

}  // namespace toolkit

/// A second press of the same chord is a double press when it comes less than this after the first.
inline constexpr double k_double_press_seconds = 0.6;

/// One press resolved to a command.
struct Hit {
  /// The command to run; of a family sharing the trigger, the first.
  CommandRef command;
  /// Every command of a family sharing the trigger, in catalogue order; empty for one command.
  std::vector<CommandRef> choices{};
  /// The clipboard text of the paste the press produced.
  std::optional<std::string> text{};
  /// The candidate chord that matched, with the double press of the lookup.
  Trigger trigger{};
  /// The matched chord is the one the layout tracker resolved, not an alternative.
  bool primary = true;
  friend bool operator==(const Hit&, const Hit&) = default;
};

/// Decides whether a hit is taken; a refused hit counts as an unbound key. An empty filter takes
/// every hit.
using HitFilter = std::function<bool(const Hit&)>;

/// The press a key event stands for, with its Latin character; none for any other event. Shift
/// held with a known shifted character makes that character the logical key.
[[nodiscard]] std::optional<KeyInput> key_input(const toolkit::Event& event, Platform platform);

/// For each event, the index of the text event the press typed.
[[nodiscard]] std::vector<std::optional<std::size_t>> text_of_press(std::span<const toolkit::Event> events);

/// The clipboard event a press produced: its index.
using ClipboardPairs = std::vector<std::optional<std::size_t>>;
/// For each event, the clipboard event it produced (a copy, cut or paste after it, claimed by its
/// chord).
[[nodiscard]] ClipboardPairs clipboard_event_follows(std::span<const toolkit::Event> events, const Layout& layout,
                                                     Platform platform);

/// Exactly Cmd+C, Cmd+X, Cmd+V, Cmd+Insert, Shift+Insert or Shift+Delete.
[[nodiscard]] bool is_clipboard_chord(Chord chord) noexcept;

class Dispatcher {
 public:
  struct LastPress {
    /// The focused scope of that press.
    std::optional<std::string> focus;
    double time = 0.0;
    /// The first candidate of that press.
    Chord chord{};
    /// That press completed a double press.
    bool doubled = false;
    friend bool operator==(const LastPress&, const LastPress&) = default;
  };

  /// What a frame gives: the hits in event order, and for each event whether it stays.
  struct Frame {
    std::vector<Hit> hits;
    std::vector<bool> stays;
  };

  /// The frame's hits; the input's events are replaced by those that stay.
  std::vector<Hit> dispatch_filtered(toolkit::Input& input, const Keymap& keymap, const ActiveScopes& active,
                                     const HitFilter& filter = {});
  /// The same without changing the events: which of them stay is in the result.
  [[nodiscard]] Frame dispatch(const toolkit::Input& input, const Keymap& keymap, const ActiveScopes& active,
                               const HitFilter& filter = {});

  /// One press at frame time `now`; updates the last press when the press gives a chord.
  std::optional<Hit> press(const KeyInput& input, const Keymap& keymap, const ActiveScopes& active, double now);
  /// Feeds the layout tracker from the frame's presses and the texts they typed.
  void learn(std::span<const toolkit::Event> events, std::span<const std::optional<std::size_t>> texts,
             Platform platform);
  /// Passes a report of Latin-ness to the tracker; nothing when there is none.
  void report_latin(std::optional<bool> latin);

  [[nodiscard]] const Layout& layout() const noexcept { return layout_; }
  [[nodiscard]] const std::optional<LastPress>& last() const noexcept { return last_; }
  [[nodiscard]] bool alt_graph() const noexcept { return alt_graph_; }

 private:
  std::optional<LastPress> last_;
  Layout layout_;
  bool alt_graph_ = false;
};

}  // namespace vt::keymap
